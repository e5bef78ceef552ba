// Layout and output-finishing statuses through the exports on the sample:
// switch records set, checked and read; every refusal leaves the settings
// byte for byte as before and the changed bitmap zero.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/status_handlers.h"
#include "api/status_set.h"
#include "api_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "status/switch_status.h"

namespace exc_api_test {
namespace {

class SwitchStatusTest : public InstanceTest {
 protected:
  std::vector<BYTE> Areas() {
    const BYTE* block = GetItemAreas(ctx_)->bytes;
    return std::vector<BYTE>(block, block + sizeof(ItemAreas));
  }
  int Set(int id, DrvSwitchRecord r) {
    memset(changed_, 0, sizeof(changed_));
    return ZELMDrvSetStatus(handle_, id, &r, changed_, 0);
  }
  // A refused set: -1, nothing changed, no status marked.
  void Refused(int id, DrvSwitchRecord r) {
    const std::vector<BYTE> before = Areas();
    EXPECT_EQ(Set(id, r), -1);
    EXPECT_EQ(before, Areas());
    EXPECT_EQ(std::vector<BYTE>(changed_, changed_ + sizeof(changed_)), std::vector<BYTE>(sizeof(changed_), 0));
  }
  DrvSwitchRecord Get(int id, int version) {
    DrvSwitchRecord r{};
    memset(&r, 0x5A, sizeof(r));
    EXPECT_EQ(ZELMDrvGetStatus(handle_, id, &r, version), 32) << id;
    return r;
  }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }

