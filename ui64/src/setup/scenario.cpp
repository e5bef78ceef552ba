// Deployment-set export and removal.
#include "setup/scenario.h"

#include <cstring>
#include <string>
#include <vector>

#include "modules/ucf_modules.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/data_folders.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "setup/preset_install.h"
#include "store/preset_files.h"
#include "store/settings_files.h"
#include "store/user_stamps_sizes.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

// The event numbers sent to the modules after the preset files, then the quality files, are
// written.
constexpr UINT kEventScenarioPresets = 63;
constexpr UINT kEventScenarioQualities = 64;
constexpr WORD kLockCapability = 2;
// There is one index character per list entry, '0'-'9' then 'A'-'Z', so at most 36 entries.
constexpr int kIndexLimit = 36;
constexpr int kFreeSizeSections = 10;
constexpr int kIdOffset = 1;     // "Q" before the identifier
// A set file name is "Q", six identifier characters, one index character and ".ext", twelve in
// all.
constexpr int kIdChars = 6;
const WCHAR kHeader[] = u"ScenarioInstallData";

// Folds ASCII letters only.
WCHAR Fold(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Gives the base-36 digit value of either case, and -1 for any other character.
int DigitValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  return -1;
}

// Covers 0 to 35 and gives uppercase letters; there is no range check.
WCHAR DigitChar(int value) { return static_cast<WCHAR>(value < 10 ? u'0' + value : u'A' + value - 10); }

// The file name inside a path buffer: its identifier and its index character
// (the character before the extension's dot).
WCHAR* FileNameOf(WCHAR* path) { return const_cast<WCHAR*>(PathGetFileName(path)); }

// Works only on a 12-character file name: the index goes at position 7 and the extension after the
// dot at 9; e.g. "Q00ABCD1.qsb" with index 0 and "qsd" becomes "Q00ABCD0.qsd".
bool SetIndexAndExtension(WCHAR* path, int index, const WCHAR* extension) {
  const WCHAR c = ScenarioIndexChar(index);
  if (!c) return false;
  WCHAR* name = FileNameOf(path);
  if (zwin_wcslen(name) != 12) return false;  // "Q" + 6 + index + ".ext"
  name[kIdOffset + kIdChars] = c;
  std::memcpy(name + 9, extension, 3 * sizeof(WCHAR));
  return true;
}

bool WriteKey(const WCHAR* path, const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  return IniWriteString(section, key, value, path) != 0;
}

bool WriteInt(const WCHAR* path, const WCHAR* section, const WCHAR* key, int value) {
  WCHAR text[16];
  wsprintfW(text, u"%d", value);
  return WriteKey(path, section, key, text);
}

// A whole section of one file written as a section of another; false when
// the source section is empty or missing or the write fails.
bool CopySection(const WCHAR* from, const WCHAR* fromSection, const WCHAR* to, const WCHAR* toSection) {
  // The section text is allocated by the reader and freed here after the write.
  WCHAR* text = IniReadWholeSection(from, fromSection);
  if (!text) return false;
  const BOOL written = SettingsFileWriteSection(toSection, text, to);
  MemFree(text);
  return written != 0;
}

// Reads the count from the printer's section of the user ini and treats a negative count as 0.
// Anything above limit comes back as limit + 1 (limit 36, stored 50 gives 37), so callers can tell
// an over-long list from a full one.
int ListCount(SettingsContext* context, const WCHAR* key, int limit) {
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !ini[0] || !section) return 0;
  const int count = IniReadInt(section, key, 0, ini);
  if (count < 0) return 0;
  return count > limit ? limit + 1 : count;
}

// The path handed to the modules is the caller's base path buffer as it stands at that moment.
void LockEvent(SettingsContext* context, UINT event, WCHAR* path) {
  if (IsCapabilityOn(context, kLockCapability) && IsAnyLockBitSet(context)) UcfNotifyModules(context, event, path);
}

