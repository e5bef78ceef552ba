// Stand-ins for the custom-size item copies and the settings-file restore
// that the paper geometry and the selected quality call. Each gives the
// simplest answer its callers can live with.
#include "settings/paper_geometry.h"

// seam: FreeSizeEntryToNumberedItems of the user lists copies the entry to its numbered items
void FreeSizeEntryToNumberedItems(SettingsContext*, int) {}

// seam: FreeSizeEntryToEditItems of the user lists copies the entry to items 915-919
void FreeSizeEntryToEditItems(SettingsContext*, int) {}

// seam: DrvRestoreSettingsFile of the settings-section files restores the file
int DrvRestoreSettingsFile(SettingsContext*, const WCHAR*, DWORD) { return 0; }
