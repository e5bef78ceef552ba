// The changed-status report, called as the set pipeline calls it: the
// before-state, a change the test makes in place of a set handler, then the
// report. Rules whose items the sample model leaves disabled run on a small
// model description that enables them.
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <algorithm>

#include "api/api_levels.h"
#include "api/status_set.h"
#include "api/status_table.h"
#include "model/mdl_image.h"
#include "model_fixture.h"
#include "modules/chapter_table.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "store/lock_data.h"
#include "model/mdl_cache.h"

static std::vector<WORD>* g_rulesRun = nullptr;
static std::function<void(WORD)> g_onRules;

extern "C" WORD __real__Z18RuleRunItemActionsPK14ItemDescriptorP15SettingsContext(const ItemDescriptor*, SettingsContext*);
extern "C" WORD __wrap__Z18RuleRunItemActionsPK14ItemDescriptorP15SettingsContext(const ItemDescriptor* d,
                                                                                   SettingsContext* c) {
  if (g_rulesRun && d) g_rulesRun->push_back(d->item);
  if (g_onRules && d) g_onRules(d->item);
  return __real__Z18RuleRunItemActionsPK14ItemDescriptorP15SettingsContext(d, c);
}

namespace exc_api_test {
namespace {

class ReportRulesTest : public ModelTest {
 protected:
  // Before-state, the change, then the report into a bitmap the walk must
  // clear first.
  void Report(int id, int* record, const std::function<void()>& change) {
    const DrvStatusRow* row = DrvFindStatusRow(id);
    ASSERT_NE(row, nullptr);
    DrvTakeBeforeState(ctx_, row, record, changed_);
    change();
    memset(changed_, 0xFF, sizeof changed_);
    ASSERT_EQ(DrvAfterSetStatus(ctx_, row, record, changed_), 1);
  }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  void Put(WORD item, LONG value) { ItemSet(ctx_, item, static_cast<ULONGLONG>(static_cast<ULONG>(value))); }
  void PutText(WORD item, const char16_t* text) { ItemSetString(ctx_, ItemFind(ctx_, item), text); }
  void Slot(ItemDescriptor* d, WORD item, WORD type, void* values) {
    std::memset(static_cast<void*>(d), 0, sizeof(ItemDescriptor));
    d->item = item;
    d->type = type;
    d->values = values;
    image_->header.slots[MdlSlotIndex(item)] = d;
  }
  bool Marked(int id) const { return DrvBitmapHas(changed_, id); }