// "." and ".." resolved over whole components; empty for a path that climbs
// past its root or is not absolute.
std::u16string Normalise(const std::u16string& path) {
  // Only drive-letter paths "X:\..." pass; UNC paths give an empty result.
  if (path.size() < 3 || path[1] != u':' || path[2] != u'\\') return u"";
  // Each kept component adds a backslash: "C:\a\.\b\..\c" gives "C:\a\c", "C:\" gives "C:", and
  // "C:\.." gives empty.
  std::u16string out = path.substr(0, 2);
  size_t start = 3;
  std::vector<std::u16string> stack;
  // Using <= lets the part after the last backslash be handled; empty parts from doubled
  // backslashes are dropped.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string part = path.substr(start, end - start);
    if (part == u"..") {
      if (stack.empty()) return u"";
      stack.pop_back();
    } else if (!part.empty() && part != u".") {
      stack.push_back(part);
    }
    start = end + 1;
  }
  for (const std::u16string& part : stack) out += u"\\" + part;
  return out;
}

bool IsLink(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A missing path is not a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The base file a list file names may be removed: directly in a set folder
// under "<machine data folder>\zelm", named after the template, no link on
// the way.
bool IsOwnBaseFile(const std::u16string& base, SettingsContext* context) {
  WCHAR data[kPathChars] = {};
  if (MachineDataFolderGet(data, kPathChars, context) <= 0 || !data[0]) return false;
  const std::u16string root = Normalise(data);
  const std::u16string path = Normalise(base);
  if (root.empty() || path.empty()) return false;
  const size_t nameAt = path.rfind(u'\\');
  const size_t folderAt = path.rfind(u'\\', nameAt - 1);
  // The path must read root\zelm\<set>\<name>, with the file exactly one folder below "zelm".
  if (nameAt == std::u16string::npos || folderAt == std::u16string::npos || folderAt == 0) return false;
  if (!SameNoCase(path.substr(0, folderAt), root + u"\\zelm")) return false;
  const std::u16string name = path.substr(nameAt + 1);
  // The name must be "Q", six base-36 characters, index '1' and ".qsb", the shape
  // ScenarioMakeFolder builds.
  if (name.size() != 12 || Fold(name[0]) != u'Q' || name[7] != u'1' || !SameNoCase(name.substr(8), u".qsb")) return false;
  for (int i = 1; i <= kIdChars; ++i)
    if (DigitValue(name[i]) < 0) return false;
  // Each prefix past the drive is tested for a reparse point, e.g. "C:\d", "C:\d\zelm",
  // "C:\d\zelm\s" and finally the file itself.
  for (size_t at = 3; at <= path.size(); at = path.find(u'\\', at) + 1) {
    const size_t end = path.find(u'\\', at);
    if (IsLink(path.substr(0, end == std::u16string::npos ? path.size() : end))) return false;
    if (end == std::u16string::npos) break;
  }
  return true;
}

}  // namespace

// Writes the value modulo 36^6 (2,176,782,336) as six digits, most significant first, so 36 gives
// "000010". The buffer needs seven characters.
WCHAR* Base36Id6(DWORD value, WCHAR* buffer) {
  if (!buffer) return buffer;
  for (int i = kIdChars - 1; i >= 0; --i) {
    buffer[i] = DigitChar(static_cast<int>(value % 36));
    value /= 36;
  }
  buffer[kIdChars] = 0;
  return buffer;
}

// These are not true seconds: every month counts as 31 days and every year as 372. The fields
// still only grow with time, so a later stamp gives a larger value; one day and one second past
// the origin gives 86,401.
DWORD PseudoSecondsSince1970(const SYSTEMTIME* time) {
  if (!time) return 0;
  DWORD value = (static_cast<DWORD>(time->wYear) - 1970u) * 372u + (time->wMonth - 1u) * 31u + (time->wDay - 1u);
  value = ((value * 24u + time->wHour) * 60u + time->wMinute) * 60u + time->wSecond;
  return value;
}

