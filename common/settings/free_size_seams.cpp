// Stand-ins for the custom paper size list of the user lists. Each gives the
// simplest answer its callers can live with.
#include "settings/free_size.h"

// seam: FreeSizeListLoadOnce of the user lists loads the custom sizes into the entries
void FreeSizeListLoadOnce(SettingsContext*) {}

// seam: FreeSizeEntryFromUserPaper of the user lists refreshes entries 10 and 11
void FreeSizeEntryFromUserPaper(SettingsContext*, LONG, int) {}
