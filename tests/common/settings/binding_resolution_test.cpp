// Binding edge, resolution limit, dot limits and fold classes on scenes of
// installed options and tray loads; the constraint pass; and the chain
// through item 835 with a model whose paper hides on it.
#include <zwin/devmode.h>

#include <vector>

#include "checks_fixture.h"
#include "common/derived/derived_fixture.h"
#include "settings/binding_resolution.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/free_size.h"
#include "settings/item_rules.h"
#include "settings/paper_geometry.h"
#include "settings/value_checks.h"
#include "store/user_stamps_sizes.h"

namespace {

using namespace derived_test;

// Installed next to 10090, this option turns the expected edge from long to short for the same
// punch 2 and staple 33 settings.
constexpr WORD kFIN3NoPunch = 10097;

// One scene plus the values written to items 62 and 63 after it is built; edge is the result
// GetBindingEdge must give.
struct EdgeCase {
  const char* name;
  Scene scene;
  int punchOn;
  int stapleOn;
  int edge;
};

// Items 827 and 828 must follow the edge: 827 reads 1 only for a short edge, 828 only for a long
// one, and both read 0 for none or free.
TEST_F(DerivedTest, BindingEdgeByTheFirstFamilyPresent) {
  // Fills only the installed options, orientation, staple and punch; every other Scene field keeps
  // its default, so the paper case overrides paper afterwards.
  auto scene = [](std::vector<WORD> installed, int orientation, int staple, int punch) {
    Scene s;
    s.installed = std::move(installed);
    s.orientation = orientation;
    s.staple = staple;
    s.punch = punch;
    return s;
  };
  // Fin70 with punch H 1 gives short in portrait and long in landscape, while Fin160 with H 66
  // gives short in both; with FinBF and FinMF both installed the expected short edge comes from
  // FinBF.
  const EdgeCase cases[] = {
      {"no family", scene({}, 1, 33, 1), 1, 1, kBindingNone},
      {"Fin70 punch H 1 portrait", scene({kFin70}, 1, 0, 1), 1, 0, kBindingShort},
      {"Fin70 punch H 1 landscape", scene({kFin70}, 2, 0, 1), 1, 0, kBindingLong},
      {"Fin70 punch and staple off", scene({kFin70}, 1, 0, 1), 0, 0, kBindingFree},
      {"Fin70 staple 49", scene({kFin70}, 1, 49, 0), 0, 1, kBindingFree},
      {"Fin70 staple 68", scene({kFin70}, 1, 68, 0), 0, 1, kBindingNone},
      {"Fin70 paper outside its lists", [&] { Scene s = scene({kFin70}, 1, 0, 1); s.paper = 70; return s; }(), 1, 0,
       kBindingNone},
      {"Fin160 H 66 portrait", scene({kFin160}, 1, 0, 66), 1, 0, kBindingShort},
      {"Fin160 H 66 landscape", scene({kFin160}, 2, 0, 66), 1, 0, kBindingShort},
      {"Fin160Ex NoPunch: staple decides", scene({10090, kFIN3NoPunch}, 1, 33, 2), 1, 1, kBindingShort},
      {"Fin160Ex punch decides", scene({10090}, 1, 33, 2), 1, 1, kBindingLong},
      {"FinBF before FinMF", scene({kFinBF, kFinMF}, 1, 68, 0), 0, 1, kBindingShort},
  };
  for (const EdgeCase& c : cases) {
    SceneContext context(c.scene);
    // Items 62 and 63 are written after the scene exists, so these values replace whatever the
    // scene put there.
    ItemSet(context.get(), 62, static_cast<ULONG>(c.punchOn));
    ItemSet(context.get(), 63, static_cast<ULONG>(c.stapleOn));
    EXPECT_EQ(GetBindingEdge(context.get()), c.edge) << c.name;
    EXPECT_EQ(context.Eval(827), c.edge == kBindingShort ? 1 : 0) << c.name;
    EXPECT_EQ(context.Eval(828), c.edge == kBindingLong ? 1 : 0) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Dot limits and the resolution limit (no model: the geometry keeps the items).

struct LimitCase {
  // quality goes to item 14, loadShare to 227, out to 46, the source size to 41 and 40, the output
  // size to 48 and 47; limit is what both limit calls must return.
  const char* name;
  LONG quality;
  LONG loadShare;
  LONG out;
  LONG srcW, srcH, dstW, dstH;
  WORD limit;
};

// At 600 dpi even 40000 dots gives no limit. At 1200 a 30709-dot output width gives 600 with load
// share 16 but 0 with share 0, while a 32125-dot length gives 600 even with share 0; with output
// 1024 the source size decides instead.
TEST_F(DerivedTest, ResolutionLimitByLoadShare) {
  const LimitCase cases[] = {
      {"600 dpi", 600, 16, 9, 40000, 40000, 40000, 40000, 0},
      {"1200, load share 16, 30709 wide", 1200, 16, 9, 100, 100, 30709, 20000, 600},
      {"1200, load share 0, 30709 wide", 1200, 0, 9, 100, 100, 30709, 20000, 0},
      {"1200, load share 0, 32125 long", 1200, 0, 9, 100, 100, 100, 32125, 600},
      {"load share 0, output 1024 tests the source", 1200, 0, 1024, 32125, 100, 100, 100, 600},
      {"load share 0, output 1024, small source", 1200, 0, 1024, 100, 100, 40000, 40000, 0},
      {"load share 17 tests the scaled source", 1200, 17, 9, 30709, 100, 100, 100, 600},
  };
  for (const LimitCase& c : cases) {
    SceneContext scene(Scene{});
    SettingsContext* ctx = scene.get();
    ItemSet(ctx, 14, static_cast<ULONG>(c.quality));
    ItemSet(ctx, 227, static_cast<ULONG>(c.loadShare));
    ItemSet(ctx, 46, static_cast<ULONG>(c.out));
    ItemSet(ctx, 41, static_cast<ULONG>(c.srcW));
    ItemSet(ctx, 40, static_cast<ULONG>(c.srcH));
    ItemSet(ctx, 48, static_cast<ULONG>(c.dstW));
    ItemSet(ctx, 47, static_cast<ULONG>(c.dstH));
    EXPECT_EQ(GetResolutionLimitToSet(ctx, 0), c.limit) << c.name;
    // Even when the limit is 600, set mode leaves item 38 equal to the quality written to item 14.
    EXPECT_EQ(ItemGet(ctx, 38, nullptr), static_cast<ULONG>(c.quality)) << c.name;
    // Item 38 is written again so that check mode starts from the same quality as set mode did.
    ItemSet(ctx, 38, static_cast<ULONG>(c.quality));
    EXPECT_EQ(GetResolutionLimitToCheck(ctx, 1), c.limit) << c.name;
    // Derived item 835 reads 1 exactly when no limit applies.
    EXPECT_EQ(scene.Eval(835), c.limit == 0 ? 1 : 0) << c.name;
    // Every in-progress word of the memo must be clear again, so no derived item stays marked as
    // being evaluated.
    for (DWORD word : scene.work()->memo.inProgress) EXPECT_EQ(word, 0u) << c.name;
  }
}

// w and h go to items 41 and 40, the scale fields to 55, 87, 89 and 90, the n-up fields to 56, 91
// and 92; within is the expected 1 or 0.
struct ScaleCase {
  const char* name;
  LONG w, h;
  LONG scaleOn, scaleType, scaleH, scaleV;
  LONG nupOn, nupKind, nupType;
  int within;
};

// 30708 dots fits and 30709 does not. Scale 200 % type 1 turns 16000 into 32000 (over) but 15000
// into 30000 (within); poster 32769 on 20000 x 16000 doubles 16000 to 32000, which is over.
TEST_F(DerivedTest, ScaledPaperWithinTheDotLimit) {
  const ScaleCase cases[] = {
      {"plain", 30708, 30708, 0, 0, 0, 0, 0, 0, 0, 1},
      {"plain, one dot over", 30709, 100, 0, 0, 0, 0, 0, 0, 0, 0},
      {"poster 32769 doubles the smaller side", 20000, 16000, 0, 0, 0, 0, 1, 9, 32769, 0},
      {"poster 32769 on equal sides doubles h", 15000, 15400, 0, 0, 0, 0, 1, 9, 32769, 1},
      {"poster 32770 on 15000 x 15000", 15000, 15000, 0, 0, 0, 0, 1, 9, 32770, 1},
      {"poster 32771", 15000, 15000, 0, 0, 0, 0, 1, 9, 32771, 0},
      {"poster type without kind 9", 20000, 16000, 0, 0, 0, 0, 1, 2, 32769, 1},
      {"scale 200 % type 1 doubles both by H", 16000, 10000, 1, 1, 200, 50, 0, 0, 0, 0},
      {"scale 200 % type 1 within", 15000, 15000, 1, 1, 200, 50, 0, 0, 0, 1},
      {"scale type 2 applies no scale", 16000, 16000, 1, 2, 200, 200, 0, 0, 0, 1},
      {"scale type 0 takes V for h", 100, 16000, 1, 0, 100, 200, 0, 0, 0, 0},
      {"scale 32767 % on 100000 dots", 100000, 100, 1, 1, 32767, 100, 0, 0, 0, 0},
      {"negative scale", 100000, 100000, 1, 1, -100, 100, 0, 0, 0, 1},
  };
  for (const ScaleCase& c : cases) {
    SceneContext scene(Scene{});
    SettingsContext* ctx = scene.get();
    ItemSet(ctx, 41, static_cast<ULONG>(c.w));
    ItemSet(ctx, 40, static_cast<ULONG>(c.h));
    ItemSet(ctx, 55, static_cast<ULONG>(c.scaleOn));
    ItemSet(ctx, 87, static_cast<ULONG>(c.scaleType));
    ItemSet(ctx, 89, static_cast<ULONG>(c.scaleH));
    ItemSet(ctx, 90, static_cast<ULONG>(c.scaleV));
    ItemSet(ctx, 56, static_cast<ULONG>(c.nupOn));
    ItemSet(ctx, 91, static_cast<ULONG>(c.nupKind));
    ItemSet(ctx, 92, static_cast<ULONG>(c.nupType));
    EXPECT_EQ(IsScaledPaperWithinDotLimit(ctx), c.within) << c.name;
  }
}

// The lock holds 1200 only when the locked id maps to a resolution row, and it changes what set
// mode writes to item 14.
TEST_F(DerivedTest, ResolutionLockAt1200) {
  SceneContext scene(Scene{});
  SettingsContext* ctx = scene.get();
  // A zero id would mean 1200 has no resolution row, and the rest of the test would be
  // meaningless.
  WORD id = ResolutionIdByX(1200);
  ASSERT_NE(id, 0);
  // Item 10425 switches the lock on and item 10434 holds the locked resolution id.
  ItemSet(ctx, 10425, 1);
  ItemSet(ctx, 10434, id);
  ItemSet(ctx, 227, 16);
  ItemSet(ctx, 48, 40000);  // too large at 1200
  ItemSet(ctx, 14, 600);
  EXPECT_EQ(GetResolutionLimitToSet(ctx, 0), 0);
  // Set mode has raised item 14 from 600 to the locked 1200 and reported no limit.
  EXPECT_EQ(ItemGet(ctx, 14, nullptr), 1200u);
  ItemSet(ctx, 14, 600);
  EXPECT_EQ(GetResolutionLimitToCheck(ctx, 0), 0);
  // Previous 1200: the lock keeps the limit in set mode.
  ItemSet(ctx, 14, 1200);
  EXPECT_EQ(GetResolutionLimitToSet(ctx, 0), 600);
  // A locked id without a resolution row: the lock counts as off.
  ItemSet(ctx, 10434, 0xFFF0);
  ItemSet(ctx, 14, 600);
  EXPECT_EQ(GetResolutionLimitToSet(ctx, 0), 0);
  // With the lock counted as off, item 14 keeps the 600 that was written.
  EXPECT_EQ(ItemGet(ctx, 14, nullptr), 600u);
}

// ---------------------------------------------------------------------------
// Fold classes.

TEST_F(DerivedTest, FoldClassesByMachine) {
  // machine goes to item 35 and paper is passed straight to GetFoldClass; the same paper 8 gives
  // class 1 on machine 144 but 0 on 150.
  const struct {
    WORD machine;
    LONG paper;
    int foldClass;
  } cases[] = {
      {162, 512, 3}, {144, 512, 0}, {144, 8, 1}, {158, 1, 2}, {173, 393, 3}, {162, 448, 3}, {150, 8, 0}, {144, 2, 0},
  };
  for (const auto& c : cases) {
    SceneContext scene(Scene{});
    ItemSet(scene.get(), 35, c.machine);
    EXPECT_EQ(GetFoldClass(scene.get(), c.paper), c.foldClass) << c.machine << " " << c.paper;
  }
}

TEST_F(DerivedTest, FoldFeedFromTheFoldTrays) {
  // A4 (class 2) on a portrait job; tray 2 holds A4 with bit 0, tray 3 A3 with bit 0.
  Scene s;
  // Paper 9 is the A4 of the comment; each tray row holds the tray number, its paper and its bits.
  s.paper = 9;
  s.trays = {{2, 9, 0}, {3, 8, 0}};
  {
    SceneContext scene(s);
    ItemSet(scene.get(), 35, 144);
    EXPECT_EQ(scene.Eval(842), 0);
    EXPECT_EQ(scene.Eval(843), 1);
    EXPECT_EQ(scene.Eval(844), 0);
    EXPECT_EQ(scene.Eval(846), 1);  // portrait: the paper itself
    EXPECT_EQ(scene.Eval(845), 1);  // landscape flag: a class-1 paper loaded
    // Called with arguments 1 and 1, this reads 0 although item 845 reads 1.
    EXPECT_EQ(IsFoldTrayClassLoaded(scene.get(), 1, 1), 0);
  }
  // A manual source, or a manual insert in use, blocks both feeds.
  const struct {
    WORD item;
    LONG value;
    WORD onItem;
  } blocks[] = {{13, 4, 0}, {125, 4, 65}, {123, 4, 64}, {127, 4, 66}, {408, 4, 70}, {1003, 4, 69}, {998, 4, 69}};
  for (const auto& b : blocks) {
    SceneContext scene(s);
    ItemSet(scene.get(), 35, 144);
    ItemSet(scene.get(), b.item, static_cast<ULONG>(b.value));
    if (b.onItem) ItemSet(scene.get(), b.onItem, 1);
    EXPECT_EQ(IsFoldSourceAllowed(scene.get()), 0) << b.item;
    // A blocked source must clear both feed flags, 845 and 846, as well as the allowed test.
    EXPECT_EQ(scene.Eval(845), 0) << b.item;
    EXPECT_EQ(scene.Eval(846), 0) << b.item;
  }
  // A machine without tables: nothing folds.
  SceneContext scene(s);
  ItemSet(scene.get(), 35, 150);
  // Machine 150 has no fold tables, so all five derived items 842 to 846 read 0.
  for (WORD item = 842; item <= 846; ++item) EXPECT_EQ(scene.Eval(item), 0) << item;
}

// ---------------------------------------------------------------------------
// The constraint pass and the chain through item 835, with a model.

// A4 hides when the page is over the resolution limit.
std::string OverCheckModel() {
  // The A4 row applies at 600 dpi portrait; its last two numbers, 4960 and 7015, are what items 41
  // and 40 receive, and its millimetre row 2100 by 2970 is what reaches the device mode width.
  return "*OpenUI *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n"
         "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_600: \"600\"\n"
         "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_1200: \"1200\"\n"
         "*CloseUI: *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"
         "*OpenUI *ZVX_RADIOLIST_1: PickOne\n"
         "*ZVX_RADIOLIST_1 IDC_PRESET_RADIO_PORTRAIT: \"P\"\n"
         "*CloseUI: *ZVX_RADIOLIST_1\n"
         "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
         "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
         "*PageMMValue A4 IDS_PAPERSIZE_A4: \"2100 2970\"\n"
         "*PageValue A4 IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"100 118 4760 6779 4960 7015\"\n"
         "*CloseUI: *ZVX_IDC_PRESET_CHOICE_PAPERSIZE\n"
         "*Judge 1=Over: ZVX_ResolutionOverCheck\n"
         "*Item 1=PaperRules: { { IDS_PAPERSIZE_A4 Over NULL NULL } }\n"
         "*Exclusive: {\n"
         "    { ZVX_IDC_PRESET_CHOICE_PAPERSIZE NULL NULL PaperRules NULL NULL NULL NULL }\n"
         "}\n";
}

// A condition that only reads item 835; evaluating it enters the chain through that item.
const CondCell kReads835[] = {{COND_CELL_ITEM, 835}, {COND_CELL_OPERATOR, COND_OP_END}};

// SetUp selects A4 (paper 9) at 600 dpi in portrait in both the items and the device mode, so the
// model's one A4 row applies.
class OverCheckChainTest : public checks_test::ModelContextTest {
 protected:
  void SetUp() override {
    ModelContextTest::SetUp();
    Attach(OverCheckModel());
    Set(7, 1);
    Set(8, 9);
    Set(46, 9);
    Set(14, 600);
    Set(38, 600);
    devmode()->pub.dmPaperSize = 9;
    devmode()->pub.dmOrientation = 1;
  }
  // Nesting, depth and the memo's in-progress words must all be back at zero, or an evaluation was
  // left open.
  void ExpectSettled() {
    for (DWORD word : work()->memo.inProgress) EXPECT_EQ(word, 0u);
    EXPECT_EQ(work()->evaluatorNesting, 0u);
    EXPECT_EQ(work()->evaluatorDepth, 0);
  }
};

TEST_F(OverCheckChainTest, EveryEntryIntoTheChainReturns) {
  EXPECT_EQ(CondEvaluate(kReads835, ctx()), 1);
  ExpectSettled();
  // The read of item 835 has already filled the source length from the A4 row.
  EXPECT_EQ(Get(40), 7015);
  EXPECT_EQ(ApplyConstraintPass(ctx()), 0);
  ExpectSettled();
  UpdateAfterPaperChange(ctx(), kPaperChangeInputOrOutput);
  ExpectSettled();
  EXPECT_EQ(Get(47), 7015);
  // At 600 dpi there is no limit to set.
  EXPECT_EQ(GetResolutionLimitToSet(ctx(), 0), 0);
  ExpectSettled();
}

TEST_F(OverCheckChainTest, ConstraintPassSetsTheLimit) {
  Set(14, 1200);
  Set(227, 16);
  Set(41, 40000);  // no 1200-dpi row: the geometry keeps these
  Set(48, 40000);
  // The fields mask is cleared so the test sees which bits the pass sets.
  devmode()->pub.dmFields = 0;
  EXPECT_EQ(ApplyConstraintPass(ctx()), 0);
  // The 40000-dot sizes at 1200 dpi with load share 16 bring both item 14 and item 38 down to 600.
  EXPECT_EQ(Get(14), 600);
  EXPECT_EQ(Get(38), 600);
  EXPECT_EQ(devmode()->pub.dmFields & DM_PRINTQUALITY, DM_PRINTQUALITY);
  // Limit 0: dmPrintQuality stays, the bit is still set.
  Set(14, 600);
  devmode()->pub.dmFields = 0;
  EXPECT_EQ(ApplyConstraintPass(ctx()), 0);
  EXPECT_EQ(Get(14), 600);
  EXPECT_EQ(devmode()->pub.dmFields & DM_PRINTQUALITY, DM_PRINTQUALITY);
  EXPECT_EQ(devmode()->pub.dmFields & DM_PAPERSIZE, DM_PAPERSIZE);
}

TEST_F(OverCheckChainTest, ReadingItem835RewritesTheGeometryAndSendsEvent45) {
  // The hook is a captureless lambda converted to a function pointer, so it can record events only
  // into storage such as this static vector.
  static std::vector<UINT> seen;
  seen.clear();
  UcfModule row{};
  row.eventHook = [](SettingsContext*, UINT event, void*, void*) -> int {
    seen.push_back(event);
    return 0;
  };
  // The context takes exactly this one module row, whose hook sees the events.
  ASSERT_EQ(zelm::test::SetContextModuleRows(ctx(), &row, 1), 1);
  FreeSizeEntry* entry = FreeSizeEntryGet(ctx(), 0);
  MarkChangeGroups(ctx(), kChangeGroupFreeSizes);  // the list counts as loaded
  // Free size 0 becomes 9921 by 14031 with maxima well above it, so the entry itself is valid.
  entry->width = 9921;
  entry->length = 14031;
  ctx()->profile->freeSizeWidthMax = 200000;
  ctx()->profile->freeSizeLengthMax = 200000;
  Set(8, 384);
  devmode()->pub.dmPaperSize = 384;
  // Every geometry item but the output quality 46 is set to 5, so the expected values below show
  // which ones the read rewrote.
  for (WORD item = 39; item <= 52; ++item) {
    if (item != 46) Set(item, 5);
  }
  EXPECT_EQ(CondEvaluate(kReads835, ctx()), 1);
  EXPECT_EQ(Get(39), 600);
  EXPECT_EQ(Get(40), 7015);
  EXPECT_EQ(Get(41), 4960);
  // The output length, like the source items, now comes from the A4 row rather than from the free
  // size.
  EXPECT_EQ(Get(47), 7015);  // A4 output from its row
  // The read sends event 45 exactly once and no other event.
  EXPECT_EQ(seen, std::vector<UINT>{45});
  EXPECT_EQ(devmode()->pub.dmPaperWidth, 2100);
}

}  // namespace

namespace {

// The sample model description: A3 at 1200 dpi fits the device.
class SampleConstraintTest : public checks_test::ModelContextTest {
 protected:
  // Binds the sample model image instead of a small compiled text.
  void SetUp() override {
    ModelContextTest::SetUp();
    Attach(img_test::ReadSample());
  }
};

TEST_F(SampleConstraintTest, ConstraintPassOnA3At1200) {
  Set(7, 1);
  Set(8, 8);
  // Paper 8 is A3 and item 46 is output quality 1024; the pass must keep 1200 dpi.
  Set(46, 1024);
  Set(14, 1200);
  devmode()->pub.dmPaperSize = 8;
  devmode()->pub.dmOrientation = 1;
  EXPECT_EQ(ApplyConstraintPass(ctx()), 0);
  EXPECT_EQ(Get(14), 1200);
  EXPECT_EQ(Get(38), 1200);
  std::vector<LONG> src;
  std::vector<LONG> dst;
  for (WORD item = 40; item <= 45; ++item) src.push_back(Get(item));
  for (WORD item = 47; item <= 52; ++item) dst.push_back(Get(item));
  EXPECT_EQ(src, (std::vector<LONG>{19843, 14031, 19371, 13631, 200, 236}));
  // The six output items 47 to 52 must equal the six source items 40 to 45.
  EXPECT_EQ(dst, src);
  for (DWORD word : work()->memo.inProgress) EXPECT_EQ(word, 0u);
}

// The initial walk changes item 611 from 3 to 1027 and leaves item 94, set to 999, holding a value
// the check accepts.
TEST_F(SampleConstraintTest, ItemCheckWalkOnTheSample) {
  Set(611, 3);
  Set(94, 999);
  ItemCheckAll(devmode(), ctx(), kItemCheckInit);
  EXPECT_EQ(Get(611), 1027);
  EXPECT_EQ(IsItemValueValid(94, static_cast<ULONG>(Get(94)), ctx()), 1);
  EXPECT_EQ(work()->evaluatorDepth, 0);
}

}  // namespace
