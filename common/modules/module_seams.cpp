// Stand-ins for module hooks and services that later work builds. Each gives
// the simplest answer its callers can live with (docs/seams.md).
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"

// seam: QualityListControl, the print-quality list page 1006 and the profile dialogs 4010-4012
INT_PTR QualityListControl(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }

