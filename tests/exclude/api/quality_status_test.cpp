// Colour and quality statuses through the exports on the sample printer:
// resolution, brightness and contrast per object, the user quality lists,
// toner save, and the statuses whose items the model database cannot name.
#include <cstring>
#include <vector>

#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "api_fixture.h"
#include "items/item_shared.h"
#include "model_fixture.h"
#include "settings/capability_lists.h"
#include "settings/item_access.h"
#include "store/lock_data.h"
#include "zelmexc.h"

namespace exc_api_test {
namespace {

class QualityStatusTest : public ModelTest {
 protected:
  struct Rec {
    BYTE b[32] = {};
    Rec() { Put(0, 1); }
    void Put(size_t offset, int value) { memcpy(b + offset, &value, 4); }
    void Put16(size_t offset, short value) { memcpy(b + offset, &value, 2); }
    int At(size_t offset) const {
      int v = 0;
      memcpy(&v, b + offset, 4);
      return v;
    }
    short At16(size_t offset) const {
      short v = 0;
      memcpy(&v, b + offset, 2);
      return v;
    }
  };
  int Set(int id, Rec* r) { return ZELMDrvSetStatus(handle_, id, r->b, nullptr, 0); }
  int Get(int id, Rec* r) { return ZELMDrvGetStatus(handle_, id, r->b, 1); }
  int Error() { return ZELMDrvGetLastError(handle_); }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  // User quality 160: the application's own entry, which lifts the lock.
  void ChooseOwnQuality() {
    Rec r;
    r.Put(12, 160);
    r.Put(28, 1);
    ASSERT_EQ(Set(262, &r), 0) << Error();
  }
};

TEST_F(QualityStatusTest, UserQualityLockThenResolutionById) {
  const WORD id300 = ResolutionFindByXY(300, 300);
  ASSERT_NE(id300, 0);
  Rec r;
  r.Put(4, id300);
  // The described user quality switch locks the quality statuses.
  for (int id : {34, 40, 41}) {
    EXPECT_EQ(Set(id, &r), -1) << id;
    EXPECT_EQ(Error(), ZELM_ERR_MACRO_LOCKED) << id;
  }
  ChooseOwnQuality();
  EXPECT_EQ(Item(176), 1);
  EXPECT_EQ(Item(179), 160);
  ASSERT_EQ(Set(34, &r), 0) << Error();
  EXPECT_EQ(Item(38), 300);
  Rec got;
  EXPECT_EQ(Get(34, &got), 32);
  EXPECT_EQ(got.At(4), id300);
  // An id the table does not hold: 100, nothing changed.
  r.Put(4, 0x7FFF);
  EXPECT_EQ(Set(34, &r), -1);
  EXPECT_EQ(Error(), ZELM_ERR_INTERNAL);
  EXPECT_EQ(Item(38), 300);
}

// The handlers on the instance's context: the per-object write, its check
// and the refusal of a value outside the main item's range.
TEST_F(QualityStatusTest, BrightnessAndContrastPerObject) {
  ChooseOwnQuality();
  Rec mode;
  mode.Put(4, 1);
  ASSERT_EQ(Set(38, &mode), 0) << Error();
  ASSERT_EQ(Set(257, &mode), 0) << Error();  // object 1: lines
  struct Case {
    int id;
    WORD main;
    int (*set)(SettingsContext*, int, void*, BYTE*, int);
    int (*check)(SettingsContext*, int, void*, BYTE*, int);
  } const cases[] = {{40, 138, DrvSetStatusBrightness, DrvCheckSetStatusBrightness},
                     {41, 139, DrvSetStatusContrast, DrvCheckSetStatusContrast}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const WORD line = ObjectItemLookup(ctx_, c.main, 1);
    ASSERT_NE(line, c.main);
    const LONG before = Item(c.main);
    Rec r;
    r.Put16(8, 12);
    ASSERT_EQ(c.set(ctx_, c.id, r.b, nullptr, 0), 1);
    EXPECT_EQ(c.check(ctx_, c.id, r.b, nullptr, 0), 1);
    EXPECT_EQ(static_cast<short>(Item(line)), 12);
    EXPECT_EQ(Item(c.main), before);
    Rec got;
    EXPECT_EQ(Get(c.id, &got), 32);
    EXPECT_EQ(got.At16(8), static_cast<short>(before));
    EXPECT_EQ(got.At16(12), 12);
    // A value outside the main item's range: refused, nothing written.
    r.Put16(8, 101);
    EXPECT_EQ(c.set(ctx_, c.id, r.b, nullptr, 0), -1);
    EXPECT_EQ(static_cast<short>(Item(line)), 12);
  }
  EXPECT_EQ(ObjectItemLookup(ctx_, 138, 1), 971);
}

// Through the export: the pipeline's merge of its own device mode keeps the
// object items, so the after-set check sees the value the handler wrote.
TEST_F(QualityStatusTest, PerObjectValuesSurviveTheExport) {
  ChooseOwnQuality();
  Rec mode;
  mode.Put(4, 1);
  ASSERT_EQ(Set(38, &mode), 0) << Error();
  ASSERT_EQ(Set(257, &mode), 0) << Error();  // object 1: lines
  for (int id : {40, 41}) {
    SCOPED_TRACE(id);
    const WORD main = id == 40 ? 138 : 139;
    const WORD line = ObjectItemLookup(ctx_, main, 1);
    const LONG before = Item(main);
    Rec r;
    r.Put16(8, 12);
    ASSERT_EQ(Set(id, &r), 0) << Error();
    EXPECT_EQ(static_cast<short>(Item(line)), 12);
    EXPECT_EQ(Item(main), before);
    EXPECT_EQ(Item(128), 1);
    Rec got;
    EXPECT_EQ(Get(id, &got), 32);
    EXPECT_EQ(got.At16(12), 12);
    // Refused: 7, the object value as it was.
    r.Put16(8, 101);
    EXPECT_EQ(Set(id, &r), -1);
    EXPECT_EQ(Error(), ZELM_ERR_REFUSED);
    EXPECT_EQ(static_cast<short>(Item(line)), 12);
  }
}

TEST_F(QualityStatusTest, UserQualityListsOffAndOn) {
  Rec off;
  off.Put(4, 2);
  off.Put(8, 17);
  ASSERT_EQ(Set(262, &off), 0) << Error();
  EXPECT_EQ(Item(176), 0);
  EXPECT_EQ(Item(177), 2);
  EXPECT_EQ(Item(178), 17);
  Rec got;
  EXPECT_EQ(Get(262, &got), 32);
  EXPECT_EQ(got.At(4), 2);
  EXPECT_EQ(got.At(8), 17);
  EXPECT_EQ(got.At(28), 0);
  // A macro the model does not offer: refused.
  off.Put(4, 9);
  EXPECT_EQ(Set(262, &off), -1);
  EXPECT_EQ(Item(177), 2);
  // On with 160: the current settings become entry 128.
  ChooseOwnQuality();
  EXPECT_EQ(Get(262, &got), 32);
  EXPECT_EQ(got.At(12), 160);
  EXPECT_EQ(got.At(28), 1);
  // On with a value outside the item's range.
  Rec bad;
  bad.Put(12, 161);
  bad.Put(28, 1);
  EXPECT_EQ(Set(262, &bad), -1);
  EXPECT_EQ(Item(179), 160);
}

TEST_F(QualityStatusTest, TonerSaveNeedsAnOfferedPage) {
  // Without a page of its own toner save is not offered here.
  Rec r;
  r.Put(4, 1);
  r.Put(28, 1);
  const int page = DrvCapTonerSavePage(ctx_, 274, nullptr);
  if (page == 0) {
    EXPECT_EQ(Set(264, &r), -1);
  }
  Rec got;
  EXPECT_EQ(Get(264, &got), 32);
  EXPECT_EQ(got.At(4), Item(200));
  EXPECT_EQ(got.At(28), Item(68));
}

// Items without an identifier in the model database: the statuses are
// refused on every printer, their gets still report the items.
TEST_F(QualityStatusTest, StatusesWithoutIdentifiersAreRefused) {
  ChooseOwnQuality();
  for (int id : {35, 39, 42, 43, 46, 267, 269}) {
    SCOPED_TRACE(id);
    Rec r;
    r.Put(4, 1);
    r.Put16(8, 1);
    EXPECT_EQ(Set(id, &r), -1);
  }
  Rec got;
  EXPECT_EQ(DrvGetStatusColorPlanes(ctx_, 35, got.b, 1), 32);
  EXPECT_EQ(got.At(4), Item(144));
  EXPECT_EQ(DrvGetStatusSaturation(ctx_, 42, got.b, 1), 32);
  EXPECT_EQ(got.At16(8), static_cast<short>(Item(140)));
}

TEST_F(QualityStatusTest, HandlersOnSmallModels) {
  // A numeric resolution model: 152 reported; neither kind: 100.
  UseModel(NumericItem(152, 100, 1200));
  if (GetResolutionItemKind(ctx_) == 1) {
    ItemSet(ctx_, 152, 400);
    Rec got;
    EXPECT_EQ(DrvGetStatusResolution(ctx_, 34, got.b, 1), 32);
    EXPECT_EQ(got.At(4), 400);
  }
  UseModel("");
  Rec r;
  r.Put(4, 1);
  EXPECT_EQ(DrvSetStatusResolution(ctx_, 34, r.b, nullptr, 0), -1);
  // Four planes off: refused before any check.
  Rec planes;
  EXPECT_EQ(DrvSetStatusColorPlanes(ctx_, 35, planes.b, nullptr, 0), -1);
}

}  // namespace
}  // namespace exc_api_test