// Adds one in base 36, carrying from the last character: "0000AZ" becomes "0000B0", and all 'Z'
// wraps to "000000". A non-digit becomes '0' without a carry.
void ScenarioIdIncrement(WCHAR* id) {
  if (!id) return;
  for (int i = kIdChars - 1; i >= 0; --i) {
    const int digit = DigitValue(id[i]);
    if (digit < 35) {
      id[i] = DigitChar(digit < 0 ? 0 : digit + 1);
      return;
    }
    id[i] = u'0';
  }
}

// Subtracts one with a borrow, so "0000B0" becomes "0000AZ"; a non-digit becomes 'Z' and the
// borrow goes on.
void ScenarioIdDecrement(WCHAR* id) {
  if (!id) return;
  for (int i = kIdChars - 1; i >= 0; --i) {
    const int digit = DigitValue(id[i]);
    if (digit > 0) {
      id[i] = DigitChar(digit - 1);
      return;
    }
    id[i] = u'Z';
  }
}

// Gives 0 outside 0 to 35, which SetIndexAndExtension treats as failure.
WCHAR ScenarioIndexChar(int index) {
  if (index < 0 || index >= kIndexLimit) return 0;
  return DigitChar(index);
}

// Builds "<machine data>\zelm\<14-digit time><saved name without extension>\Q<id>1.qsb", with the
// id taken from the same local time, and creates both folders.
int ScenarioMakeFolder(const WCHAR* savedPath, WCHAR* basePath, SettingsContext* context) {
  if (!savedPath || !basePath || !context) return 0;
  basePath[0] = 0;
  std::u16string name = PathGetFileName(savedPath);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  WCHAR data[kPathChars] = {};
  if (MachineDataFolderGet(data, kPathChars, context) <= 0 || !data[0]) return 0;
  // 34 characters are kept for "\zelm" (5), a backslash (1), the stamp (14), "\Q" + six + "1.qsb"
  // (13) and the terminator. The name is cut to fit, or dropped when the data folder leaves no
  // room.
  const size_t room = zwin_wcslen(data) + 34 < kPathChars ? kPathChars - 34 - zwin_wcslen(data) : 0;
  if (name.size() > room) name.resize(room);
  // A failed folder creation is remembered in ok, but basePath is still filled, so the result can
  // be 0 with a usable path.
  bool ok = DataFolderCreateForContext(context) != 0;
  std::u16string folder = std::u16string(data) + u"\\zelm";
  ok = ok && DirectoryCreate(folder.c_str());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR stamp[32];
  wsprintfW(stamp, u"%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
            now.wSecond);
  folder += u"\\" + std::u16string(stamp) + name;
  ok = ok && DirectoryCreate(folder.c_str());
  WCHAR id[kIdChars + 1];
  Base36Id6(PseudoSecondsSince1970(&now), id);
  const std::u16string base = folder + u"\\Q" + id + u"1.qsb";
  // A base path that does not fit gives 0 with basePath left empty.
  if (base.size() >= kPathChars) return 0;
  std::memcpy(basePath, base.c_str(), (base.size() + 1) * sizeof(WCHAR));
  return ok ? 1 : 0;
}

int ScenarioWriteHeader(const WCHAR* path, SettingsContext* context) {
  if (!path || !context) return 0;
  const WCHAR* version = context->profile && context->profile->driverVersionText ? context->profile->driverVersionText
                                                                                 : u"";
  const WCHAR* driver = DriverNameGet(context);
  // The writes stop at the first failure; a missing version or driver name is written as empty.
  return WriteKey(path, kHeader, u"DriverType", u"ZELM") && WriteKey(path, kHeader, u"QstFileOSVersion", u"1") &&
                 WriteKey(path, kHeader, u"DriverVersion", version) &&
                 WriteKey(path, kHeader, u"DrvInst", driver ? driver : u"")
             ? 1
             : 0;
}

