// Functions of later work that the model image lookups call. Each keeps its
// final name and signature and gives the simplest answer its callers can
// live with until that work replaces it (docs/seams.md).
#include "model/mdl_cache.h"

// seam: the custom paper size list refreshes the entry of the code (FreeSizeEntry)
int FreeSizeEntryExtent(SettingsContext*, LONG, BOOL, SIZE* extent) {
  if (extent) *extent = SIZE{0, 0};
  return 0;
}
