// Hooks for tests of the derived items; built into test programs only. The
// test link wraps the row lookup and ItemGet (common/test_hooks.wrap).
#include "settings/derived_test_hooks.h"

#include <atomic>

#include "settings/item_access.h"

namespace {

std::atomic<ULONG> g_memoLookups{0};
WORD g_overrideItem = 0;
DerivationFn g_override = nullptr;
thread_local DerivedItemRow g_overrideRow;

}  // namespace

extern "C" {
const DerivedItemRow* __real__Z18DerivedItemRowFindt(WORD item);
ULONGLONG __real__Z7ItemGetP15SettingsContexttPP10ItemRecord(SettingsContext* context, WORD item, ItemRecord** record);

// DerivedItemRowFind(WORD): the item's row with the override as derivation.
const DerivedItemRow* __wrap__Z18DerivedItemRowFindt(WORD item) {
  const DerivedItemRow* row = __real__Z18DerivedItemRowFindt(item);
  if (!row || !row->derive || !g_override || item != g_overrideItem) return row;
  g_overrideRow = *row;
  g_overrideRow.derive = g_override;
  return &g_overrideRow;
}

// ItemGet(SettingsContext*, WORD, ItemRecord**)
ULONGLONG __wrap__Z7ItemGetP15SettingsContexttPP10ItemRecord(SettingsContext* context, WORD item, ItemRecord** record) {
  if (record) g_memoLookups.fetch_add(1, std::memory_order_relaxed);
  return __real__Z7ItemGetP15SettingsContexttPP10ItemRecord(context, item, record);
}
}

namespace zelm::test {

ULONG DerivedMemoLookupCount() { return g_memoLookups.load(std::memory_order_relaxed); }

void SetDerivationOverride(WORD item, DerivationFn derive) {
  g_overrideItem = derive ? item : 0;
  g_override = derive;
}

}  // namespace zelm::test
