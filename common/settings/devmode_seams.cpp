// Stand-ins for the user lists the device-mode merge calls. Each gives the
// simplest answer its callers can live with (docs/seams.md).
#include "settings/devmode_build.h"

// seam: StampLoadByIndex of the user lists reloads a watermark entry
int StampLoadByIndex(SettingsContext*, int) { return 0; }

// seam: FreeSizeEntryToSourceItems of the user lists copies a custom size into items 920-924
void FreeSizeEntryToSourceItems(SettingsContext*, int) {}
