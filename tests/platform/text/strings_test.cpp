/*
 * Tests the lstr functions and zwin's runtime-style wide string helpers: copying, concatenation,
 * length, ordering with and without case, null handling, searching, case mapping, duplication, and
 * number parsing and printing. Only the ANSI comparison test uses the fixture, because it switches
 * the ANSI page with UseAnsiCodePage; the rest are plain tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "text_fixture.h"
#include "zwin/text.h"

namespace {

using text_test::ZwinTextTest;

TEST(ZwinStrings, LstrCopiesAndLengths) {
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  // lstrcpynW returns its destination.
  EXPECT_EQ(lstrcpynW(buf, u"abcdef", 4), buf);
  EXPECT_EQ(std::u16string(buf), u"abc");  // size 4: three characters and the terminator
  EXPECT_EQ(buf[4], u'#');
  lstrcpynW(buf, u"abc", 1);
  EXPECT_EQ(buf[0], 0);
  buf[0] = u'#';
  lstrcpynW(buf, u"abc", 0);
  EXPECT_EQ(buf[0], u'#');  // size 0 writes nothing
  lstrcpyW(buf, u"ab");
  lstrcatW(buf, u"cd");
  EXPECT_EQ(std::u16string(buf), u"abcd");
  EXPECT_EQ(lstrlenW(buf), 4);

  // Null pointers are tolerated as on Windows.
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
  EXPECT_EQ(lstrcpynW(buf, nullptr, 4), nullptr);
  EXPECT_EQ(lstrcatW(buf, nullptr), nullptr);

  char a[8];
  lstrcpynA(a, "abcdef", 3);
  EXPECT_STREQ(a, "ab");
  lstrcatA(a, "c");
  // lstrcpyA returns its destination, so subtracting 3 gets back to the start of a, and the whole
  // string is compared.
  EXPECT_STREQ(lstrcpyA(a + 3, "d") - 3, "abcd");
}

// Results are exactly -1, 0 or 1. Lower case orders before upper case in the case-sensitive
// compare, and null orders before any string and equals null. The case-insensitive compare folds
// non-ASCII letters too. The reversed call must give the negated result.
TEST(ZwinStrings, LstrcmpOrdersLikeWindows) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int cmp;
    int cmpi;
  };
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},   {u"a", u"B", -1, -1},       {u"a", u"A", -1, 0},  {u"B", u"a", 1, 1},
      {u"", u"a", -1, -1},      {u"ab", u"a", 1, 1},        {u"Äpfel", u"äPFEL", 1, 0},
      {u"ΣΟΦΙΑ", u"σοφια", 1, 0}, {nullptr, u"a", -1, -1}, {nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp) << (&c - cases);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi) << (&c - cases);
    EXPECT_EQ(lstrcmpW(c.b, c.a), -c.cmp) << (&c - cases);
  }
}

TEST_F(ZwinTextTest, AnsiComparesUseTheAnsiCodePage) {
  EXPECT_EQ(lstrcmpiA("\xC4pfel", "\xE4PFEL"), 0);  // Äpfel / äPFEL in 1252
  EXPECT_EQ(lstrcmpiA("abc", "ABD"), -1);
  EXPECT_EQ(lstrcmpA("a", "A"), -1);
  UseAnsiCodePage(932);
  EXPECT_EQ(lstrcmpiA("\x82\x81", "\x82\x60"), 0);  // full-width a / A
  EXPECT_EQ(lstrcmpiA("\x93\xFA\x96\x7B", "\x93\xFA\x96\x7B"), 0);
  // The two strings differ only in the second byte of a double-byte pair, and that byte must still
  // count as a difference.
  EXPECT_NE(lstrcmpiA("\x95\x5C", "\x95\x7C"), 0);
}

TEST(ZwinStrings, RuntimeStyleHelpers) {
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  zwin_wcsncpy(buf, u"ab", 5);
  EXPECT_EQ(std::u16string(buf, 5), std::u16string(u"ab\0\0\0", 5));  // padded with zeros
  EXPECT_EQ(buf[5], u'#');
  zwin_wcsncpy(buf, u"abcdef", 3);
  EXPECT_EQ(buf[3], 0);  // from the padding above: wcsncpy adds no terminator of its own
  zwin_wcscpy(buf, u"ab");
  zwin_wcsncat(buf, u"cdef", 2);
  EXPECT_EQ(std::u16string(buf), u"abcd");
  EXPECT_EQ(zwin_wcslen(u"abcd"), 4u);
  EXPECT_EQ(zwin_wcsnlen(u"abcd", 2), 2u);

  const WCHAR* s = u"a\\b\\c";
  EXPECT_EQ(zwin_wcschr(s, u'\\'), s + 1);
  EXPECT_EQ(zwin_wcsrchr(s, u'\\'), s + 3);
  // Searching for 0 finds the terminator.
  EXPECT_EQ(zwin_wcschr(s, 0), s + 5);
  EXPECT_EQ(zwin_wcschr(s, u'z'), nullptr);
  EXPECT_EQ(zwin_wcsstr(s, u"b\\"), s + 2);
  // An empty needle matches at the start.
  EXPECT_EQ(zwin_wcsstr(s, u""), s);
  EXPECT_EQ(zwin_wcsstr(s, u"bc"), nullptr);
  const WCHAR* name = u"name?.txt";
  EXPECT_EQ(zwin_wcspbrk(name, u"*?"), name + 4);
  EXPECT_EQ(zwin_wcspbrk(name, u"|<"), nullptr);
  EXPECT_EQ(zwin_wcsspn(u"123abc", u"0123456789"), 3u);
  EXPECT_EQ(zwin_wcscspn(u"abc:def", u":;"), 3u);

  EXPECT_EQ(zwin_wcscmp(u"a", u"b"), -1);
  EXPECT_EQ(zwin_wcsncmp(u"abX", u"abY", 2), 0);
  EXPECT_EQ(zwin_wcsicmp(u"HeLLo", u"hello"), 0);
  EXPECT_LT(zwin_wcsicmp(u"_", u"A"), 0);  // compared as lower case
  EXPECT_EQ(zwin_wcsnicmp(u"ABCx", u"abcy", 3), 0);
  EXPECT_NE(zwin_wcsnicmp(u"ABCx", u"abcy", 4), 0);
  WCHAR up[] = u"straße é";
  // ß stays unchanged in upper case while é is mapped.
  EXPECT_EQ(std::u16string(zwin_wcsupr(up)), u"STRAßE É");
  EXPECT_EQ(std::u16string(zwin_wcslwr(up)), u"straße é");

  WCHAR* dup = zwin_wcsdup(u"copy");
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(std::u16string(dup), u"copy");
  std::free(dup);
  // A null source gives null.
  EXPECT_EQ(zwin_wcsdup(nullptr), nullptr);
}

TEST(ZwinStrings, NumberConversions) {
  struct Case {
    const WCHAR* text;
    int base;
    LONG asLong;
    ULONG asUlong;
    int consumed;
  };
  // consumed is end - text and includes leading spaces. Base 0 reads "0x" as hex and a leading 0
  // as octal, while base 10 stops "0x1A" after the 0. wcstol saturates on overflow, and wcstoul
  // saturates as well but negates negative values modulo 2^32. No digits or a bad base consume
  // nothing, leaving end at the start.
  const Case cases[] = {
      {u"  -12abc", 10, -12, 0xFFFFFFF4u, 5},
      {u"+7", 10, 7, 7, 2},
      {u"0x1A", 0, 26, 26, 4},
      {u"0x1A", 16, 26, 26, 4},
      {u"0x1A", 10, 0, 0, 1},
      {u"017", 0, 15, 15, 3},
      {u"zZ", 36, 35 * 36 + 35, 35 * 36 + 35, 2},
      {u"4294967296", 10, INT32_MAX, 0xFFFFFFFFu, 10},
      {u"-2147483649", 10, INT32_MIN, 0x7FFFFFFFu, 11},  // unsigned: negated modulo 2^32
      {u"-1", 10, -1, 0xFFFFFFFFu, 2},
      {u"abc", 10, 0, 0, 0},
      {u"", 10, 0, 0, 0},
      {u"12", 1, 0, 0, 0},  // bad base
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    WCHAR* end = nullptr;
    EXPECT_EQ(zwin_wcstol(c.text, &end, c.base), c.asLong);
    EXPECT_EQ(end - c.text, c.consumed);
    EXPECT_EQ(zwin_wcstoul(c.text, &end, c.base), c.asUlong);
    EXPECT_EQ(end - c.text, c.consumed);
  }
  EXPECT_EQ(zwin_wtoi(u" 102abc"), 102);
  // wtoi saturates at INT_MAX and INT_MIN, and null gives 0.
  EXPECT_EQ(zwin_wtoi(u"99999999999"), INT_MAX);
  EXPECT_EQ(zwin_wtoi(u"-99999999999"), INT_MIN);
  EXPECT_EQ(zwin_wtoi(nullptr), 0);
  EXPECT_EQ(zwin_wtol(u"-2147483648"), INT32_MIN);
  EXPECT_EQ(zwin_wtoi64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(zwin_wcstoui64(u"18446744073709551615", nullptr, 10), UINT64_MAX);
  EXPECT_EQ(zwin_wcstoi64(u"99999999999999999999", nullptr, 10), INT64_MAX);

  WCHAR buf[40];
  EXPECT_EQ(std::u16string(zwin_itow(102, buf, 10)), u"102");
  EXPECT_EQ(std::u16string(zwin_itow(INT_MIN, buf, 10)), u"-2147483648");
  // In base 16, a negative value prints its 32-bit two's complement bits.
  EXPECT_EQ(std::u16string(zwin_itow(-1, buf, 16)), u"ffffffff");
  EXPECT_EQ(std::u16string(zwin_ltow(-35, buf, 10)), u"-35");
  EXPECT_EQ(std::u16string(zwin_ultow(0xFFFFFFFFu, buf, 10)), u"4294967295");
  EXPECT_EQ(std::u16string(zwin_ultow(5, buf, 2)), u"101");
}

}  // namespace