  BYTE changed_[64] = {};
};

// Status 19 marks itself only when the separation sheet is offered (the
// capability answers the cycle's maximum), switched on, and the requested
// cycle differs from the one the model kept. The model database has no
// identifier for items 388 and 411; descriptors are put in the model's slots.
TEST_F(ReportRulesTest, SeparationSheetMarksItselfWhenTheCycleWasNotKept) {
  struct Case {
    bool offered;    // the model describes the two items
    LONG sheet;      // item 388 after the set
    LONG cycle;      // item 411 after the set
    int requested;   // record offset 12
    bool marked;
  } const cases[] = {
      {true, 1, 3, 5, true},  {true, 1, 5, 5, false}, {true, 0, 3, 5, false},
      {true, 1, 1, 9, true},  {false, 1, 3, 5, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "offered " << k.offered << ", sheet " << k.sheet << ", cycle " << k.cycle
                                    << ", requested " << k.requested);
    UseModel("");
    NumericRange range{{}, 1, 1, 10};
    ItemDescriptor sheet{}, cycle{};
    if (k.offered) {
      Slot(&sheet, 388, MDL_TYPE_BOOLEAN, nullptr);
      Slot(&cycle, 411, MDL_TYPE_NUMERIC, &range);
    }
    int record[8] = {1, 0, 0, k.requested};
    Report(19, record, [&] {
      Put(388, k.sheet);
      Put(411, k.cycle);
    });
    ASSERT_EQ(Item(388), k.sheet);
    ASSERT_EQ(Item(411), k.cycle);
    EXPECT_EQ(Marked(19), k.marked);
  }
}

// Status 28 marks itself from level 14 when the rotation mode changed
// together with the N-up or the booklet layout; the mode alone, or a layout
// alone, does not.
TEST_F(ReportRulesTest, PaperRotationMarksItselfOnModeAndLayoutChange) {
  struct Case {
    int level;
    bool mode, nup, book;
    bool marked;
  } const cases[] = {
      {14, true, true, false, true},   {14, true, false, true, true},  {16, true, true, true, true},
      {14, true, false, false, false}, {14, false, true, true, false}, {13, true, true, true, false},
      {12, true, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "level " << k.level << ", mode " << k.mode << ", nup " << k.nup << ", book "
                                    << k.book);
    SetLevel(k.level);
    // The sample's rules hold the rotation mode at 1: a mode change is one
    // from another mode back to 1.
    Put(602, k.mode ? 2 : 1);
    int record[8] = {3, 0, 1, 0, 0};
    Report(28, record, [&] {
      if (k.nup) Put(679, Item(679) ^ 1);
      if (k.book) Put(680, Item(680) ^ 1);
    });
    ASSERT_EQ(ItemGetLoaded(ctx_, 602, nullptr) != ItemGet(ctx_, 602, nullptr), k.mode);
    ASSERT_EQ(ItemGetLoaded(ctx_, 679, nullptr) != ItemGet(ctx_, 679, nullptr), k.nup);
    ASSERT_EQ(ItemGetLoaded(ctx_, 680, nullptr) != ItemGet(ctx_, 680, nullptr), k.book);
    EXPECT_EQ(Marked(28), k.marked);
  }
}

// The print-method texts are compared as text: a new text marks status 10
// even with the method unchanged, the same text written again does not.
TEST_F(ReportRulesTest, PrintMethodTextsMarkByTheirText) {
  struct Case {
    WORD item;
    const char16_t* first;
    const char16_t* second;
    bool marked;
  } const cases[] = {
      {202, u"alpha", u"beta", true},
      {202, u"alpha", u"alpha", false},
      {202, u"alpha", u"alphabet", true},
      {204, u"1234", u"5678", true}, {205, u"x", u"y", true}, {206, u"x", u"y", true},
      {207, u"x", u"y", true}, {208, u"x", u"y", true}, {953, u"x", u"y", true}, {208, u"x", u"x", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "item " << k.item);
    PutText(k.item, k.first);
    int record[8] = {1, 0};
    const LONG method = Item(209);
    Report(2, record, [&] { PutText(k.item, k.second); });
    ASSERT_EQ(Item(209), method);
    ItemRecord* r = nullptr; ULONGLONG now = ItemGet(ctx_, k.item, &r); ULONGLONG before = ItemGetLoaded(ctx_, k.item, nullptr);
    EXPECT_EQ(Marked(10), k.marked) << std::hex << now << " " << before << " type " << (r ? StorageType(r->storage) : 999) << " " << (now ? (const char*)(ULONG_PTR)now : "-") << " / " << (before ? (const char*)(ULONG_PTR)before : "-");
  }
}

// A related item that the set hides is not reported; one that was disabled
// before and still is is not reported; one disabled only by the set, or
// enabled by it, is. Item 183 (status 22) is hidden or disabled while item
// 184 is on.
TEST_F(ReportRulesTest, HiddenAndStillDisabledItemsAreNotReported) {
  struct Case {
    const char* rule;  // hide and disable Judges of item 183
    LONG gateBefore, gateAfter;
    bool marked;
  } const cases[] = {
      {"Gate NULL", 0, 0, true},  {"Gate NULL", 0, 1, false}, {"Gate NULL", 1, 1, false},
      {"NULL Gate", 0, 0, true},  {"NULL Gate", 1, 1, false}, {"NULL Gate", 0, 1, true},
      {"NULL Gate", 1, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rule << ", gate " << k.gateBefore << " -> " << k.gateAfter);
    UseModel(BooleanItem(183) + BooleanItem(184) + "*Judge 3=Gate: " + IdentName(184) + " == 1\n*Exclusive: { { " +
             IdentName(183) + " " + k.rule + " NULL NULL NULL NULL NULL } }\n");
    Put(183, 0);
    Put(184, k.gateBefore);
    int record[8] = {1, 0};
    Report(2, record, [&] {
      Put(183, 1);
      Put(184, k.gateAfter);
    });
    ASSERT_EQ(Item(183), 1);
    ASSERT_EQ(Item(184), k.gateAfter);
    EXPECT_EQ(Marked(22), k.marked);
  }
}

// The switch gates: status 12 reports nothing while its switch 65 is hidden
// or disabled; 12 and 13 report no cover or mark paper type (124, 122) while
// the switch is 0, but other items; status 18 reports only when its switch
// 67 changed, and not for the switch alone.
TEST_F(ReportRulesTest, SwitchGatesHoldBackTheirRows) {
  struct Case {
    int status;
    WORD sw;
    const char* switchRule;  // hide and disable Judges of the switch; null: not described
    LONG switchBefore, switchAfter;
    WORD item;  // changed by the set; 0: none
    bool marked;
  } const cases[] = {
      {12, 65, "Yes NULL", 1, 1, 125, false}, {12, 65, "NULL Yes", 1, 1, 125, false},
      {12, 65, "No No", 1, 1, 125, true},     {12, 65, nullptr, 1, 1, 125, true},
      {12, 65, nullptr, 0, 0, 124, false},    {12, 65, nullptr, 1, 1, 124, true},
      {13, 64, nullptr, 0, 0, 122, false},    {13, 64, nullptr, 1, 1, 122, true},
      {13, 64, nullptr, 0, 0, 123, true},     {13, 64, "Yes NULL", 1, 1, 123, true},
      {18, 67, nullptr, 0, 0, 95, false},     {18, 67, nullptr, 0, 1, 95, true},
      {18, 67, nullptr, 0, 1, 0, false},      {18, 67, nullptr, 1, 1, 95, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "status " << k.status << ", switch " << (k.switchRule ? k.switchRule : "-") << " "
                                    << k.switchBefore << " -> " << k.switchAfter << ", item " << k.item);
    UseModel(k.switchRule ? BooleanItem(k.sw) + "*Exclusive: { { " + IdentName(k.sw) + " " + k.switchRule +
                                " NULL NULL NULL NULL NULL } }\n"
                          : std::string());
    Put(k.sw, k.switchBefore);
    if (k.item) Put(k.item, 1);
    int record[8] = {1, 0};
    Report(2, record, [&] {
      Put(k.sw, k.switchAfter);
      if (k.item) Put(k.item, 2);
    });
    ASSERT_EQ(Item(k.sw), k.switchAfter);
    if (k.item) {
      ASSERT_EQ(Item(k.item), 2);
    }
    EXPECT_EQ(Marked(k.status), k.marked);
  }
}

// The colour rows report a change of their item's text, line or image
// variant as their own.
TEST_F(ReportRulesTest, ColourRowsReportTheirObjectVariants) {
  struct Case {
    int status;
    WORD item;
  } const cases[] = {
      {39, 964}, {39, 965}, {39, 966}, {40, 971}, {43, 980}, {43, 984}, {43, 987}, {46, 1075}, {267, 960}, {269, 962},
  };
  UseModel("");
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "status " << k.status << ", item " << k.item);
    int record[8] = {1, 0};
    Report(2, record, [&] { Put(k.item, Item(k.item) ^ 1); });
    ASSERT_NE(ItemGetLoaded(ctx_, k.item, nullptr), ItemGet(ctx_, k.item, nullptr));
    EXPECT_TRUE(Marked(k.status));
  }
}

