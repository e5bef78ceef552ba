#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text_fixture.h"
#include "zwin/text.h"

namespace {

using text_test::ZwinTextTest;

WCHAR OneW(LPWSTR (*f)(LPWSTR), WCHAR c) {
  return static_cast<WCHAR>(reinterpret_cast<UINT_PTR>(f(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
}

BYTE OneA(LPSTR (*f)(LPSTR), BYTE c) {
  return static_cast<BYTE>(reinterpret_cast<UINT_PTR>(f(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(c)))));
}

TEST_F(ZwinTextTest, CharUpperAndLowerOnWideText) {
  WCHAR s[] = u"abc äöü ÿ ß ω 1_z";
  EXPECT_EQ(CharUpperW(s), s);
  EXPECT_EQ(std::u16string(s), u"ABC ÄÖÜ Ÿ ß Ω 1_Z");
  CharLowerW(s);
  EXPECT_EQ(std::u16string(s), u"abc äöü ÿ ß ω 1_z");

  // A character in the low word instead of a pointer.
  EXPECT_EQ(OneW(CharUpperW, u'a'), u'A');
  EXPECT_EQ(OneW(CharUpperW, u'é'), u'É');
  EXPECT_EQ(OneW(CharLowerW, u'Ж'), u'ж');
  EXPECT_EQ(OneW(CharUpperW, u'1'), u'1');
  EXPECT_EQ(CharUpperW(nullptr), nullptr);

  WCHAR b[] = {u'a', 0, u'b', u'c'};
  EXPECT_EQ(CharUpperBuffW(b, 3), 3u);  // exactly the count, terminators included
  EXPECT_EQ(std::u16string(b, 4), std::u16string(u"A\0Bc", 4));
  EXPECT_EQ(CharUpperBuffW(nullptr, 3), 0u);
}

TEST_F(ZwinTextTest, CharUpperOnAnsiTextFollowsTheCodePage) {
  char s[] = "ab\xE4\xFF\xB5\xDF";  // a b ä ÿ µ ß in 1252
  CharUpperA(s);
  EXPECT_EQ(std::string(s), "AB\xC4\x9F\xB5\xDF");  // ÿ becomes Ÿ at 0x9F; µ and ß have no upper case here
  CharLowerA(s);
  EXPECT_EQ(std::string(s), "ab\xE4\xFF\xB5\xDF");
  EXPECT_EQ(OneA(CharUpperA, 0xE9), 0xC9);
  EXPECT_EQ(OneA(CharLowerA, 'Q'), 'q');

  UseAnsiCodePage(932);
  // The trail byte of a double-byte character is never changed, even where
  // it looks like a letter (0x83 0x61 is one katakana character).
  char j[] = "a\x83\x61z\x82\x81";
  CharUpperA(j);
  EXPECT_EQ(std::string(j), "A\x83\x61Z\x82\x81");
  char k[] = "\x83\x61" "b";
  EXPECT_EQ(CharUpperBuffA(k, 3), 3u);
  EXPECT_EQ(std::string(k), "\x83\x61" "B");
}

TEST_F(ZwinTextTest, CharNextAndPrevStepOverDoubleByteCharacters) {
  UseAnsiCodePage(932);
  const char* s = "a\x95\x5C" "b";  // a 表 b: the trail byte of 表 is 0x5C
  EXPECT_EQ(CharNextA(s), s + 1);
  EXPECT_EQ(CharNextA(s + 1), s + 3);
  EXPECT_EQ(CharNextA(s + 3), s + 4);
  EXPECT_EQ(CharNextA(s + 4), s + 4);  // stays on the terminator
  EXPECT_EQ(CharPrevA(s, s + 4), s + 3);
  EXPECT_EQ(CharPrevA(s, s + 3), s + 1);
  EXPECT_EQ(CharPrevA(s, s + 1), s);
  EXPECT_EQ(CharPrevA(s, s), s);
  const char* lone = "\x81";  // a lead byte before the terminator is one character
  EXPECT_EQ(CharNextA(lone), lone + 1);

  UseAnsiCodePage(1252);
  EXPECT_EQ(CharNextA(s + 1), s + 2);
  EXPECT_EQ(CharPrevA(s, s + 3), s + 2);

  const WCHAR* w = u"ab";
  EXPECT_EQ(CharNextW(w), w + 1);
  EXPECT_EQ(CharNextW(w + 2), w + 2);
  EXPECT_EQ(CharPrevW(w, w + 2), w + 1);
  EXPECT_EQ(CharPrevW(w, w), w);
}

TEST_F(ZwinTextTest, TranslateCharsetInfoBySourceKind) {
  struct Case {
    DWORD flags;
    UINT_PTR source;
    BOOL ok;
    UINT charset;
    UINT codePage;
    DWORD csb;
  };
  const Case cases[] = {
      {TCI_SRCCODEPAGE, 1252, TRUE, ANSI_CHARSET, 1252, FS_LATIN1},
      {TCI_SRCCODEPAGE, 932, TRUE, SHIFTJIS_CHARSET, 932, FS_JISJAPAN},
      {TCI_SRCCODEPAGE, 936, TRUE, GB2312_CHARSET, 936, FS_CHINESESIMP},
      {TCI_SRCCODEPAGE, 949, TRUE, HANGEUL_CHARSET, 949, FS_WANSUNG},
      {TCI_SRCCODEPAGE, 950, TRUE, CHINESEBIG5_CHARSET, 950, FS_CHINESETRAD},
      {TCI_SRCCODEPAGE, 1251, TRUE, RUSSIAN_CHARSET, 1251, FS_CYRILLIC},
      {TCI_SRCCODEPAGE, 1250, TRUE, EASTEUROPE_CHARSET, 1250, FS_LATIN2},
      {TCI_SRCCODEPAGE, 437, FALSE, 0, 0, 0},
      {TCI_SRCCODEPAGE, CP_UTF8, FALSE, 0, 0, 0},
      {TCI_SRCCHARSET, SHIFTJIS_CHARSET, TRUE, SHIFTJIS_CHARSET, 932, FS_JISJAPAN},
      {TCI_SRCCHARSET, ANSI_CHARSET, TRUE, ANSI_CHARSET, 1252, FS_LATIN1},
      {TCI_SRCCHARSET, DEFAULT_CHARSET, FALSE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    CHARSETINFO cs;
    std::memset(&cs, 0xCC, sizeof(cs));
    ASSERT_EQ(TranslateCharsetInfo(reinterpret_cast<DWORD*>(c.source), &cs, c.flags), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(cs.ciCharset, c.charset);
    EXPECT_EQ(cs.ciACP, c.codePage);
    EXPECT_EQ(cs.fs.fsCsb[0], c.csb);
    EXPECT_EQ(cs.fs.fsCsb[1], 0u);
  }

  DWORD sig[2] = {FS_WANSUNG, 0};
  CHARSETINFO cs;
  ASSERT_TRUE(TranslateCharsetInfo(sig, &cs, TCI_SRCFONTSIG));
  EXPECT_EQ(cs.ciACP, 949u);

  // The driver's use: the charset of the machine's ANSI code page.
  UseAnsiCodePage(932);
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(GetACP())), &cs, TCI_SRCCODEPAGE));
  EXPECT_EQ(cs.ciCharset, static_cast<UINT>(SHIFTJIS_CHARSET));
  SetLastError(0);
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(1252), nullptr, TCI_SRCCODEPAGE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
