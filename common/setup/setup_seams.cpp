// Setup steps still to come, answering as if nothing was configured.
#include "setup/setup_seams.h"

int BatchIniHasSettings(const WCHAR*) {
  // seam: batch install (the batch-install ini's printer section)
  return 0;
}

int BatchIniHasPrinterSection(HANDLE) {
  // seam: batch install (the batch-install ini's printer section)
  return 0;
}

int DriverIniHasBatchSettings(const WCHAR*, HANDLE) {
  // seam: batch install (the driver ini's printer section)
  return 0;
}

int IsBatchInstallDone(HANDLE) {
  // seam: batch install (the printer-data marker)
  return 0;
}

int BatchInstallApply(DWORD, SettingsContext*, int) {
  // seam: batch install (the batch bundle applied)
  return 0;
}

int DriverDefaultQstApply(DWORD, int, SettingsContext*) {
  // seam: batch install (the driver's default bundle)
  return 1;
}

int DriverIniDataFolderApply(HANDLE, const WCHAR*, SettingsContext*, const PRINTER_INFO_2W*) {
  // seam: batch-install settings (the driver ini's folder keys)
  return 1;
}

int BatchIniDataFolderApply(HANDLE, const WCHAR*, const PRINTER_INFO_2W*) {
  // seam: batch-install settings (the batch ini's folder keys)
  return 1;
}

int DrvApplyBatchInstall(SettingsContext*, DWORD) {
  // seam: batch-install settings (distribution, install files, the driver's bundle)
  return 1;
}

int BundleLoadSettings(const WCHAR*, const WCHAR*, SettingsContext*) {
  // seam: batch-install settings (the bundle loaders)
  return 1;
}

int BundleLoadFreeSizes(const WCHAR*, const WCHAR*, SettingsContext*) {
  // seam: batch-install settings (the bundle loaders)
  return 1;
}

int BundleLoadStamps(const WCHAR*, const WCHAR*, SettingsContext*) {
  // seam: batch-install settings (the bundle loaders)
  return 1;
}

int DrvServerConnectionState(SettingsContext*) {
  // seam: managed print-server configuration (not available)
  return 0;
}

int IsBidiExApplied(SettingsContext*) {
  // seam: device data flags (the default-tray marker)
  return 0;
}

int DrvClearServerInformation(SettingsContext*) {
  // seam: managed print-server configuration (the connection step)
  return 0;
}

int DrvRequestDeviceQuery(SettingsContext*, HWND) {
  // seam: device data flags (event 17 to the setting modules)
  return 0;
}

int DrvBidiCheckOnOpen(SettingsContext*, HWND) {
  // seam: device data flags (the decision at a sheet's opening)
  return 1;
}

void DrvApplyDeviceDefaultTrays(SettingsContext*) {
  // seam: device data flags (the device's default trays)
}

void DrvMarkBidiExApplied(SettingsContext*) {
  // seam: device data flags (the default-tray marker)
}
