// Hooks for tests of the derived items; built into test programs only.
#include "settings/derived_test_hooks.h"

#include "settings/derived_internal.h"

namespace zelm::test {

ULONG DerivedMemoLookupCount() { return g_derivedMemoLookups.load(std::memory_order_relaxed); }

void SetDerivationOverride(WORD item, DerivationFn derive) {
  g_derivationOverrideItem = derive ? item : 0;
  g_derivationOverride = derive;
}

}  // namespace zelm::test
