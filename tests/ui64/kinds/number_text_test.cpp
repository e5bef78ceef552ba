/*
 * Unit checks, without windows, of four helpers: parsing typed number text into a value scaled by
 * a divisor, counting a divisor's decimals, putting one value into a format string, and placing a
 * slider thumb on a track.
 */
#include <gtest/gtest.h>

#include <climits>

#include "kinds/number_text.h"
#include "kinds/slider_geometry.h"
#include "kinds/value_format.h"

namespace {

// One input with its expected result under each decimal separator; every listed case expects the
// same result for both.
struct ParseCase {
  const char16_t* text;
  LONG divisor;
  LONG point;  // with '.' as separator
  LONG comma;  // with ',' as separator (the text's '.' replaced by ',')
};

std::u16string WithComma(const char16_t* text) {
  std::u16string s = text;
  for (char16_t& c : s)
    if (c == u'.') c = u',';
  return s;
}

TEST(ParseNumberText, CasesWithBothSeparators) {
  const ParseCase cases[] = {
      {u"12.345", 100, 1234, 1234},
      {u"7", 100, 700, 700},
      {u"-1.5", 100, -150, -150},
      {u"abc", 100, 0, 0},
      {u"", 100, 0, 0},
      {u"  x-3 mm", 10, -30, -30},
      {u"12.345", 0, 12, 12},
      {u"12.345", 1, 12, 12},
      {u"12.345", 10, 123, 123},
      {u"12.345", 10000, 123450, 123450},
      // Divisors that are no power of ten show no decimals and end.
      {u"12.345", 5, 12, 12},
      {u"12.345", 250, 12, 12},
      {u"12.345", -100, 12, 12},
      // The signed 32-bit range, before every multiply and add.
      {u"21474836.47", 100, 2147483647, 2147483647},
      {u"21474836.48", 100, 0, 0},
      {u"-21474836.48", 100, INT_MIN, INT_MIN},
      {u"-21474836.49", 100, 0, 0},
      {u"99999999999", 0, 0, 0},
      {u"30000000", 100, 0, 0},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseNumberTextWith(c.text, c.divisor, u'.'), c.point) << "text " << std::u16string(c.text).size();
    EXPECT_EQ(ParseNumberTextWith(WithComma(c.text).c_str(), c.divisor, u','), c.comma);
  }
}

TEST(ParseNumberText, OtherSeparatorEndsTheNumber) {
  // Parsing stops at a separator other than the chosen one, so 12 times divisor 100 gives 1200;
  // null text gives 0.
  EXPECT_EQ(ParseNumberTextWith(u"12,345", 100, u'.'), 1200);
  EXPECT_EQ(ParseNumberTextWith(u"12.345", 100, u','), 1200);
  EXPECT_EQ(ParseNumberTextWith(nullptr, 100, u'.'), 0);
  // A power-of-ten divisor gives its exponent, 1000 giving 3; any other divisor gives 0.
  EXPECT_EQ(NumberTextDecimals(1000), 3);
  EXPECT_EQ(NumberTextDecimals(250), 0);
}

TEST(FormatOneValue, OnlyOneNumberAndPercent) {
  WCHAR out[64];
  struct {
    const char16_t* format;
    const char16_t* shown;
  } cases[] = {
      {u"%d dpi", u"-42 dpi"},   {u"100%%", u"100%"},         {u"%s", u"%s"},
      {u"%d %d", u"-42 %d"},     {u"%x %ld %5d", u"%x %ld %5d"}, {u"end %", u"end %"},
      {u"", u""},
  };
  // Only the first %d takes the value and %% becomes %; other specifiers and a lone % are copied
  // as written.
  for (const auto& c : cases) EXPECT_EQ(std::u16string(FormatOneValue(out, 64, c.format, -42)), c.shown);
  EXPECT_EQ(std::u16string(FormatOneValue(out, 64, u"%d", INT_MIN)), u"-2147483648");
  // A 4-character buffer keeps 3 characters and the terminator.
  EXPECT_EQ(std::u16string(FormatOneValue(out, 4, u"abcdef", 0)), u"abc");
}

TEST(SliderThumbLeft, SixtyFourBitTrack) {
  // On a 200-pixel track with a 16-pixel thumb, values 0, 50 and 100 of 0..100 give 16, 92 and
  // 168.
  EXPECT_EQ(SliderThumbLeft(0, 200, 16, 0, 0, 100), 16);
  EXPECT_EQ(SliderThumbLeft(0, 200, 16, 100, 0, 100), 168);
  EXPECT_EQ(SliderThumbLeft(0, 200, 16, 50, 0, 100), 92);
  EXPECT_EQ(SliderThumbLeft(0, 200, 16, 7, 7, 7), 16);
  // Track 100000 pixels times a range of 2^31 - 1 overflows 32 bits.
  EXPECT_EQ(SliderThumbLeft(0, 100032, 16, INT_MAX, 0, INT_MAX), 100000);
  EXPECT_EQ(SliderThumbLeft(0, 100032, 16, 0, INT_MIN, INT_MAX), 16 + 50000 - 1);
}

}  // namespace
