// Statement reader and value routines of the model description.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/mdl_compile.h"
#include "support/machine_fixture.h"
#include "zwin/machine.h"

namespace {

// One result of MdlReadStatement: the return code and, only for MDL_READ_OK, the keyword, the two
// words and the value.
struct ReadItem {
  int rc;
  std::string keyword, word1, word2, value;
};

// Reads statements from the text until a result other than OK or BAD, reusing one statement object
// for every read and recording each result in order.
std::vector<ReadItem> ReadAllStatements(const std::string& text) {
  std::vector<ReadItem> out;
  MdlReader* reader = MdlReaderOpenMemory(text.data(), static_cast<DWORD>(text.size()));
  MdlStatement* statement = MdlStatementCreate();
  // The guard caps the loop at 100 reads, so a reader that never reports the end cannot hang the
  // test.
  for (int guard = 0; guard < 100; ++guard) {
    int rc = MdlReadStatement(statement, reader);
    if (rc == MDL_READ_OK) {
      // The value is copied by its length, since it may hold line ends; keyword and words are read
      // up to their NUL.
      out.push_back({rc, statement->keyword.bytes, statement->word1.bytes, statement->word2.bytes,
                     std::string(statement->value.bytes, statement->value.length)});
    } else {
      out.push_back({rc, "", "", "", ""});
    }
    // A BAD result does not stop the loop: the reader resumes at the next statement, as in the
    // "<bad>[Next|||1]" cases.
    if (rc != MDL_READ_OK && rc != MDL_READ_BAD) break;
  }
  MdlStatementFree(statement);
  MdlReaderClose(reader);
  return out;
}

// Renders results as "[keyword|word1|word2|value]", "<end>" or "<bad>", and any other code as
// "<n>", so a whole read compares as one string.
std::string Describe(const std::vector<ReadItem>& items) {
  std::string s;
  for (const ReadItem& i : items) {
    if (i.rc == MDL_READ_OK) {
      s += "[" + i.keyword + "|" + i.word1 + "|" + i.word2 + "|" + i.value + "]";
    } else {
      s += i.rc == MDL_READ_END ? "<end>" : i.rc == MDL_READ_BAD ? "<bad>" : "<" + std::to_string(i.rc) + ">";
    }
  }
  return s;
}

struct StatementCase {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(MdlStatements, ReadsStatementsAsTheSyntaxSays) {
  // Among these, a line starting with a byte-order mark is dropped whole, blanks before the value
  // are dropped but trailing blanks kept, and a statement needs a line end after it to count.
  const StatementCase cases[] = {
      {"byte-order mark line ignored", "\xEF\xBB\xBF*FileVersion: 9.00\n*A: b\n", "[A|||b]<end>"},
      {"comment, hash, blank and indented lines", "*% note\n# hash\n\n  *Indented: x\n*Key: v\n", "[Key|||v]<end>"},
      {"keyword and line end", "*Key\n*Next: 1\n", "[Key|||][Next|||1]<end>"},
      {"keyword, blank, line end is bad", "*Key \n*Next: 1\n", "<bad>[Next|||1]<end>"},
      {"two words", "*Key w1 w2: value\n", "[Key|w1|w2|value]<end>"},
      {"three words are bad", "*Key w1 w2 w3: v\n", "<bad><end>"},
      {"no blank before the value", "*Key:value\n", "[Key|||value]<end>"},
      {"blanks around the colon, trailing blanks kept", "*Key :  v  \n", "[Key|||v  ]<end>"},
      {"quotes span lines", "*Key: \"a\nb\"\n", "[Key|||\"a\nb\"]<end>"},
      {"parentheses span lines", "*Key: (a\nb)\n", "[Key|||(a\nb)]<end>"},
      {"braces span lines", "*Key: {a\n{b}\n}\n", "[Key|||{a\n{b}\n}]<end>"},
      {"'(' inside quotes is bad", "*Key: \"(\"\n*Next: 1\n", "<bad>[Next|||1]<end>"},
      {"'{' inside parentheses is bad", "*Key: ({)\n", "<bad><end>"},
      {"'}' without '{' is bad", "*Key: a}\n", "<bad><end>"},
      {"'%' keeps a quote inside quotes", "*Key: \"%\"x\"\n", "[Key|||\"%\"x\"]<end>"},
      {"'%' before a line end is bad", "*Key: \"%\n\"\n*Next: 1\n", "<bad>[Next|||1]<end>"},
      {"last statement without line end is dropped", "*A: 1\n*Key: x", "[A|||1]<end>"},
      {"two asterisks are bad", "**Key: x\n*Next: y\n", "<bad>[Next|||y]<end>"},
      {"CR LF line ends", "*A: 1\r\n*B: 2\r\n", "[A|||1][B|||2]<end>"},
      {"'*%' starts a comment", "*%Key: x\n*B: 2\n", "[B|||2]<end>"},
      {"a statement starts in the first column only", " *A: 1\n\t*B: 2\n*C: 3\n", "[C|||3]<end>"},
  };
  for (const StatementCase& c : cases) {
    EXPECT_EQ(Describe(ReadAllStatements(c.text)), c.expected) << c.name;
  }
}

// Lines skipped at their start go to the reader's hook unless they are blank
// or comments; the rest of a bad statement's line does not.
TEST(MdlStatements, SkippedLinesGoToTheReaderHook) {
  const std::string text =
      "*A: 1\n  cont\r\n# c\n\n \t\nstray\n*Key x y z: rest\n*B: 2\n\xEF\xBB\xBF*C: 3\n\x1A\nlast";
  std::vector<std::string> skipped;
  MdlReader* reader = MdlReaderOpenMemory(text.data(), static_cast<DWORD>(text.size()));
  // A captureless lambda converts to the hook's function pointer; skippedLineUser carries the
  // vector into it.
  reader->skippedLine = [](void* user, UINT line, const char* bytes, UINT length) {
    static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(line) + ":" + std::string(bytes, length));
  };
  reader->skippedLineUser = &skipped;
  MdlStatement* statement = MdlStatementCreate();
  std::string read;
  int rc;
  // BAD results keep the loop going so the statements after a bad one are still read.
  while ((rc = MdlReadStatement(statement, reader)) == MDL_READ_OK || rc == MDL_READ_BAD) {
    read += rc == MDL_READ_OK ? statement->keyword.bytes : "<bad>";
  }
  MdlStatementFree(statement);
  MdlReaderClose(reader);
  // C is missing because its line starts with a byte-order mark and went to the hook instead.
  EXPECT_EQ(read, "A<bad>B");
  EXPECT_EQ(skipped, (std::vector<std::string>{"2:  cont", "6:stray", "9:\xEF\xBB\xBF*C: 3", "11:last"}));
}

// Keywords, words, blanks and values are taken a run at a time: a run that
// reaches the end of the data gives the end, and lines still count at every
// kind of line end.
TEST(MdlStatements, RunsThatReachTheEndGiveTheEnd) {
  // Each text ends in the middle of a run, and that partial statement or line yields the end with
  // no BAD result before it.
  const StatementCase cases[] = {
      {"keyword", "*A: 1\n*Key", "[A|||1]<end>"},
      {"blanks after the keyword", "*A: 1\n*Key  \t", "[A|||1]<end>"},
      {"word", "*A: 1\n*Key word", "[A|||1]<end>"},
      {"blanks after the colon", "*A: 1\n*Key:  ", "[A|||1]<end>"},
      {"value in braces", "*A: 1\n*Key: {a b", "[A|||1]<end>"},
      {"skipped line", "*A: 1\nstray", "[A|||1]<end>"},
  };
  for (const StatementCase& c : cases) {
    EXPECT_EQ(Describe(ReadAllStatements(c.text)), c.expected) << c.name;
  }
  const std::string text = "*A: x\rcont one\r\r*B: 2\r\nmore\n\r*C: {a\rb}\rlast\r";
  std::vector<std::string> skipped;
  MdlReader* reader = MdlReaderOpenMemory(text.data(), static_cast<DWORD>(text.size()));
  reader->skippedLine = [](void* user, UINT line, const char* bytes, UINT length) {
    static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(line) + ":" + std::string(bytes, length));
  };
  reader->skippedLineUser = &skipped;
  MdlStatement* statement = MdlStatementCreate();
  std::string read;
  while (MdlReadStatement(statement, reader) == MDL_READ_OK) {
    read += std::to_string(reader->statementLine) + statement->keyword.bytes + "=" + statement->value.bytes + ";";
  }
  MdlStatementFree(statement);
  MdlReaderClose(reader);
  EXPECT_EQ(read, "1A=x;4B=2;7C={a\rb};");
  EXPECT_EQ(skipped, (std::vector<std::string>{"2:cont one", "5:more", "9:last"}));
}

