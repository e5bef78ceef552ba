// Preset files: path macros, conditions, the disable list, the tint-block
// gate, installed copies and the quality list.
#include "store/preset_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/settings_hooks.h"
#include "settings/data_folders.h"
#include "services/ini_journal.h"
#include "services/ini_lock.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "settings/paths.h"
#include "services/text_convert.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "store/settings_files.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

// The [condition] and [disable] sections of a preset file; both are also copied from the driver's
// copy into the installed copy.
constexpr char16_t kConditionSection[] = u"condition";
constexpr char16_t kDisableSection[] = u"disable";
// When item 540 is zero, the tint-block check passes every preset. Otherwise, item 60's key must
// read 0 in the preset.
constexpr WORD kItemTintBlockUi = 540;
constexpr WORD kItemWatermarkOn = 60;
constexpr UINT kConditionKeyChars = 260;

// Case folding covers ASCII letters only. A text shorter than the prefix fails at its terminator:
// "%WinDir%\x" matches "%windir%", but "%win" does not.
bool StartsWithNoCase(const WCHAR* text, const char16_t* prefix) {
  for (; *prefix; ++text, ++prefix) {
    WCHAR a = *text, b = *prefix;
    if (a >= u'A' && a <= u'Z') a = static_cast<WCHAR>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<WCHAR>(b - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

// The text needs room for its terminator, so 5 characters require a size of at least 6. On failure
// the target is left untouched.
bool CopyIfFits(WCHAR* target, UINT size, const std::u16string& text) {
  if (text.size() + 1 > size) return false;
  std::memcpy(target, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return true;
}

// A builder's result: folder + "\" + rest, or empty.
std::u16string Built(WCHAR* (*build)(WCHAR*, UINT, const WCHAR*), const WCHAR* rest) {
  // The buffer starts zeroed, so a builder that writes nothing yields an empty string, which
  // callers treat as failure.
  WCHAR buffer[kPathChars] = {};
  build(buffer, kPathChars, rest);
  return buffer;
}

std::u16string DriverDirBuilt(SettingsContext* context, const WCHAR* rest) {
  WCHAR buffer[kPathChars] = {};
  // The work area's driver information is passed when there is one, otherwise null.
  DriverDirPathFromInfo(buffer, kPathChars, rest, context->printerHandle,
                        context->workArea ? context->workArea->driverInfo : nullptr);
  return buffer;
}

std::u16string DataFolderBuilt(SettingsContext* context, const WCHAR* rest) {
  WCHAR buffer[kPathChars] = {};
  DataFolderPathForPrinter(buffer, kPathChars, rest, context, nullptr);
  return buffer;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a whole section, growing the buffer until it fits; null without
// memory. *chars is the length without the list's final NUL.
WCHAR* ReadWholeSection(const WCHAR* section, const WCHAR* path, DWORD* chars) {
  // GetPrivateProfileSectionW returns size − 2 when the section was cut. A result is accepted only
  // when got + 2 < size; otherwise the buffer doubles, up to just over 0x4000000 characters before
  // the function gives up.
  DWORD size = kConditionSectionBytes / sizeof(WCHAR);
  for (;;) {
    auto* buffer = static_cast<WCHAR*>(MemAlloc(size * sizeof(WCHAR)));
    if (!buffer) return nullptr;
    DWORD got = GetPrivateProfileSectionW(section, buffer, size, path);
    if (got + 2 < size) {
      *chars = got;
      return buffer;
    }
    MemFree(buffer);
    if (size > 0x4000000) return nullptr;
    size *= 2;
  }
}

void CopySection(const WCHAR* section, const WCHAR* from, const WCHAR* to) {
  // The target's section is deleted first, so a source without that section leaves none in the
  // target.
  IniWriteString(section, nullptr, nullptr, to);
  DWORD chars = 0;
  WCHAR* text = ReadWholeSection(section, from, &chars);
  if (!text) return;
  if (chars > 0) {
    IniWriteTurn turn;
    // Without the write turn, a negative answer is reported and nothing is written. With the turn,
    // the section is written only when the journal notice returns nonzero.
    if (!IniWriteTurnTake(to, &turn))
      SettingsWriteAnswer(FALSE);
    else if (IniSectionWriteNotice(to, section, text, 1))
      SettingsFileWriteSection(section, text, to);
  }
  MemFree(text);
}

// Carries the condition descriptor and the context through the evaluator's void* data.
struct TermLookup {
  const ItemDescriptor* descriptor;
  SettingsContext* context;
};

// A known name takes the hidden state of the option it selects.
int ModelTermValue(const char* name, void* data) {
  auto* lookup = static_cast<TermLookup*>(data);
  const SymbolRecord* symbol = SymbolFindByName(name);
  if (!symbol) return 0;
  return CondIsOptionHidden(lookup->descriptor, static_cast<WORD>(symbol->value), lookup->context) ? 1 : 0;
}

}  // namespace

int ExpandPresetPath(WCHAR* path, UINT size, int mode, SettingsContext* context) {
  if (!path || size == 0 || !context) return 0;
  // A path that already has a drive is accepted unchanged.
  if (PathHasDrive(path)) return 1;
  if (zwin_wcsnlen(path, kPathChars) >= kPathChars) return 0;
  // Only the preset-file mode on Windows 2000 or later resolves against the driver directory and
  // data folder. Every other case resolves against the Windows and system directories.
  const bool driverColumn = mode == kExpandPresetFiles && IsWindows2000OrLater() == 1;
  std::u16string result;
  if (StartsWithNoCase(path, u"%windir%")) {
    // The rest keeps the backslash after the macro: for "%windir%\a.qst", rest is "\a.qst".
    const WCHAR* rest = path + 8;
    result = driverColumn ? DriverDirBuilt(context, rest) : Built(WindowsDirPath, rest);
  } else if (StartsWithNoCase(path, u"%sysdir%")) {
    const WCHAR* rest = path + 8;
    result = driverColumn ? DataFolderBuilt(context, rest) : Built(SystemDirPath, rest);
  } else if (StartsWithNoCase(path, u"..\\")) {
    // For "..\", the whole path, prefix included, is handed to the relative builder.
    result = Built(SystemDirRelativePath, path);
  } else if (StartsWithNoCase(path, u".\\")) {
    const WCHAR* rest = path + 2;
    result = driverColumn ? DriverDirBuilt(context, rest) : Built(SystemDirPath, rest);
  } else {
    std::u16string whole = path;
    result = driverColumn ? DriverDirBuilt(context, whole.c_str()) : Built(SystemDirPath, whole.c_str());
  }
  // On an empty result, or one that does not fit in size, the path is emptied and 0 is returned.
  if (result.empty() || !CopyIfFits(path, size, result)) {
    path[0] = 0;
    return 0;
  }
  return 1;
}

int ExpandPresetFilePath(WCHAR* path, UINT size, SettingsContext* context) {
  if (!ExpandPresetPath(path, size, kExpandPresetFiles, context)) return 0;
  // The expanded path must also have a short extension.
  return PathHasShortExtension(path) ? 1 : 0;
}

int ExpandSystemPath(WCHAR* path, UINT size, SettingsContext* context) {
  return ExpandPresetPath(path, size, kExpandOtherFiles, context);
}

WCHAR* DriverDirAbsolutePathFromInfo(WCHAR* path, UINT size, SettingsContext* context,
                                     const DRIVER_INFO_3W* driverInfo) {
  // Always returns path. It is left unchanged when it has a drive, when the builder produces
  // nothing, or when the result does not fit.
  if (!path || size == 0 || !context) return path;
  if (PathHasDrive(path)) return path;
  std::u16string name = path;
  WCHAR buffer[kPathChars] = {};
  DriverDirPathFromInfo(buffer, kPathChars, name.c_str(), context->printerHandle, driverInfo);
  if (buffer[0]) CopyIfFits(path, size, buffer);
  return path;
}

WCHAR* DriverDirAbsolutePath(WCHAR* path, UINT size, SettingsContext* context) {
  return DriverDirAbsolutePathFromInfo(path, size, context,
                                       context && context->workArea ? context->workArea->driverInfo : nullptr);
}

// Reads one term: blanks, an optional '!', a name up to a blank, '|' or '&', more blanks, then one
// operator. For "!A & B", the name is "A", negate is 1, andFlag is 1 and 4 is returned; the next
// call skips the blank before B.
int ConditionTokenNext(const char* text, char* name, int* negate, int* andFlag) {
  if (name) name[0] = 0;
  if (negate) *negate = 0;
  if (andFlag) *andFlag = 0;
  if (!text || !name) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  if (*p == '!') {
    if (negate) *negate = 1;
    ++p;
  }
  UINT length = 0;
  bool tooLong = false;
  while (*p && !IsBlank(*p) && *p != '|' && *p != '&') {
    if (length + 1 < kConditionNameBytes)
      name[length++] = *p;
    else
      tooLong = true;
    ++p;
  }
  name[length] = 0;
  // An overlong name comes back empty with negate −1, so the evaluator can tell it from the end of
  // the text.
  if (tooLong) {
    name[0] = 0;
    if (negate) *negate = -1;
  }
  while (IsBlank(*p)) ++p;
  if (*p == '&' || *p == '|') {
    if (andFlag) *andFlag = (*p == '&') ? 1 : 0;
    ++p;
  }
  return static_cast<int>(p - text);
}

// Terms are evaluated strictly left to right with no precedence, and each evaluated term replaces
// running. The incoming value therefore survives only when the text has no terms.
int ConditionExpressionEvaluate(const char* text, int running, ConditionTermProc term, void* data) {
  if (!text || !term) return running;
  char name[kConditionNameBytes];
  int andBefore = 1;
  const char* p = text;
  for (;;) {
    int negate = 0, andAfter = 0;
    const int consumed = ConditionTokenNext(p, name, &negate, &andAfter);
    if (!name[0] && negate != -1) break;
    // After a true result and '|', the remaining terms are skipped. After a false result and '&',
    // 0 is returned at once. For "A | B & C" with A false and B, C true, B and then C are
    // evaluated and the result is 1. An overlong term counts as false without calling term.
    if (!(running && !andBefore)) {
      int value = 0;
      if (negate != -1) {
        value = term(name, data) ? 1 : 0;
        if (negate) value = !value;
      }
      running = value;
      if (!running && andAfter) return 0;
    }
    andBefore = andAfter;
    p += consumed;
    if (consumed == 0 || !*p) break;
  }
  return running;
}

int PresetConditionsEvaluate(const WCHAR* path, ConditionTermProc term, void* data) {
  auto* wide = static_cast<WCHAR*>(MemAlloc((kConditionKeyChars + 1) * sizeof(WCHAR)));
  auto* ansi = static_cast<char*>(MemAlloc(kAnsiUnitBytes * (kConditionKeyChars + 1)));
  // A missing path or failed allocation accepts the preset.
  if (!path || !wide || !ansi) {
    MemFree(wide);
    MemFree(ansi);
    return 1;
  }
  int running = 1;
  // Groups 0–9 must all pass, and the outer loop stops at the first group that fails. Within a
  // group, entries are tried until one is true; for "ConditionOption0_0 = X" and
  // "ConditionOption0_1 = Y", group 0 passes if X or Y holds. A group whose first key is absent
  // passes.
  for (int g = 0; g <= 9 && running; ++g) {
    for (int e = 0; e <= 9; ++e) {
      WCHAR key[32];
      char narrow[32];
      std::snprintf(narrow, sizeof narrow, "ConditionOption%d_%d", g, e);
      AnsiToWide(key, narrow, 32);
      IniReadString(kConditionSection, key, u"", wide, kConditionKeyChars + 1, path);
      if (!wide[0]) break;
      WideToAnsi(ansi, wide, kAnsiUnitBytes * (kConditionKeyChars + 1));
      running = ConditionExpressionEvaluate(ansi, running, term, data);
      if (running) break;
    }
  }
  MemFree(wide);
  MemFree(ansi);
  return running;
}

int PresetConditionMatches(const WCHAR* path, SettingsContext* context) {
  // Accepts whenever the check cannot be made: no path or context, no "ZVX_ConditionOption"
  // identifier, or no descriptor for it in the model.
  if (!path || !context) return 1;
  const IdentifierRecord* identifier = IdentifierFindByName("ZVX_ConditionOption");
  if (!identifier) return 1;
  TermLookup lookup{MdlFindDescriptorByIdentifier(identifier->identifier, context), context};
  if (!lookup.descriptor) return 1;
  return PresetConditionsEvaluate(path, ModelTermValue, &lookup);
}

int PresetAllowedForDriver(const WCHAR* path, SettingsContext* context) {
  if (!path || !context) return 1;
  const WCHAR* driver = DriverNameGet(context);
  if (!driver || !driver[0]) return 1;
  // The key is the driver name. A nonzero value rejects the preset; a missing driver name accepts
  // it.
  return IniReadInt(kDisableSection, driver, 0, path) != 0 ? 0 : 1;
}

int PresetPassesTintBlockCheck(const WCHAR* path, SettingsContext* context) {
  if (!context) return 0;
  if (ItemGet(context, kItemTintBlockUi, nullptr) == 0) return 1;
  if (!path) return 0;
  int count = 0;
  const WCHAR* extension = PathGetExtension(path, &count);
  // Only an extension of exactly 3 characters is considered: case-sensitive "qsr" reads the
  // printer section and "qsd" the language section. Any other extension is rejected.
  if (count != 3) return 0;
  const WCHAR* section = nullptr;
  if (zwin_wcscmp(extension, u"qsr") == 0)
    section = PrinterNameGet(context);
  else if (zwin_wcscmp(extension, u"qsd") == 0)
    section = GetLanguageSection(context);
  if (!section) return 0;
  const WCHAR* key = ItemKeyName(context, kItemWatermarkOn);
  if (!key) return 0;
  return IniReadInt(section, key, 0, path) == 0 ? 1 : 0;
}

// Accepts every file; both parameters are ignored.
int IsPresetFileAccepted(const WCHAR*, SettingsContext*) { return 1; }

int PresetListAddChecked(const WCHAR*, const WCHAR* installedPath, const WCHAR* name, const WCHAR* comment,
                         DWORD walkFlags, SettingsContext* context) {
  // With the checked flag, a preset failing any check is skipped. It still returns 1 so the walk
  // goes on.
  if (walkFlags & kPresetWalkChecked) {
    if (!PresetAllowedForDriver(installedPath, context) || !PresetConditionMatches(installedPath, context) ||
        !PresetPassesTintBlockCheck(installedPath, context))
      return 1;
  }
  up::PresetListAppend(context, installedPath, name ? name : u"NoName", comment ? comment : u"");
  return 1;
}

void PresetFileRefreshSections(const WCHAR* installedPath, const WCHAR* driverPath, DWORD flags,
                               SettingsContext* context) {
  // Nothing happens unless the driver's copy exists.
  if (!installedPath || !driverPath || !context || !CheckFileExists(driverPath)) return;
  CopySection(kConditionSection, driverPath, installedPath);
  CopySection(kDisableSection, driverPath, installedPath);
  // The push and pop keep the caller's settings. Restoring from the driver file must come before
  // saving, because the save writes those just-loaded values into the installed copy.
  DevmodeHistoryPush(context);
  DrvRestoreSettingsFile(context->printerHandle, driverPath, flags | kXferLanguage, context);
  DrvSaveSettingsFile(context->printerHandle, installedPath, flags | kXferLanguage, context);
  WCHAR readOnly[32] = {};
  IniReadString(GetLanguageSection(context), u"Readonly", u"", readOnly, 32, driverPath);
  // Readonly moves from the driver file's language section to the installed file's printer
  // section, and only when it is not empty.
  if (readOnly[0]) IniWriteString(PrinterNameGet(context), u"Readonly", readOnly, installedPath);
  DevmodeHistoryPop(context, 1);
}

int PresetFileHasVersion(const WCHAR* path, SettingsContext* context) {
  if (!path || !context) return 0;
  // 0xFFFF marks an absent key, so a stored 65535 also counts as no version.
  return IniReadInt(PrinterNameGet(context), u"QstVersion", 0xFFFF, path) != 0xFFFF ? 1 : 0;
}

int IsIniIntKeySet(const WCHAR* path, const WCHAR* section, const WCHAR* key) {
  if (!path || !key) return 0;
  const int value = IniReadInt(section, key, 0x7FFF, path);
  // 0x7FFF marks an absent key; the result is 1 only for a value other than 0 and 32767.
  return (value != 0x7FFF && value != 0) ? 1 : 0;
}

int QualityListAddEntry(const WCHAR*, const WCHAR* installedPath, const WCHAR* name, int,
                        SettingsContext* context) {
  QualityListAppend(context, installedPath, name ? name : u"NoName");
  return 1;
}

WCHAR* QualityKeyFormatEx(WCHAR* buffer, int index, int kind) {
  if (!buffer) return buffer;
  char narrow[48];
  // For example, index 3 gives "QualityList3Name" with kind 1, and "QualityList3" with any other
  // kind.
  std::snprintf(narrow, sizeof narrow, "QualityList%d%s", index, kind == 1 ? "Name" : "");
  return AnsiToWide(buffer, narrow, 48);
}

int QualityListAppend(SettingsContext* context, const WCHAR* path, const WCHAR* name) {
  if (!context || !path || !name) return 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return 0;
  // The entry goes in at the current count, which is then raised by one. With a count of 2, the
  // keys QualityList2 and QualityList2Name are written and the count becomes 3. The result
  // reflects only the count write.
  const int count = IniReadInt(section, u"QualityCount", 0, ini);
  WCHAR key[48];
  IniWriteString(section, QualityKeyFormatEx(key, count, 0), path, ini);
  IniWriteString(section, QualityKeyFormatEx(key, count, 1), name, ini);
  WCHAR number[16];
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "%d", count + 1);
  return IniWriteString(section, u"QualityCount", AnsiToWide(number, narrow, 16), ini) ? 1 : 0;
}

// Always returns 0. The buffer must hold kPathChars characters and ends up holding the name or
// empty text.
int QualityFileReadName(const WCHAR* path, const WCHAR* section, WCHAR* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (path && section) IniReadString(section, u"qualityname", u"", buffer, kPathChars, path);
  return 0;
}

int QualityListClear(SettingsContext* context) {
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return 0;
  // Only the count is reset; the old entry keys stay behind it.
  return IniWriteString(section, u"QualityCount", u"0", ini) ? 1 : 0;
}

int MakeUserPresetPath(WCHAR* destination, const WCHAR* path, UINT size, SettingsContext* context) {
  return UserPresetCopyPath(destination, path, size, context);
}

int MakeSettingsDataPath(WCHAR* destination, const WCHAR* path, UINT size, DWORD kind, SettingsContext* context) {
  if (!destination || !path || size == 0 || !context) return 0;
  WCHAR folder[kPathChars] = {};
  // The result is the machine data folder, a backslash and the file name of path.
  if (MachineDataFolderGet(folder, kPathChars, context) == 0 || !folder[0]) return 0;
  std::u16string result = folder;
  result += u'\\';
  result += PathGetFileName(path);
  // Preset kinds get "qsd" and quality kinds "qsq": "C:\x\a.qst" becomes "<folder>\a.qsd". Other
  // kinds keep the extension.
  const char16_t* extension = kind == kXferPreset ? u"qsd" : kind == kXferQuality ? u"qsq" : nullptr;
  if (extension) {
    WCHAR changed[kPathChars];
    if (!PathChangeExtension(changed, kPathChars, result.c_str(), extension)) return 0;
    result = changed;
  }
  return CopyIfFits(destination, size, result) ? 1 : 0;
}

int MakeQualityDataPath(WCHAR* destination, const WCHAR* path, UINT size, SettingsContext* context) {
  return MakeSettingsDataPath(destination, path, size, kXferQuality, context);
}

int ChangeExtToSettingsData(WCHAR* destination, const WCHAR* path, UINT size) {
  // An empty or missing path yields 0 without touching the destination.
  if (!path || !path[0]) return 0;
  return PathChangeExtension(destination, size, path, u"qsd");
}
