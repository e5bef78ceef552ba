// Stand-ins for functions of parts of the library that are not built yet.
// Each gives the simplest answer its callers can live with.
#include "settings/item_seams.h"

#include "settings/item_access.h"

// seam: the derived items' orientation rule (N-up and booklet turning)
int IsLandscapeEffective(SettingsContext* context) { return ItemGet(context, 7, nullptr) != 1 ? 1 : 0; }

// seam: the paper-geometry computation of items 40-45 from the model image
int SetSrcPaperGeometryOriented(LONG, WORD, SettingsContext*, DriverDevmode*) { return 0; }

// seam: the paper-geometry computation of items 47-52 from the model image
int SetDstPaperGeometryOriented(LONG, WORD, SettingsContext*, DriverDevmode*) { return 0; }

// seam: the custom-paper-size list loader
int FreeSizeLoadByIndex(SettingsContext*, int) { return 0; }