// MdlReadByte returns 0 when it read a byte and 1 at the end, and at the end it leaves the output
// byte as it was.
TEST(MdlStatements, ReaderGivesEndWithoutTouchingTheByte) {
  const char data[] = "x";
  MdlReader* reader = MdlReaderOpenMemory(data, 1);
  BYTE b = 0;
  EXPECT_EQ(MdlReadByte(reader, &b), 0);
  EXPECT_EQ(b, 'x');
  b = 0x55;
  EXPECT_EQ(MdlReadByte(reader, &b), 1);
  EXPECT_EQ(b, 0x55);
  MdlReaderClose(reader);
}

TEST(MdlStatements, LongValuesGrowTheText) {
  std::string value(5000, 'v');
  // Two results are expected: the 5000-byte value in full, then the end.
  auto items = ReadAllStatements("*Key: " + value + "\n");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].value, value);
}

// Tests here switch the machine's ANSI code page, which decides which bytes the reader takes as
// lead bytes of double-byte characters.
class MdlCodePageTest : public zwin_test::MachineTest {
 protected:
  void UseCodePage(UINT codePage) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.ansiCodePage = codePage;
    zwin::SetMachineProfile(profile);
  }
};

// 0x81 0x7B is one double-byte character on code page 932 whose trail byte
// is '{'; on 1252 it is two characters and the '{' opens a brace.
TEST_F(MdlCodePageTest, DoubleByteTrailByteIsNotABrace) {
  // On 932 the braces close after "\x81{" and Next follows; on 1252 the second '{' stays open to
  // the end of the data, so the only result is the end.
  const std::string text = "*Key: {\x81{}\n*Next: 1\n";
  UseCodePage(932);
  EXPECT_EQ(Describe(ReadAllStatements(text)), "[Key|||{\x81{}][Next|||1]<end>");
  UseCodePage(1252);
  EXPECT_EQ(Describe(ReadAllStatements(text)), "<end>");
}