  BYTE changed_[64] = {};
};

DrvSwitchRecord Rec(LONG version, LONG a, LONG b, LONG c, LONG d, LONG on) {
  DrvSwitchRecord r{};
  r.version = version;
  r.field[0] = a;
  r.field[1] = b;
  r.field[2] = c;
  r.field[3] = d;
  r.on = on;
  return r;
}

TEST_F(SwitchStatusTest, DuplexWithMarginsTurnsMarginShiftOn) {
  ASSERT_EQ(Set(15, Rec(1, 2, 30, 20, 0, 1)), 0);
  EXPECT_EQ(Item(58), 1);
  EXPECT_EQ(Item(94), 2);
  EXPECT_EQ(Item(67), 1);
  const DrvSwitchRecord got = Get(15, 1);
  EXPECT_EQ(got.field[0], 2);
  EXPECT_EQ(got.field[1], 30);
  EXPECT_EQ(got.field[2], 20);
  EXPECT_EQ(got.on, 1);
  // The same lengths whatever unit the user shows.
  ItemSet(ctx_, 171, 1);
  EXPECT_EQ(Get(15, 1).field[1], 30);
  // Refusals: a type the model does not have, a margin beyond its range.
  Refused(15, Rec(1, 999, 30, 20, 0, 1));
  Refused(15, Rec(1, 2, 1000000, 30, 0, 1));
  // Off: the type is not looked at.
  ASSERT_EQ(Set(15, Rec(1, 999, 0, 0, 0, 0)), 0);
  EXPECT_EQ(Item(58), 0);
  EXPECT_EQ(Item(94), 2);
}

TEST_F(SwitchStatusTest, DuplexUnderALockTakesOnlyTheLockedList) {
  ItemSet(ctx_, 10014, 1);
  ItemSet(ctx_, 10423, 1);
  const int count = ZELMDrvGetCaps(handle_, 104, nullptr);
  ASSERT_GT(count, 0);
  std::vector<int> types(static_cast<size_t>(count));
  ASSERT_EQ(ZELMDrvGetCaps(handle_, 104, types.data()), count);
  EXPECT_EQ(Set(15, Rec(1, types[0], 0, 0, 0, 1)), 0);
  Refused(15, Rec(1, 0, 0, 0, 0, 1));
}

TEST_F(SwitchStatusTest, ScaleByTypeAndVersion) {
  ASSERT_EQ(Set(11, Rec(1, 1, 150, 77, 1, 1)), 0);
  EXPECT_EQ(Item(55), 1);
  EXPECT_EQ(Item(87), 1);
  EXPECT_EQ(Item(89), 150);
  EXPECT_NE(Item(90), 77);  // zoom carries no vertical scale
  EXPECT_EQ(Item(88), 0);   // nor centering in version 1
  DrvSwitchRecord got = Get(11, 1);
  EXPECT_EQ(got.field[0], 1);
  EXPECT_EQ(got.field[1], 150);
  EXPECT_EQ(got.field[3], 0x5A5A5A5A);
  EXPECT_EQ(got.on, 1);
  SetLevel(13);
  Refused(11, Rec(2, 1, 150, 0, 1, 1));
  SetLevel(14);
  ASSERT_EQ(Set(11, Rec(2, 1, 120, 0, 1, 1)), 0);
  EXPECT_EQ(Item(88), 1);
  EXPECT_EQ(Get(11, 2).field[3], 1);
  Refused(11, Rec(1, 9, 150, 0, 0, 1));
  Refused(11, Rec(1, 1, 100000, 0, 0, 1));
  ASSERT_EQ(Set(11, Rec(1, 9, 0, 0, 0, 0)), 0);
  EXPECT_EQ(Item(55), 0);
}

TEST_F(SwitchStatusTest, ScaleFollowingThePaper) {
  ASSERT_EQ(Set(11, Rec(1, 2, 0, 0, 0, 1)), 0);
  EXPECT_EQ(Item(87), 2);
  const DrvSwitchRecord got = Get(11, 1);
  EXPECT_EQ(got.field[0], 2);
  EXPECT_EQ(got.field[1], Item(89));  // the scales the paper gave
  EXPECT_EQ(got.field[2], Item(90));
}

TEST_F(SwitchStatusTest, NupSetsTheKindOfItsType) {
  ASSERT_EQ(Set(14, Rec(1, 33, 0, 0, 0, 1)), 0);
  EXPECT_EQ(Item(56), 1);
  EXPECT_EQ(Item(92), 33);
  EXPECT_EQ(Item(91), 2);
  EXPECT_EQ(Get(14, 1).field[0], 33);
  // Version 2 from level 10 on, with the separator line.
  SetLevel(9);
  Refused(14, Rec(2, 1, 1, 0, 0, 1));
  SetLevel(10);
  ASSERT_EQ(Set(14, Rec(2, 1, 1, 0, 0, 1)), 0);
  EXPECT_EQ(Item(93), 1);
  EXPECT_EQ(Item(91), 1);
  // Types of kinds 10 and 11 need level 15 and a model that has them.
  for (int level : {14, 15}) {
    SetLevel(level);
    for (LONG type : {129, 161, 163, 164, 32772}) Refused(14, Rec(1, type, 0, 0, 0, 1));
  }
  // Off with an invalid type: only the switch moves.
  ASSERT_EQ(Set(14, Rec(1, 12345, 0, 0, 0, 0)), 0);
  EXPECT_EQ(Item(56), 0);
  EXPECT_EQ(Item(92), 1);
}

TEST_F(SwitchStatusTest, NupGetChecksTheCallersVersion) {
  SetLevel(9);
  DrvSwitchRecord r{};
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 14, &r, 2), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), 6);
  SetLevel(10);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 14, &r, 2), 32);
}

TEST_F(SwitchStatusTest, MarginShift) {
  ASSERT_EQ(Set(18, Rec(1, 1, 40, 20, 0, 0)), 0);
  EXPECT_EQ(Item(67), 1);
  const DrvSwitchRecord got = Get(18, 1);
  EXPECT_EQ(got.field[0], 1);
  EXPECT_EQ(got.field[1], 40);
  EXPECT_EQ(got.field[2], 20);
  EXPECT_EQ(got.on, 0x5A5A5A5A);  // not written
  Refused(18, Rec(1, 99, 40, 20, 0, 1));
}

