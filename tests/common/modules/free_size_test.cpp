// Custom paper size ranges per input tray and orientation, shrunk to lengths
// the display unit shows exactly, and the controls that ask for them.
#include <gtest/gtest.h>

#include "common/items/items_fixture.h"
#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "modules/setting_modules.h"

namespace items_test {
namespace {

// Values for item 171, the display unit. kMm shows lengths in tenths of a millimetre, so 139.7 mm
// is shown as 1397. kInch shows them in hundredths of an inch, so 5.50 inch is shown as 550.
constexpr ULONGLONG kMm = 0;
constexpr ULONGLONG kInch = 1;

struct Range {
  LONG maximum;
  LONG minimum;
};

// Lookup sets the display unit before each range lookup, because the snapped limits depend on it.
// Shown turns a length in 1/1200 inch into the integer the display unit shows.
class FreeSize : public ItemsTest {
 protected:
  Range Lookup(ULONGLONG unit, LONG tray, LONG orientation, int lengthFlag) {
    ItemSet(ctx(), 171, unit);
    // Both fields start at -1, so a lookup that reports success without writing shows up as a
    // mismatch.
    Range r = {-1, -1};
    // The lookup takes maximum before minimum and returns 1 when the tray and orientation have a
    // row. Going by the case comments below, lengthFlag 1 gives the long side's limits and 0 the
    // wide side's.
    EXPECT_EQ(FreeSizeRangeLookup(ctx(), tray, orientation, &r.maximum, &r.minimum, lengthFlag), 1)
        << tray << "/" << orientation;
    return r;
  }
  UINT Shown(LONG length) { return ItemLengthToDisplay(ctx(), 0, length); }
};

TEST_F(FreeSize, SnappedLimits) {
  struct Case {
    ULONGLONG unit;
    LONG tray;
    LONG orientation;
    int lengthFlag;
    Range expected;  // 1/1200 inch
  };
  // Worked numbers: 21636 / 1200 = 18.03 inch and 6600 / 1200 = 5.50 inch. The wide maximum
  // depends on the unit: 14412 is exactly 12.01 inch, while the millimetre display gets 14408,
  // which shows as 305.0 mm.
  const Case cases[] = {
      // Tray 4 portrait: 139.7-458.0 mm long, 100.0-305.0 mm wide.
      {kMm, 4, 1, 1, {21636, 6600}},
      {kMm, 4, 1, 0, {14408, 4724}},
      // The same row in inch: 5.50-18.03 long, 3.94-12.01 wide.
      {kInch, 4, 1, 1, {21636, 6600}},
      {kInch, 4, 1, 0, {14412, 4728}},
      // Tray 3 portrait in inch: 17.00 and 11.69 inch.
      {kInch, 3, 1, 1, {20400, 6600}},
      {kInch, 3, 1, 0, {14028, 6600}},
      // Tray 2 landscape: 5.50 to 11.69 inch.
      {kInch, 2, 2, 1, {14028, 6600}},
      {kInch, 2, 2, 0, {14028, 6600}},
  };
  for (const Case& k : cases) {
    Range r = Lookup(k.unit, k.tray, k.orientation, k.lengthFlag);
    EXPECT_EQ(r.maximum, k.expected.maximum) << k.tray << "/" << k.orientation << "/" << k.lengthFlag << "/" << k.unit;
    EXPECT_EQ(r.minimum, k.expected.minimum) << k.tray << "/" << k.orientation << "/" << k.lengthFlag << "/" << k.unit;
  }
  // Shown in the display unit.
  Range r = Lookup(kInch, 4, 1, 1);
  EXPECT_EQ(Shown(r.minimum), 550u);
  EXPECT_EQ(Shown(r.maximum), 1803u);
  r = Lookup(kInch, 4, 1, 0);
  EXPECT_EQ(Shown(r.minimum), 394u);
  EXPECT_EQ(Shown(r.maximum), 1201u);
  r = Lookup(kMm, 4, 1, 1);
  EXPECT_EQ(Shown(r.minimum), 1397u);
  EXPECT_EQ(Shown(r.maximum), 4580u);
  r = Lookup(kMm, 4, 1, 0);
  EXPECT_EQ(Shown(r.minimum), 1000u);
  EXPECT_EQ(Shown(r.maximum), 3050u);
  // Tray 2 landscape gives the same limits for both flags. 14028 units are 296.93 mm, which is
  // shown rounded as 2970.
  for (int lengthFlag = 0; lengthFlag < 2; ++lengthFlag) {
    r = Lookup(kMm, 2, 2, lengthFlag);
    EXPECT_EQ(Shown(r.minimum), 1397u);
    EXPECT_EQ(Shown(r.maximum), 2970u);
  }
}

TEST_F(FreeSize, EveryLimitShowsExactly) {
  for (ULONGLONG unit : {kMm, kInch}) {
    // The default row table ends at the first row whose tray is 0.
    for (const FreeSizeRangeRow* row = g_defaultFreeSizeRangeRows; row->tray != 0; ++row) {
      for (int lengthFlag = 0; lengthFlag < 2; ++lengthFlag) {
        Range r = Lookup(unit, row->tray, row->orientation, lengthFlag);
        // Converting the shown value back must give the stored limit again, so no limit falls
        // between two displayable values.
        EXPECT_EQ(static_cast<LONG>(ItemLengthFromDisplay(ctx(), 0, static_cast<LONG>(Shown(r.maximum)))), r.maximum);
        EXPECT_EQ(static_cast<LONG>(ItemLengthFromDisplay(ctx(), 0, static_cast<LONG>(Shown(r.minimum)))), r.minimum);
        EXPECT_LT(r.minimum, r.maximum);
      }
    }
  }
}

TEST_F(FreeSize, TrayWithoutRowGivesNoRange) {
  LONG maximum = 7;
  LONG minimum = 8;
  // None of these trays has a row, so each lookup returns 0.
  for (LONG tray : {1, 0, 5, 256 + 1}) {
    EXPECT_EQ(FreeSizeRangeLookup(ctx(), tray, 1, &maximum, &minimum, 1), 0) << tray;
  }
  EXPECT_EQ(FreeSizeRangeLookup(ctx(), 4, 3, &maximum, &minimum, 1), 0);
  // The failed lookups left both outputs at their earlier values.
  EXPECT_EQ(maximum, 7);
  EXPECT_EQ(minimum, 8);
  // A null output pointer makes the lookup return 0 even for tray 4 portrait, which has a row.
  EXPECT_EQ(FreeSizeRangeLookup(ctx(), 4, 1, nullptr, &minimum, 1), 0);
  // This fixture's model gives no model-specific range table.
  EXPECT_EQ(FreeSizeModelRangeTable(ctx()), nullptr);
}

TEST_F(FreeSize, ControlsOfTheCustomSizePages) {
  ControlRecord control = {};
  LONG maximum = 0;
  LONG minimum = 0;
  // Page 1017: the entry's tray and orientation items 918 and 919.
  ctx()->currentPage = 1017;
  ItemSet(ctx(), 918, 4);
  ItemSet(ctx(), 919, 1);
  // Item 171 is not set on this page, and the results match the millimetre rows. Control 2220
  // yields the long maximum 21636 and 2399 the wide maximum 14408.
  control.controlId = 2220;
  ASSERT_EQ(FreeSizeControlRange(ctx(), &control, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 21636);
  control.controlId = 2399;
  ASSERT_EQ(FreeSizeControlRange(ctx(), &control, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 14408);
  control.controlId = 2365;  // the name edit
  EXPECT_EQ(FreeSizeControlRange(ctx(), &control, &maximum, &minimum), 0);
  // Page 1041: the paper size's items, or the output size's.
  ctx()->currentPage = 1041;
  // Item 1019 picks the source. With 1 the tray and orientation come from items 342 and 343; with
  // 2 they come from items 346 and 347.
  ItemSet(ctx(), 1019, 1);
  ItemSet(ctx(), 342, 3);
  ItemSet(ctx(), 343, 2);
  ItemSet(ctx(), 346, 4);
  ItemSet(ctx(), 347, 1);
  control.controlId = 2682;
  ASSERT_EQ(FreeSizeControlRange(ctx(), &control, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 14030);  // tray 3 landscape, millimetre display
  // Items 346 and 347 (tray 4 portrait) now apply, so the long maximum equals the one on page
  // 1017.
  ItemSet(ctx(), 1019, 2);
  ASSERT_EQ(FreeSizeControlRange(ctx(), &control, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 21636);
  control.controlId = 2694;
  ASSERT_EQ(FreeSizeControlRange(ctx(), &control, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 14408);
  // Another page.
  ctx()->currentPage = 1002;
  // On a page outside the custom-size pages, the lookup by current page returns 0.
  EXPECT_EQ(FreeSizeControlRange(ctx(), &control, &maximum, &minimum), 0);
  const PageRecord* page = PageFind(ctx(), 1017);
  ASSERT_NE(page, nullptr);
  control.controlId = 2225;
  // The page is passed in, so control 2225 resolves on page 1017 while the current page is 1002. A
  // null page returns 0.
  EXPECT_EQ(FreeSizeControlRangeOnPage(ctx(), page, &control, &maximum, &minimum), 1);
  EXPECT_EQ(FreeSizeControlRangeOnPage(ctx(), nullptr, &control, &maximum, &minimum), 0);
}

TEST_F(FreeSize, LengthControlRangeInDisplayUnits) {
  ctx()->currentPage = 1017;
  ItemSet(ctx(), 918, 4);
  ItemSet(ctx(), 919, 1);
  ItemSet(ctx(), 171, kInch);
  ControlRecord control = {};
  control.controlId = 2392;
  UINT minimum = 0;
  UINT maximum = 0;
  // Unlike FreeSizeRangeLookup, this call takes minimum before maximum and returns display units.
  // Here that is tray 4 portrait's long side, 5.50 to 18.03 inch.
  ASSERT_EQ(ControlGetLengthRange(ctx(), &control, &minimum, &maximum), 1);
  EXPECT_EQ(minimum, 550u);
  EXPECT_EQ(maximum, 1803u);
  // A control the custom-size table does not know falls back to its numeric
  // range, rounded inside it.
  ctx()->currentPage = 1002;
  NumericRange range = {};
  range.minimum = 4725;  // 3.9375 inch
  range.maximum = 12005;  // 10.004 inch
  ItemDescriptor node = {};
  node.type = MDL_TYPE_NUMERIC;
  node.values = &range;
  control.optionNode = &node;
  ASSERT_EQ(ControlGetLengthRange(ctx(), &control, &minimum, &maximum), 1);
  // 3.9375 inch rounds up to 3.94 and 10.004 rounds down to 10.00, so both shown limits lie within
  // 4725..12005.
  EXPECT_EQ(minimum, 394u);
  EXPECT_EQ(maximum, 1000u);
  control.optionNode = nullptr;
  minimum = maximum = 9;
  // With no table entry and no option node the call returns 0 and leaves the outputs untouched.
  EXPECT_EQ(ControlGetLengthRange(ctx(), &control, &minimum, &maximum), 0);
  EXPECT_EQ(minimum, 9u);
}

}  // namespace
}  // namespace items_test
