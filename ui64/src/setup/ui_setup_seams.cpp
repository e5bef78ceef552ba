// Setup steps still to come, answering as if nothing was configured.
#include "setup/ui_setup_seams.h"

void RunExpandFiles(SettingsContext*) {
  // seam: the driver ini's auxiliary programs
}
