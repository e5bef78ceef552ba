// Length conversions between 1/1200 inch, dots and the display units, with
// their rounding: a display value rounds up to the first value that reaches
// the length, a length from the display is the largest even length whose
// display value does not exceed it.
#include <gtest/gtest.h>

#include "items_fixture.h"

namespace items_test {
namespace {

TEST(Units, PlainConversions) {
  struct Case {
    UINT (*convert)(UINT, UINT);
    UINT value;
    UINT dpi;
    UINT expected;
  };
  const Case cases[] = {
      {DotsToTenthMm, 1200, 1200, 254},         {DotsToTenthMm, 472, 1200, 99},
      {DotsToTenthMm, 5, 0, 0},                 {DotsToTenthMm, 0xFFFFFFFFu, 1200, 909101410},
      {DotsToHundredthInch, 1200, 1200, 100},   {DotsToHundredthInch, 600, 600, 100},
      {DotsToHundredthInch, 50, 99, 0},         {DotsToHundredthInch, 50, 0, 0},
      {TenthMmToDots, 254, 1200, 1200},         {TenthMmToDots, 100, 1200, 472},
      {HundredthInchToDots, 100, 1200, 1200},   {HundredthInchToDots, 100, 600, 600},
  };
  for (const Case& k : cases) EXPECT_EQ(k.convert(k.value, k.dpi), k.expected) << k.value << " @ " << k.dpi;
  EXPECT_EQ(ScaleDots(1200, 1200, 600), 600u);
  EXPECT_EQ(ScaleDots(0xFFFFFFFFu, 1200, 1200), 0xFFFFFFFFu);  // no overflow on the way
  EXPECT_EQ(ScaleDots(5, 0, 600), 0u);
  EXPECT_EQ(ScaleDots(5, 600, 0), 0u);
}

TEST(Units, DisplayRounding) {
  EXPECT_EQ(DisplayUnitsToDots(kDisplayUnitTenthMm, 100, 1200), 472u);  // 10.0 mm
  EXPECT_EQ(DotsToDisplayUnits(kDisplayUnitTenthMm, 472, 1200), 100u);
  EXPECT_EQ(DotsToDisplayUnits(kDisplayUnitTenthMm, 471, 1200), 100u);  // rounds up
  EXPECT_EQ(DisplayUnitsToDots(kDisplayUnitHundredthInch, 850, 1200), 10200u);
  EXPECT_EQ(DotsToDisplayUnits(kDisplayUnitHundredthInch, 10201, 1200), 851u);
  EXPECT_EQ(DisplayUnitsToDots(kDisplayUnitTenthMm, 100, 600), 236u);  // scaled to the resolution
  EXPECT_EQ(DisplayUnitsToDots(3, 100, 1200), 0u);
  EXPECT_EQ(DotsToDisplayUnits(0, 100, 1200), 0u);
  // Lengths at the top of the range end at once.
  EXPECT_GT(DotsToDisplayUnits(kDisplayUnitTenthMm, 0xFFFFFFF0u, 1200), 909101000u);
  EXPECT_GT(DotsToDisplayUnits(kDisplayUnitHundredthInch, 0xFFFFFFF0u, 1200), 357913000u);
}

TEST(Units, RoundTripsHoldOverARange) {
  for (UINT unit : {kDisplayUnitTenthMm, kDisplayUnitHundredthInch}) {
    for (UINT shown = 0; shown <= 60000; ++shown) {
      UINT dots = DisplayUnitsToDots(unit, shown, 1200);
      ASSERT_EQ(dots % 2, 0u) << unit << " " << shown;
      // The length shows the value again, and no larger even length would.
      ASSERT_EQ(DotsToDisplayUnits(unit, dots, 1200), shown) << unit << " " << shown;
      UINT back = unit == kDisplayUnitTenthMm ? DotsToTenthMm(dots + 2, 1200) : DotsToHundredthInch(dots + 2, 1200);
      UINT start = unit == kDisplayUnitTenthMm ? TenthMmToDots(shown, 1200) : HundredthInchToDots(shown, 1200);
      ASSERT_TRUE(back > shown || dots + 2 > start) << unit << " " << shown;
    }
    for (UINT dots = 0; dots <= 200000; dots += 7) {
      UINT shown = DotsToDisplayUnits(unit, dots, 1200);
      // The first display value whose length reaches the dots.
      UINT reach = unit == kDisplayUnitTenthMm ? TenthMmToDots(shown, 1200) : HundredthInchToDots(shown, 1200);
      ASSERT_GE(reach, dots) << unit << " " << dots;
      if (shown > 0) {
        UINT below = unit == kDisplayUnitTenthMm ? TenthMmToDots(shown - 1, 1200)
                                                 : HundredthInchToDots(shown - 1, 1200);
        ASSERT_LT(below, dots) << unit << " " << dots;
      }
    }
  }
}

class ItemLengths : public ItemsTest {};

TEST_F(ItemLengths, FollowTheDisplayUnit) {
  ItemSet(ctx(), 171, 0);
  EXPECT_EQ(IsDisplayUnitMm(ctx()), 1);
  EXPECT_EQ(ItemLengthToDisplay(ctx(), 0, 472), 100u);
  EXPECT_EQ(ItemLengthToDisplay(ctx(), 0, -1), 0u);
  EXPECT_EQ(ItemLengthFromDisplay(ctx(), 0, -5), 0u);
  EXPECT_EQ(ItemLengthFromDisplay(ctx(), 916, 100), 472u);
  EXPECT_EQ(ItemGet(ctx(), 916, nullptr), 472u);
  EXPECT_EQ(ItemLengthToDisplay(ctx(), 916, 99999), 100u);  // the item's value replaces the length
  ItemSet(ctx(), 171, 1);
  EXPECT_EQ(IsDisplayUnitMm(ctx()), 0);
  EXPECT_EQ(ItemLengthToDisplay(ctx(), 0, 1200), 100u);
  EXPECT_EQ(ItemLengthFromDisplay(ctx(), 0, 850), 10200u);
}

TEST_F(ItemLengths, FreeSizeItemRangeIsWholeDisplayUnits) {
  UINT minimum = 1;
  UINT maximum = 1;
  EXPECT_EQ(FreeSizeItemRange(ctx(), 918, &minimum, &maximum), 0);
  EXPECT_EQ(minimum, 1u);
  for (ULONGLONG unit : {0ull, 1ull}) {
    ItemSet(ctx(), 171, unit);
    for (WORD item : {WORD{916}, WORD{917}}) {
      ASSERT_EQ(FreeSizeItemRange(ctx(), item, &minimum, &maximum), 1);
      const ModelProfile* p = ctx()->profile;
      LONG low = static_cast<LONG>(item == 916 ? p->freeSizeWidthMin : p->freeSizeLengthMin);
      LONG high = static_cast<LONG>(item == 916 ? p->freeSizeWidthMax : p->freeSizeLengthMax);
      // Both ends lie inside the range.
      EXPECT_GE(static_cast<LONG>(ItemLengthFromDisplay(ctx(), 0, static_cast<LONG>(minimum))), low) << item;
      EXPECT_LE(static_cast<LONG>(ItemLengthFromDisplay(ctx(), 0, static_cast<LONG>(maximum))), high) << item;
      EXPECT_LT(minimum, maximum);
    }
  }
}

}  // namespace
}  // namespace items_test
