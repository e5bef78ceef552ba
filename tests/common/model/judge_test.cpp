// Judge expressions: compiled without precedence into postfix cells, and
// checked by cell count.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "mdl_test_support.h"

namespace {

using mdl_test::Cells;
using mdl_test::Compiled;

// Cells of Judge `number` in the compile state, or "refused".
std::string JudgeCells(const Compiled& c, WORD number) {
  for (const JudgeEntry* j = c.state()->judges; j; j = j->next) {
    if (j->number == number) return Cells(j->program, j->byteLength / sizeof(CondCell));
  }
  return "refused";
}

// A = item 704, B = item 705, C = item 706; ZDMJOBBINDER_JOBBINDER = 2.
std::string Expand(const std::string& expression) {
  auto isWordByte = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  std::string out;
  for (size_t i = 0; i < expression.size(); ++i) {
    char ch = expression[i];
    bool alone = (i == 0 || !isWordByte(expression[i - 1])) &&
                 (i + 1 == expression.size() || !isWordByte(expression[i + 1]));
    if (alone && ch == 'A') {
      out += "ZVX_zdmJobBinder";
    } else if (alone && ch == 'B') {
      out += "ZVX_zdmMVInstalled";
    } else if (alone && ch == 'C') {
      out += "ZVX_zdmCallSrc";
    } else {
      out += ch;
    }
  }
  return out;
}

// Compiles one expression with the Judge compiler itself (the statement
// reader would already refuse unbalanced parentheses).
std::string CompileExpression(const std::string& expression, UINT* diagnostics) {
  MdlCompileState* state = MdlCompileStateCreate();
  std::vector<char> bytes(expression.begin(), expression.end());
  bytes.push_back(0);
  MdlText text{static_cast<UINT>(expression.size()), 0, bytes.data()};
  MdlNamesBegin();
  UINT count = 0;
  CondCell* cells = MdlCompileJudge(state, &text, &count);
  std::string out = cells && MdlCheckJudge(cells, count) ? Cells(cells, count) : "refused";
  MdlFree(cells);
  MdlNamesEnd();
  *diagnostics = state->diagnosticCount;
  MdlCompileStateFree(state);
  return out;
}

TEST(MdlJudge, CompilesInfixWithoutPrecedence) {
  struct {
    const char* expression;
    const char* cells;
  } const cases[] = {
      {"! ( A == 1 )", "1:704 2:1 3:1 3:5 3:10"},
      {"A && ( B || C )", "1:704 1:705 1:706 3:4 3:3 3:10"},
      {"A == 1 || B != 0 && C", "1:704 2:1 3:1 1:705 3:4 2:0 3:2 1:706 3:3 3:10"},
      {"A == ZDMJOBBINDER_JOBBINDER", "1:704 2:2 3:1 3:10"},
      {"A >= 3", "1:704 2:3 3:8 3:10"},
      {"(((A)))", "1:704 3:10"},
      {"A<=B", "1:704 1:705 3:9 3:10"},
      {"A && ( ! B )", "1:704 1:705 3:5 3:3 3:10"},
      {"A == 70000", "1:704 2:4464 3:1 3:10"},  // constants take 16 bits
      {"A == 1 ; B", "1:704 2:1 3:1 3:10"},      // any other token ends it
      {"A && ! B", "refused"},                   // a '!' after an operator needs parentheses
      {"A == 1 )", "refused"},                   // ')' without '(' leaves no end cell
      {"( A == 1", "refused"},                   // the sub-expression never closes
      {"( A ; )", "refused"},
      {"A 1", "refused"},
      {"A =! 1", "refused"},                     // not an operator: none pending
      {"Unknown == 1", "refused"},
      {"12ab == 1", "refused"},
      {"", "refused"},
  };
  for (const auto& c : cases) {
    UINT diagnostics = 0;
    EXPECT_EQ(CompileExpression(Expand(c.expression), &diagnostics), c.cells) << c.expression;
  }
  // Through the compiler, a refused Judge is reported and not defined.
  Compiled refused("*Judge 1: " + Expand("A && ! B") + "\n*Judge 2: " + Expand("A == 1") + "\n");
  EXPECT_EQ(JudgeCells(refused, 1), "refused");
  EXPECT_EQ(JudgeCells(refused, 2), "1:704 2:1 3:1 3:10");
  EXPECT_EQ(refused.diagnostics().size(), 1u) << refused.DiagnosticText();
  EXPECT_EQ(refused.diagnostics()[0].code, MDL_DIAG_REFUSED);

  // A number used twice keeps its first Judge; the second is refused.
  Compiled twice("*Judge 3: " + Expand("A == 1") + "\n*Judge 3: " + Expand("A && ! B") + "\n");
  EXPECT_EQ(JudgeCells(twice, 3), "1:704 2:1 3:1 3:10");
  EXPECT_TRUE(twice.HasDiagnostic(MDL_DIAG_REFUSED)) << twice.DiagnosticText();
}

TEST(MdlJudge, DanglingOperatorIsReported) {
  Compiled c("*Judge 1: ZVX_zdmJobBinder ==\n");
  EXPECT_EQ(JudgeCells(c, 1), "1:704 3:10");
  EXPECT_TRUE(c.HasDiagnostic(MDL_DIAG_NO_EFFECT));
}

TEST(MdlJudge, NamesReferToEarlierJudgesOnly) {
  Compiled c(
      "*Judge 1=Paper: ZVX_zdmJobBinder == 1\n"
      "*Judge 2: Paper && ZVX_zdmMVInstalled\n"
      "*Judge 3: Later || ZVX_zdmMVInstalled\n"
      "*Judge 4=Later: ZVX_zdmCallSrc\n"
      "*Judge 5=Broken: ZVX_zdmCallSrc ZVX_zdmCallSrc\n"
      "*Judge 6: Broken\n"
      "*Judge 5: ZVX_zdmCallSrc == 2\n"
      "*Judge 7: Broken\n");
  EXPECT_EQ(JudgeCells(c, 2), "1:704 2:1 3:1 1:705 3:3 3:10");
  EXPECT_EQ(JudgeCells(c, 3), "refused");  // used before it is defined
  EXPECT_EQ(JudgeCells(c, 4), "1:706 3:10");
  EXPECT_EQ(JudgeCells(c, 6), "refused");  // its name stayed, its Judge did not
  // The refused statement's name stays registered: once a Judge 5 exists,
  // the name finds it.
  EXPECT_EQ(JudgeCells(c, 7), "1:706 2:2 3:1 3:10");
}

// Judge k is "1 == J(k-1)": k + 1 operands are pending at its deepest point.
std::string OperandChain(int last) {
  std::string text = "*Judge 1=J1: 1 == 1\n";
  for (int k = 2; k <= last; ++k) {
    text += "*Judge " + std::to_string(k) + "=J" + std::to_string(k) + ": 1 == J" + std::to_string(k - 1) + "\n";
  }
  return text;
}

TEST(MdlJudge, StackDepthBound) {
  Compiled c(OperandChain(127));
  EXPECT_NE(JudgeCells(c, 126), "refused");  // 127 operands pending
  EXPECT_EQ(JudgeCells(c, 127), "refused");  // 128
}

TEST(MdlJudge, NestingAndLengthBounds) {
  auto nested = [](UINT levels) {
    return "*Judge 1: " + std::string(levels, '(') + "ZVX_zdmJobBinder" + std::string(levels, ')') + "\n";
  };
  EXPECT_EQ(JudgeCells(Compiled(nested(kMdlJudgeMaxNesting)), 1), "1:704 3:10");
  Compiled tooDeep(nested(kMdlJudgeMaxNesting + 1));
  EXPECT_EQ(JudgeCells(tooDeep, 1), "refused");
  EXPECT_TRUE(tooDeep.HasDiagnostic(MDL_DIAG_REFUSED));

  // Doubling: Judge k has 2^(k+1) - 1 cells before its end cell.
  std::string text = "*Judge 1=D1: ZVX_zdmJobBinder == 1\n";
  for (int k = 2; k <= 14; ++k) {
    std::string prev = "D" + std::to_string(k - 1);
    text += "*Judge " + std::to_string(k) + "=D" + std::to_string(k) + ": " + prev + " == " + prev + "\n";
  }
  Compiled doubling(text);
  EXPECT_NE(JudgeCells(doubling, 13), "refused");  // 16,384 cells with the end cell
  EXPECT_EQ(JudgeCells(doubling, 14), "refused");
}

TEST(MdlJudge, CheckGoesByCellCount) {
  const CondCell good[] = {{1, 704}, {2, 1}, {3, COND_OP_EQ}, {3, COND_OP_END}};
  EXPECT_EQ(MdlCheckJudge(good, 4), 1);
  EXPECT_EQ(MdlCheckJudge(good, 3), 0);  // the end cell lies beyond the count
  EXPECT_EQ(MdlCheckJudge(nullptr, 4), 0);
  const CondCell notOnEmpty[] = {{3, COND_OP_NOT}, {3, COND_OP_END}};
  EXPECT_EQ(MdlCheckJudge(notOnEmpty, 2), 0);
  const CondCell unknownOperator[] = {{1, 1}, {1, 2}, {3, 11}, {3, COND_OP_END}};
  EXPECT_EQ(MdlCheckJudge(unknownOperator, 4), 0);
  const CondCell unknownKind[] = {{4, 0}, {3, COND_OP_END}};
  EXPECT_EQ(MdlCheckJudge(unknownKind, 2), 0);
  const CondCell twoLeft[] = {{2, 1}, {2, 2}, {3, COND_OP_END}};
  EXPECT_EQ(MdlCheckJudge(twoLeft, 3), 0);

  std::vector<CondCell> deep;
  for (int i = 0; i < 127; ++i) deep.push_back({COND_CELL_CONST, 1});
  for (int i = 0; i < 126; ++i) deep.push_back({COND_CELL_OPERATOR, COND_OP_AND});
  deep.push_back({COND_CELL_OPERATOR, COND_OP_END});
  EXPECT_EQ(MdlCheckJudge(deep.data(), static_cast<UINT>(deep.size())), 1);
  deep.insert(deep.begin(), {COND_CELL_CONST, 1});
  deep.insert(deep.end() - 1, {COND_CELL_OPERATOR, COND_OP_AND});
  EXPECT_EQ(MdlCheckJudge(deep.data(), static_cast<UINT>(deep.size())), 0);
}

}  // namespace