int ScenarioWriteBaseFile(const WCHAR* basePath, const WCHAR* savedPath, SettingsContext* context) {
  if (!basePath || !savedPath || !context) return 0;
  const WCHAR* section = GetSettingsFileSection(context);
  const WCHAR* ini = UserIniPath(context);
  if (!section || !ini || !ini[0]) return 0;
  const int presets = ListCount(context, u"Count", kPresetListLimit);
  const int qualities = ListCount(context, u"QualityCount", kIndexLimit);
  // Index characters end at "Z": a longer list cannot be named.
  if (presets > kPresetListLimit || qualities > kIndexLimit) return 0;
  WCHAR id[kIdChars + 1] = {};
  // Presets use the base file's identifier and qualities the next one, e.g. Q00ABCD0.qsd and
  // Q00ABCD1.qsd, then Q00ABCE0.qsq.
  std::memcpy(id, PathGetFileName(basePath) + kIdOffset, kIdChars * sizeof(WCHAR));
  bool ok = WriteInt(basePath, section, u"NumDeficonfiles", presets);
  for (int u = 1; ok && u <= presets; ++u) {
    WCHAR key[32], value[40];
    wsprintfW(key, u"Deficonfiles%u", u);
    // The doubled % becomes a literal %, so each value starts "%sysdir%".
    wsprintfW(value, u"%%sysdir%%Q%s%c.qsd", id, ScenarioIndexChar(u - 1));
    ok = WriteKey(basePath, section, key, value);
  }
  ScenarioIdIncrement(id);
  ok = ok && WriteInt(basePath, section, u"NumDefqualityfiles", qualities);
  for (int u = 1; ok && u <= qualities; ++u) {
    WCHAR key[32], value[40];
    wsprintfW(key, u"Defqualityfiles%u", u);
    wsprintfW(value, u"%%sysdir%%Q%s%c.qsq", id, ScenarioIndexChar(u - 1));
    ok = WriteKey(basePath, section, key, value);
  }
  ok = ok && DrvWriteSettingsHeader(basePath, nullptr, context, section, nullptr, 0, 0);
  if (ok) {
    // The results of the two transfers are not checked.
    DrvTransferItemRange(basePath, kXferWrite, context, section, nullptr, 10001, 10434);
    DrvTransferItemRange(basePath, kXferWrite, context, section, nullptr, 1453, 1543);
  }
  ok = ok && WriteInt(basePath, section, u"FreeSizeCount", kFreeSizeSections);
  for (int i = 0; ok && i < kFreeSizeSections; ++i) {
    WCHAR name[kListSectionChars];
    FreeSizeSectionFormat(name, i, 0, context);
    // Each of the ten free-size sections must exist in the user ini; an empty or missing one fails
    // the export.
    ok = CopySection(ini, name, basePath, name);
  }
  const int stamps = StampCountGet(context);
  ok = ok && WriteInt(basePath, section, u"StampCount", stamps);
  // At most 256 stamp sections are copied, while the full count is written.
  for (int i = 0; ok && i < stamps && i < 256; ++i) {
    WCHAR name[kListSectionChars];
    StampSectionFormat(name, i, 0, context);
    ok = CopySection(ini, name, basePath, name);
  }
  ok = ok && ScenarioWriteHeader(basePath, context) && WriteKey(basePath, kHeader, u"DefaultQstName", savedPath);
  return ok ? 1 : 0;
}

