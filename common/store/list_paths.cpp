// The list-path rule: which paths of the settings ini's lists may be read,
// written or created.
#include "store/list_paths.h"

#include <string>
#include <vector>

#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/data_folders.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "store/user_presets.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

constexpr const char16_t* kListExtensions[] = {u"qst", u"qsr", u"qsq", u"qsd"};

WCHAR FoldAscii(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

std::u16string Folded(const std::u16string& text) {
  std::u16string out = text;
  for (WCHAR& c : out) c = FoldAscii(c);
  return out;
}

bool IsDeviceName(const std::u16string& folded) {
  // The base name decides: "nul.qst" and "com1.txt.qst" are devices too.
  const std::u16string base = folded.substr(0, folded.find(u'.'));
  static const char16_t* const kNames[] = {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$"};
  for (const char16_t* name : kNames) {
    if (base == name) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, u"com") == 0 || base.compare(0, 3, u"lpt") == 0) &&
         base[3] >= u'0' && base[3] <= u'9';
}

// A component Windows would read as it stands: no wildcard, stream or
// separator characters, no trailing dot or blank (which the system drops).
bool IsPlainComponent(const std::u16string& part) {
  if (part.empty() || part.back() == u'.' || part.back() == u' ') return false;
  for (WCHAR c : part) {
    if (c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'/' || c == u'|' || c == u'?' ||
        c == u'*')
      return false;
  }
  return !IsDeviceName(Folded(part));
}

// The folded components of an absolute drive path ("x:" first) with "." and
// ".." resolved; false for any other form or a climb above the drive.
bool SplitDrivePath(const WCHAR* path, std::vector<std::u16string>* parts) {
  parts->clear();
  if (!path) return false;
  const size_t length = zwin_wcslen(path);
  if (length < 3 || length >= kPresetFileNameChars) return false;
  const WCHAR drive = FoldAscii(path[0]);
  if (drive < u'a' || drive > u'z' || path[1] != u':' || path[2] != u'\\') return false;
  parts->push_back(std::u16string(1, drive) + u":");
  std::u16string part;
  for (size_t i = 3; i <= length; ++i) {
    const WCHAR c = i < length ? path[i] : u'\0';
    if (c != u'\\' && c != u'\0') {
      part.push_back(c);
      continue;
    }
    if (part.empty() || part == u".") {
      part.clear();
      continue;
    }
    if (part == u"..") {
      if (parts->size() <= 1) return false;
      parts->pop_back();
    } else {
      if (!IsPlainComponent(part)) return false;
      parts->push_back(Folded(part));
    }
    part.clear();
  }
  return true;
}

bool HasListExtension(const WCHAR* path) {
  if (!path) return false;
  const std::u16string name = Folded(PathGetFileName(path));
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) return false;
  const std::u16string extension = name.substr(dot + 1);
  for (const char16_t* known : kListExtensions) {
    if (extension == known) return true;
  }
  return false;
}

bool StartsWithParts(const std::vector<std::u16string>& path, const std::vector<std::u16string>& folder) {
  if (path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (path[i] != folder[i]) return false;
  }
  return true;
}

// The file lies in the folder itself or in its "\<printer>" subfolder.
// A link on the way to the file, or a file with several names, would carry a
// write to what it names outside the data folder (every user may write
// there). Such a path is not written. What remains: a swap between this
// check and the write.
bool CrossesLink(const std::vector<std::u16string>& parts) {
  std::u16string path = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    path += u"\\";
    path += parts[i];
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;  // the rest is not there yet
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  }
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool several = GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
  CloseHandle(h);
  return several;
}

bool InsideFolder(const std::vector<std::u16string>& path, const WCHAR* folder, const std::u16string& printer) {
  std::vector<std::u16string> base;
  if (!SplitDrivePath(folder, &base) || !StartsWithParts(path, base)) return false;
  if (path.size() == base.size() + 1) return true;
  return !printer.empty() && path.size() == base.size() + 2 && path[base.size()] == printer;
}

}  // namespace

int ListPathReadable(const WCHAR* path) {
  if (!path || !path[0] || path[1] != u':' || path[2] != u'\\') return 0;
  return HasListExtension(path) ? 1 : 0;
}

int ListPathWritable(SettingsContext* context, const WCHAR* path) {
  if (!context || !context->workArea || !HasListExtension(path)) return 0;
  std::vector<std::u16string> parts;
  if (!SplitDrivePath(path, &parts) || parts.size() < 2) return 0;
  std::u16string printer;
  if (const WCHAR* name = PrinterNameGet(context)) {
    printer = name;
    if (printer.find(u'\\') != std::u16string::npos || !IsPlainComponent(printer)) printer.clear();
    printer = Folded(printer);
  }
  WCHAR folder[kPathChars];
  bool inside = (MachineDataFolderGet(folder, kPathChars, context) > 0 && InsideFolder(parts, folder, printer)) ||
                (UserDataFolderGet(folder, kPathChars, context) > 0 && InsideFolder(parts, folder, printer)) ||
                (DataFolderGet(folder, kPathChars, context) > 0 && InsideFolder(parts, folder, printer));
  return inside && !CrossesLink(parts) ? 1 : 0;
}

int ListPathForWrite(SettingsContext* context, const WCHAR* key, WCHAR* path, UINT size) {
  if (!context || !key || !path || size == 0) return 0;
  path[0] = 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!PathHasDrive(ini) || !section) return 0;
  IniReadString(section, key, u"", path, size, ini);
  if (ListPathWritable(context, path)) return 1;
  std::vector<WCHAR> fresh(kPresetFileNameChars);
  if (!PresetFileNameNew(context, fresh.data()) || zwin_wcslen(fresh.data()) >= size) return 0;
  if (!IniWriteString(section, key, fresh.data(), ini)) return 0;
  lstrcpynW(path, fresh.data(), static_cast<int>(size));
  return 1;
}
