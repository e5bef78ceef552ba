// The copies of driver files into place (the file operations themselves are
// in services/file_ops.cpp).
#include <climits>
#include <cstring>
#include <string>

#include "settings/names.h"
#include "settings/paths.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"
#include "services/path_ini.h"

namespace {

bool IsAbsolute(const WCHAR* path) { return PathHasDrive(path) != 0; }

// Mode 1 copies a missing target only; other modes replace the target unless
// it is current by the compare mode.
int CopyIntoPlace(const WCHAR* source, const WCHAR* target, int mode, int compareMode) {
  if (!CheckFileExists(source)) return 0;
  if (mode == 1) {
    if (CheckFileExists(target)) return 1;
    return FileCopy(source, target, FALSE);
  }
  if (FileTimesCompare(source, target, compareMode) == 1) return 0;
  if (CheckFileExists(target)) FileDelete(target);
  return FileCopy(source, target, FALSE);
}

// Driver directory + name, empty when it does not fit.
std::u16string DriverDirFile(SettingsContext* context, const WCHAR* name) {
  const WCHAR* dir = DriverDirGet(context);
  if (!dir || !dir[0] || !name) return std::u16string();
  std::u16string path = dir;
  path += name;
  return path.size() < kPathChars ? path : std::u16string();
}

}  // namespace

int DriverFileInstall(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* context,
                      int compareMode) {
  if (!target || !context) return 0;
  if (!IsAbsolute(target)) return DriverFileInstallToSystem(target, sourceName, mode, context);
  std::u16string source = DriverDirFile(context, sourceName ? sourceName : PathGetFileName(target));
  if (source.empty()) return 0;
  if (lstrcmpiW(source.c_str(), target) == 0) return 1;
  return CopyIntoPlace(source.c_str(), target, mode, compareMode);
}

int DriverFileInstallByMode(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* context,
                            int compareMode) {
  return DriverFileInstall(target, sourceName, mode, context, compareMode);
}

int DriverFileInstallIfChanged(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* context) {
  return DriverFileInstall(target, sourceName, mode, context, 0);
}

int DriverFileInstallToSystem(const WCHAR* name, const WCHAR* sourceName, int mode, SettingsContext* context) {
  if (!name || !context) return 0;
  std::u16string source = DriverDirFile(context, sourceName ? sourceName : name);
  WCHAR target[kPathChars];
  SystemDirPath(target, kPathChars, name);
  if (source.empty() || !target[0]) return 0;
  if (lstrcmpiW(source.c_str(), target) == 0) return 1;
  // Copied when the target is missing or older than the source.
  return CopyIntoPlace(source.c_str(), target, mode, 1);
}
