/*
 * Checks the PJL tokenizer. StartPjlScan points a scanner at zero-terminated text, and each
 * NextPjlToken call copies one token into the caller's buffer, sets its type and returns a result
 * (0, or 13 on error in these tables). Tokens drives the scanner up to the end step (type 255,
 * result 0) and records every step. The text sits in an exact-size heap block, so any overread
 * trips AddressSanitizer. The tests compare whole step sequences for reply blocks, quoting,
 * errors, truncation, repeated end calls and the library's own query text.
 */
#include "pjl_tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "query_builder.h"
#include "query_tree.h"
#include "record_support.h"

using namespace devstat;

namespace {

// Equality covers result, type and token together, so a table catches a difference in any of them.
struct Step {
  DWORD result;
  DWORD type;
  std::string token;
  bool operator==(const Step& o) const { return result == o.result && type == o.type && token == o.token; }
};

// Control characters are escaped so failure output shows line ends, tabs and form feeds readably.
std::ostream& operator<<(std::ostream& os, const Step& s) {
  std::string shown;
  for (char c : s.token) shown += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\f' ? "\\f" : std::string(1, c);
  return os << "{" << s.result << ", " << s.type << ", \"" << shown << "\"}";
}

// The text in a heap block of exactly its size, so a read past the
// terminator is caught by AddressSanitizer.
std::unique_ptr<char[]> Exact(const std::string& text) {
  // Room for the terminator and not one byte more.
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

// Every step up to the end of the text (type 255 with result 0).
std::vector<Step> Tokens(const std::string& text, DWORD bufferSize = 100) {
  auto exact = Exact(text);
  PjlScanner scanner;
  StartPjlScan(&scanner, exact.get());
  std::vector<Step> steps;
  std::vector<char> buffer(bufferSize);
  // The guard caps the run at 1000 calls, so a tokenizer that never reaches the end fails instead
  // of hanging.
  for (int guard = 0; guard < 1000; ++guard) {
    DWORD type = 0;
    DWORD result = NextPjlToken(&scanner, buffer.data(), bufferSize, &type);
    // The token is read as a C string, so it stops at the first zero the tokenizer wrote.
    steps.push_back({result, type, buffer.data()});
    // Every failing step must leave the scanner's state at 1.
    if (result != 0) {
      EXPECT_EQ(scanner.state, 1u);
    }
    // Only an end step with result 0 stops the loop; one with 13, where the text ends mid-line, is
    // recorded and scanning continues, so such cases list two end steps.
    if (type == kPjlEnd && result == 0) return steps;
  }
  ADD_FAILURE() << "the tokenizer did not reach the end";
  return steps;
}

const std::string kUel = "\x1B%-12345X";

}  // namespace

// The worked reading of a reply block, with CR LF and with bare LF lines.
TEST(PjlTokenizer, ReplyBlock) {
  // Both line-end spellings must give identical steps: a line end always comes back as "\n" with
  // type 3, a tab as type 15 and a form feed as type 14.
  const std::vector<Step> expected = {
      {0, 1, "@PJL"}, {0, 3, "\n"},       {0, 1, "@PJL"}, {0, 2, "INFO"},    {0, 4, "CONFIG"},
      {0, 3, "\n"},   {0, 8, "IN TRAYS"}, {0, 10, "3"},   {0, 11, "ENUMERATED"}, {0, 3, "\n"},
      {0, 15, "\t"},  {0, 12, "INTRAY1"}, {0, 3, "\n"},   {0, 14, "\f"},     {0, 255, ""},
  };
  EXPECT_EQ(Tokens(kUel + "@PJL\r\n@PJL INFO CONFIG\r\nIN TRAYS [3 ENUMERATED]\r\n\tINTRAY1\r\n\f"), expected);
  EXPECT_EQ(Tokens(kUel + "@PJL\n@PJL INFO CONFIG\nIN TRAYS [3 ENUMERATED]\n\tINTRAY1\n\f"), expected);
}

TEST(PjlTokenizer, TokenAndTypeTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Step> steps;
  };
  // Text without the prefix, and empty text, give only the end step; a failing step keeps the type
  // of the token it was reading, such as 8 for "BROKEN" or 3 for a blank line.
  const Case cases[] = {
      {"no prefix", "INFO CONFIG\r\n", {{0, 255, ""}}},
      {"empty text", "", {{0, 255, ""}}},
      {"prefix then line end", "@PJL\r\n", {{0, 1, "@PJL"}, {0, 3, "\n"}, {0, 255, ""}}},
      {"text ends in the command line", "@PJL INFO", {{0, 1, "@PJL"}, {0, 2, "INFO"}, {13, 255, ""}, {0, 255, ""}}},
      {"value after equals, quoted with spaces and signs",
       "@PJL SET JOBNAME=\"a = b: [c]\"\r\n@PJL\r\n",
       {{0, 1, "@PJL"}, {0, 2, "SET"}, {0, 4, "JOBNAME"}, {0, 7, "a = b: [c]"}, {0, 3, "\n"},
        {0, 1, "@PJL"}, {0, 3, "\n"}, {0, 255, ""}}},
      {"unterminated quote runs to the end", "@PJL ECHO \"abc def",
       {{0, 1, "@PJL"}, {0, 2, "ECHO"}, {0, 4, "abc def"}, {13, 255, ""}, {0, 255, ""}}},
      {"category with colon", "@PJL ECHO X:Y\r\n@PJL\r\n",
       {{0, 1, "@PJL"}, {0, 2, "ECHO"}, {0, 5, "X"}, {0, 6, "Y"}, {0, 3, "\n"}, {0, 1, "@PJL"}, {0, 3, "\n"},
        {0, 255, ""}}},
      {"line key with value, trailing spaces dropped",
       "@PJL INFO CONFIG\r\nMEMORY=16777216\r\nIN TRAYS   [1 ENUMERATED]\r\n\tINTRAY1 LOCKED\r\n\f",
       {{0, 1, "@PJL"}, {0, 2, "INFO"}, {0, 4, "CONFIG"}, {0, 3, "\n"}, {0, 8, "MEMORY"}, {0, 9, "16777216"},
        {0, 3, "\n"}, {0, 8, "IN TRAYS"}, {0, 10, "1"}, {0, 11, "ENUMERATED"}, {0, 3, "\n"}, {0, 15, "\t"},
        {0, 12, "INTRAY1"}, {0, 13, "LOCKED"}, {0, 3, "\n"}, {0, 14, "\f"}, {0, 255, ""}}},
      {"indented key with equals", "@PJL INFO ZELM\r\nZELM\r\n\tMEMORYUSAGE=PAGE\r\n\f",
       {{0, 1, "@PJL"}, {0, 2, "INFO"}, {0, 4, "ZELM"}, {0, 3, "\n"}, {0, 8, "ZELM"}, {0, 3, "\n"},
        {0, 15, "\t"}, {0, 12, "MEMORYUSAGE"}, {0, 13, "PAGE"}, {0, 3, "\n"}, {0, 14, "\f"}, {0, 255, ""}}},
      {"inquire answer", "@PJL INQUIRE INTRAY2\r\nLOCKED\r\n\f",
       {{0, 1, "@PJL"}, {0, 2, "INQUIRE"}, {0, 4, "INTRAY2"}, {0, 3, "\n"}, {0, 8, "LOCKED"}, {0, 3, "\n"},
        {0, 14, "\f"}, {0, 255, ""}}},
      {"command line ending at the exit sequence", "@PJL INFO ZELM\r\n" + kUel,
       {{0, 1, "@PJL"}, {0, 2, "INFO"}, {0, 4, "ZELM"}, {0, 3, "\n"}, {0, 255, ""}}},
      {"blank line inside a block", "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY1\r\n\r\n\f",
       {{0, 1, "@PJL"}, {0, 2, "INFO"}, {0, 4, "CONFIG"}, {0, 3, "\n"}, {0, 8, "IN TRAYS"}, {0, 10, "1"},
        {0, 11, "ENUMERATED"}, {0, 3, "\n"}, {0, 15, "\t"}, {0, 12, "INTRAY1"}, {0, 3, "\n"}, {13, 3, "\n"},
        {0, 255, ""}}},
      {"an error resumes at the next prefix", "@PJL INFO CONFIG\r\nBROKEN:\r\n@PJL\r\n",
       {{0, 1, "@PJL"}, {0, 2, "INFO"}, {0, 4, "CONFIG"}, {0, 3, "\n"}, {13, 8, "BROKEN"}, {0, 1, "@PJL"},
        {0, 3, "\n"}, {0, 255, ""}}},
      // A bracket list holding "=" cannot move on; it ends as an error instead
      // of repeating forever.
      {"stuck bracket list", "@PJL INFO CONFIG\r\nX [1 A=B]\r\n",
       {{0, 1, "@PJL"}, {0, 2, "INFO"}, {0, 4, "CONFIG"}, {0, 3, "\n"}, {0, 8, "X"}, {0, 10, "1"}, {0, 11, "A"},
        {13, 11, ""}, {0, 255, ""}}},
  };
  // The case name is streamed so a failure names its row.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.steps) << c.name;
}

