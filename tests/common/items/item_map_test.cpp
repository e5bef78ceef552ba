// Raw and shown values through the value maps: not-offered rows, the
// landscape sections of items 92/94 (dmOrientation) and 120/121 (the printed
// sheet), and the by-control accessors.
#include <gtest/gtest.h>

#include "items_fixture.h"
#include "model/model_lookup.h"

namespace items_test {
namespace {

TEST(ItemMap, NotOfferedRowsArePassedOver) {
  ItemContext c;
  ItemRecord* paper = c.row(8);
  EXPECT_EQ(ItemRawToUi(c.get(), paper, 1), 48u);
  EXPECT_EQ(ItemRawToUi(c.get(), paper, 2), 2u);  // row marked 0xFFFF, no other row
  EXPECT_EQ(ItemIsValueMapped(c.get(), paper, 1), 1);
  EXPECT_EQ(ItemIsValueMapped(c.get(), paper, 2), 0);
  EXPECT_EQ(ItemUiToRaw(c.get(), paper, 48), 1u);
  // A shown value of 0xFFFF never finds a not-offered row.
  EXPECT_EQ(ItemUiToRaw(c.get(), paper, 0xFFFF), 0xFFFFu);
  // An unknown value passes through either way; an item without map too.
  EXPECT_EQ(ItemRawToUi(c.get(), paper, 7777), 7777u);
  EXPECT_EQ(ItemUiToRaw(c.get(), c.row(12), 5), 5u);
  EXPECT_EQ(ItemRawToUi(c.get(), nullptr, 5), 5u);
}

TEST(ItemMap, ShownValuesAreComparedAsSixteenBits) {
  ItemContext c;
  EXPECT_EQ(ItemUiToRaw(c.get(), c.row(8), 0x10000 + 48), 1u);
  // Stored values compare as 32 bits: int16 -1 read as 0xFFFFFFFF.
  EXPECT_EQ(ItemRawToUi(c.get(), c.row(8), 0xFFFFFFFFull), 0xFFFFFFFFull);
}

TEST(ItemMap, LandscapeSections) {
  ItemContext c;
  struct Case {
    WORD item;
    ULONGLONG raw;
    ULONGLONG portrait;
    ULONGLONG landscape;
  };
  const Case cases[] = {{92, 33, 6249, 6292}, {94, 1, 6329, 6343}, {120, 1, 6396, 6403}, {121, 33, 6360, 6378}};
  // N-up and duplex are off: the printed sheet turns with dmOrientation alone.
  for (const Case& k : cases) {
    ItemRecord* row = c.row(k.item);
    ItemSet(c.get(), 7, 1);
    EXPECT_EQ(ItemRawToUi(c.get(), row, k.raw), k.portrait) << k.item;
    EXPECT_EQ(ItemUiToRaw(c.get(), row, k.portrait), k.raw) << k.item;
    ItemSet(c.get(), 7, 2);
    EXPECT_EQ(ItemRawToUi(c.get(), row, k.raw), k.landscape) << k.item;
    EXPECT_EQ(ItemUiToRaw(c.get(), row, k.landscape), k.raw) << k.item;
    // The portrait shown value is not in the landscape section.
    EXPECT_EQ(ItemUiToRaw(c.get(), row, k.portrait), k.portrait) << k.item;
  }
  // Other items keep their only section in landscape.
  EXPECT_EQ(ItemRawToUi(c.get(), c.row(87), 1), 62u);
}

TEST(ItemMap, ShownReadsAndWrites) {
  ItemContext c;
  ItemSetUi(c.get(), 87, 63);
  EXPECT_EQ(ItemGet(c.get(), 87, nullptr), 3u);
  ItemRecord* row = nullptr;
  EXPECT_EQ(ItemGetUi(c.get(), 87, &row), 63u);
  EXPECT_EQ(row, c.row(87));
  // Identifier 605 names zdmScaleType.
  EXPECT_EQ(ItemGetUiByIdentifier(c.get(), 605, nullptr), 63u);
}

TEST(ItemMap, ControlsFindTheContextRowByItemNumber) {
  ItemContext c;
  // The paper size combo shows item 8.
  const ControlRecord* combo = ControlFindById(c.get(), nullptr, 2017);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->itemNumber, 8u);
  ItemSetUiByControl(c.get(), combo, 41);
  EXPECT_EQ(ItemGet(c.get(), 8, nullptr), 9u);
  EXPECT_EQ(ItemGetUiByControl(c.get(), combo), 41u);
  // The write went to the context's row, not to a template row.
  EXPECT_EQ(c.row(8)->state & 3, 1u);
  EXPECT_EQ(ItemGetUiByControl(c.get(), nullptr), 0u);
}

}  // namespace
}  // namespace items_test
