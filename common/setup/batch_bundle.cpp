// Batch-install settings: the data and spool folders, the bundle loaders and
// the driver's own install files.
#include <cstring>

#include "services/memory.h"
#include "services/path_ini.h"
#include "services/process_locks.h"
#include "settings/context.h"
#include "settings/data_folder_security.h"
#include "settings/devmode_public.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/paths.h"
#include "settings/setup_services.h"
#include "settings/spooler_query.h"
#include "setup/batch_install.h"
#include "setup/batch_values.h"
#include "setup/preset_install.h"
#include "store/preset_files.h"
#include "store/settings_files.h"
#include "store/user_stamps_sizes.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

constexpr WORD kItemUiModeChange = 36;
constexpr WORD kItemWatermarkId = 118;

// A missing path gives INVALID_FILE_ATTRIBUTES and counts as no folder.
bool IsFolder(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLocalPrinter(HANDLE printer, const PRINTER_INFO_2W* info) {
  // Supplied info is used as given; a null or empty server name means local.
  if (info) return !info->pServerName || !info->pServerName[0];
  // The fetched level-2 info is freed before returning; a failed fetch counts as remote.
  auto* fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  const bool local = fetched && (!fetched->pServerName || !fetched->pServerName[0]);
  MemFree(fetched);
  return local;
}

// A file of the driver ini put where it is used: an absolute name is
// refreshed from the driver directory; otherwise the driver directory's file
// (Windows 2000 and later) or a copy in the system directory. Into path.
void BringIntoPlace(WCHAR* path, SettingsContext* context) {
  // A drive letter followed by a colon marks an absolute name, which is refreshed where it is and
  // kept.
  if (path[0] && path[1] == u':') {
    DriverFileInstallIfChanged(path, nullptr, 2, context);
    return;
  }
  WCHAR name[kPathChars];
  // The bare name is copied first because path is rewritten in place below.
  lstrcpynW(name, path, kPathChars);
  if (IsWindows2000OrLater()) {
    DriverDirAbsolutePath(path, kPathChars, context);
    return;
  }
  DriverFileInstallToSystem(name, nullptr, 2, context);
  SystemDirPath(path, kPathChars, name);
}

}  // namespace

// Returns 1 when there is nothing to apply or memory runs out, and 0 only when the global mutex
// cannot be taken.
int BatchDataFolderApply(HANDLE printer, const WCHAR* section, const WCHAR* iniPath,
                         const PRINTER_INFO_2W* printerInfo, int keepTimeMode) {
  if (!section || !iniPath || !iniPath[0]) return 1;
  auto* folder = static_cast<WCHAR*>(MemAlloc((kPathChars + 8) * sizeof(WCHAR)));
  if (!folder) return 1;
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) {
    MemFree(folder);
    return 0;
  }
  folder[0] = 0;
  // The default "*" marks an absent key, which leaves the stored folder unchanged.
  IniReadString(section, u"ZELMDirectory", u"*", folder, kPathChars, iniPath);
  if (zwin_wcscmp(folder, u"*") != 0) {
    if (!folder[0]) {
      // An empty value stores an empty string; the byte count is one WCHAR, its NUL.
      DriverKeyWriteString(u"_ZELMDirectory", u"", sizeof(WCHAR));
    } else if (BatchExpandSystemFolder(folder, 1) && IsFolder(folder)) {
      size_t length = zwin_wcslen(folder);
      // Example: "D:\data" (7 chars) becomes "D:\data\" (8), then "D:\data\_zelm" is stored with
      // (8 + 6) * 2 = 28 bytes, the 6 covering "_zelm" and its NUL.
      if (folder[length - 1] != u'\\' && length + 1 < kPathChars) folder[length++] = u'\\', folder[length] = 0;
      // The folder is stored only with at least 46 characters to spare; a longer path is silently
      // skipped.
      if (length + 46 < kPathChars) {
        std::memcpy(folder + length, u"_zelm", 6 * sizeof(WCHAR));
        DriverKeyWriteString(u"_ZELMDirectory", folder, static_cast<DWORD>((length + 6) * sizeof(WCHAR)));
      }
    }
  }
  // The key is written back with a null value whether or not its folder was applied, with
  // keepTimeMode passed on.
  IniWriteKeepFileTime(section, u"ZELMDirectory", nullptr, iniPath, keepTimeMode);
  // The client folder is taken only for a local printer and stored as read, neither expanded nor
  // checked.
  if (IsLocalPrinter(printer, printerInfo)) {
    folder[0] = 0;
    IniReadString(section, u"ZELMDirectoryClient", u"*", folder, kPathChars, iniPath);
    if (folder[0] && zwin_wcscmp(folder, u"*") != 0)
      PrinterDataSetString(printer, folder, static_cast<DWORD>((zwin_wcslen(folder) + 1) * sizeof(WCHAR)),
                           u"_ZELMDirectoryClient");
    IniWriteKeepFileTime(section, u"ZELMDirectoryClient", nullptr, iniPath, keepTimeMode);
  }
  // The mutex is released on the only path that took it, before the buffer is freed.
  UnlockGlobalMutex(nullptr);
  MemFree(folder);
  return 1;
}