TEST(PjlTokenizer, LongTokenIsCutButPassedWhole) {
  // With an 8-byte buffer, "VERYLONGCATEGORYNAME" is cut to seven characters plus the terminator.
  // The next step is the line end, so the rest of the token is skipped rather than returned as a
  // new token.
  const std::vector<Step> expected = {
      {0, 1, "@PJL"}, {0, 2, "INQUIRE"}, {0, 4, "VERYLON"}, {0, 3, "\n"}, {0, 1, "@PJL"}, {0, 3, "\n"}, {0, 255, ""},
  };
  EXPECT_EQ(Tokens("@PJL INQUIRE VERYLONGCATEGORYNAME\r\n@PJL\r\n", 8), expected);
  // A one-byte buffer still gets its terminator; a zero-size one nothing.
  EXPECT_EQ(Tokens("@PJL INFO\r\n", 1), (std::vector<Step>{{0, 1, ""}, {0, 2, ""}, {0, 3, ""}, {0, 255, ""}}));
  // A null buffer of size zero still advances: the call returns 0 and reports the prefix type
  // without writing anything.
  auto text = Exact("@PJL INFO\r\n");
  PjlScanner scanner;
  StartPjlScan(&scanner, text.get());
  DWORD type = 0;
  EXPECT_EQ(NextPjlToken(&scanner, nullptr, 0, &type), 0u);
  EXPECT_EQ(type, (DWORD)kPjlPrefix);
}

