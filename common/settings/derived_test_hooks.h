// Hooks for tests of the derived items.
#pragma once

#include "settings/derived_items.h"

namespace zelm::test {

// Item lookups made by the memoised reads of every context since the library
// was loaded.
ULONG DerivedMemoLookupCount();

// Runs derive in place of the item's own derivation, inside the dispatcher's
// loop guard (null: back to the table). The table never changes.
void SetDerivationOverride(WORD item, DerivationFn derive);

}  // namespace zelm::test
