// Stand-ins for the list copies and saves, locale defaults and chapter settings
// that the settings-section files call. Each gives
// the simplest answer its callers can live with (docs/seams.md).
#include "store/settings_file_seams.h"

// seam: QualitySaveByIndex of the user lists saves the quality items as the entry
int QualitySaveByIndex(SettingsContext*, int) { return 0; }