// The scale row: the length scale (90) counts only for scale type 3; the
// width scale (89) counts for type 2 even when the model hides it.
TEST_F(ReportRulesTest, ScaleRowReadsTheScaleType) {
  struct Case {
    LONG scaleType;
    WORD item;
    bool marked;
  } const cases[] = {
      {0, 90, false}, {1, 90, false}, {2, 90, false}, {3, 90, true},
      {2, 89, true},  {3, 89, false}, {1, 89, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "scale type " << k.scaleType << ", item " << k.item);
    UseModel(NumericItem(89, 25, 400) + "*Exclusive: { { " + IdentName(89) + " Yes NULL NULL NULL NULL NULL NULL } }\n");
    Put(87, k.scaleType);
    Put(k.item, 100);
    int record[8] = {1, 0};
    Report(2, record, [&] { Put(k.item, 200); });
    ASSERT_EQ(Item(87), k.scaleType);
    ASSERT_EQ(Item(k.item), 200);
    EXPECT_EQ(Marked(11), k.marked);
  }
}

// The follow-up rules: after a set, the model's rules of the items that
// the status (and for the print method, its method and flags) names run,
// and no others. The test link wraps RuleRunItemActions (CMakeLists.txt):
// the items whose rules ran from another file are noted while a report runs.
TEST_F(ReportRulesTest, FollowUpRulesRunForTheirStatusOnly) {
  struct Case {
    int status;
    int method, flags;  // record offsets 4 and 8
    LONG scaleType;     // item 87
    WORD rules;
    bool ran;
  } const cases[] = {
      {3, 0, 0, 0, 54, true},      {14, 0, 0, 0, 91, true},     {14, 0, 0, 0, 92, true},
      {15, 0, 0, 0, 94, true},     {19, 0, 0, 0, 119, true},    {20, 0, 0, 0, 121, true},
      {21, 0, 0, 0, 120, true},    {51, 0, 0, 0, 511, true},    {262, 0, 0, 0, 176, true},
      {262, 0, 0, 0, 179, true},   {2, 0, 0, 0, 91, false},     {20, 0, 0, 0, 120, false},
      {21, 0, 0, 0, 121, false},   {15, 0, 0, 0, 92, false},
      {11, 0, 0, 1, 87, true},     {11, 0, 0, 1, 89, true},     {11, 0, 0, 3, 90, true},
      {11, 0, 0, 1, 90, false},    {11, 0, 0, 0, 89, false},    {11, 0, 0, 2, 89, false},
      {10, 0, 0x1, 0, 202, true},  {10, 1, 0x80, 0, 207, true}, {10, 2, 0x2, 0, 207, false},
      {10, 3, 0x100, 0, 208, true}, {10, 3, 0x8, 0, 204, true}, {10, 8, 0x200, 0, 206, true},
      {10, 8, 0x400, 0, 206, false}, {10, 9, 0x800, 0, 208, true}, {10, 10, 0x2000, 0, 208, true},
      {10, 7, 0x40, 0, 953, true}, {10, 5, 0x20, 0, 205, true}, {10, 4, 0x20, 0, 205, false},
      {10, 6, 0x1, 0, 202, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "status " << k.status << ", method " << k.method << ", flags " << k.flags
                                    << ", scale type " << k.scaleType << ", rules of " << k.rules);
    UseModel(BooleanItem(k.rules));
    Put(87, k.scaleType);
    int record[128] = {1, k.method, k.flags};
    std::vector<WORD> ran;
    g_rulesRun = &ran;
    Report(k.status, record, [] {});
    g_rulesRun = nullptr;
    EXPECT_EQ(std::find(ran.begin(), ran.end(), k.rules) != ran.end(), k.ran);
  }
}

