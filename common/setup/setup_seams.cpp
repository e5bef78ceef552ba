// Setup steps still to come, answering as if nothing was configured.
#include "setup/setup_seams.h"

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
