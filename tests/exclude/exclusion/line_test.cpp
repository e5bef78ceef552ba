// The "@PJL SET" line: parser, writer, value lookup and the text buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exclusion/exc_text.h"

namespace {

// used is the parser's return value: characters consumed through "\r\n", -1 for a malformed line,
// or 0 when there is no line. name and value are checked only when used is positive.
struct ParseCase {
  std::string text;
  int used;
  const char* name;
  const char* value;
};

TEST(ExcParseSetLine, LinesAsTheGrammarReadsThem) {
  // Leading blanks are consumed: the first case is 3 + 22 = 25. A word ends only at a space or
  // tab, so "COPIES=3" and "COPIES= 3" have no separate "=". Blanks around the keywords and after
  // "=" may be missing. A line needs "\r\n". A value may be empty. Parsing stops after the first
  // line end, leaving "@PJL" unread. Bytes above 0x7F are word characters.
  const ParseCase cases[] = {
      {"   @PJL SET COPIES = 3 \r\n", 25, "COPIES", "3"},
      {"@PJL SET COPIES = 3 \n", -1, "", ""},
      {"@pjl set copies = 3 \r\n", -1, "", ""},
      {"@PJL SET COPIES=3 \r\n", -1, "", ""},
      {"@PJL SET COPIES= 3 \r\n", -1, "", ""},
      {"@PJL SET COPIES =3\r\n", 20, "COPIES", "3"},
      {"\t @PJLSETCOPIES\t=\t3\t\r\n", 22, "COPIES", "3"},
      {"   \t ", 0, "", ""},
      {"", 0, "", ""},
      {"@PJL SET COPIES = 3 \r", -1, "", ""},
      {"@PJL SET COPIES = 3 \rX\n", -1, "", ""},
      {"@PJL SET NAME =\r\n", 17, "NAME", ""},
      {"@PJL SET NAME = \r\n@PJL", 18, "NAME", ""},
      {"@PJL SET A = B C \r\n", -1, "", ""},
      {"@PJL SET = 3 \r\n", -1, "", ""},
      {"@PJL SET \xC4\xFF = \x80\x9F \r\n", 19, "\xC4\xFF", "\x80\x9F"},
      {"@PJL GET A = B \r\n", -1, "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    char name[kExcWordChars];
    char value[kExcWordChars];
    int used = ExcParseSetLine(c.text.c_str(), name, value);
    EXPECT_EQ(used, c.used);
    if (used > 0) {
      EXPECT_STREQ(name, c.name);
      EXPECT_STREQ(value, c.value);
    }
  }
  // A null text, or a null name buffer, gives 0 even for a well-formed line.
  char name[kExcWordChars];
  EXPECT_EQ(0, ExcParseSetLine(nullptr, name, name));
  EXPECT_EQ(0, ExcParseSetLine("@PJL SET A = B \r\n", nullptr, name));
}

TEST(ExcParseSetLine, AWordLongerThanItsBufferMakesTheLineMalformed) {
  // Guard bytes behind each buffer show that nothing is written past it.
  struct Guarded {
    char word[kExcWordChars];
    char guard[16];
  };
  // The three lengths are checked against kExcWordChars at run time, so each one lands in either
  // branch. Either the name or the value carries the long word.
  for (size_t length : {size_t{271}, size_t{272}, size_t{1} << 20}) {
    SCOPED_TRACE(length);
    std::string word(length, 'W');
    for (int inName = 0; inName < 2; ++inName) {
      std::string text = inName ? "@PJL SET " + word + " = V \r\n" : "@PJL SET N = " + word + " \r\n";
      Guarded name, value;
      std::memset(name.guard, 0x5A, sizeof name.guard);
      std::memset(value.guard, 0x5A, sizeof value.guard);
      int used = ExcParseSetLine(text.c_str(), name.word, value.word);
      // A word fits only when it is shorter than the buffer, which leaves room for its NUL.
      if (length < kExcWordChars) {
        EXPECT_EQ(used, static_cast<int>(text.size()));
        EXPECT_EQ(std::strlen(inName ? name.word : value.word), length);
      } else {
        EXPECT_EQ(used, -1);
      }
      for (char g : name.guard) ASSERT_EQ(g, 0x5A);
      for (char g : value.guard) ASSERT_EQ(g, 0x5A);
      char found[kExcWordChars];
      // The lookup finds a value only when its line parses, so an oversized word hides the line.
      EXPECT_EQ(length < kExcWordChars ? 1 : 0,
                ExcFindLineValue(text.c_str(), inName ? word.c_str() : "N", found));
    }
  }
}

// An empty value still gets both spaces. The two lines are 22 and 20 characters, and the second
// parses back to an empty value.
TEST(ExcAppendSetLine, WritesTheExactLineThatParsesBack) {
  TextBuffer buffer;
  ASSERT_EQ(0, TextBufferInit(&buffer));
  ASSERT_EQ(0, ExcAppendSetLine(&buffer, "COPIES", "3"));
  ASSERT_EQ(0, ExcAppendSetLine(&buffer, "EMPTY", ""));
  EXPECT_EQ(std::string(buffer.data, buffer.length), "@PJL SET COPIES = 3 \r\n@PJL SET EMPTY =  \r\n");
  char name[kExcWordChars];
  char value[kExcWordChars];
  int used = ExcParseSetLine(buffer.data, name, value);
  EXPECT_EQ(used, 22);
  EXPECT_EQ(ExcParseSetLine(buffer.data + used, name, value), 20);
  EXPECT_STREQ(value, "");
  TextBufferFree(&buffer);
}

TEST(ExcFindLineValue, FirstLineOfTheNameDecidesAndAMalformedLineEndsTheScan) {
  const std::string text = std::string("@PJL SET A = 1 \r\n@PJL SET B = 2 \r\n@PJL SET A = 3 \r\n") +
                           "@PJL SET E = \r\n@PJL SET E = 5 \r\nbroken\r\n@PJL SET C = 4 \r\n";
  struct {
    const char* name;
    int found;
    const char* value;
  } cases[] = {{"A", 1, "1"}, {"B", 1, "2"}, {"a", 0, ""}, {"E", 0, ""}, {"C", 0, ""}, {"Z", 0, ""}};
  for (const auto& c : cases) {
    char value[kExcWordChars] = "junk";
    EXPECT_EQ(ExcFindLineValue(text.c_str(), c.name, value), c.found) << c.name;
    EXPECT_STREQ(value, c.value) << c.name;
  }
}

// A thousand NUL-ended pieces outgrow the first block while staying byte-exact. The data stays
// NUL-terminated just past its length. Cutting shortens the text and terminates it there, but
// never lengthens it.
TEST(TextBuffer, GrowsPastItsFirstBlockKeepsNulPiecesAndCutsBack) {
  TextBuffer buffer;
  ASSERT_EQ(0, TextBufferInit(&buffer));
  EXPECT_EQ(buffer.capacity, kTextBufferStep);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    std::string piece = "piece" + std::to_string(i);
    ASSERT_EQ(0, TextBufferAppendText(&buffer, piece.c_str()));
    ASSERT_EQ(0, TextBufferAppend(&buffer, "", 1));
    expected += piece;
    expected.push_back('\0');
  }
  EXPECT_GT(buffer.length, kTextBufferStep);
  EXPECT_EQ(std::string(buffer.data, buffer.length), expected);
  EXPECT_EQ(buffer.data[buffer.length], 0);
  // A 64 KB piece at once.
  std::string big(65536, 'x');
  ASSERT_EQ(0, TextBufferAppend(&buffer, big.data(), static_cast<int>(big.size())));
  EXPECT_GE(buffer.capacity, buffer.length + 1);
  TextBufferCut(&buffer, 3);
  EXPECT_EQ(buffer.length, 3);
  EXPECT_STREQ(buffer.data, "pie");
  TextBufferCut(&buffer, 10);  // never lengthens
  EXPECT_EQ(buffer.length, 3);
  TextBufferFree(&buffer);
  // Freeing nulls the data pointer.
  EXPECT_EQ(buffer.data, nullptr);
}

}  // namespace
