// Stand-ins for functions of parts of the library that are not built yet.
// Each gives the simplest answer its callers can live with.
#include "settings/item_seams.h"

#include "settings/item_access.h"

// seam: the custom-paper-size list loader
int FreeSizeLoadByIndex(SettingsContext*, int) { return 0; }