// The chapter check: when the rules that run after the set move a chapter
// entry, status 67 is marked, whatever status was set; the handler's own
// chapter changes are before the report's copy and count for nothing.
TEST_F(ReportRulesTest, ChapterMovedByTheRulesMarksTheChapterStatus) {
  struct Case {
    int status;
    bool moveInHandler;
    bool marked;
  } const cases[] = {
      {14, false, true}, {15, false, true}, {2, false, false}, {2, true, false},
  };
  UseModel(BooleanItem(91) + BooleanItem(94));
  ASSERT_NE(ChapterArrayEnsure(ctx_), nullptr);
  Put(kItemChapterNum, 1);
  ASSERT_NE(ChapterEntryAt(ctx_, 0), nullptr);
  auto move = [&] { ChapterEntryAt(ctx_, 0)->startPage = static_cast<SHORT>(ChapterEntryAt(ctx_, 0)->startPage + 3); };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "status " << k.status << ", moved in the handler " << k.moveInHandler);
    // The record asks for what the item holds: 14 and 15 do not mark
    // themselves.
    int record[8] = {1, static_cast<int>(Item(k.status == 14 ? 92 : 94))};
    g_onRules = [&](WORD item) {
      if (item == 91 || item == 94) move();
    };
    Report(k.status, record, [&] {
      if (k.moveInHandler) move();
    });
    g_onRules = nullptr;
    ASSERT_NE(ChapterEntryAt(ctx_, 0), nullptr);
    EXPECT_EQ(Marked(67), k.marked);
  }
}

// The resolution row reads how the model gives the resolution: a list
// (38) reports item 38 and not 152, a number reports 152 and not 38, no
// description reports neither.
TEST_F(ReportRulesTest, ResolutionRowFollowsTheResolutionKind) {
  enum Model { kNone, kList, kNumber };
  struct Case {
    Model model;
    WORD item;
    bool marked;
  } const cases[] = {
      {kNone, 38, false}, {kNone, 152, false}, {kList, 38, true},
      {kList, 152, false}, {kNumber, 38, false}, {kNumber, 152, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "model " << k.model << ", item " << k.item);
    // The list names resolutions 600 and 1200 by their resource ids.
    UseModel(k.model == kList ? PickOneItem(38, {86, 87}) : k.model == kNumber ? NumericItem(38, 300, 1200) : "");
    Put(38, 600);
    Put(152, 3);
    int record[8] = {1, 0};
    Report(2, record, [&] { Put(k.item, k.item == 38 ? 1200 : 4); });
    ASSERT_EQ(Item(k.item), k.item == 38 ? 1200 : 4);
    EXPECT_EQ(Marked(34), k.marked) << "kind " << GetResolutionItemKind(ctx_) << " type " << MdlGetItemType(38, ctx_) << " values " << MdlGetValueCount(38, ctx_);
  }
}

}  // namespace
}  // namespace exc_api_test
