// Simplest answers of the functions the plug-in clients need from later work.
#include "plugins/plugin_seams.h"

int UserCodeLoadForJob(SettingsContext*) {
  // seam: UserCodeLoadForJob of the user lists' user code loads the printer's user-code settings
  return 0;
}
