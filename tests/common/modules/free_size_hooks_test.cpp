// The custom paper size module's hooks: the clamping of the exact inch
// items, actions 200-205 and the events that keep the inch items in step,
// through the real senders of events 44 (device-mode merge) and 45 (source
// paper geometry).
#include <gtest/gtest.h>

#include <cstring>

#include "model/model_lookup.h"
#include "common/modules/modules_fixture.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "settings/devmode_layout.h"
#include "settings/devmode_public.h"
#include "settings/module_events.h"
#include "settings/paper_geometry.h"
#include "store/user_stamps_sizes.h"

namespace modules_test {
namespace {

class FreeSizeHooks : public ModulesTest {
 protected:
  // Sets item 8 to 256, plus the unit and input-type items; only the defaults of 1 and 1 let the
  // guarded events act.
  void UserPaperInch(ULONGLONG inputType = 1, ULONGLONG unit = 1) {
    ItemSet(context_, 8, 256);
    ItemSet(context_, 171, unit);
    ItemSet(context_, 1019, inputType);
  }
  // The current device mode sits at the start of the item areas.
  DriverDevmode* Current() { return reinterpret_cast<DriverDevmode*>(context_->itemAreas); }
  // Builds a fresh record for the control, puts the value in a, and broadcasts it. The returned
  // copy still points at control_, which the next Send resets.
  ControlEventRecord Send(UINT event, WORD controlId, LONG_PTR value) {
    control_ = ControlRecord{};
    control_.controlId = controlId;
    ControlEventRecord record{&control_, value, 0, 0};
    UcfNotifyModules(context_, event, &record);
    return record;
  }
  ULONGLONG Get(WORD item) { return ItemGet(context_, item, nullptr); }

  ControlRecord control_{};
};

TEST_F(FreeSizeHooks, GuardedEventsOnlyForAUserPaperInInchAsPaperSize) {
  struct Case {
    ULONGLONG unit;
    ULONGLONG inputType;
    bool kept;
  };
  // Only unit 1 with input type 1 keeps the typed and spun values; every other pair leaves items
  // 594 and 595 at 0.
  const Case cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {0, 0, false}};
  for (const Case& k : cases) {
    UserPaperInch(k.inputType, k.unit);
    ItemSet(context_, 594, 0);
    ItemSet(context_, 595, 0);
    Send(39, 2689, 850);                    // typed
    Send(43, 2685, 1100);                   // spin of the length edit
    ControlEventRecord shown = Send(38, 2689, 0);
    EXPECT_EQ(Get(595), k.kept ? 850u : 0u) << k.unit << "/" << k.inputType;
    EXPECT_EQ(Get(594), k.kept ? 1100u : 0u);
    EXPECT_EQ(shown.a, k.kept ? 850 : 0);
    // Stored 1/1200-inch values shown in hundredths.
    Send(41, 2682, 13200);
    EXPECT_EQ(Get(594), k.kept ? 1100u : 0u);
    Send(55, 2690, 10200);
    EXPECT_EQ(Get(595), k.kept ? 850u : 0u);
  }
  // Other controls do nothing; every event of the module is consumed.
  UserPaperInch();
  ItemSet(context_, 595, 1);
  Send(39, 2224, 999);
  EXPECT_EQ(Get(595), 1u);
  // Event 51 answers 1 for control 2224 but 0 for control 2221.
  EXPECT_EQ(Send(51, 2224, 0).a, 1);
  EXPECT_EQ(Send(51, 2221, 0).a, 0);
}

TEST_F(FreeSizeHooks, TypedInchWidthSurvivesTheDeviceModeRoundTrip) {
  UserPaperInch();
  Send(39, 2689, 850);   // 8.50 inch
  Send(39, 2682, 1100);  // 11.00 inch
  ASSERT_EQ(Get(595), 850u);
  DriverDevmode* current = Current();
  PaperGeometryEventArgs geometry{current, 0};
  // 850 and 1100 hundredths of an inch become 2159 and 2794 tenths of a millimetre (8.5 × 254 and
  // 11 × 254), and the geometry is marked handled.
  UcfNotifyModules(context_, kEventSrcPaperGeometry, &geometry);
  EXPECT_EQ(geometry.handled, 1u);
  EXPECT_EQ(current->pub.dmPaperWidth, 2159);
  EXPECT_EQ(current->pub.dmPaperLength, 2794);
  // Merged back from a caller's device mode: 850 again.
  ItemSet(context_, 594, 0);
  ItemSet(context_, 595, 0);
  DriverDevmode incoming;
  std::memcpy(&incoming, current, sizeof incoming);
  incoming.pub.dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
  // Merging only the length and width fields back converts them to 850 and 1100 again, so nothing
  // is lost in the round trip.
  DmMergePublicFields(current, &incoming, context_);
  EXPECT_EQ(Get(595), 850u);
  EXPECT_EQ(Get(594), 1100u);
}

TEST_F(FreeSizeHooks, SourceGeometryLeavesSidesThatDoNotFit) {
  UserPaperInch();
  DriverDevmode* current = Current();
  current->pub.dmPaperWidth = 1000;
  current->pub.dmPaperLength = 2000;
  // 200 inch is 50,800 mm tenths: beyond the signed 16-bit field.
  ItemSet(context_, 594, 20000);
  ItemSet(context_, 595, 850);
  PaperGeometryEventArgs geometry{current, 0};
  UcfNotifyModules(context_, kEventSrcPaperGeometry, &geometry);
  // The length does not fit, so the handled flag stays 0 and both device-mode sides keep 1000 and
  // 2000.
  EXPECT_EQ(geometry.handled, 0u);
  EXPECT_EQ(current->pub.dmPaperWidth, 1000);
  EXPECT_EQ(current->pub.dmPaperLength, 2000);
  ItemSet(context_, 594, 0);
  // With length 0 the event is not handled either.
  UcfNotifyModules(context_, kEventSrcPaperGeometry, &geometry);
  EXPECT_EQ(geometry.handled, 0u);
}

TEST_F(FreeSizeHooks, ActionsSwapAndBind) {
  // Only the printer-interface library with windows swaps items on action 202; elsewhere the items
  // keep their values.
  const int ui = WithWindows() && g_zelmLibraryKind == ZELM_LIBRARY_UI ? 1 : 0;
  ItemSet(context_, 340, 14000);
  ItemSet(context_, 341, 10000);
  UserPaperInch();
  ItemSet(context_, 594, 500);
  ItemSet(context_, 595, 900);
  UcfRunActionHooks(context_, 202);
  EXPECT_EQ(Get(341), ui ? 14000u : 10000u);
  EXPECT_EQ(Get(340), ui ? 10000u : 14000u);
  EXPECT_EQ(Get(594), ui ? 900u : 500u);
  EXPECT_EQ(Get(595), ui ? 500u : 900u);
  // Action 206 is not handled, and neither is action 202 through the windowless hook.
  EXPECT_EQ(FreeSizeActionHook(context_, 206, nullptr), 0);
  EXPECT_EQ(FreeSizeActionHookNoUi(context_, 202, nullptr), 0);
  if (!ui) return;
  Bind();
  // Action 201 binds the length edit to item 345 and the orientation control, when present, to
  // item 1165; action 200 binds edits 2682 and 2692 to items 341 and 340.
  EXPECT_EQ(FreeSizeActionHook(context_, 201, nullptr), 1);
  ControlRecord* length = ControlFindById(context_, nullptr, 2682);
  ControlRecord* orientation = ControlFindById(context_, nullptr, 3073);
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->item->itemNumber, 345u);
  if (orientation) {
    EXPECT_EQ(orientation->item->itemNumber, 1165u);
  }
  EXPECT_EQ(FreeSizeActionHook(context_, 200, nullptr), 1);
  EXPECT_EQ(length->item->itemNumber, 341u);
  EXPECT_EQ(ControlFindById(context_, nullptr, 2692)->item->itemNumber, 340u);
}

