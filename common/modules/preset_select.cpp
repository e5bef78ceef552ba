// Duplicate names in the preset list.
#include "modules/preset_select.h"

int PresetSelectDuplicate(SettingsContext*, HWND, int) {
  // seam: the preset module's duplicate-name search
  return -1;
}