// ---------------------------------------------------------------------------
// Quoted strings.

struct QuotedCase {
  // input is the text handed to the decoder; it is decoded in place over the same buffer.
  std::string input;
  std::string bytes;  // decoded, without the NUL
  // Decoded byte count plus one for the NUL, but 0 when nothing was decoded: "ab" gives 3, an
  // empty string gives 0.
  UINT length;
  // The byte right after the closing quote, or 0 at the end of the data.
  char terminator;
};

TEST(MdlValues, DecodesQuotedStrings) {
  // From these cases: '%' takes the next byte as it is, hex pairs in angle brackets become bytes
  // in either letter case, an odd digit is dropped ("<414>" gives "A"), a non-hex byte in the
  // brackets leaves nothing, CR LF inside quotes is dropped, and a NUL from "<00>" stays in the
  // bytes.
  const QuotedCase cases[] = {
      {"\"a%\"b<41 42>c\"", "a\"bABc", 7, 0},
      {"x \"ab\" y", "ab", 3, ' '},
      {"\"\"", "", 0, 0},
      {"no quote", "", 0, 0},
      {"\"a\r\nb\"", "ab", 3, 0},
      {"\"<4>\"", "", 0, 0},
      {"\"<414>\"", "A", 2, 0},
      {"\"<6a6A>\"", "jj", 3, 0},
      {"\"<4g1>\"", "", 0, 0},
      {"\"ab%", "ab", 3, 0},
      {"\"<41", "A", 2, 0},
      {"\"%<%%\"", "<%", 3, 0},
      {"\"a<00>b\"", std::string("a\0b", 3), 4, 0},
      {"\"<41\"more\"", "A", 2, 'm'},
  };
  for (const QuotedCase& c : cases) {
    std::vector<char> buffer(c.input.begin(), c.input.end());
    buffer.push_back(0);
    // The 99 and 0xEE sentinels show that the call writes length and terminator in every case.
    UINT length = 99, used = 0;
    BYTE terminator = 0xEE;
    EXPECT_EQ(MdlDecodeQuoted(buffer.data(), &length, &used, &terminator), 1);
    EXPECT_EQ(length, c.length) << c.input;
    EXPECT_EQ(std::string(buffer.data(), c.bytes.size()), c.bytes) << c.input;
    EXPECT_EQ(terminator, static_cast<BYTE>(c.terminator)) << c.input;
    EXPECT_LE(used, c.input.size()) << c.input;
    // used indexes the terminator byte, which is the NUL when the string ends the data.
    EXPECT_EQ(static_cast<BYTE>(buffer[used]), terminator) << c.input;
  }
}