// basePath is renamed in place for each file, so afterwards it names the last preset file written.
int ScenarioWritePresetFiles(WCHAR* basePath, SettingsContext* context) {
  if (!basePath || !context) return 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* printer = PrinterNameGet(context);
  const WCHAR* section = GetSettingsFileSection(context);
  if (!ini || !printer || !section) return 0;
  const int count = ListCount(context, u"Count", kPresetListLimit);
  if (count > kPresetListLimit) return 0;
  for (int i = 0; i < count; ++i) {
    if (!SetIndexAndExtension(basePath, i, u"qsd")) return 0;
    WCHAR key[48], listed[kPathChars] = {}, name[513] = {}, comment[513] = {};
    wsprintfW(key, u"PresetList%d", i);
    IniReadString(printer, key, u"", listed, kPathChars, ini);
    wsprintfW(key, u"PresetList%dName", i);
    IniReadString(printer, key, u"", name, 513, ini);
    wsprintfW(key, u"PresetList%dComment", i);
    IniReadString(printer, key, u"", comment, 513, ini);
    // A preset entry without a file path fails the whole export.
    if (!listed[0] || !CopySection(listed, printer, basePath, section)) return 0;
    if (!WriteKey(basePath, section, u"setname", name) || !WriteKey(basePath, section, u"setcomment", comment))
      return 0;
    for (const WCHAR* extra : {u"condition", u"disable"}) {
      WCHAR probe[4] = {};
      // A non-zero return means the optional section has content, so it must be copied too; four
      // characters are enough to probe.
      if (GetPrivateProfileSectionW(extra, probe, 4, listed) && !CopySection(listed, extra, basePath, extra)) return 0;
    }
    if (!ScenarioWriteHeader(basePath, context)) return 0;
  }
  return 1;
}

int ScenarioWriteQualityFiles(WCHAR* basePath, SettingsContext* context) {
  if (!basePath || !context) return 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* printer = PrinterNameGet(context);
  const WCHAR* section = GetSettingsFileSection(context);
  if (!ini || !printer || !section) return 0;
  const int count = ListCount(context, u"QualityCount", kIndexLimit);
  if (count > kIndexLimit) return 0;
  // id points into basePath. It is moved to the quality identifier here and moved back after the
  // loop, while the index and extension stay as last written.
  WCHAR* id = FileNameOf(basePath) + kIdOffset;
  ScenarioIdIncrement(id);
  int result = 1;
  for (int i = 0; i < count && result; ++i) {
    WCHAR key[48], listed[kPathChars] = {}, name[513] = {};
    IniReadString(printer, QualityKeyFormatEx(key, i, 0), u"", listed, kPathChars, ini);
    IniReadString(printer, QualityKeyFormatEx(key, i, 1), u"", name, 513, ini);
    result = SetIndexAndExtension(basePath, i, u"qsq") && listed[0] &&
                     CopySection(listed, printer, basePath, section) &&
                     WriteKey(basePath, section, u"qualityname", name) && ScenarioWriteHeader(basePath, context)
                 ? 1
                 : 0;
  }
  ScenarioIdDecrement(id);
  return result;
}

// A list with 2 presets and 1 quality gets OtherFiles1 and OtherFiles2 as .qsd and OtherFiles3 as
// .qsq. DefaultQst always names index 1 with ".qsb".
int ScenarioWriteListFile(const WCHAR* basePath, const WCHAR* savedPath, SettingsContext* context) {
  if (!basePath || !savedPath || !context) return 0;
  WCHAR list[kPathChars], base[kPathChars], file[kPathChars];
  if (!PathChangeExtension(list, kPathChars, savedPath, u"lst")) return 0;
  lstrcpynW(base, basePath, kPathChars);
  if (!SetIndexAndExtension(base, 1, u"qsb")) return 0;
  if (!WriteKey(list, kHeader, u"QUELTZELMDriverFileList", u"1") || !WriteKey(list, kHeader, u"DefaultQst", base))
    return 0;
  const int presets = ListCount(context, u"Count", kPresetListLimit);
  const int qualities = ListCount(context, u"QualityCount", kIndexLimit);
  if (presets > kPresetListLimit || qualities > kIndexLimit) return 0;
  int n = 1;
  lstrcpynW(file, basePath, kPathChars);
  for (int i = 0; i < presets; ++i, ++n) {
    WCHAR key[32];
    wsprintfW(key, u"OtherFiles%d", n);
    if (!SetIndexAndExtension(file, i, u"qsd") || !WriteKey(list, kHeader, key, file)) return 0;
  }
  ScenarioIdIncrement(FileNameOf(file) + kIdOffset);
  for (int i = 0; i < qualities; ++i, ++n) {
    WCHAR key[32];
    wsprintfW(key, u"OtherFiles%d", n);
    if (!SetIndexAndExtension(file, i, u"qsq") || !WriteKey(list, kHeader, key, file)) return 0;
  }
  return ScenarioWriteHeader(list, context);
}

