/*
 * Tests the wsprintf family and zwin's bounded snprintf-style forms against expected text. Cases
 * cover integer sizes and flags, widths and precision, UTF-16 versus ANSI string and character
 * conversions, the 1024-character limit and how cuts are reported. W and A wrap wvsprintfW and
 * wvsprintfA in 1100-unit buffers, larger than that limit. The double-byte test switches the ANSI
 * page through the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <string>

#include "text_fixture.h"
#include "zwin/text.h"

namespace {

using text_test::ZwinTextTest;

// Also checks that the returned count equals the length up to the first zero, so the count
// excludes the terminator.
std::u16string W(const WCHAR* fmt, ...) {
  WCHAR buf[1100];
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfW(buf, fmt, ap);
  va_end(ap);
  EXPECT_EQ(n, static_cast<int>(std::u16string(buf).size()));
  return std::u16string(buf, static_cast<size_t>(n));
}

// Unlike W, this does not check the count against the string length.
std::string A(const char* fmt, ...) {
  char buf[1100];
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(buf, fmt, ap);
  va_end(ap);
  return std::string(buf, static_cast<size_t>(n));
}

TEST_F(ZwinTextTest, FormatNumbersWithWindowsWidths) {
  LONG negative = -5;
  DWORD all = 0xFFFFFFFFu;
  EXPECT_EQ(W(u"%d|%i|%u", -42, 7, 42u), u"-42|7|42");
  EXPECT_EQ(W(u"%u|%x|%X|%o", -1, 255, 0xBEEFu, 8), u"4294967295|ff|BEEF|10");
  // long is 32-bit: %ld takes a LONG and leaves the next argument in place.
  EXPECT_EQ(W(u"%ld|%lu|%lx|%d", negative, all, all, 9), u"-5|4294967295|ffffffff|9");
  EXPECT_EQ(W(u"%I64d|%I64u|%I64x", INT64_MIN, UINT64_MAX, 0x123456789ABCull),
            u"-9223372036854775808|18446744073709551615|123456789abc");
  EXPECT_EQ(W(u"%lld|%I32d|%Iu|%zu", -3LL, -4, SIZE_MAX, size_t{5}), u"-3|-4|18446744073709551615|5");
  // %h keeps 16 bits and %hh 8: 70000 - 65536 = 4464 and 300 - 256 = 44.
  EXPECT_EQ(W(u"%hd|%hu|%hhd", 70000, 65536 + 7, 300), u"4464|7|44");
  EXPECT_EQ(W(u"%ld.%01d", 21L / 10, 21 % 10), u"2.1");
  EXPECT_EQ(W(u"%ld.%04u", 123456L / 10000, 123456u % 10000), u"12.3456");
  // %p prints 16 zero-padded upper-case hex digits.
  EXPECT_EQ(W(u"%p", reinterpret_cast<void*>(0x1234)), u"0000000000001234");
}

TEST_F(ZwinTextTest, FormatWidthsPaddingAndPrecision) {
  EXPECT_EQ(W(u"[%5d]", 42), u"[   42]");
  EXPECT_EQ(W(u"[%-5d]", 42), u"[42   ]");
  EXPECT_EQ(W(u"[%05d]", -42), u"[-0042]");
  EXPECT_EQ(W(u"[%02d:%02d:%02d]", 7, 5, 30), u"[07:05:30]");
  EXPECT_EQ(W(u"[%04d%02d%02d]", 2024, 1, 9), u"[20240109]");
  EXPECT_EQ(W(u"[%.3d]", 7), u"[007]");
  EXPECT_EQ(W(u"[%6.3d]", -7), u"[  -007]");
  EXPECT_EQ(W(u"[%08.3d]", 7), u"[     007]");  // precision turns zero padding off
  EXPECT_EQ(W(u"[%-05d]", 3), u"[3    ]");
  EXPECT_EQ(W(u"[%#x|%#X|%#o|%#x]", 255, 255, 8, 0), u"[0xff|0XFF|010|0]");
  EXPECT_EQ(W(u"[%#06x]", 255), u"[0x00ff]");
  EXPECT_EQ(W(u"[%+d|% d|%+d]", 5, 5, -5), u"[+5| 5|-5]");
  EXPECT_EQ(W(u"[%*d|%-*d|%.*d]", 4, 1, 3, 2, 3, 9), u"[   1|2  |009]");
  // Precision 0 with the value 0 prints no digits at all.
  EXPECT_EQ(W(u"[%.0d]", 0), u"[]");
  EXPECT_EQ(W(u"[%6s|%-6s|%.2s|%4.1s]", u"abc", u"abc", u"abc", u"xyz"), u"[   abc|abc   |ab|   x]");
  EXPECT_EQ(W(u"[%3c|%-3c]", u'a', u'b'), u"[  a|b  ]");
}

TEST_F(ZwinTextTest, FormatStringAndCharacterWidths) {
  // W form: %s and %ls/%ws are UTF-16, %S and %hs ANSI (code page 1252 here).
  EXPECT_EQ(W(u"%s|%ls|%ws|%S|%hs", u"wide", u"l", u"w", "caf\xE9", "h"), u"wide|l|w|café|h");
  EXPECT_EQ(W(u"%c%C%lc%hc", u'ü', 'x', u'€', '\x80'), u"üx€€");
  // A form: %s and %hs ANSI, %S and %ls/%ws UTF-16.
  EXPECT_EQ(A("%s|%hs|%S|%ls|%ws", "ansi", "h", u"Ü", u"l", u"w"), "ansi|h|\xDC|l|w");
  // Characters the ANSI page lacks become '?'.
  EXPECT_EQ(A("%c%C%lc", 'a', u'é', u'中'), "a\xE9?");
  EXPECT_EQ(A("%d items", 3), "3 items");
  EXPECT_EQ(W(u"%s|%S", static_cast<const WCHAR*>(nullptr), static_cast<const char*>(nullptr)), u"(null)|(null)");
  EXPECT_EQ(W(u"100%%|%y|%f|%d", 1), u"100%|y|f|1");  // no floating point in wsprintf
}

TEST_F(ZwinTextTest, FormatDoubleByteTextIsNeverSplit) {
  UseAnsiCodePage(932);
  const char* nihon = "\x93\xFA\x96\x7B";  // 日本
  EXPECT_EQ(W(u"%S", nihon), u"日本");
  EXPECT_EQ(A("%S", u"日本"), nihon);
  // Precision counts bytes, but a cut never splits a double-byte character: %.3s keeps only the
  // first two bytes and %.1s keeps none.
  EXPECT_EQ(A("%.2s|%.3s|%.1s", nihon, nihon, nihon), "\x93\xFA|\x93\xFA|");
  EXPECT_EQ(A("%5.3s]", nihon), "   \x93\xFA]");

  char buf[8];
  std::memset(buf, 'Z', sizeof(buf));
  EXPECT_EQ(zwin_snprintf(buf, 3, "A%s", nihon), -1);  // room for two bytes: 'A' and half of 日
  EXPECT_STREQ(buf, "A");
  EXPECT_EQ(zwin_snprintf(buf, 4, "A%s", nihon), -1);
  EXPECT_STREQ(buf, "A\x93\xFA");
}

// Output stops at 1023 characters plus the terminator whatever the input length, and out[1024]
// keeps its fill. A null buffer returns 0.
TEST_F(ZwinTextTest, WsprintfStopsAt1024Characters) {
  std::u16string big(2000, u'x');
  std::u16string out(1100, u'#');
  EXPECT_EQ(wsprintfW(out.data(), u"%s", big.c_str()), 1023);
  EXPECT_EQ(out[1022], u'x');
  EXPECT_EQ(out[1023], 0);
  EXPECT_EQ(out[1024], u'#');

  std::string bigA(1500, 'y');
  std::string outA(1100, '#');
  EXPECT_EQ(wsprintfA(outA.data(), "ab%s", bigA.c_str()), 1023);
  EXPECT_EQ(outA[1023], 0);
  EXPECT_EQ(outA[1024], '#');
  EXPECT_EQ(wsprintfW(nullptr, u"x"), 0);
}

TEST_F(ZwinTextTest, BoundedFormsReportCuts) {
  WCHAR buf[16];
  auto fill = [&buf] { std::fill(std::begin(buf), std::end(buf), u'#'); };
  fill();
  // Returns the count without the terminator when the text fits, and -1 when it is cut.
  EXPECT_EQ(zwin_snwprintf(buf, 8, u"%d-%d", 12, 34), 5);
  EXPECT_EQ(std::u16string(buf), u"12-34");
  EXPECT_EQ(zwin_snwprintf(buf, 6, u"%s", u"abcde"), 5);  // exactly fits with its terminator
  EXPECT_EQ(std::u16string(buf), u"abcde");
  fill();
  EXPECT_EQ(zwin_snwprintf(buf, 5, u"%s", u"abcde"), -1);
  EXPECT_EQ(std::u16string(buf), u"abcd");  // always terminated
  EXPECT_EQ(buf[5], u'#');                  // nothing written past the count
  EXPECT_EQ(zwin_snwprintf(buf, 3, u"%s", u"a\U0001F600"), -1);
  EXPECT_EQ(std::u16string(buf), u"a");  // half a surrogate pair is dropped
  fill();
  EXPECT_EQ(zwin_snwprintf(buf, 0, u"abc"), -1);
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(zwin_snwprintf(nullptr, 0, u"%d", 12345), 5);
  EXPECT_EQ(zwin_scwprintf(u"%s=%d", u"key", 100), 7);
  EXPECT_EQ(zwin_scwprintf(u"%99999999d", 1), 99999999);  // counted, not stored

  // The bounded forms format floating point, which wsprintf does not (see the %f case above).
  EXPECT_EQ(zwin_snwprintf(buf, 16, u"%.2f|%g|%5.1f", 3.14159, 0.5, 2.24), 14);
  EXPECT_EQ(std::u16string(buf), u"3.14|0.5|  2.2");

  int target = 77;
  EXPECT_EQ(zwin_snwprintf(buf, 8, u"ab%n", &target), 2);
  EXPECT_EQ(target, 77);  // %n never writes

  char a[6];
  // sizeof(a) is 6: exactly five characters plus the terminator.
  EXPECT_EQ(zwin_snprintf(a, sizeof(a), "%ld|%s", -1L, "xy"), 5);
  EXPECT_STREQ(a, "-1|xy");
}

}  // namespace
