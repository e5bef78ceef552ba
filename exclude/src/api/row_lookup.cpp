// The row of a capability or status id at the caller's API level. A file of
// its own: every caller is in another file, so a test link can answer an id
// with a row of its own (api/api_test_hooks.cpp).
#include "api/api_levels.h"
#include "api/cap_table.h"
#include "api/status_table.h"

const DrvCapRow* DrvFindCapRow(int id) { return DrvFindCapRowAt(id, DrvCurrentApiLevel()); }

const DrvStatusRow* DrvFindStatusRow(int id) { return DrvFindStatusRowAt(id, DrvCurrentApiLevel()); }
