// Text conversion between the ANSI code page and UTF-16, and the fixed-point
// formatter.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/items/items_fixture.h"
#include "services/text_convert.h"
#include "settings/devmode_layout.h"
#include "support/machine_fixture.h"
#include "zwin/errors.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

namespace {

class TextConvert : public zwin_test::MachineTest {
 protected:
  // The conversions read the ANSI code page from the machine profile, so changing it here changes
  // how bytes are mapped.
  static void SetCodePage(UINT page) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.ansiCodePage = page;
    zwin::SetMachineProfile(profile);
  }
};

TEST_F(TextConvert, AnsiToWide) {
  struct Case {
    const char* text;
    int size;
    const char16_t* expected;
  } cases[] = {
      {"abcdef", 4, u"abc"},  {"abcdef", 7, u"abcdef"}, {"abcdef", 0, u"abcdef"}, {"abcdef", -3, u"abcdef"},
      {"abc", 1, u""},        {"", 5, u""},             {nullptr, 3, u""},        {"caf\xE9", 0, u"caf\u00E9"},
  };
  for (const Case& c : cases) {
    char16_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(buffer, AnsiToWide(buffer, c.text, c.size));
    EXPECT_EQ(std::u16string(c.expected), buffer) << (c.text ? c.text : "null") << " " << c.size;
    // This is the number of cells the call may write. For "abcdef" with size 0 it is 6 + 1 = 7, so
    // cells 7 to 15 must still hold '#'.
    int used = c.size >= 1 ? c.size : static_cast<int>(std::strlen(c.text ? c.text : "")) + 1;
    for (int i = used; i < 16; ++i) EXPECT_EQ(u'#', buffer[i]) << "written past the size";
  }
}

TEST_F(TextConvert, AnsiToWideKeepsDoubleByteCharactersWhole) {
  SetCodePage(932);
  std::string sjis = zwin::Utf16ToAnsi(u"\u65E5\u672C\u8A9E");  // three double-byte characters
  ASSERT_EQ(6u, sjis.size());
  char16_t buffer[8];
  // A size of 3 leaves room for two characters and a terminator. Each two-byte character becomes
  // one whole character.
  AnsiToWide(buffer, sjis.c_str(), 3);
  EXPECT_EQ(std::u16string(u"\u65E5\u672C"), buffer);
}

TEST_F(TextConvert, WideToAnsiAlwaysEndsWithinTheSize) {
  struct Case {
    UINT codePage;
    const char16_t* text;
    int size;
    std::u16string expected;  // as UTF-16 of the bytes kept
  } cases[] = {
      {1252, u"abcdef", 7, u"abcdef"},
      {1252, u"abcdef", 6, u"abcde"},
      {1252, u"abcdef", 0, u"abcdef"},
      {1252, u"abcdef", 1, u""},
      {1252, u"caf\u00E9", 0, u"caf\u00E9"},
      {932, u"\u65E5\u672C\u8A9E", 4, u"\u65E5"},     // never half of a character
      {932, u"\u65E5\u672C\u8A9E", 5, u"\u65E5\u672C"},
      {932, u"a\u65E5b", 3, u"a"},
      {932, u"\u65E5\u672C\u8A9E", 0, u"\u65E5"},     // length + 1 = 4 bytes
      {932, u"\u65E5\u672C\u8A9E", 7, u"\u65E5\u672C\u8A9E"},
      // UTF-8: three bytes a character, four for a pair, never cut inside.
      {65001, u"\u65E5\u672C\u8A9E", 6, u"\u65E5"},
      {65001, u"\u65E5\u672C\u8A9E", 8, u"\u65E5\u672C"},
      {65001, u"\u65E5\u672C\u8A9E", 0, u"\u65E5"},  // length + 1 = 4 bytes
      {65001, u"\u65E5\u672C\u8A9E", 10, u"\u65E5\u672C\u8A9E"},
      {65001, u"a\U0001F600b", 5, u"a"},
      {65001, u"a\U0001F600b", 6, u"a\U0001F600"},
  };
  for (const Case& c : cases) {
    SetCodePage(c.codePage);
    char buffer[16];
    std::memset(buffer, '#', sizeof(buffer));
    // A cut text is no failure: the last error stays as it was.
    SetLastError(1234);
    EXPECT_EQ(buffer, WideToAnsi(buffer, c.text, c.size));
    EXPECT_EQ(1234u, GetLastError());
    // This recomputes the size the conversion used: 0 means the UTF-16 length + 1. The terminator
    // must sit in the last byte, with nothing written after it.
    int size = c.size > 0 ? c.size : static_cast<int>(std::u16string(c.text).size()) + 1;
    EXPECT_EQ(0, buffer[size - 1]) << "no terminator within the size";
    for (int i = size; i < 16; ++i) EXPECT_EQ('#', buffer[i]) << "written past the size";
    // The kept bytes are decoded back through the current code page and compared as UTF-8.
    EXPECT_EQ(zwin::Utf16ToUtf8(c.expected), zwin::Utf16ToUtf8(zwin::AnsiToUtf16(buffer)))
        << zwin::Utf16ToUtf8(c.text) << " " << c.size;
  }
}

TEST_F(TextConvert, FormatFixedPoint) {
  struct Case {
    LONG divisor;
    LONG value;
    const char16_t* expected;
  } cases[] = {
      {100, 1234, u"12.34"},   {10000, 12345, u"1.2345"}, {1, 5, u"5"},       {50, 1234, u"12.34"},
      {100000, 1234, u"1234"}, {10, 5, u"0.5"},           {1000, 7, u"0.007"}, {0, 42, u"42"},
      {-10, 42, u"42"},        {100, 0, u"0.00"},         {100, -1234, u"-12.34"},
      {10, -5, u"-0.5"},       {1, -5, u"-5"},
  };
  for (const Case& c : cases) {
    WCHAR buffer[32];
    // With a null context the separator is always a point.
    EXPECT_EQ(std::u16string(c.expected), FormatFixedPoint(buffer, c.divisor, c.value, nullptr))
        << c.divisor << " " << c.value;
  }
}

TEST_F(TextConvert, FormatFixedPointWithTheDecimalCommaOfTheLanguage) {
  // Item 169 zdmLanguageID holds the language index.
  items_test::ItemContext context;
  struct Case {
    BYTE language;
    const char16_t* expected;
  } cases[] = {{0, u"12.34"}, {1, u"12.34"}, {2, u"12,34"}, {4, u"12,34"}, {15, u"12,34"}, {16, u"12.34"}};
  for (const Case& c : cases) {
    ItemSet(context.get(), 169, c.language);
    WCHAR buffer[32];
    EXPECT_EQ(std::u16string(c.expected), FormatFixedPoint(buffer, 100, 1234, context.get())) << int(c.language);
  }
}

TEST_F(TextConvert, DecimalPointToComma) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"No.10 (4.12 x 9.5 in)", u"No.10 (4,12 x 9,5 in)"},
      {u"1.5", u"1,5"},
      {u"", u""},
      {u"(a.b", u"(a,b"},
      {u"a.b(", u"a.b("},
      {u"a.b (c.d) e.f", u"a.b (c,d) e,f"},
      {u".", u","},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    text.push_back(0);
    // The conversion works in place and returns its argument.
    EXPECT_EQ(std::u16string(c.expected), DecimalPointToComma(text.data()));
  }
  EXPECT_EQ(nullptr, DecimalPointToComma(nullptr));
}

}  // namespace