TEST(MdlValues, TakesQuotedStringsAndMovesPast) {
  char bytes[] = "{ \"one\" \"\" \"two\" }";
  // The length field serves as the read position here: it starts at 0 and each take moves it
  // forward.
  MdlText text{sizeof(bytes) - 1, 0, bytes};
  BYTE end = 0;
  // The taken bytes are a separate NUL-terminated copy released with MdlFree; end receives the
  // byte after the closing quote.
  char* one = MdlTakeQuotedBytes(&text, &end);
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one, "one");
  EXPECT_EQ(end, ' ');
  MdlFree(one);
  // An empty string gives null and leaves the cursor.
  UINT cursor = text.length;
  EXPECT_EQ(MdlTakeQuotedBytes(&text, &end), nullptr);
  EXPECT_EQ(text.length, cursor);

  char wideBytes[] = "\"UIRes\"";
  MdlText wideText{sizeof(wideBytes) - 1, 0, wideBytes};
  // The wide form decodes the same way; end is 0 because the closing quote is the last byte.
  WCHAR* wide = MdlTakeQuotedWide(&wideText, &end);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"UIRes");
  EXPECT_EQ(end, 0);
  MdlFree(wide);
}

// ---------------------------------------------------------------------------
// Tokens and numbers.

TEST(MdlValues, TokensStopAtTheTerminatingNul) {
  char bytes[] = "  *abc def";
  MdlText text{sizeof(bytes) - 1, 0, bytes};
  BYTE end = 0xEE;
  // Leading blanks and the '*' are skipped before the token.
  EXPECT_STREQ(MdlNextToken(&text, &end), "abc");
  EXPECT_EQ(end, ' ');
  EXPECT_STREQ(MdlNextToken(&text, &end), "def");
  EXPECT_EQ(end, 0);
  // The cursor stops on the terminating NUL, so further calls find nothing and stay put.
  EXPECT_EQ(text.length, sizeof(bytes) - 1);  // at the NUL, not past it
  EXPECT_EQ(MdlNextToken(&text, &end), nullptr);
  EXPECT_EQ(text.length, sizeof(bytes) - 1);
  // A missing target byte gives null and leaves the cursor where it was.
  EXPECT_EQ(MdlSkipPast(&text, 'x'), nullptr);
  EXPECT_EQ(text.length, sizeof(bytes) - 1);
}