// Each step runs only after the one before succeeded; the lock events fire after the preset files
// and after the quality files.
int ScenarioExport(const WCHAR* savedPath, WCHAR* basePath, SettingsContext* context) {
  if (!savedPath || !basePath || !context) return 0;
  WCHAR base[kPathChars];
  // base keeps the untouched base path, since the preset and quality writers rename basePath in
  // place.
  lstrcpynW(base, basePath, kPathChars);
  int result = ScenarioWriteHeader(savedPath, context);
  if (result) result = ScenarioWriteBaseFile(base, savedPath, context);
  if (result) result = ScenarioWritePresetFiles(basePath, context);
  if (result) {
    LockEvent(context, kEventScenarioPresets, basePath);
    result = ScenarioWriteQualityFiles(basePath, context);
  }
  if (result) {
    LockEvent(context, kEventScenarioQualities, basePath);
    result = ScenarioWriteListFile(base, savedPath, context);
  }
  // The caller removes the set through this buffer when the export failed:
  // it names the base file again, never a file beside the saved one.
  lstrcpynW(basePath, base, kPathChars);
  return result;
}

// path names a file in the set folder. That folder's files are deleted, read-only ones included
// after their attributes are reset, and then the folder itself is removed.
int ScenarioDeleteFolder(const WCHAR* path) {
  if (!path) return 0;
  std::u16string folder = path;
  const size_t cut = folder.rfind(u'\\');
  if (cut == std::u16string::npos) return 0;
  folder.resize(cut);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::u16string name = found.cFileName;
    if (name == u"." || name == u"..") continue;
    const std::u16string entry = folder + u"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link goes as a link; its target keeps its attributes.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(entry.c_str());
      else
        DeleteFileW(entry.c_str());
      continue;
    }
    // Subfolders are left in place, so RemoveDirectoryW then fails and 0 is returned.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(entry.c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // A set whose export failed before its first file is empty: it goes too
  // (RemoveDirectoryW takes only an empty folder).
  return RemoveDirectoryW(folder.c_str()) ? 1 : 0;
}

// A single allocation holds both path buffers. The result is 1 whether or not anything was
// removed, unless the allocation fails.
int ScenarioRemove(const WCHAR* savedPath, SettingsContext* context) {
  if (!savedPath) return 1;
  auto* list = static_cast<WCHAR*>(MemAlloc(kPathChars * 2 * sizeof(WCHAR)));
  if (!list) return 0;
  WCHAR* base = list + kPathChars;
  if (PathChangeExtension(list, kPathChars, savedPath, u"lst") && CheckFileExists(list)) {
    WCHAR type[16] = {};
    IniReadString(kHeader, u"DriverType", u"", type, 16, list);
    base[0] = 0;
    IniReadString(kHeader, u"DefaultQst", u"", base, kPathChars, list);
    // The list file lies in the user's folder: only a set this driver wrote
    // may be emptied.
    if (context && zwin_wcscmp(type, u"ZELM") == 0 && base[0] && IsOwnBaseFile(base, context))
      ScenarioDeleteFolder(Normalise(base).c_str());
    // The list file is deleted even when its set was not emptied.
    FileDelete(list);
  }
  MemFree(list);
  return 1;
}
