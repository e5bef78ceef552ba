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