TEST(PjlTokenizer, StaysAtTheEndOfTheText) {
  // A complete line, an unterminated quote and a lone "@" each have to settle at their end.
  for (const std::string& text : {std::string("@PJL INFO CONFIG\r\n"), std::string("@PJL \"open"), std::string("@")}) {
    auto exact = Exact(text);
    PjlScanner scanner;
    StartPjlScan(&scanner, exact.get());
    char buffer[33];
    DWORD type = 0;
    int ends = 0;
    // The loop stops after five end steps or 40 calls. Each end step must leave position at the
    // terminator and an empty token, so repeated calls past the end stay put.
    for (int i = 0; i < 40 && ends < 5; ++i) {
      DWORD result = NextPjlToken(&scanner, buffer, sizeof(buffer), &type);
      if (type == kPjlEnd && result == 0) {
        ++ends;
        EXPECT_EQ(scanner.position, exact.get() + text.size());
        EXPECT_STREQ(buffer, "");
      }
    }
    EXPECT_EQ(ends, 5) << text;
  }
}

// The library's own query text reads back as its categories without errors.
TEST(PjlTokenizer, ReadsTheLibrarysQueryText) {
  PrnInfoEx* record = devstat_test::NewRecord();
  devstat_test::AddTrays(record, {11});
  QueryInfo* root = NewQueryNode(nullptr, 1, nullptr, 0);
  // BuildPjlQuery must return 0 and hang its text node under root.
  ASSERT_EQ(BuildPjlQuery(record, 0x1C, root), 0u);
  QueryInfo* text = FindQueryNode(FirstQueryChild(root), QUERY_NODE_PJL_TEXT);
  ASSERT_NE(text, nullptr);
  std::vector<std::string> categories;
  // The node's data is used as zero-terminated text, and Tokens copies it into its own exact
  // block.
  for (const Step& s : Tokens(static_cast<const char*>(QUERY_INFO_DATA(text)))) {
    EXPECT_EQ(s.result, 0u) << s;
    // Only category tokens are kept, and their order is checked as well as their content.
    if (s.type == kPjlCategory) categories.push_back(s.token);
  }
  const std::vector<std::string> expected = {
      "CONFIG", "FRONTCOVERPRINTTRAY", "SLIPSHEETPRINTTRAY", "CHAPTERPRINTTRAY1", "INTRAYLCTSIZE",
      "INTRAYLCTQUANT", "INTRAYLCTMEDIA", "INTRAYLCT", "OUTBINSTATUS"};
  EXPECT_EQ(categories, expected);
  // Cleanup runs only if both ASSERTs above passed.
  FreeQueryTree(root);
  devstat_test::FreeRecord(record);
}
