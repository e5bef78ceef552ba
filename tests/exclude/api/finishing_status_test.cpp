// Finishing and output statuses through the exports on the sample printer:
// manual-tray orientation (58), index rotation (62), and the margin and
// folding statuses whose items the model database cannot name (68, 70, 71,
// 79).
#include <cstring>
#include <memory>
#include <vector>

#include "api/status_handlers.h"
#include "api/status_table.h"
#include "model_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "tables/lookup_tables.h"

namespace exc_api_test {
namespace {

class FinishingStatusTest : public ModelTest {
 protected:
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  // A version-1 record with the given words at +4, +8, +12 and the on word.
  int Set(int id, int a, int b = 0, int c = 0, int on = 0) {
    int record[8] = {1, a, b, c, 0, 0, 0, on};
    return ZELMDrvSetStatus(handle_, id, record, nullptr, 0);
  }
  std::vector<int> Get(int id) {
    std::vector<int> record(8, -7);
    EXPECT_EQ(ZELMDrvGetStatus(handle_, id, record.data(), 1), 32) << id;
    return record;
  }
  int Error() { return ZELMDrvGetLastError(handle_); }
};

TEST_F(FinishingStatusTest, ManualTrayOrientation) {
  struct Case {
    int on, orientation, result;
    LONG item386, item403;
  } const cases[] = {
      {1, 0, 0, 1, 0},    // landscape
      {1, 1, 0, 1, 1},    // portrait
      {0, 0, 0, 0, 1},    // off: the orientation is kept
      {1, 5, -1, 0, 1},   // an orientation the model does not offer
      {2, 1, -1, 0, 1},   // not a switch value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on * 10 + c.orientation);
    EXPECT_EQ(Set(58, c.on, c.orientation), c.result);
    EXPECT_EQ(Item(386), c.item386);
    EXPECT_EQ(Item(403), c.item403);
    const std::vector<int> got = Get(58);
    EXPECT_EQ(got[1], c.item386);
    EXPECT_EQ(got[2], c.item403);
  }
}

TEST_F(FinishingStatusTest, IndexRotationOnIndexPaper) {
  ItemSet(ctx_, 54, 272);
  struct Case {
    int rotation, result;
    LONG rotate, shift;
  } const cases[] = {
      {1, 0, 1, 0}, {2, 0, 1, 1}, {0, 0, 0, 0}, {3, -1, 0, 0}, {-1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    EXPECT_EQ(Set(62, c.rotation), c.result);
    EXPECT_EQ(Item(197), c.rotate);
    EXPECT_EQ(Item(195), c.shift);
    if (c.result == 0) {
      EXPECT_EQ(Get(62)[1], c.rotation);
    }
  }
  // Another media: 15, nothing written.
  ItemSet(ctx_, 54, 1);
  EXPECT_EQ(Set(62, 1), -1);
  EXPECT_EQ(Error(), ZELM_ERR_COMBINATION);
  EXPECT_EQ(Item(197), 0);
  ItemSet(ctx_, 197, 1);
  ItemSet(ctx_, 195, 1);
  EXPECT_EQ(Get(62)[1], 2);
}

TEST_F(FinishingStatusTest, ItemsWithoutIdentifierOnlyTurnOff) {
  // 537, 543-545 and 690-696 have no identifier: no model describes them,
  // so only the switch-off requests pass; 70 and 71 are refused.
  ItemSet(ctx_, 537, 1);
  ItemSet(ctx_, 690, 3);
  EXPECT_EQ(Set(68, 2, 0, 0, 1), -1);
  EXPECT_EQ(Item(537), 1);
  EXPECT_EQ(Set(68, 2, 0, 0, 0), 0);
  EXPECT_EQ(Item(537), 0);
  EXPECT_EQ(Item(690), 3);
  std::vector<int> got = Get(68);
  EXPECT_EQ(got[1], 3);
  EXPECT_EQ(got[7], 0);

  ItemSet(ctx_, 543, 1);
  ItemSet(ctx_, 693, 5);
  ItemSet(ctx_, 694, 4);
  ItemSet(ctx_, 544, 1);
  ItemSet(ctx_, 545, 1);
  got = Get(79);
  EXPECT_EQ(got[1], 5);
  EXPECT_EQ(got[2], 4);
  EXPECT_EQ(got[3], 3);
  // Through the exports 79 never gets past the pipeline's visibility gate
  // (543 has no descriptor); its handler alone can only turn folding off.
  EXPECT_EQ(Set(79, 255, 9, 0), -1);
  EXPECT_EQ(Error(), ZELM_ERR_NOT_SUPPORTED);
  EXPECT_EQ(Item(543), 1);
  int folding[8] = {1, 5, 4, 3, 0, 0, 0, 0};
  EXPECT_EQ(DrvSetStatusFolding(ctx_, 79, folding, nullptr, 0), -1);
  folding[1] = 255;
  folding[2] = 9;
  folding[3] = 0;
  EXPECT_EQ(DrvSetStatusFolding(ctx_, 79, folding, nullptr, 0), 1);
  EXPECT_EQ(Item(543), 0);
  EXPECT_EQ(Item(544), 1);  // the details stay
  EXPECT_EQ(Item(694), 4);
  got = Get(79);
  EXPECT_EQ(got[1], 255);
  EXPECT_EQ(got[2], 0);
  EXPECT_EQ(got[3], 3);

  ItemSet(ctx_, 81, 1);
  ItemSet(ctx_, 82, 1);
  EXPECT_EQ(Set(70, 0, 0), -1);
  EXPECT_EQ(Set(71, 25, 25), -1);
  got = Get(70);
  EXPECT_EQ(got[1], 1);
  EXPECT_EQ(got[2], 1);
  // Creep margins read in 0.1 mm only while the margin switch is on.
  ItemSet(ctx_, 691, 118);  // 2.5 mm at 1200 dpi
  ItemSet(ctx_, 692, 0);
  ItemSet(ctx_, 67, 0);
  got = Get(71);
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(got[2], 0);
  ItemSet(ctx_, 67, 1);
  got = Get(71);
  EXPECT_EQ(got[1], 25);
  EXPECT_EQ(got[2], 0);
}

TEST_F(FinishingStatusTest, MarginStatusesOnAModelThatDescribesThem) {
  // Handlers on a model description that names the margin items by the
  // switch's identifier; the detail items are checked by the model.
  const std::string margin = BooleanItem(67);
  UseModel(margin);
  // The creep margin round-trips 2.5 mm whatever the display unit.
  for (int unit : {0, 1}) {
    ItemSet(ctx_, 171, static_cast<ULONGLONG>(unit));
    int record[8] = {1, 25, 0, 0, 0, 0, 0, 0};
    // The model does not describe 691 and 692: refused, nothing written.
    ItemSet(ctx_, 67, 0);
    EXPECT_EQ(DrvSetStatusCreepMargin(ctx_, 71, record, nullptr, 0), -1);
    EXPECT_EQ(Item(67), 0);
    ItemSet(ctx_, 691, DisplayUnitsToDots(kDisplayUnitTenthMm, 25, 1200));
    ItemSet(ctx_, 692, 0);
    EXPECT_EQ(DrvCheckSetStatusCreepMargin(ctx_, 71, record, nullptr, 0), 1);
  }
  // Without a descriptor of the margin switch every margin status fails.
  UseModel("");
  int off[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DrvSetStatusEdgeCorner(ctx_, 68, off, nullptr, 0), -1);
  EXPECT_EQ(DrvSetStatusCrops(ctx_, 70, off, nullptr, 0), -1);
  EXPECT_EQ(DrvSetStatusCreepMargin(ctx_, 71, off, nullptr, 0), -1);
}

TEST_F(FinishingStatusTest, FoldingAfterSetIgnoresDetails) {
  int record[8] = {1, 6, 2, 1, 0, 0, 0, 0};
  ItemSet(ctx_, 543, 1);
  ItemSet(ctx_, 695, 9);  // a follow-up rule changed the detail
  EXPECT_EQ(DrvCheckSetStatusFolding(ctx_, 79, record, nullptr, 0), 1);
  ItemSet(ctx_, 543, 0);
  EXPECT_EQ(DrvCheckSetStatusFolding(ctx_, 79, record, nullptr, 0), -1);
  record[1] = 255;
  EXPECT_EQ(DrvCheckSetStatusFolding(ctx_, 79, record, nullptr, 0), 1);
}

TEST_F(FinishingStatusTest, Fold) {
  ItemSet(ctx_, 78, 0);
  ItemSet(ctx_, 511, 2);
  // The on word 0: only the switch, whatever the type says.
  EXPECT_EQ(Set(51, 77, 0, 0, 0), 0);
  EXPECT_EQ(Item(78), 0);
  EXPECT_EQ(Item(511), 2);
  // A type the model does not offer, and a side fold the trial refuses on
  // A4 (the sample folds sideways only paper that suits it): refused, the
  // device mode byte for byte as before.
  const std::vector<BYTE> before(GetItemAreas(ctx_)->bytes, GetItemAreas(ctx_)->bytes + sizeof(ItemAreas));
  for (int type : {9, 1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(Set(51, type, 0, 0, 1), -1);
    EXPECT_EQ(0, memcmp(before.data(), GetItemAreas(ctx_)->bytes, before.size()));
  }
  // On a model without fold rules the type is allowed and switches on.
  UseModel(BooleanItem(78) + PickOneItem(511, {7332, 7333, 7334}));
  int record[8] = {1, 3, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(DrvSetStatusFold(ctx_, 51, record, nullptr, 0), 1);
  EXPECT_EQ(Item(78), 1);
  EXPECT_EQ(Item(511), 3);
  EXPECT_EQ(DrvCheckSetStatusFeature(ctx_, 51, record, nullptr, 0), 1);
  int got[8] = {};
  EXPECT_EQ(DrvGetStatusFold(ctx_, 51, got, 1), 32);
  EXPECT_EQ(got[1], 3);
  EXPECT_EQ(got[7], 1);
}

TEST_F(FinishingStatusTest, LoadShareOnTheSample) {
  // The sample offers all six rows, both 0-rows among them: the set writes
  // the first and its after-set compares with that row.
  struct Case {
    int api, result;
    ULONGLONG item;
  } const cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 18}, {4, -1, 18}, {-1, -1, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.api);
    EXPECT_EQ(Set(61, c.api), c.result);
    EXPECT_EQ(ItemGet(ctx_, 227, nullptr), c.item);
  }
  // The get names the last offered row of the item's value.
  struct Read {
    ULONGLONG item;
    int api;
  } const reads[] = {{0, 0}, {16, 0}, {1, 1}, {17, 1}, {2, 2}, {18, 3}, {5, -7}};
  for (const Read& r : reads) {
    SCOPED_TRACE(r.item);
    ItemSet(ctx_, 227, r.item);
    EXPECT_EQ(Get(61)[1], r.api);
  }
}

TEST_F(FinishingStatusTest, LoadShareOneRowPerValue) {
  // 2672 (0/16) and 2673 (1/17) hidden: one offered row per API value.
  const std::string names[] = {OptionName(227, 2669), OptionName(227, 2670), OptionName(227, 2671),
                               OptionName(227, 2672), OptionName(227, 2673), OptionName(227, 2674)};
  std::string rows;
  for (int i = 0; i < 6; ++i) rows += " { " + names[i] + (i == 3 || i == 4 ? " Yes" : " No") + " NULL NULL }";
  UseModel(PickOneItem(227, {2669, 2670, 2671, 2672, 2673, 2674}) + "*Item 1=Share: {" + rows + " }\n*Exclusive: { { " +
           IdentName(227) + " NULL NULL Share NULL NULL NULL NULL } }\n");
  DrvMarkLoadShareOptions(ctx_);
  struct Case {
    int api, result;
    ULONGLONG item;
  } const cases[] = {{1, 1, 1}, {0, 1, 0}, {3, 1, 18}, {2, 1, 2}, {4, -1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.api);
    int record[8] = {1, c.api, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DrvSetStatusLoadShare(ctx_, 61, record, nullptr, 0), c.result);
    EXPECT_EQ(ItemGet(ctx_, 227, nullptr), c.item);
    if (c.result == 1) {
      EXPECT_EQ(DrvCheckSetStatusLoadShare(ctx_, 61, record, nullptr, 0), 1);
    }
  }
  // 16 names no offered row: the get leaves +4.
  ItemSet(ctx_, 227, 16);
  int record[8] = {1, -3, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DrvGetStatusLoadShare(ctx_, 61, record, 1), 32);
  EXPECT_EQ(record[1], -3);
  // A follow-up rule that moved the item fails the after-set.
  int zero[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DrvCheckSetStatusLoadShare(ctx_, 61, zero, nullptr, 0), -1);
}

TEST_F(FinishingStatusTest, BadRecordsAtTheEndOfExactBuffers) {
  // Versions 0 (read as 1) and 3 (read as the newest) of every status here,
  // each record alone in a buffer of exactly its size and full of values no
  // field takes: a clear error and the item areas as they were.
  const int ids[] = {51, 58, 61, 62, 64, 65, 67, 68, 70, 71, 79};
  for (int id : ids) {
    for (int version : {0, 3}) {
      SCOPED_TRACE(id * 10 + version);
      const size_t size = id != 67 ? 32 : version == 0 ? 36 : 40;
      std::unique_ptr<BYTE[]> record(new BYTE[size]);
      memset(record.get(), 0x7F, size);
      memcpy(record.get(), &version, sizeof(version));
      const std::vector<BYTE> before(GetItemAreas(ctx_)->bytes, GetItemAreas(ctx_)->bytes + sizeof(ItemAreas));
      unsigned char changed[64] = {};
      EXPECT_EQ(ZELMDrvSetStatus(handle_, id, record.get(), changed, 0), -1);
      EXPECT_NE(Error(), 0);
      EXPECT_EQ(0, memcmp(before.data(), GetItemAreas(ctx_)->bytes, before.size()));
    }
  }
  // The tray record's get: version 3 is newer than the status knows.
  std::unique_ptr<BYTE[]> tray(new BYTE[56]());
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 63, tray.get(), 3), -1);
  EXPECT_EQ(Error(), ZELM_ERR_VERSION);
}

}  // namespace
}  // namespace exc_api_test
