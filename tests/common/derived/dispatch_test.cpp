// The dispatcher, the loop guard, the memoised reads and the template rule.
#include <zwin/kernel.h>

#include "derived_fixture.h"
#include "settings/derived_test_hooks.h"
#include "settings/item_rules.h"

namespace {

using namespace derived_test;

// A scene in which many derived items are 1: Fin70 and Fin160Ex present, A4
// in trays 1 and 256 lying with bit 0, a portrait job.
Scene Busy() {
  // Fin70 plus item 10090 and A4 in two trays; staple 49 and punch 1 give the staple and punch
  // derivations a request to answer.
  Scene s;
  s.installed = {kFin70, 10090};
  s.trays = {{1, 9, 0}, {256, 9, 0}};
  s.staple = 49;
  s.punch = 1;
  return s;
}

// True when no derivation is still marked as running in the work area's in-progress words, so an
// evaluation must clear every mark it sets.
bool MarksClear(ContextWorkArea* work) {
  for (DWORD word : work->memo.inProgress) {
    if (word) return false;
  }
  return true;
}

TEST_F(DerivedTest, NumbersWithoutDerivationAnswerZero) {
  SceneContext c(Busy());
  // The stored bits are not the values.
  for (WORD item = kDerivedItemFirst; item <= kDerivedItemLast; ++item) ItemSet(c.get(), item, 1);
  int ones = 0;
  // Every number in 700 to 930 must answer 0 or 1, and numbers without a dispatch row must answer
  // 0 even though their stored bits were set to 1. More than ten ones show the busy scene really
  // switches derivations on.
  for (WORD item = 700; item <= 930; ++item) {
    LONG value = c.Eval(item);
    EXPECT_TRUE(value == 0 || value == 1) << item;
    if (!DerivedItemRowFind(item)) {
      EXPECT_EQ(value, 0) << item;
    }
    ones += value;
  }
  EXPECT_GT(ones, 10);
  // These numbers answer 0 in the busy scene even with their stored bits set to 1.
  for (WORD item : {737, 738, 743, 746, 753, 754, 766, 770, 782, 786, 793, 794, 802, 810, 818, 831, 834, 847, 914}) {
    EXPECT_EQ(c.Eval(item), 0) << item;
  }
  // Item 0, an item far outside the derived range and a null context all answer 0 rather than
  // failing.
  EXPECT_EQ(c.Eval(0), 0);
  EXPECT_EQ(c.Eval(10001), 0);
  EXPECT_EQ(EvalDerivedItem(nullptr, 759), 0);
  EXPECT_TRUE(MarksClear(c.work()));
}

TEST_F(DerivedTest, StoredBitDoesNotChangeTheValue) {
  SceneContext c(Busy());
  ASSERT_EQ(c.Eval(759), 1);
  // The derived value comes from the scene, not from storage: clearing 759's stored bit leaves it
  // 1. The reverse holds in the default scene, where storage still reads 1 but the derivation
  // gives 0.
  ItemSet(c.get(), 759, 0);
  EXPECT_EQ(c.Eval(759), 1);
  SceneContext none{Scene{}};
  ItemSet(none.get(), 759, 1);
  EXPECT_EQ(none.Eval(759), 0);
  EXPECT_EQ(ItemGet(none.get(), 759, nullptr), 1u);
}

TEST_F(DerivedTest, Item829IsItem824) {
  for (WORD paper : {9, 8}) {
    Scene s = Busy();
    s.paper = paper;
    SceneContext c(s);
    // Paper 9 gives 1 and paper 8 gives 0, and 829 follows 824 in both cases.
    EXPECT_EQ(c.Eval(824), c.Eval(829)) << paper;
    EXPECT_EQ(c.Eval(824), paper == 9 ? 1 : 0);
  }
}

TEST_F(DerivedTest, BindingResolutionAndFoldRowsIgnoreTheStoredBit) {
  SceneContext c(Busy());
  for (WORD item : {827, 828, 835, 842, 843, 844, 845, 846}) {
    ASSERT_NE(DerivedItemRowFind(item), nullptr) << item;
    LONG value = c.Eval(item);
    // The stored bit is forced to the opposite of the derived value, which must not move the
    // answer.
    ItemSet(c.get(), item, value ? 0 : 1);
    EXPECT_EQ(c.Eval(item), value) << item;
  }
}

TEST_F(DerivedTest, Item841IsTheFitRule) {
  SceneContext c(Busy());
  EXPECT_EQ(c.Eval(841), IsOutputPaperFitNeeded(c.get()));
}

TEST_F(DerivedTest, MemoLooksUpOnceAndSeesLaterChanges) {
  Scene s = Busy();
  s.nupOn = 1;
  s.nupType = 33;
  s.duplexOn = 1;
  s.duplexType = 1;
  SceneContext c(s);
  ULONG before = zelm::test::DerivedMemoLookupCount();
  EXPECT_EQ(c.Eval(819), 0);
  ULONG first = zelm::test::DerivedMemoLookupCount() - before;
  // The first evaluation of 819 looks up five items once. The next hundred evaluations and the
  // later ItemSet calls add no lookups, because each slot keeps the record pointer that ItemFind
  // returns. Changes made through that record are still seen: orientation 2 gives 1, then N-up
  // type 2 gives 0.
  EXPECT_EQ(first, 5u);  // items 7, 56, 92, 58 and 94
  for (int i = 0; i < 100; ++i) EXPECT_EQ(c.Eval(819), 0);
  EXPECT_EQ(zelm::test::DerivedMemoLookupCount() - before, first);
  EXPECT_EQ(c.work()->memo.slots[MEMO_ORIENTATION], ItemFind(c.get(), 7));
  ItemSet(c.get(), 7, 2);
  EXPECT_EQ(c.Eval(819), 1);
  ItemSet(c.get(), 92, 2);
  EXPECT_EQ(c.Eval(819), 0);
  EXPECT_EQ(zelm::test::DerivedMemoLookupCount() - before, first);

  // A model-dependent slot keeps the choice of its first read.
  s.model = 158;
  SceneContext m(s);
  // On model 158, finisher slot 19 resolves to item 10098. After the first read, switching
  // modelCode to 165 does not re-resolve the slot.
  EXPECT_EQ(MemoSlotItem(m.get(), MEMO_FINISHER_FIRST + 19), 10098);
  MemoItemGet(m.get(), MEMO_FINISHER_FIRST + 19);
  m.get()->profile->modelCode = 165;
  EXPECT_EQ(m.work()->memo.slots[MEMO_FINISHER_FIRST + 19], ItemFind(m.get(), 10098));
}

TEST_F(DerivedTest, WarmReadsAllocateNothing) {
  SceneContext c(Busy());
  LONG values[kDerivedItemSpan];
  // The first pass fills every memo slot. The second pass runs with allocations failing and must
  // repeat the same values, and the call count is read before allocations resume.
  for (int i = 0; i < kDerivedItemSpan; ++i) values[i] = c.Eval(static_cast<WORD>(kDerivedItemFirst + i));
  zwin::test::FailAllocations(0);
  for (int i = 0; i < kDerivedItemSpan; ++i) {
    EXPECT_EQ(c.Eval(static_cast<WORD>(kDerivedItemFirst + i)), values[i]) << kDerivedItemFirst + i;
  }
  unsigned long calls = zwin::test::AllocationCalls();
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(calls, 0u);
}

TEST_F(DerivedTest, TemplateReadsWithoutMemoOrMarks) {
  SettingsContext* tmpl = const_cast<SettingsContext*>(GetTemplateContext());
  ULONG before = zelm::test::DerivedMemoLookupCount();
  // The template's items read 0: dmOrientation 0 is not portrait.
  EXPECT_EQ(EvalDerivedItem(tmpl, 819), 1);
  EXPECT_EQ(IsLandscapeEffective(tmpl), 1);
  for (WORD item = kDerivedItemFirst; item <= kDerivedItemLast; ++item) EvalDerivedItem(tmpl, item);
  EXPECT_EQ(zelm::test::DerivedMemoLookupCount(), before);
  EXPECT_EQ(MemoItemGet(tmpl, MEMO_ORIENTATION), 0u);

  // A record that uses the template's item table keeps its slots empty.
  SceneContext c(Scene{});
  // A copy of the scene record that points at the template's item table is handled like the
  // template: the scene's memo slots stay null and no marks remain.
  SettingsContext borrowed = *c.get();
  borrowed.items = GetTemplateContext()->items;
  EvalDerivedItem(&borrowed, 819);
  for (ItemRecord* slot : c.work()->memo.slots) EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(MarksClear(c.work()));
}

// The loop guard: a derivation that reads its own item.
int g_loopCalls = 0;
// Starts at -1 so that a nested read that never happened cannot pass for the expected 0.
LONG g_nestedValue = -1;

int ReadsItself(SettingsContext* context, int) {
  ++g_loopCalls;
  g_nestedValue = EvalDerivedItem(context, 759);
  return 1;
}

TEST_F(DerivedTest, NestedReadOfARunningDerivationAnswersZero) {
  SceneContext c(Busy());
  g_loopCalls = 0;
  zelm::test::SetDerivationOverride(759, ReadsItself);
  // The outer read gets 1, the nested read gets 0 from the loop guard, and the derivation runs
  // exactly once. Once the override is removed, 759 answers 1 again.
  EXPECT_EQ(c.Eval(759), 1);
  zelm::test::SetDerivationOverride(759, nullptr);
  EXPECT_EQ(g_loopCalls, 1);
  EXPECT_EQ(g_nestedValue, 0);
  EXPECT_TRUE(MarksClear(c.work()));
  EXPECT_EQ(c.Eval(759), 1);
}

}  // namespace