TEST(MdlValues, WordsLeaveBracesAndQuotesInPlace) {
  char bytes[] = "IDList{A}\"c\" last:";
  MdlText text{sizeof(bytes) - 1, 0, bytes};
  BYTE end = 0;
  char word[kMdlTokenMax];
  // A word stops at '{', '}' or '"' without taking it, so the test steps over those bytes itself;
  // a quote right at the cursor gives an empty word, not null.
  EXPECT_STREQ(MdlNextWord(&text, word, &end), "IDList");
  EXPECT_EQ(end, '{');
  EXPECT_EQ(MdlPeek(&text), '{');
  ++text.length;
  EXPECT_STREQ(MdlNextWord(&text, word, &end), "A");
  EXPECT_EQ(MdlPeek(&text), '}');
  ++text.length;
  EXPECT_STREQ(MdlNextWord(&text, word, &end), "");
  EXPECT_EQ(MdlPeek(&text), '"');
  text.length += 3;
  EXPECT_STREQ(MdlNextWord(&text, word, &end), "last");
  // A ':' ending a word is taken, unlike a brace, so the next peek sees the NUL.
  EXPECT_EQ(end, ':');
  EXPECT_EQ(MdlPeek(&text), 0);
  EXPECT_EQ(MdlNextWord(&text, word, &end), nullptr);
  // The text is left as it was.
  EXPECT_STREQ(bytes, "IDList{A}\"c\" last:");
}

TEST(MdlValues, LongWordsAreCutButPassedWhole) {
  std::string bytes = std::string(kMdlTokenMax + 5, 'w') + " next";
  MdlText text{static_cast<UINT>(bytes.size()), 0, bytes.data()};
  BYTE end = 0;
  char word[kMdlTokenMax];
  // A word longer than the buffer keeps its first kMdlTokenMax - 1 bytes, yet the cursor moves
  // past all of it, so the next word is "next".
  EXPECT_EQ(std::string(MdlNextWord(&text, word, &end)), std::string(kMdlTokenMax - 1, 'w'));
  EXPECT_EQ(end, ' ');
  EXPECT_STREQ(MdlNextWord(&text, word, &end), "next");
}

