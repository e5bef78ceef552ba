// Tray information (63) and the back and reverse covers (64, 65) through the
// exports on the sample printer; small model descriptions for the rules the
// sample does not carry.
#include <cstring>
#include <vector>

#include "api/status_handlers.h"
#include "model_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/value_checks.h"
#include "zwin/kernel.h"

namespace exc_api_test {
namespace {

class TrayCoverStatusTest : public ModelTest {
 protected:
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  int Set(int id, int mode, int tray, int outside) {
    int record[8] = {1, mode, tray, outside, 0, 0, 0, 0};
    return ZELMDrvSetStatus(handle_, id, record, nullptr, 0);
  }
  std::vector<int> Get(int id) {
    std::vector<int> record(8, -7);
    EXPECT_EQ(ZELMDrvGetStatus(handle_, id, record.data(), 1), 32) << id;
    return record;
  }
  // Status 63 for a tray; the record is 56 bytes at the end of the buffer.
  std::vector<int> Tray(int tray, int version, int* result) {
    std::vector<int> record(14, -7);
    record[1] = tray;
    *result = ZELMDrvGetStatus(handle_, 63, record.data(), version);
    return record;
  }
  void SetSlot(int slot, LONG base) {
    const WORD s = static_cast<WORD>(slot);
    ItemSet(ctx_, static_cast<WORD>(10175 + s), static_cast<ULONGLONG>(base));
    ItemSet(ctx_, static_cast<WORD>(10143 + s), 1);
    ItemSet(ctx_, static_cast<WORD>(10207 + s), static_cast<ULONGLONG>(base + 2));
    ItemSet(ctx_, static_cast<WORD>(10239 + s), 1);
  }
  int Error() { return ZELMDrvGetLastError(handle_); }
  // The cover items as a model describes them, with extra rules.
  static std::string CoverModel(const std::string& extra) {
    return BooleanItem(58) + BooleanItem(66) + PickOneItem(126, {2747, 2746, 2745}) + PickOneItem(127, {2, 3, 5, 4}) +
           BooleanItem(387) + extra;
  }
};

TEST_F(TrayCoverStatusTest, TrayInformation) {
  for (int slot : {0, 1, 2, 27, 28}) SetSlot(slot, 10 * (slot + 1));
  ItemSet(ctx_, 171, 0);  // millimetres
  int result = 0;
  // Tray 1 is slot 0 and has no custom-size rows.
  std::vector<int> r = Tray(1, 1, &result);
  EXPECT_EQ(result, 56);
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ((std::vector<int>(r.begin() + 2, r.begin() + 6)), (std::vector<int>{10, 1, 12, 1}));
  for (int i = 6; i < 14; ++i) EXPECT_EQ(r[i], 0) << i;
  // Tray 2 (slot 2): both orientation kinds of the default table.
  r = Tray(2, 1, &result);
  EXPECT_EQ(result, 56);
  EXPECT_EQ(r[2], 30);
  const auto shown = [this](LONG length) { return static_cast<int>(ItemLengthToDisplay(ctx_, 0, length)); };
  EXPECT_EQ((std::vector<int>(r.begin() + 6, r.begin() + 10)),
            (std::vector<int>{shown(20410), shown(6600), shown(14032), shown(6600)}));
  EXPECT_EQ((std::vector<int>(r.begin() + 10, r.begin() + 14)),
            (std::vector<int>{shown(14032), shown(6600), shown(14032), shown(6600)}));
  EXPECT_EQ(r[7], 1397);  // 139.7 mm
  // Tray 4 sits in slots 27 and 28; option 8 of the paper source has no rule
  // entry in this database, so slot 28 is skipped and slot 27 stands.
  ItemSet(ctx_, 171, 1);  // inches
  r = Tray(4, 1, &result);
  EXPECT_EQ(result, 56);
  EXPECT_EQ(r[2], 280);
  EXPECT_EQ(r[7], 550);  // 5.50 inch
  EXPECT_EQ(r[6], shown(21638));
  EXPECT_EQ(r[10], shown(14412));
  // A tray the model does not offer: 7, the fields as they were.
  r = Tray(298, 1, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(Error(), ZELM_ERR_REFUSED);
  EXPECT_EQ(r[2], -7);
  // Without a record: the size.
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 63, nullptr, 1), 56);
  // The record at the very end of an exact buffer.
  std::vector<BYTE> exact(56, 0);
  const int tray = 3;
  memcpy(exact.data() + 4, &tray, sizeof(tray));
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 63, exact.data(), 1), 56);
}

