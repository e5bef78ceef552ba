// Finding item rows: the direct index with the break at 1,555, numbers without
// a row, identifiers, names, and the template's rows, which are never handed
// out.
#include <gtest/gtest.h>

#include "items_fixture.h"
#include "model/model_lookup.h"

namespace items_test {
namespace {

TEST(ItemFind, BreakIsCountedFromTheTable) { EXPECT_EQ(ItemTableBreak(), kItemBreak); }

TEST(ItemFind, BoundariesOfBothRuns) {
  ItemContext c;
  struct Case {
    WORD asked;
    bool found;
  };
  const Case cases[] = {{0, false},     {1, true},      {1555, true},  {1556, false}, {1989, false},
                        {9999, false},  {10000, false}, {10001, true}, {10434, true}, {10435, false},
                        {11989, false}, {65535, false}};
  for (const Case& k : cases) {
    ItemRecord* row = ItemFind(c.get(), k.asked);
    if (k.found) {
      ASSERT_NE(row, nullptr) << k.asked;
      EXPECT_EQ(row->itemNumber, k.asked);
    } else {
      EXPECT_EQ(row, nullptr) << k.asked;
    }
  }
  // 10001 is the row right after the break.
  EXPECT_EQ(ItemFind(c.get(), 10001), ItemFind(c.get(), 1555) + 1);
}

TEST(ItemFind, NumbersWithoutRowReadZeroAndTakeNoWrite) {
  ItemContext c;
  for (WORD item : {WORD{0}, WORD{1556}, WORD{9999}, WORD{10435}}) {
    EXPECT_EQ(ItemSet(c.get(), item, 7), 0u);
    EXPECT_EQ(ItemGet(c.get(), item, nullptr), 0u);
  }
  EXPECT_EQ(c.work()->settingsChanged, 0u);
  // 1556 would index the row of item 10001: it must stay untouched.
  EXPECT_EQ(ItemGet(c.get(), 10001, nullptr), 0u);
}

TEST(ItemFind, WorksOnATableWithoutTheDirectIndex) {
  // A shorter table still finds by search.
  ItemContext c;
  ItemTable shortTable = {5, {c.row(10001)}};
  SettingsContext other = *c.get();
  other.items = &shortTable;
  EXPECT_EQ(ItemFind(&other, 10003), c.row(10003));
  EXPECT_EQ(ItemFind(&other, 3), nullptr);
}

TEST(ItemFind, TemplateRowsAreNeverHandedOut) {
  SettingsContext* tmpl = const_cast<SettingsContext*>(GetTemplateContext());
  EXPECT_EQ(ItemFind(tmpl, 8), nullptr);
  EXPECT_EQ(ItemSet(tmpl, 8, 9), 0u);
  EXPECT_EQ(ItemGet(tmpl, 8, nullptr), 0u);
  EXPECT_EQ(ItemFind(nullptr, 8), nullptr);
}

TEST(ItemFind, ByIdentifierAndName) {
  ItemContext c;
  // dmPaperSize carries identifier 556.
  EXPECT_EQ(ItemFindByIdentifier(c.get(), 556), c.row(8));
  EXPECT_EQ(ItemFindByIdentifier(c.get(), 0), nullptr);
  // An identifier that no row carries is resolved through the identifier table.
  for (const IdentifierRecord& id : g_identifierRows) {
    if (id.item == 0) continue;
    bool carried = false;
    for (INT_PTR i = 0; i < c.get()->items->count; ++i) carried |= c.get()->items->rows[i].identifier == id.identifier;
    if (carried) continue;
    EXPECT_EQ(ItemFindByIdentifier(c.get(), id.identifier), c.row(id.item)) << id.identifier;
    break;
  }
  EXPECT_EQ(std::u16string(ItemKeyName(c.get(), 8)), u"dmPaperSize");
  EXPECT_EQ(ItemKeyName(c.get(), 704), nullptr);
  EXPECT_EQ(ItemKeyName(c.get(), 1556), nullptr);
}

}  // namespace
}  // namespace items_test
