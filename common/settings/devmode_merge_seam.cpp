#include "settings/devmode_merge.h"

int DmConvertFromInput(SettingsContext*, DEVMODEW*, DWORD) {
  // seam: DmConvertFromInput of the device-mode merge folds the input into the items
  return 1;
}