TEST_F(TrayCoverStatusTest, BackCoverModes) {
  struct Case {
    int mode, tray, outside, duplex, result, error;
    LONG on, type, trayItem, outsideItem;
  } const cases[] = {
      {1, 1, 0, 0, 0, 0, 1, 0, 1, 0},
      {2, 3, 1, 0, 0, 0, 1, 2, 3, 1},
      {3, 2, 0, 0, -1, ZELM_ERR_COMBINATION, 1, 2, 3, 1},  // needs duplex
      {3, 2, 0, 1, 0, 0, 1, 3, 2, 0},
      {4, 1, 0, 1, -1, ZELM_ERR_REFUSED, 1, 3, 2, 0},
      {1, 256, 0, 1, -1, ZELM_ERR_REFUSED, 1, 3, 2, 0},  // tray not offered
      {1, 1, 5, 1, -1, ZELM_ERR_REFUSED, 1, 3, 2, 0},    // outside value refused
      {0, 9, 9, 0, 0, 0, 0, 3, 2, 0},                    // off: only the switch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 1000 + c.tray);
    ItemSet(ctx_, 58, static_cast<ULONGLONG>(c.duplex));
    const std::vector<BYTE> before(GetItemAreas(ctx_)->bytes, GetItemAreas(ctx_)->bytes + sizeof(ItemAreas));
    EXPECT_EQ(Set(64, c.mode, c.tray, c.outside), c.result);
    if (c.result == -1) {
      EXPECT_EQ(Error(), c.error);
      EXPECT_EQ(0, memcmp(before.data(), GetItemAreas(ctx_)->bytes, before.size()));
    }
    EXPECT_EQ(Item(66), c.on);
    EXPECT_EQ(Item(126), c.type);
    EXPECT_EQ(Item(127), c.trayItem);
    EXPECT_EQ(Item(387), c.outsideItem);
  }
  ItemSet(ctx_, 66, 1);
  ItemSet(ctx_, 126, 2);
  std::vector<int> got = Get(64);
  EXPECT_EQ(got[1], 2);
  EXPECT_EQ(got[2], 2);
  ItemSet(ctx_, 126, 1);  // no mode names type 1: +4 as it was
  got = Get(64);
  EXPECT_EQ(got[1], -7);
}

TEST_F(TrayCoverStatusTest, BackCoverTrialAndHiddenOutside) {
  // Type 3 disabled: 15 and the trial undone byte for byte.
  UseModel(CoverModel("*Item 1=BackTypes: {\n { IDC_BACKCOVER_RADIO_DPRINT NULL Yes NULL }\n}\n"
                      "*Exclusive: { { ZVX_RADIOLIST_20 NULL NULL BackTypes NULL NULL NULL NULL } }\n"));
  ItemSet(ctx_, 58, 1);
  const std::vector<BYTE> before(GetItemAreas(ctx_)->bytes, GetItemAreas(ctx_)->bytes + sizeof(ItemAreas));
  int three[8] = {1, 3, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(DrvSetStatusBackCover(ctx_, 64, three, nullptr, 0), -1);
  EXPECT_EQ(DrvPeekLastError(handle_), ZELM_ERR_COMBINATION);
  EXPECT_EQ(0, memcmp(before.data(), GetItemAreas(ctx_)->bytes, before.size()));
  // 387 hidden: +12 ignored on set, still reported on get.
  UseModel(CoverModel("*Exclusive: { { ZVX_IDC_BACKCOVER_CHOICE_OUTSIDE Yes NULL NULL NULL NULL NULL NULL } }\n"));
  ItemSet(ctx_, 387, 1);
  int two[8] = {1, 2, 3, 77, 0, 0, 0, 0};
  EXPECT_EQ(DrvSetStatusBackCover(ctx_, 64, two, nullptr, 0), 1);
  EXPECT_EQ(Item(387), 1);
  EXPECT_EQ(Item(126), 2);
  EXPECT_EQ(DrvCheckSetStatusBackCover(ctx_, 64, two, nullptr, 0), 1);
  int got[8] = {};
  EXPECT_EQ(DrvGetStatusBackCover(ctx_, 64, got, 1), 32);
  EXPECT_EQ(got[3], 1);
}

TEST_F(TrayCoverStatusTest, CoverWithoutDevmodeCopy) {
  // No copy, no trial: 100 before anything is written.
  const std::vector<BYTE> before(GetItemAreas(ctx_)->bytes, GetItemAreas(ctx_)->bytes + sizeof(ItemAreas));
  int back[8] = {1, 1, 1, 0, 0, 0, 0, 0};
  int reverse[8] = {1, 1, 1, 0, 0, 0, 0, 0};
  const unsigned long allocations = [&] {
    zwin::test::FailAllocations(1000000);
    IsItemValueValid(127, 1, ctx_);
    const unsigned long n = zwin::test::AllocationCalls();
    zwin::test::StopFailingAllocations();
    return n;
  }();
  zwin::test::FailAllocations(allocations, true);
  EXPECT_EQ(DrvSetStatusBackCover(ctx_, 64, back, nullptr, 0), -1);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(DrvPeekLastError(handle_), ZELM_ERR_INTERNAL);
  EXPECT_EQ(0, memcmp(before.data(), GetItemAreas(ctx_)->bytes, before.size()));
  // The reverse cover's items have no identifier: its tray is refused first.
  EXPECT_EQ(DrvSetStatusReverseCover(ctx_, 65, reverse, nullptr, 0), -1);
  EXPECT_EQ(0, memcmp(before.data(), GetItemAreas(ctx_)->bytes, before.size()));
}

TEST_F(TrayCoverStatusTest, ReverseCoverOnlyTurnsOff) {
  ItemSet(ctx_, 70, 1);
  ItemSet(ctx_, 410, 2);
  ItemSet(ctx_, 408, 3);
  std::vector<int> got = Get(65);
  EXPECT_EQ(got[1], 2);
  EXPECT_EQ(got[2], 3);
  EXPECT_EQ(Set(65, 1, 1, 0), -1);
  EXPECT_EQ(Item(410), 2);
  EXPECT_EQ(Set(65, 0, 0, 0), 0);
  EXPECT_EQ(Item(70), 0);
  EXPECT_EQ(Item(410), 2);
  got = Get(65);
  EXPECT_EQ(got[1], 0);
}

}  // namespace
}  // namespace exc_api_test