TEST_F(FreeSizeHooks, SpinRangeAndClamp) {
  Bind();
  UserPaperInch();
  ItemSet(context_, 342, 4);
  ItemSet(context_, 343, 1);
  context_->currentPage = 1041;
  // On page 1041 with items 342 and 343 at 4 and 1, event 46 for control 2685 answers a range of
  // 21636 down to 6600.
  ControlEventRecord range = Send(46, 2685, 0);
  EXPECT_EQ(range.answered, 1);
  EXPECT_EQ(range.a, 21636);
  EXPECT_EQ(range.b, 6600);
  EXPECT_EQ(Send(46, 2001, 0).answered, 0);
  // Only the printer-interface library binds control records to clamp.
  if (!WithWindows()) return;
  PageRecord* page = PageFind(context_, 1041);
  ASSERT_NE(page, nullptr);
  // A length shown as 18.04 inch is above the range's 18.03 (the sample
  // gives item 341 no numeric range of its own).
  ItemSet(context_, 341, 21637);
  ItemSet(context_, 340, 10200);
  UcfNotifyModules(context_, 42, nullptr);
  // 21637 is above the top of 21636, and 21636 / 12 = 1803 hundredths, so 594 is clamped to 1803,
  // while 10200 / 12 = 850 stays in range.
  EXPECT_EQ(Get(594), 1803u);
  EXPECT_EQ(Get(595), 850u);
  // Hidden edits: nothing clamped.
  for (WORD id : {2682, 2683, 2684}) ControlFindById(context_, page, id)->state = 1;
  ItemSet(context_, 594, 3000);
  UcfNotifyModules(context_, 42, nullptr);
  EXPECT_EQ(Get(594), 3000u);
  // With the edits in that state, no input control is found for index 1.
  EXPECT_EQ(FreeSizeInputControl(context_, page, 1), nullptr);
}

TEST_F(FreeSizeHooks, Event47OnlyOutsideTheGraphicsLibrary) {
  // Event 47 is handled outside the graphics library and left unanswered inside it.
  struct { PageRecord* page; const ItemDescriptor* node; } args{PageFind(context_, 1017), nullptr};
  const int handled = FreeSizeEventHook(context_, 47, &args, nullptr);
  EXPECT_EQ(handled, g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS ? 0 : 1);
}

}  // namespace
}  // namespace modules_test