TEST_F(SwitchStatusTest, StapleAndPunch) {
  for (int id : {20, 21}) {
    SCOPED_TRACE(id);
    const WORD swatch = id == 20 ? 63 : 62;
    Refused(id, Rec(1, 999, 0, 0, 0, 1));
    ASSERT_EQ(Set(id, Rec(1, 999, 0, 0, 0, 0)), 0);
    EXPECT_EQ(Item(swatch), 0);
  }
}

TEST_F(SwitchStatusTest, CoverAndMarkPaper) {
  ASSERT_EQ(Set(12, Rec(1, 2, 3, 0, 0, 1)), 0);
  EXPECT_EQ(Item(65), 1);
  EXPECT_EQ(Item(124), 2);
  EXPECT_EQ(Item(125), 3);
  DrvSwitchRecord got = Get(12, 1);
  EXPECT_EQ(got.field[0], 2);
  EXPECT_EQ(got.field[1], 3);
  EXPECT_EQ(got.on, 1);
  Refused(12, Rec(1, 9, 3, 0, 0, 1));
  Refused(12, Rec(1, 2, 999, 0, 0, 1));
  ASSERT_EQ(Set(13, Rec(1, 2, 1, 0, 0, 1)), 0);
  EXPECT_EQ(Item(64), 1);
  got = Get(13, 1);
  EXPECT_EQ(got.field[0], 2);
  EXPECT_EQ(got.field[1], 1);
  Refused(13, Rec(1, 7, 1, 0, 0, 1));
}

TEST_F(SwitchStatusTest, CoverWithoutACopyKeepsItsTray) {
  const LONG tray = Item(125);
  zwin::test::FailAllocations(0, true);
  DrvSwitchRecord r = Rec(1, 2, 3, 0, 0, 1);
  EXPECT_EQ(DrvSetStatusCover(ctx_, 12, &r, nullptr, 0), -1);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(Item(125), tray);
}

TEST_F(SwitchStatusTest, SortVersions) {
  SetLevel(9);
  ASSERT_EQ(Set(19, Rec(1, 1, 0, 0, 0, 1)), 0);
  EXPECT_EQ(Item(61), 1);
  Refused(19, Rec(2, 1, 1, 3, 0, 1));
  SetLevel(10);
  // The separation sheet is not there: version 2 sets the type alone.
  ASSERT_EQ(Set(19, Rec(2, 1, 1, 3, 0, 1)), 0);
  const DrvSwitchRecord got = Get(19, 2);
  EXPECT_EQ(got.field[0], 1);
  EXPECT_EQ(got.field[1], 0);
  EXPECT_EQ(got.field[2], 0);
  Refused(19, Rec(1, 999, 0, 0, 0, 1));
}

}  // namespace
}  // namespace exc_api_test

#include "model_fixture.h"

