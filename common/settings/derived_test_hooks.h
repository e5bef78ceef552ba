// Hooks for tests of the derived items.
#pragma once

#include "zwin/types.h"

// Item lookups made by the memoised reads of every context since the library
// was loaded.
ULONG DerivedMemoLookupCount();
