// Hooks for tests of the derived items.
#pragma once

#include "settings/derived_items.h"

namespace zelm::test {

// ItemGet calls that hand back the item's record (the memoised reads of a
// context make them) since the test program started.
ULONG DerivedMemoLookupCount();

// Runs derive in place of the item's own derivation, inside the dispatcher's
// loop guard (null: back to the table). The table never changes.
void SetDerivationOverride(WORD item, DerivationFn derive);

}  // namespace zelm::test
