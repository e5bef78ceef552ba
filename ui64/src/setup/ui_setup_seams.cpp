// Setup steps still to come, answering as if nothing was configured.
#include "setup/ui_setup_seams.h"

int StatusDbRegister(SettingsContext*) {
  // seam: status-library registration
  return 1;
}

int StatusDbVerify(SettingsContext*) {
  // seam: status-library registration
  return 1;
}

void RunExpandFiles(SettingsContext*) {
  // seam: the driver ini's auxiliary programs
}

int DrvFetchServerDevmode(SettingsContext*, BYTE*, BYTE* serverType) {
  // seam: managed print-server configuration (the server's device mode)
  if (serverType) *serverType = 0;
  return 0;
}

int DrvRefreshServerPresets(SettingsContext*, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  // seam: managed print-server configuration (the user's copy of the server's presets)
  return 0;
}
