// Stand-ins for the custom-size item copies that the paper geometry calls.
// Each gives the simplest answer its callers can live with.
#include "settings/paper_geometry.h"

// seam: FreeSizeEntryToNumberedItems of the user lists copies the entry to its numbered items
void FreeSizeEntryToNumberedItems(SettingsContext*, int) {}

// seam: FreeSizeEntryToEditItems of the user lists copies the entry to items 915-919
void FreeSizeEntryToEditItems(SettingsContext*, int) {}