namespace exc_api_test {
namespace {

using SwitchModelTest = ModelTest;

// Every switch status reads and writes its record inside 32 bytes: a record
// at the very end of its block (ASan) for set and get.
TEST_F(SwitchModelTest, RecordsAtTheEndOfTheirBlock) {
  for (int id : {11, 12, 13, 14, 15, 18, 19, 20, 21}) {
    SCOPED_TRACE(id);
    for (int version : {0, 1, 2, 3}) {
      std::unique_ptr<BYTE[]> block(new BYTE[32]);
      memset(block.get(), 0, 32);
      memcpy(block.get(), &version, 4);
      BYTE changed[64] = {};
      ZELMDrvSetStatus(handle_, id, block.get(), changed, 0);
      const int size = ZELMDrvGetStatus(handle_, id, block.get(), version);
      EXPECT_TRUE(size == 32 || size == -1) << version;
    }
  }
}

std::string CoverModel(const char* optionRule) {
  return BooleanItem(65) + BooleanItem(64) + BooleanItem(58, true) + PickOneItem(124, {2431, 2435, 2436}) +
         PickOneItem(125, {2, 3}) + PickOneItem(122, {2447, 2448}) + PickOneItem(123, {2, 3}) +
         PickOneItem(94, {6327, 6328}) + "*Item 1=Opts: { { " + optionRule +
         " } }\n*Exclusive: {\n    { " + IdentName(124) + " NULL NULL Opts NULL NULL NULL NULL }\n    { " +
         IdentName(122) + " NULL NULL Opts NULL NULL NULL NULL }\n}\n";
}

TEST_F(SwitchModelTest, CoverTypeThreeDisabledAndMarkPaperHidden) {
  // Option 3 of the cover type (printed on both sides) disabled.
  UseModel(CoverModel("IDC_COVER_RADIO_DPRINT NULL Yes NULL"));
  const LONG tray = static_cast<LONG>(ItemGet(ctx_, 125, nullptr));
  DrvSwitchRecord r = Rec(1, 3, tray == 1 ? 3 : 1, 0, 0, 1);
  EXPECT_EQ(DrvSetStatusCover(ctx_, 12, &r, nullptr, 0), -1);
  EXPECT_EQ(static_cast<LONG>(ItemGet(ctx_, 125, nullptr)), tray);  // the trial tray went back
  r.field[0] = 2;
  EXPECT_EQ(DrvSetStatusCover(ctx_, 12, &r, nullptr, 0), 1);
  // The mark-paper option hidden: refused; shown: set.
  UseModel(CoverModel("IDC_MARK_RADIO_SPRINT Yes NULL NULL"));
  DrvSwitchRecord m = Rec(1, 2, 1, 0, 0, 1);
  EXPECT_EQ(DrvSetStatusSlipSheet(ctx_, 13, &m, nullptr, 0), -1);
  UseModel(CoverModel("IDC_MARK_RADIO_SPRINT NULL NULL NULL"));
  EXPECT_EQ(DrvSetStatusSlipSheet(ctx_, 13, &m, nullptr, 0), 1);
  EXPECT_EQ(ItemGet(ctx_, 122, nullptr), 2u);
}

// With the sort switch disabled a set passes only with the on word set and
// the sort type available.
TEST_F(SwitchModelTest, SortWithItsSwitchDisabled) {
  UseModel(BooleanItem(61) + PickOneItem(119, {2184, 2185}) + "*Exclusive: { { " + IdentName(61) +
           " NULL Yes NULL NULL NULL NULL NULL } }\n");
  BYTE changed[64] = {};
  DrvSwitchRecord on = Rec(1, 4, 0, 0, 0, 1);
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 19, &on, changed, 0), 0) << ZELMDrvGetLastError(handle_);
  EXPECT_EQ(ItemGet(ctx_, 119, nullptr), 4u);
  DrvSwitchRecord off = Rec(1, 4, 0, 0, 0, 0);
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 19, &off, changed, 0), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), 7);
}

TEST_F(SwitchModelTest, CoverUnderABookletDuplexNeedsItsOptionOffered) {
  UseModel(CoverModel("IDC_COVER_RADIO_SPRINT Yes NULL NULL"));
  ItemSet(ctx_, 58, 1);
  ItemSet(ctx_, 94, 18);
  DrvSwitchRecord r = Rec(1, 2, 1, 0, 0, 1);
  EXPECT_EQ(DrvSetStatusCover(ctx_, 12, &r, nullptr, 0), -1);
  // Offered and enabled: the booklet type takes it.
  UseModel(CoverModel("IDC_COVER_RADIO_SPRINT NULL NULL NULL"));
  ItemSet(ctx_, 58, 1);
  ItemSet(ctx_, 94, 18);
  EXPECT_EQ(DrvSetStatusCover(ctx_, 12, &r, nullptr, 0), 1);
  EXPECT_EQ(ItemGet(ctx_, 124, nullptr), 2u);
}

}  // namespace
}  // namespace exc_api_test
