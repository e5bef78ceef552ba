// Path builders, path names and the system folder macros.
#include "settings/paths.h"

#include <cstring>
#include <string>

#include "settings/data_folders.h"
#include "services/memory.h"
#include "settings/os_checks.h"
#include "services/path_ini.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

// The lambda returns the folder length; BuildFolderPath receives it as UINT and yields an empty
// string when it is 0.
WCHAR* DataFolderPath(WCHAR* buffer, UINT size, const WCHAR* name, SettingsContext* context) {
  return BuildFolderPath(buffer, size, name,
                   [context](WCHAR* b, UINT s) { return static_cast<UINT>(DataFolderGet(b, s, context)); });
}

// Same as DataFolderPath, but the folder lookup is given the caller's printer information as well.
WCHAR* DataFolderPathForPrinter(WCHAR* buffer, UINT size, const WCHAR* name, SettingsContext* context,
                                const PRINTER_INFO_2W* printerInfo) {
  return BuildFolderPath(buffer, size, name, [context, printerInfo](WCHAR* b, UINT s) {
    return static_cast<UINT>(DataFolderGetWithInfo(b, s, context, printerInfo));
  });
}

// Needs only the printer handle, so it can be called before a context exists.
WCHAR* UserProfileDataPath(WCHAR* buffer, UINT size, const WCHAR* name, HANDLE printer) {
  return BuildFolderPath(buffer, size, name,
                   [printer](WCHAR* b, UINT s) { return static_cast<UINT>(UserDataFolderGetByHandle(b, s, printer)); });
}

// ---------------------------------------------------------------------------
// Path names.

int UserPresetCopyPath(WCHAR* target, const WCHAR* presetPath, UINT size, SettingsContext* context) {
  // On a terminal server the user's folder is used unless the context is still initialising, in
  // which case the machine data folder is used. A folder length of 0 gives 0.
  if (!target || !presetPath || size == 0 || !context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  WCHAR folder[kPathChars] = {};
  int length = 0;
  if (IsTerminalServerForDriverCached(context->printerHandle, work->driverInfo) &&
      !(work->creationKind & CTXK_INITIALISING)) {
    length = UserDataFolderGet(folder, kPathChars, context);
  } else {
    length = DataFolderGet(folder, kPathChars, context);
  }
  if (length == 0) return 0;
  WCHAR name[kPathChars];
  // Only the file name of the preset is kept, with its extension replaced, so "C:\x\Fine.dat"
  // becomes "Fine.qsr".
  if (!PathChangeExtension(name, kPathChars, PathGetFileName(presetPath), u"qsr")) return 0;
  std::u16string result = folder;
  result += u'\\';
  result += name;
  // The terminator is counted: a 20-character result needs a size of at least 21.
  if (result.size() + 1 > size) return 0;
  std::memcpy(target, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  return 1;
}

int ExpandSystemPathMacro(WCHAR* path, UINT size, SettingsContext*) {
  if (!path || size == 0) return 0;
  if (PathHasDrive(path)) return 1;
  // A path without a terminator within kPathChars is refused before any prefix test reads it.
  if (zwin_wcsnlen(path, kPathChars) >= kPathChars) return 0;
  static const WCHAR kDrive[] = u"%SYSTEMDRIVE%";
  static const WCHAR kRoot[] = u"%SYSTEMROOT%";
  if (TextStartsWithNoCase(path, kDrive)) {
    // The tail is copied out first because SystemDrivePath writes into the same buffer it is taken
    // from. The prefix length is 13, the array size minus its terminator.
    std::u16string rest = path + (sizeof(kDrive) / sizeof(WCHAR) - 1);
    SystemDrivePath(path, size, rest.c_str());
  } else if (TextStartsWithNoCase(path, kRoot)) {
    std::u16string rest = path + (sizeof(kRoot) / sizeof(WCHAR) - 1);
    WindowsDirPath(path, size, rest.c_str());
  } else {
    return 0;
  }
  // An expansion that produced an empty path counts as failure.
  return path[0] ? 1 : 0;
}