TEST(MdlValues, IntegersAreClampedTo32Bits) {
  // 4294967295 wraps to -1, a twenty-digit number saturates to -1, 2147483648 becomes 0x80000000,
  // and a bare sign or a non-digit reads nothing.
  struct {
    const char* text;
    LONG value;
    UINT used;
  } const cases[] = {
      {"42", 42, 2},           {"-42x", -42, 3},           {"x", 0, 0},
      {"-", 0, 0},             {"4294967295", -1, 10},     {"99999999999999999999", -1, 20},
      {"2147483648", static_cast<LONG>(0x80000000u), 10}, {"007", 7, 3},
  };
  for (const auto& c : cases) {
    // 99 is a sentinel so a missing write of used would show.
    UINT used = 99;
    EXPECT_EQ(MdlParseSignedInt(c.text, &used), c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
  char bytes[] = " \n -42x";
  MdlText text{sizeof(bytes) - 1, 0, bytes};
  BYTE end = 0;
  // MdlNextInt skips blanks and line ends before the sign and stops on the first non-digit.
  EXPECT_EQ(MdlNextInt(&text, &end), -42);
  EXPECT_EQ(end, 'x');
  EXPECT_EQ(MdlNextInt(&text, &end), 0);  // a non-digit does not move the cursor
  EXPECT_EQ(MdlPeek(&text), 'x');
  // MdlAtoi accepts a leading blank and a '+', and a null string gives 0.
  EXPECT_EQ(MdlAtoi(" +12"), 12);
  EXPECT_EQ(MdlAtoi(nullptr), 0);
}

TEST(MdlValues, ScansExpressionTokens) {
  char bytes[] = "12ab 12==3 (x)!=y \"";
  MdlText text{sizeof(bytes) - 1, 0, bytes};
  struct {
    int kind;
    const char* token;
  } const expected[] = {
      {MDL_TOKEN_NAME, "12ab"},    {MDL_TOKEN_NUMBER, "12"},  {MDL_TOKEN_OPERATOR, "=="},
      {MDL_TOKEN_NUMBER, "3"},     {MDL_TOKEN_BRACKET, "("},  {MDL_TOKEN_NAME, "x"},
      {MDL_TOKEN_BRACKET, ")"},    {MDL_TOKEN_OPERATOR, "!="}, {MDL_TOKEN_NAME, "y"},
      {MDL_TOKEN_OTHER, "\""},     {MDL_TOKEN_OTHER, ""},     {MDL_TOKEN_OTHER, ""},
  };
  char token[kMdlTokenMax];
  for (const auto& e : expected) {
    EXPECT_EQ(MdlScanExprToken(&text, token), e.kind) << e.token;
    EXPECT_STREQ(token, e.token);
  }
  // Every byte taken became a blank; the terminating NUL is still there.
  EXPECT_EQ(std::string(bytes), std::string(sizeof(bytes) - 1, ' '));
  EXPECT_EQ(text.length, sizeof(bytes) - 1);

  // kMdlTokenMax bytes leave no room for the NUL in the token buffer, so this name is reported as
  // too long.
  std::string longName(kMdlTokenMax, 'n');
  std::vector<char> buffer(longName.begin(), longName.end());
  buffer.push_back(0);
  MdlText longText{static_cast<UINT>(longName.size()), 0, buffer.data()};
  EXPECT_EQ(MdlScanExprToken(&longText, token), MDL_TOKEN_TOO_LONG);
  longName.pop_back();  // 127 bytes fit
  buffer.assign(longName.begin(), longName.end());
  buffer.push_back(0);
  // The vector was reassigned, so longText is rebuilt over the current buffer data.
  longText = MdlText{static_cast<UINT>(longName.size()), 0, buffer.data()};
  EXPECT_EQ(MdlScanExprToken(&longText, token), MDL_TOKEN_NAME);
}

TEST(MdlValues, LabelsAndReferences) {
  // The number is read from the first digit, a '-' anywhere before the digits makes it negative
  // ("1-2" gives -12), a blank ends it, and an eleven-digit value gives -1.
  EXPECT_EQ(MdlLabelNumber("Judge12"), 12);
  EXPECT_EQ(MdlLabelNumber("7=PaperRule"), 7);
  EXPECT_EQ(MdlLabelNumber("1-2"), -12);
  EXPECT_EQ(MdlLabelNumber("12 34"), 12);
  EXPECT_EQ(MdlLabelNumber("99999999999"), -1);
  EXPECT_STREQ(MdlLabelName("7=PaperRule"), "PaperRule");
  // The name is the text after '='; a label without '=' has none.
  EXPECT_EQ(MdlLabelName("7"), nullptr);

  struct {
    const char* ref;
    DWORD kind;
    DWORD number;
  } const refs[] = {
      {"Judge3", MDL_REF_JUDGE, 3},     {"Item4", MDL_REF_ITEM, 4},
      {"Action5", MDL_REF_ACTION, 5},   {"Transact6", MDL_REF_TRANSACT, 6},
      {"AlertAction3", MDL_REF_ALERT_ACTION, 3}, {"Alert3", MDL_REF_ALERT, 3},
      {"NULL", 0, 0},                   {"PaperRule", MDL_REF_NAME, 0},
      {"Judge70000", MDL_REF_JUDGE, 70000 & 0xFFFF},
  };
  // MdlRefKind packs the kind in the high 16 bits and the number in the low 16, so 70000 keeps
  // 4464; "NULL" gives 0 and a plain name gives the name kind with number 0.
  for (const auto& r : refs) {
    DWORD value = MdlRefKind(r.ref);
    EXPECT_EQ(value >> 16, r.kind) << r.ref;
    EXPECT_EQ(value & 0xFFFF, r.number) << r.ref;
  }
}

TEST(MdlValues, SmallHelpers) {
  EXPECT_EQ(MdlHexDigitValue('0'), 0);
  EXPECT_EQ(MdlHexDigitValue('a'), 10);
  EXPECT_EQ(MdlHexDigitValue('F'), 15);
  // A non-hex byte maps to 16, one past the largest digit value.
  EXPECT_EQ(MdlHexDigitValue('G'), 16);
  EXPECT_EQ(MdlBoolValue("True"), 1);
  EXPECT_EQ(MdlBoolValue("False"), 0);
  // Only the exact spellings count: "true" is not True.
  EXPECT_EQ(MdlBoolValue("true"), 0);
  struct {
    const char* s;
    int digits, alnum;
  } const strs[] = {{"", 1, 1}, {"0123", 1, 1}, {"12a", 0, 1}, {"a-b", 0, 0}, {"\xE9", 0, 0}};
  // An empty string passes both checks, and a byte above 0x7F passes neither.
  for (const auto& s : strs) {
    EXPECT_EQ(StrIsDigits(s.s), s.digits) << s.s;
    EXPECT_EQ(StrIsAlnum(s.s), s.alnum) << s.s;
  }
  // Character classes: a byte may be in several.
  EXPECT_TRUE(MdlIs('/', MDL_CC_SEPARATOR) && MdlIs('/', MDL_CC_KEYWORD) && !MdlIs('/', MDL_CC_WORD));
  EXPECT_TRUE(MdlIs('{', MDL_CC_SEPARATOR) && MdlIs('{', MDL_CC_WORD) && !MdlIs('{', MDL_CC_KEYWORD));
  EXPECT_TRUE(MdlIs('-', MDL_CC_WORD) && !MdlIs('-', MDL_CC_SEPARATOR));
  EXPECT_TRUE(MdlIs('b', MDL_CC_HEX_LETTER) && !MdlIs('g', MDL_CC_HEX_LETTER));
  // Bytes 0 and 0x80 belong to no class.
  EXPECT_EQ(g_mdlCharClass[0x80], 0);
  EXPECT_EQ(g_mdlCharClass[0], 0);
}

TEST(MdlNames, FirstEntryWinsAndListsAreSeparate) {
  MdlNamesBegin();
  // Adding always returns 1, even for a repeated or empty name; the first value stays, and the
  // empty name is never found.
  EXPECT_EQ(MdlNameAdd("Rule", 5, MDL_RULE_JUDGE), 1);
  EXPECT_EQ(MdlNameAdd("Rule", 6, MDL_RULE_JUDGE), 1);
  EXPECT_EQ(MdlNameAdd("", 7, MDL_RULE_JUDGE), 1);
  // Values are kept as 16 bits, so 0x12345 is found as 0x2345.
  EXPECT_EQ(MdlNameAdd("Big", 0x12345, MDL_RULE_ITEM), 1);
  EXPECT_EQ(MdlNameFind("Rule", MDL_RULE_JUDGE), 5);
  // Each rule kind has its own list, so a judge name is not found as an item.
  EXPECT_EQ(MdlNameFind("Rule", MDL_RULE_ITEM), 0);
  EXPECT_EQ(MdlNameFind("Big", MDL_RULE_ITEM), 0x2345);
  EXPECT_EQ(MdlNameFind("", MDL_RULE_JUDGE), 0);
  MdlNamesEnd();
  // MdlNamesEnd drops every entry, so lookups after it give 0.
  EXPECT_EQ(MdlNameFind("Rule", MDL_RULE_JUDGE), 0);
}

}  // namespace