int DriverIniDataFolderApply(HANDLE printer, const WCHAR* section, SettingsContext* context,
                             const PRINTER_INFO_2W* printerInfo) {
  const WCHAR* ini = context ? DriverIniPath(context) : nullptr;
  // A missing or absent driver ini is no error: 1 with nothing done.
  if (!ini || !ini[0] || !CheckFileExists(ini)) return 1;
  // The driver ini is written with keep-time mode 1, the batch ini below with mode 0.
  return BatchDataFolderApply(printer, section, ini, printerInfo, 1);
}

int BatchIniDataFolderApply(HANDLE printer, const WCHAR* section, const PRINTER_INFO_2W* printerInfo) {
  WCHAR ini[kPathChars];
  BatchIniPathToBuffer(ini);
  if (!ini[0] || !CheckFileExists(ini)) return 1;
  return BatchDataFolderApply(printer, section, ini, printerInfo, 0);
}

int BundleLoadSettings(const WCHAR* bundlePath, const WCHAR*, SettingsContext* context) {
  if (!bundlePath || !context) return 1;
  // Settings are restored first, then the device items are read from the same bundle, and item 36
  // decides the UI-mode-change flag.
  DrvRestoreSettingsFile(context->printerHandle, bundlePath, kXferDevice, context);
  DrvReadDeviceItems(bundlePath, kXferDevice, context);
  if (ItemGet(context, kItemUiModeChange, nullptr) != 0)
    DmRaiseUiModeChangeFlag(context);
  else
    DmClearUiModeChangeFlag(context);
  return 1;
}

int BundleLoadFreeSizes(const WCHAR* bundlePath, const WCHAR* languageSection, SettingsContext* context) {
  if (!bundlePath || !languageSection || !context) return 1;
  const int count = IniReadInt(languageSection, u"FreeSizeCount", 0, bundlePath);
  // At most 256 sizes are read; an index is saved only when its section loaded.
  for (int index = 0; index < count && index < 256; ++index) {
    WCHAR section[kListSectionChars];
    FreeSizeSectionFormat(section, index, 0, context);
    if (FreeSizeLoadSectionFromFile(bundlePath, section, context)) FreeSizeSaveByIndex(context, index);
  }
  return 1;
}

int BundleLoadStamps(const WCHAR* bundlePath, const WCHAR* languageSection, SettingsContext* context) {
  if (!bundlePath || !languageSection || !context) return 1;
  const int count = IniReadInt(languageSection, u"StampCount", 0, bundlePath);
  // The stamp count only grows, never shrinks to the bundle's count.
  if (StampCountGet(context) < count) StampCountSet(context, count);
  // Item 118 is put back after the loop to the value it had before, whatever loading the stamps
  // did to it.
  const ULONGLONG selected = ItemGet(context, kItemWatermarkId, nullptr);
  for (int index = 0; index < count && index < 256; ++index) {
    if (StampLoadByIndexFromFile(bundlePath, index, context)) StampSaveByIndex(context, index);
  }
  ItemSet(context, kItemWatermarkId, selected);
  return 1;
}

int InstallListedFiles(const WCHAR* driverIniPath, const WCHAR* section, SettingsContext* context) {
  if (!driverIniPath || !section || !context) return 1;
  // 0xFFFF marks an absent key; keys are numbered from 1, as Installfiles1.
  const int count = IniReadInt(section, u"NumInstallfiles", 0xFFFF, driverIniPath);
  if (count == 0xFFFF || count <= 0) return 1;
  for (int index = 1; index <= count && index <= 0xFFFE; ++index) {
    WCHAR key[32], name[kPathChars] = {};
    wsprintfW(key, u"Installfiles%u", index);
    IniReadString(section, key, u"", name, kPathChars, driverIniPath);
    // Empty names and names ExpandSystemPath refuses are skipped.
    if (name[0] && ExpandSystemPath(name, kPathChars, context)) DriverFileInstallByMode(name, nullptr, 2, context, 1);
  }
  return 1;
}

int DrvApplyBatchInstall(SettingsContext* context, DWORD presetFlags) {
  if (!context || !context->profile) return 0;
  // Runs before any allocation, so it happens even when memory then runs out.
  DefaultBundleDistributeSections(context);
  auto* path = static_cast<WCHAR*>(MemAlloc(kPathChars * sizeof(WCHAR)));
  if (!path) return 0;
  const WCHAR* language = GetLanguageSection(context);
  path[0] = 0;
  if (context->profile->driverIniName) lstrcpynW(path, context->profile->driverIniName, kPathChars);
  if (path[0]) {
    BringIntoPlace(path, context);
    InstallListedFiles(path, language, context);
  }
  // The default quality-settings path reuses the same buffer; both installs get kPresetInstallCopy
  // added to the caller's flags.
  if (DriverIniGetDefaultQst(path, context)) {
    BringIntoPlace(path, context);
    PresetFilesInstall(path, language, presetFlags | kPresetInstallCopy, context, 0, nullptr);
    DrvInstallQualityFiles(path, language, presetFlags | kPresetInstallCopy, context);
  }
  MemFree(path);
  // 1 whenever the buffer was allocated, whether or not the installs succeeded.
  return 1;
}
