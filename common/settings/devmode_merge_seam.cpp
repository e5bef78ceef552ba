#include "settings/devmode_merge_seam.h"

int DmConvertFromInput(SettingsContext*, const DEVMODEW*, DWORD) {
  // seam: DmConvertFromInput of the device-mode merge folds the input into the items
  return 1;
}
