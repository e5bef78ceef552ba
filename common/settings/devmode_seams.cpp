// Stand-ins for the user lists the device-mode merge calls. Each gives the
// simplest answer its callers can live with (docs/seams.md).
#include "settings/devmode_build.h"

// seam: QualityApplyByIndex of the user lists applies a user quality entry
int QualityApplyByIndex(SettingsContext*, int) { return 0; }
