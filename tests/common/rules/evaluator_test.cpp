// Condition programs on a context: operators, item cells, the last-item memo,
// and the bounds of the shared stack and of nesting.
#include <vector>

#include "rules_fixture.h"
#include "settings/item_access.h"

namespace {

using rules_test::RulesTest;

// Counts how often the derivation is called, so that the tests can see when the last-item memo
// prevents a fetch.
int g_derivations = 0;
LONG g_derivedValue = 0;

LONG CountingDerivation(SettingsContext*, WORD) {
  ++g_derivations;
  return g_derivedValue;
}

// A derivation whose value is a program reading its own item.
const CondCell kReadsItself[] = {{COND_CELL_ITEM, 723}, {COND_CELL_OPERATOR, COND_OP_END}};
// Records the highest evaluatorNesting that SelfDerivation saw during the run.
DWORD g_deepestNesting = 0;
// Each call evaluates kReadsItself, which reads item 723 and so calls this derivation again. Only
// the nesting limit ends the recursion.
LONG SelfDerivation(SettingsContext* context, WORD) {
  ++g_derivations;
  if (context->workArea->evaluatorNesting > g_deepestNesting) g_deepestNesting = context->workArea->evaluatorNesting;
  return CondEvaluate(kReadsItself, context);
}

// Builders for constant, item and operator cells. They keep the program tables below short.
constexpr CondCell C(WORD value) { return {COND_CELL_CONST, value}; }
constexpr CondCell I(WORD item) { return {COND_CELL_ITEM, item}; }
constexpr CondCell Op(WORD op) { return {COND_CELL_OPERATOR, op}; }

TEST_F(RulesTest, OperatorsAndItemCells) {
  // 0xFFFF is stored in item 12. The evaluator compares without sign, so the value reads as 65535
  // and is greater than 5.
  ItemSet(ctx(), 12, 0xFFFF);  // dmCopies -1
  ItemSet(ctx(), 411, 3);
  struct Case {
    const char* what;
    std::vector<CondCell> program;
    LONG expected;
  };
  // Operands are pushed left to right. In C(2) C(5) LE, for example, 2 is the left operand: 2 <= 5
  // gives 1.
  const Case cases[] = {
      {"-1 > 5 is unsigned", {I(12), C(5), Op(COND_OP_GT), Op(COND_OP_END)}, 1},
      {"-1 < 5 is unsigned", {I(12), C(5), Op(COND_OP_LT), Op(COND_OP_END)}, 0},
      {"y is the left operand", {C(2), C(5), Op(COND_OP_LE), Op(COND_OP_END)}, 1},
      {">= on equal", {I(411), C(3), Op(COND_OP_GE), Op(COND_OP_END)}, 1},
      {"==", {I(411), C(3), Op(COND_OP_EQ), Op(COND_OP_END)}, 1},
      {"!=", {I(411), C(3), Op(COND_OP_NE), Op(COND_OP_END)}, 0},
      {"&&", {C(1), C(0), Op(COND_OP_AND), Op(COND_OP_END)}, 0},
      {"||", {C(0), C(7), Op(COND_OP_OR), Op(COND_OP_END)}, 1},
      {"!", {C(0), Op(COND_OP_NOT), Op(COND_OP_END)}, 1},
      {"unknown kinds and operators are skipped", {C(4), {9, 1}, Op(11), Op(COND_OP_END)}, 4},
      {"a missing item makes it false", {C(1), I(1600), Op(COND_OP_OR), Op(COND_OP_END)}, 0},
      {"a text item reads as its length", {I(1455), Op(COND_OP_END)}, 9},
      {"judge item 1404: copies below the cycle", {I(1404), Op(COND_OP_END)}, 1},
      {"judge item 1308", {I(1308), Op(COND_OP_END)}, 0},
      {"core judge 1421", {I(1421), Op(COND_OP_END)}, 0},
  };
  // "Face Down" has 9 characters, so item 1455 reads as 9 in its case below.
  ItemSetString(ctx(), ItemFind(ctx(), 1455), u"Face Down");
  for (const Case& c : cases) {
    // Every case must also leave the shared stack at depth 0.
    EXPECT_EQ(c.expected, CondEvaluate(c.program.data(), ctx())) << c.what;
    EXPECT_EQ(0, Depth()) << c.what;
  }
  EXPECT_EQ(0, CondEvaluate(nullptr, ctx()));
}

TEST_F(RulesTest, CoreJudgeOfThePreview) {
  const CondCell program[] = {I(1420), Op(COND_OP_END)};
  ItemSet(ctx(), 348, 0x100);
  ItemSet(ctx(), 601, 1);
  ItemSet(ctx(), 705, 1);
  // Items 348, 601 and 705 together make judge 1420 true. Setting 704 to 1 turns it false.
  EXPECT_EQ(1, CondEvaluate(program, ctx()));
  ItemSet(ctx(), 704, 1);
  EXPECT_EQ(0, CondEvaluate(program, ctx()));
}

TEST_F(RulesTest, TwoCellsOfOneItemFetchOnce) {
  zelm::test::SetTestDerivation(CountingDerivation);
  g_derivations = 0;
  g_derivedValue = 4;
  // Two cells of the same item in a row fetch only once.
  const CondCell same[] = {I(723), I(723), Op(COND_OP_EQ), Op(COND_OP_END)};
  EXPECT_EQ(1, CondEvaluate(same, ctx()));
  EXPECT_EQ(1, g_derivations);
  // Another item between them fetches again; a new evaluation always does.
  g_derivations = 0;
  // Item 12 between the two reads of 723 clears the memo, so 723 is fetched twice. A fresh
  // evaluation of same fetches once more, making 3.
  const CondCell between[] = {I(723), I(12), Op(COND_OP_OR), I(723), Op(COND_OP_AND), Op(COND_OP_END)};
  EXPECT_EQ(1, CondEvaluate(between, ctx()));
  EXPECT_EQ(2, g_derivations);
  EXPECT_EQ(1, CondEvaluate(same, ctx()));
  EXPECT_EQ(3, g_derivations);
}

TEST_F(RulesTest, StackFaultsEndWithZeroAndKeepTheOuterDepth) {
  // A value left on the stack by an outer caller. Every fault below must leave it in place.
  ASSERT_EQ(1, CondPush(ctx(), 7));
  // A missing item ends at once, also after many evaluations.
  const CondCell missing[] = {C(5), C(6), I(1600), Op(COND_OP_END)};
  // A thousand failing runs still leave depth 1, so a fault leaves nothing behind on the stack.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(0, CondEvaluate(missing, ctx()));
  EXPECT_EQ(1, Depth());
  // 257 pushes: the last one has no room.
  std::vector<CondCell> tall(257, C(1));
  tall.push_back(Op(COND_OP_END));
  EXPECT_EQ(0, CondEvaluate(tall.data(), ctx()));
  EXPECT_EQ(1, Depth());
  // 255 more values fit on top of the outer one.
  std::vector<CondCell> fits(255, C(1));
  fits.push_back(Op(COND_OP_END));
  EXPECT_EQ(1, CondEvaluate(fits.data(), ctx()));
  // Pops below the depth the evaluation started from.
  const CondCell endOnly[] = {Op(COND_OP_END)};
  const CondCell oneOperand[] = {C(3), Op(COND_OP_EQ), Op(COND_OP_END)};
  // END with nothing pushed, or EQ with only one operand, would have to pop below the starting
  // depth. Both return 0 and do not touch the outer 7.
  EXPECT_EQ(0, CondEvaluate(endOnly, ctx()));
  EXPECT_EQ(0, CondEvaluate(oneOperand, ctx()));
  int ok = 0;
  // The outer 7 survives every fault. A second pop finds the stack empty: it returns 0 and sets ok
  // to 0.
  EXPECT_EQ(7, CondPop(ctx(), &ok));
  EXPECT_EQ(1, ok);
  EXPECT_EQ(0, CondPop(ctx(), &ok));
  EXPECT_EQ(0, ok);
}

TEST_F(RulesTest, AProgramReachingItselfEndsAtTheNestingLimit) {
  zelm::test::SetTestDerivation(SelfDerivation);
  g_derivations = 0;
  g_deepestNesting = 0;
  // The self-reading program ends with 0 after exactly kCondNestingLimit derivations. Nesting and
  // depth are both back to 0 afterwards.
  EXPECT_EQ(0, CondEvaluate(kReadsItself, ctx()));
  EXPECT_EQ(static_cast<int>(kCondNestingLimit), g_derivations);
  EXPECT_EQ(kCondNestingLimit, g_deepestNesting);
  EXPECT_EQ(0u, Nesting());
  EXPECT_EQ(0, Depth());
}

}  // namespace
