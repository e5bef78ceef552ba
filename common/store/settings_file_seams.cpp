// Stand-ins for the list copies and saves, locale defaults and chapter settings
// that the settings-section files call. Each gives
// the simplest answer its callers can live with (docs/seams.md).
#include "store/settings_file_seams.h"

// seam: StampSaveByIndex of the user lists saves the watermark items as the entry
int StampSaveByIndex(SettingsContext*, int) { return 0; }

// seam: StampCountGet of the user lists reads "StampCount"
int StampCountGet(SettingsContext*) { return 0; }

// seam: FreeSizeSaveByIndex of the user lists saves items 915-919 as the entry
int FreeSizeSaveByIndex(SettingsContext*, int) { return 0; }

// seam: FreeSizeEditItemsToEntry of the user lists copies items 915-919 to the entry
void FreeSizeEditItemsToEntry(SettingsContext*, int) {}

// seam: FreeSizeSourceItemsToEntry of the user lists copies items 920-924 to the entry
void FreeSizeSourceItemsToEntry(SettingsContext*, int) {}

// seam: PrefApplyLocaleDefaults of the user preferences sets the locale's defaults
void PrefApplyLocaleDefaults(SettingsContext*) {}

// seam: ChapterSettingsEnsureLoaded of the user lists (module event 12)
int ChapterSettingsEnsureLoaded(SettingsContext*) { return 1; }

