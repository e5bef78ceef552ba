// The row of a derived item. A file of its own: the dispatcher is in another
// file, so a test link can run a derivation of its own in an item's place
// (settings/derived_test_hooks.cpp).
#include "settings/derived_items.h"

namespace {

// Row number + 1 of each derived item, 0 when it has no derivation.
struct DerivedIndex {
  BYTE row[kDerivedItemSpan];
};

const DerivedIndex& Index() {
  static const DerivedIndex index = [] {
    DerivedIndex built{};
    for (int i = 0; i < kDerivedItemRowCount && g_derivedItemRows[i].item; ++i) {
      WORD item = g_derivedItemRows[i].item;
      if (item >= kDerivedItemFirst && item <= kDerivedItemLast) built.row[item - kDerivedItemFirst] = static_cast<BYTE>(i + 1);
    }
    return built;
  }();
  return index;
}

}  // namespace

const DerivedItemRow* DerivedItemRowFind(WORD item) {
  if (item < kDerivedItemFirst || item > kDerivedItemLast) return nullptr;
  BYTE row = Index().row[item - kDerivedItemFirst];
  return row ? &g_derivedItemRows[row - 1] : nullptr;
}
