/*
 * Tests the text layer's code page conversions (MultiByteToWideChar, WideCharToMultiByte) and its
 * code page queries against known byte and UTF-16 results. ToWide and ToBytes clear the last
 * error, run one conversion into a buffer prefilled with guard values, and capture the return
 * value, the last error and the whole buffer. Tests can therefore check both what was written and
 * that nothing past it changed. Tests that switch the ANSI page use the ZwinTextTest fixture, and
 * the first test expects 1252 and 437 when it starts. The last test checks whole-text conversion
 * against per-character conversion at every buffer size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "text_fixture.h"
#include "zwin/errors.h"

namespace {

using text_test::ZwinTextTest;

// Guard values fill each output buffer before a call, so any slot still holding one afterwards was
// never written, and a tail made only of guards shows where the conversion stopped.
constexpr char16_t kGuardW = 0xEEEE;
constexpr char kGuardA = '\x7F';

// Result of one ToWide call: ret is the unit count or 0 on failure, and error is GetLastError read
// straight after the call.
struct WideOut {
  int ret;
  DWORD error;
  std::u16string buf;  // cap units and one guard unit behind them
};

// MultiByteToWideChar into a buffer of `cap` units prefilled with a guard
// value (cap 0: the size query).
WideOut ToWide(UINT cp, DWORD flags, const std::string& in, int inLen, int cap) {
  // The buffer is cap+1 units long, so its last unit lies past the capacity handed to the call,
  // and buf.back() catches a write one past the end. With cap 0 a null destination is passed,
  // which is the size-query form, and buf holds only the guard.
  WideOut r{0, 0, std::u16string(static_cast<size_t>(cap) + 1, kGuardW)};
  // Clearing first makes error read 0 on success instead of whatever an earlier call left behind.
  SetLastError(0);
  r.ret = MultiByteToWideChar(cp, flags, in.data(), inLen, cap ? r.buf.data() : nullptr, cap);
  r.error = GetLastError();
  return r;
}

// Result of one ToBytes call. usedDefault starts at 7, which is neither TRUE nor FALSE, so
// EXPECT_FALSE passes only if the call actually stored FALSE.
struct BytesOut {
  int ret;
  DWORD error;
  std::string buf;
  BOOL usedDefault;
};

BytesOut ToBytes(UINT cp, DWORD flags, const std::u16string& in, int inLen, int cap, const char* def = nullptr) {
  BytesOut r{0, 0, std::string(static_cast<size_t>(cap) + 1, kGuardA), 7};
  SetLastError(0);
  r.ret = WideCharToMultiByte(cp, flags, in.data(), inLen, cap ? r.buf.data() : nullptr, cap, def,
                              cp == CP_UTF8 ? nullptr : &r.usedDefault);
  r.error = GetLastError();
  return r;
}

// Returns sizes as int, the length type the conversion calls take.
int Len(const std::string& s) { return static_cast<int>(s.size()); }
int Len(const std::u16string& s) { return static_cast<int>(s.size()); }

// Changing the machine profile's pages changes what GetACP, GetOEMCP, the lead byte check and
// CP_ACP / CP_THREAD_ACP conversions see, and UseAnsiCodePage switches the ANSI page back to 1252.
TEST_F(ZwinTextTest, AnsiAndOemPagesFollowTheMachineProfile) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_FALSE(IsDBCSLeadByte(0x93));

  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.ansiCodePage = 932;
  p.oemCodePage = 932;
  zwin::SetMachineProfile(p);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x93));
  // Under 932 the bytes 0x93 0xFA form one character, so 4 units of room yield ret 1.
  WideOut w = ToWide(CP_ACP, 0, "\x93\xFA", 2, 4);
  EXPECT_EQ(w.ret, 1);
  EXPECT_EQ(w.buf[0], u'日');
  EXPECT_EQ(ToWide(CP_THREAD_ACP, 0, "\x93\xFA", 2, 4).ret, 1);

  UseAnsiCodePage(1252);
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_FALSE(IsDBCSLeadByte(0x93));
  // Under 1252 each byte is its own character, so the same two bytes give 2 units.
  EXPECT_EQ(ToWide(CP_ACP, 0, "\x93\xFA", 2, 4).ret, 2);
}

// Each case converts bytes to UTF-16 and back with buffers sized exactly to the expected output,
// so a correct result fills the buffer completely and leaves the guard behind it untouched.
TEST_F(ZwinTextTest, ConversionsBothWays) {
  struct Case {
    UINT cp;
    std::string bytes;
    std::u16string wide;
  };
  const Case cases[] = {
      {1252, "caf\xE9 \x80", u"café €"},
      {1252, "\x81\x8D\x8F\x90\x9D", u"\x0081\x008D\x008F\x0090\x009D"},  // the page's holes pass through
      {932, "\x93\xFA\x96\x7B\x8C\xEA", u"日本語"},
      {932, "\x95\x5C", u"表"},  // trail byte 0x5C is not a backslash here
      {932, "a\\~\xB1", u"a\\~ｱ"},
      {932, "\x81\x5B\x82\x60\x87\x40", u"ーＡ①"},
      {932, "\x80\xA0\xFD\xFE\xFF", u"\x0080\xF8F0\xF8F1\xF8F2\xF8F3"},
      {936, "\xC4\xE3\xBA\xC3\x80", u"你好€"},
      {949, "\xC7\xD1", u"한"},
      {950, "\xA4\xA4", u"中"},
      {1251, "\xCF\xF0\xE8", u"При"},
      {1250, "\xA3", u"Ł"},
      {437, "\x82", u"é"},
      {850, "\x9B", u"ø"},
      {CP_UTF8, "\xE6\x97\xA5\xF0\x9F\x98\x80", u"日\U0001F600"},
  };
  for (const Case& c : cases) {
    // &c - cases is the case's index, shown on failure.
    SCOPED_TRACE(testing::Message() << "code page " << c.cp << " case " << (&c - cases));
    // MB_ERR_INVALID_CHARS makes any undefined byte fail the call, so every byte listed must be
    // defined in its page.
    WideOut w = ToWide(c.cp, MB_ERR_INVALID_CHARS, c.bytes, Len(c.bytes), Len(c.wide));
    ASSERT_EQ(w.ret, Len(c.wide));
    EXPECT_EQ(w.buf.substr(0, c.wide.size()), c.wide);
    EXPECT_EQ(w.buf.back(), kGuardW);
    BytesOut b = ToBytes(c.cp, 0, c.wide, Len(c.wide), Len(c.bytes));
    ASSERT_EQ(b.ret, Len(c.bytes));
    EXPECT_EQ(b.buf.substr(0, c.bytes.size()), c.bytes);
    EXPECT_EQ(b.buf.back(), kGuardA);
    // The flag pointer is never passed for UTF-8 (see ToBytes), so the check applies only to the
    // other pages.
    if (c.cp != CP_UTF8) {
      EXPECT_FALSE(b.usedDefault);
    }
  }
}

// A length of -1 reads the source up to and including its terminator, which is counted and written
// as one more unit. For example, the four bytes of two characters give 2 with length 4 and 3 with
// -1.
TEST_F(ZwinTextTest, SizeQueriesAndTerminatedSources) {
  const std::string sjis = "\x93\xFA\x96\x7B";  // 日本
  EXPECT_EQ(ToWide(932, 0, sjis, -1, 0).ret, 3);  // terminator counted
  EXPECT_EQ(ToWide(932, 0, sjis, 4, 0).ret, 2);
  EXPECT_EQ(ToWide(932, 0, sjis, 3, 0).ret, 2);  // a lead byte cut off at the end is one character
  WideOut w = ToWide(932, 0, sjis, -1, 3);
  EXPECT_EQ(w.ret, 3);
  EXPECT_EQ(w.buf.substr(0, 3), std::u16string(u"日本\0", 3));

  // Two double-byte characters take 4 bytes, or 5 with the terminator.
  EXPECT_EQ(ToBytes(932, 0, u"日本", -1, 0).ret, 5);
  EXPECT_EQ(ToBytes(932, 0, u"日本", 2, 0).ret, 4);
  BytesOut b = ToBytes(932, 0, u"日本", -1, 5);
  EXPECT_EQ(b.ret, 5);
  EXPECT_EQ(b.buf.substr(0, 5), std::string("\x93\xFA\x96\x7B\0", 5));
  // é takes 2 UTF-8 bytes, the surrogate pair 4 and the terminator 1, giving 7.
  EXPECT_EQ(ToBytes(CP_UTF8, 0, u"é\U0001F600", -1, 0).ret, 7);
}

// A short output buffer takes whole characters only, then the call fails.
TEST_F(ZwinTextTest, ShortByteBufferNeverSplitsADoubleByteCharacter) {
  // wideLen -1 marks a terminated source. After written, every byte through the spare one must
  // still be the guard.
  struct Case {
    std::u16string wide;
    int wideLen;
    int cap;
    std::string written;  // what the buffer holds before its untouched rest
  };
  const Case cases[] = {
      {u"A日B", 3, 1, "A"},
      {u"A日B", 3, 2, "A"},  // 日 does not fit in the one byte left
      {u"A日B", 3, 3, "A\x93\xFA"},
      {u"日本", -1, 3, "\x93\xFA"},
      {u"日本", -1, 4, "\x93\xFA\x96\x7B"},  // the terminator does not fit
      {u"aé", 2, 2, "a"},                  // on UTF-8 as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // The aé case is the only one run on UTF-8; it is picked by comparing the wide text, and every
    // other case uses 932.
    UINT cp = c.wide == u"aé" ? CP_UTF8 : 932;
    BytesOut b = ToBytes(cp, 0, c.wide, c.wideLen, c.cap);
    EXPECT_EQ(b.ret, 0);
    EXPECT_EQ(b.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(b.buf.substr(0, c.written.size()), c.written);
    EXPECT_EQ(b.buf.substr(c.written.size()), std::string(b.buf.size() - c.written.size(), kGuardA));
  }
  // With cap 4 everything fits: A (1) + the double-byte character (2) + B (1) = 4.
  EXPECT_EQ(ToBytes(932, 0, u"A日B", 3, 4).ret, 4);
}

// With cap 2, A and the one character fill the buffer and B has no room, so the call fails but
// keeps both units. buf is compared whole, guard included.
TEST_F(ZwinTextTest, ShortWideBufferTakesWholeCharacters) {
  WideOut w = ToWide(932, 0, "A\x93\xFA" "B", 4, 2);
  EXPECT_EQ(w.ret, 0);
  EXPECT_EQ(w.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(w.buf, std::u16string(u"A日") + kGuardW);

  // The emoji needs two units and only one is left after a, so neither is written, and slot 1 and
  // the spare slot both keep the guard.
  w = ToWide(CP_UTF8, 0, "a\xF0\x9F\x98\x80", 5, 2);  // a surrogate pair is never cut
  EXPECT_EQ(w.ret, 0);
  EXPECT_EQ(w.buf, std::u16string(u"a") + kGuardW + kGuardW);
}

// Characters missing from a page become the default character, '?' unless one is passed, and set
// usedDefault.
TEST_F(ZwinTextTest, DefaultCharacterStandsForWhatThePageLacks) {
  // € exists in 1252 and is kept, while 中 does not and becomes '?'.
  BytesOut b = ToBytes(1252, 0, u"a€中", 3, 3);
  EXPECT_EQ(b.ret, 3);
  EXPECT_EQ(b.buf.substr(0, 3), "a\x80?");
  EXPECT_TRUE(b.usedDefault);

  b = ToBytes(1252, 0, u"abc", 3, 3);
  EXPECT_FALSE(b.usedDefault);  // cleared, not left as it was

  // A caller-given default replaces '?'.
  b = ToBytes(1252, WC_NO_BEST_FIT_CHARS, u"a中", 2, 2, "*");
  EXPECT_EQ(b.buf.substr(0, 2), "a*");

  // A double-byte default character on a double-byte page, in the size too.
  EXPECT_EQ(ToBytes(932, 0, u"aé", 2, 0, "\x81\x48").ret, 3);
  // The two-byte default counts as two bytes in the size too: a (1) + default (2) = 3.
  b = ToBytes(932, 0, u"aé", 2, 3, "\x81\x48");
  EXPECT_EQ(b.buf.substr(0, 3), "a\x81\x48");

  // One default character for a surrogate pair; a lone surrogate gets one too.
  EXPECT_EQ(ToBytes(932, 0, u"\U0001F600", 2, 0).ret, 1);
  // The lone surrogate is built with the string constructor because an unpaired surrogate cannot
  // be written as a u"" literal.
  b = ToBytes(1252, 0, std::u16string(1, char16_t(0xD800)), 1, 1);
  EXPECT_EQ(b.buf[0], '?');
  EXPECT_TRUE(b.usedDefault);

  // No best fit: the yen sign never turns into a path separator.
  b = ToBytes(932, 0, u"\u00A5", 1, 1);
  EXPECT_EQ(b.buf[0], '?');

  // UTF-8 takes neither a default character nor the flag pointer.
  char out[8];
  BOOL used = FALSE;
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// In lenient mode, undefined input becomes a replacement: U+30FB on 932, '?' on 1253 and U+FFFD on
// UTF-8, per the table. With MB_ERR_INVALID_CHARS, both the conversion and its size query return 0
// with ERROR_NO_UNICODE_TRANSLATION.
TEST_F(ZwinTextTest, UndefinedBytesBecomeTheUnicodeDefaultOrFailWhenStrict) {
  struct Case {
    UINT cp;
    std::string bytes;
    int len;
    std::u16string wide;
  };
  const Case cases[] = {
      {932, "\x81", 1, u"\u30FB"},                  // lead byte at the end
      {932, "\x81\r", 2, u"\u30FB\r"},              // a control byte after a lead byte survives
      {932, "\x85\x40" "A", 3, u"\u30FB" "A"},      // an undefined pair is one character
      {932, "\x81", -1, std::u16string(u"\u30FB\0", 2)},  // the terminator is never swallowed
      {1253, "\xAA", 1, u"?"},
      {CP_UTF8, "\xC3", 1, u"\uFFFD"},
      {CP_UTF8, "\xE2\x82" "A", 3, u"\uFFFD" "A"},
      {CP_UTF8, "\xED\xA0\x80", 3, u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {CP_UTF8, "\xC0\xAF", 2, u"\uFFFD\uFFFD"},            // overlong
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // cap 8 exceeds every expected length, so a short buffer never causes a failure here.
    WideOut w = ToWide(c.cp, 0, c.bytes, c.len, 8);
    ASSERT_EQ(w.ret, Len(c.wide));
    EXPECT_EQ(w.buf.substr(0, c.wide.size()), c.wide);
    WideOut strict = ToWide(c.cp, MB_ERR_INVALID_CHARS, c.bytes, c.len, 8);
    EXPECT_EQ(strict.ret, 0);
    EXPECT_EQ(strict.error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(ToWide(c.cp, MB_ERR_INVALID_CHARS, c.bytes, c.len, 0).ret, 0);  // the size query agrees
  }

  // An unpaired low surrogate converted to UTF-8 gives the three UTF-8 bytes of U+FFFD in lenient
  // mode, and fails in strict mode.
  std::u16string lone(1, char16_t(0xDC00));
  BytesOut b = ToBytes(CP_UTF8, 0, lone, 1, 3);
  EXPECT_EQ(b.buf.substr(0, 3), "\xEF\xBF\xBD");
  b = ToBytes(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, 3);
  EXPECT_EQ(b.ret, 0);
  EXPECT_EQ(b.error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// Every mb or wc call runs while the table is built, each clearing and then reading the last error
// in turn. The loop only checks that each returned 0 with its expected code: P for bad pointers,
// lengths, output sizes and pages, F for flags the page does not accept.
TEST_F(ZwinTextTest, BadArgumentsFailWithTheWindowsCodes) {
  WCHAR w[8];
  char a[8];
  using Result = std::pair<int, DWORD>;
  auto mb = [](UINT cp, DWORD f, const char* s, int n, WCHAR* d, int cap) {
    SetLastError(0);
    int r = MultiByteToWideChar(cp, f, s, n, d, cap);
    return Result{r, GetLastError()};
  };
  auto wc = [](UINT cp, DWORD f, const WCHAR* s, int n, char* d, int cap) {
    SetLastError(0);
    int r = WideCharToMultiByte(cp, f, s, n, d, cap, nullptr, nullptr);
    return Result{r, GetLastError()};
  };
  const DWORD P = ERROR_INVALID_PARAMETER, F = ERROR_INVALID_FLAGS;
  struct Case {
    const char* what;
    Result got;
    DWORD error;
  };
  const Case cases[] = {
      {"null source", mb(1252, 0, nullptr, 3, w, 8), P},
      {"empty length", mb(1252, 0, "abc", 0, w, 8), P},
      {"length -2", mb(1252, 0, "abc", -2, w, 8), P},
      {"negative output size", mb(1252, 0, "abc", 3, w, -1), P},
      {"null output with size", mb(1252, 0, "abc", 3, nullptr, 8), P},
      {"unknown page", mb(12345, 0, "abc", 3, w, 8), P},
      {"unknown flag", mb(1252, 0x100, "abc", 3, w, 8), F},
      {"composite", mb(1252, MB_COMPOSITE, "abc", 3, w, 8), F},
      {"UTF-8 precomposed", mb(CP_UTF8, MB_PRECOMPOSED, "abc", 3, w, 8), F},
      {"wide null source", wc(1252, 0, nullptr, 3, a, 8), P},
      {"wide empty length", wc(1252, 0, u"abc", 0, a, 8), P},
      {"wide negative output size", wc(1252, 0, u"abc", 3, a, -1), P},
      {"wide null output", wc(1252, 0, u"abc", 3, nullptr, 8), P},
      {"wide unknown page", wc(12345, 0, u"abc", 3, a, 8), P},
      {"strict flag off UTF-8", wc(1252, WC_ERR_INVALID_CHARS, u"abc", 3, a, 8), F},
      {"UTF-8 composite check", wc(CP_UTF8, WC_COMPOSITECHECK, u"abc", 3, a, 8), F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.first, 0) << c.what;
    EXPECT_EQ(c.got.second, c.error) << c.what;
  }
}

// 1200 is rejected along with the unknown page numbers.
TEST_F(ZwinTextTest, CodePageInformation) {
  for (UINT cp : {437u, 850u, 874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u,
                  1257u, 1258u, 65001u})
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
  for (UINT cp : {0u, 1u, 3u, 12345u, 1200u}) EXPECT_FALSE(IsValidCodePage(cp)) << cp;

  struct Case {
    UINT cp;
    UINT maxCharSize;
    // Lead byte ranges are given as inclusive start/end pairs (932 has two). Unlisted entries are
    // zero-filled by aggregate initialization, so memcmp compares the whole array.
    BYTE leads[MAX_LEADBYTES];
  };
  const Case cases[] = {
      {932, 2, {0x81, 0x9F, 0xE0, 0xFC}},
      {936, 2, {0x81, 0xFE}},
      {949, 2, {0x81, 0xFE}},
      {950, 2, {0x81, 0xFE}},
      {1252, 1, {}},
      {CP_UTF8, 4, {}},
  };
  for (const Case& c : cases) {
    CPINFO info;
    // The 0xCC fill means each checked field must have been written by GetCPInfo.
    std::memset(&info, 0xCC, sizeof(info));
    ASSERT_TRUE(GetCPInfo(c.cp, &info)) << c.cp;
    EXPECT_EQ(info.MaxCharSize, c.maxCharSize) << c.cp;
    EXPECT_EQ(info.DefaultChar[0], '?');
    EXPECT_EQ(info.DefaultChar[1], 0);
    EXPECT_EQ(std::memcmp(info.LeadByte, c.leads, MAX_LEADBYTES), 0) << c.cp;
  }
  CPINFO info;
  SetLastError(0);
  EXPECT_FALSE(GetCPInfo(12345, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null output pointer fails; the last error is not checked here.
  EXPECT_FALSE(GetCPInfo(1252, nullptr));

  // CP_ACP resolves to the page set by UseAnsiCodePage, here 932 with a two-byte maximum.
  UseAnsiCodePage(932);
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
}

TEST_F(ZwinTextTest, LeadBytesOfEachPage) {
  struct Case {
    UINT cp;
    BYTE byte;
    BOOL lead;
  };
  // Checks both ends of each lead range and the bytes just outside them. Single-byte pages and
  // UTF-8 report no lead bytes.
  const Case cases[] = {
      {932, 0x80, FALSE}, {932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xB1, FALSE},
      {932, 0xE0, TRUE},  {932, 0xFC, TRUE},  {932, 0xFD, FALSE}, {932, 0x5C, FALSE}, {936, 0x80, FALSE},
      {936, 0x81, TRUE},  {936, 0xFE, TRUE},  {936, 0xFF, FALSE}, {949, 0xB0, TRUE},  {950, 0xA4, TRUE},
      {1252, 0x81, FALSE}, {CP_UTF8, 0xE3, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.byte), c.lead) << c.cp << " " << int(c.byte);
  SetLastError(0);
  EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Every character a page defines converts back to bytes that give it again;
// where two byte sequences share a character the page's preferred one wins.
TEST_F(ZwinTextTest, EveryPageRoundTripsItsCharacters) {
  // For each page, every single byte and every lead byte followed by each trail byte is converted
  // strictly. Each one that gives a single unit must convert back without the default, and then
  // forward to the same unit again. Byte 0 is skipped because first starts at 1.
  for (UINT cp : {437u, 737u, 775u, 850u, 852u, 855u, 857u, 860u, 861u, 862u, 863u, 864u, 865u, 866u, 869u, 874u,
                  932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 28591u}) {
    SCOPED_TRACE(testing::Message() << "code page " << cp);
    ASSERT_TRUE(IsValidCodePage(cp));
    int defined = 0;
    for (int first = 1; first < 256; ++first) {
      // The trail loop runs 256 times after a lead byte. Otherwise it runs once with second 0,
      // which means one-byte input.
      for (int second = 0; second < (IsDBCSLeadByteEx(cp, static_cast<BYTE>(first)) ? 256 : 1); ++second) {
        char in[2] = {static_cast<char>(first), static_cast<char>(second)};
        int n = second ? 2 : 1;
        // A lead byte alone is skipped, so lead-plus-zero pairs are never tried.
        if (n == 1 && IsDBCSLeadByteEx(cp, static_cast<BYTE>(first))) continue;
        WCHAR w[2];
        int wl = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in, n, w, 2);
        if (wl == 0) continue;
        ASSERT_EQ(wl, 1);
        ++defined;
        char back[2];
        // used starts TRUE, so the check passes only if the call clears it.
        BOOL used = TRUE;
        int bl = WideCharToMultiByte(cp, 0, w, 1, back, 2, nullptr, &used);
        ASSERT_GE(bl, 1);
        ASSERT_FALSE(used) << std::hex << first << " " << second;
        WCHAR again;
        ASSERT_EQ(MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, back, bl, &again, 1), 1);
        // Units are compared rather than bytes, because a character with two byte sequences may
        // come back as the other one.
        ASSERT_EQ(again, w[0]) << std::hex << first << " " << second;
        if (n == 1) {
          // A single-byte character must also map back to one byte.
          ASSERT_EQ(bl, 1);
        }
      }
    }
    // More than 120 defined characters per page catches a page whose table is empty or mostly
    // fails.
    EXPECT_GT(defined, 120);
  }
  // 932: extension rows 115-119 (0xFA-0xFC) are preferred over their duplicates in rows 89-92.
  EXPECT_EQ(ToWide(932, 0, "\xED\x40", 2, 1).buf[0], u'\u7E8A');
  // Converting back picks the preferred sequence from the comment above, not the one just decoded.
  EXPECT_EQ(ToBytes(932, 0, u"\u7E8A", 1, 2).buf.substr(0, 2), "\xFA\x5C");
  EXPECT_EQ(ToBytes(932, 0, u"\uFFE2", 1, 2).buf.substr(0, 2), "\x81\xCA");
}

// Eight threads convert with page 950 at the same time. Each thread writes only its own slot of
// results, and all of them must agree.
TEST_F(ZwinTextTest, ConcurrentFirstUseOfAPageAgrees) {
  const std::string big5 = "\xA4\xA4\xA4\xE5";  // 中文
  std::vector<std::u16string> results(8);
  std::vector<std::thread> threads;
  for (auto& r : results)
    threads.emplace_back([&r, &big5] {
      WCHAR w[4] = {};
      int n = MultiByteToWideChar(950, 0, big5.data(), 4, w, 4);
      // n is 0 on failure, which gives an empty string instead of a negative size, and the check
      // then fails.
      r.assign(w, n > 0 ? static_cast<size_t>(n) : 0);
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, u"中文");
}

}  // namespace

// Texts with long plain-ASCII runs around one other character, converted
// whole into every buffer size, must give what their characters give one by
// one: the same units or bytes, the call failing at the first character that
// does not fit (or, when strict, that has no translation) with the whole
// characters before it written, and the used-default mark of that character.
TEST_F(ZwinTextTest, AsciiRunsConvertLikeTheirCharactersOneByOne) {
  // One character's bytes and units, as converting it alone gives them.
  struct Piece {
    std::string bytes;
    std::u16string units;
  };
  const char* const kRun = "The quick brown fox jumps over 13 lazy dogs.";
  // What follows the other character never pairs with a lead byte.
  const char* const kAfter = " 0123456789;:<=>?";
  // Run lengths include values on and either side of 8 and 16, plus 0 and 33.
  const int kRuns[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 33};

  // Bytes to units, each page with characters it holds, lacks or cuts.
  struct WideCase {
    UINT cp;
    std::string special;
  };
  const WideCase wideCases[] = {
      {1252, "\xE9"}, {1252, "\x81"}, {932, "\x93\xFA"}, {932, "\x81"},
      {936, "\xD6\xD0"}, {437, "\x82"}, {CP_UTF8, "\xC3\xA9"}, {CP_UTF8, "\xF0\x9F\x98\x80"}, {CP_UTF8, "\xC3"},
  };
  for (const WideCase& c : wideCases) {
    // Both lenient and strict modes are run. In strict mode an undefined special character makes
    // the whole call fail.
    for (DWORD flags : {0ul, static_cast<unsigned long>(MB_ERR_INVALID_CHARS)}) {
      for (int before : kRuns) {
        for (int after : {0, 5, 12}) {
          SCOPED_TRACE(testing::Message() << "page " << c.cp << " flags " << flags << " special "
                                          << (&c - wideCases) << " runs " << before << "/" << after);
          // Each character alone: its units, or no translation.
          std::vector<Piece> chars;
          std::vector<bool> bad;
          // Converts one character alone with cap 8. A 0 result marks it bad (no translation) and
          // gives it no units.
          auto add = [&](const std::string& bytes) {
            WideOut one = ToWide(c.cp, flags, bytes, Len(bytes), 8);
            chars.push_back({bytes, one.ret > 0 ? one.buf.substr(0, one.ret) : u""});
            bad.push_back(one.ret == 0);
          };
          for (int i = 0; i < before; ++i) add(std::string(1, kRun[i]));
          add(c.special);
          for (int i = 0; i < after; ++i) add(std::string(1, kAfter[i]));
          std::string text;
          std::u16string whole;
          for (const Piece& p : chars) {
            text += p.bytes;
            whole += p.units;
          }
          const bool anyBad = std::find(bad.begin(), bad.end(), true) != bad.end();
          // The size query returns 0 if any piece is bad, and the total unit count otherwise.
          EXPECT_EQ(ToWide(c.cp, flags, text, Len(text), 0).ret, anyBad ? 0 : Len(whole));
          // cap runs from 1 to one past the total, so the last value is always big enough.
          for (int cap = 1; cap <= Len(whole) + 1; ++cap) {
            SCOPED_TRACE(testing::Message() << "cap " << cap);
            std::u16string written;
            DWORD error = 0;
            // Models the call by walking the pieces in order and stopping at the first bad one or
            // the first that does not fit whole. written collects the pieces before that point.
            // For example, with before 3 and the 932 double-byte special (1 unit) at cap 3, "The"
            // fills the buffer, the special fails with ERROR_INSUFFICIENT_BUFFER, and "The" stays
            // written.
            for (size_t i = 0; i < chars.size() && !error; ++i) {
              if (bad[i]) error = ERROR_NO_UNICODE_TRANSLATION;
              else if (Len(written) + Len(chars[i].units) > cap) error = ERROR_INSUFFICIENT_BUFFER;
              else written += chars[i].units;
            }
            WideOut w = ToWide(c.cp, flags, text, Len(text), cap);
            EXPECT_EQ(w.ret, error ? 0 : Len(whole));
            EXPECT_EQ(w.error, error);
            EXPECT_EQ(w.buf.substr(0, written.size()), written);
            // Even when the call fails, the whole characters before the failing one are written
            // and nothing past them changes.
            EXPECT_EQ(w.buf.substr(written.size()), std::u16string(w.buf.size() - written.size(), kGuardW));
          }
        }
      }
    }
  }

  // Units to bytes, with characters the page holds or lacks.
  struct BytesCase {
    UINT cp;
    std::u16string special;
  };
  const BytesCase bytesCases[] = {
      {1252, u"é"}, {1252, u"中"}, {932, u"日"}, {932, u"é"}, {1251, u"Ж"},
      {437, u"\xD83D\xDE00"}, {CP_UTF8, u"é"}, {CP_UTF8, u"\xD83D\xDE00"}, {CP_UTF8, u"\xDC00"},
  };
  // Only flags 0 are used here, so every piece converts (add asserts ret > 0) and the only failure
  // to model is a short buffer.
  for (const BytesCase& c : bytesCases) {
    for (int before : kRuns) {
      for (int after : {0, 5, 12}) {
        SCOPED_TRACE(testing::Message() << "page " << c.cp << " special " << (&c - bytesCases) << " runs "
                                        << before << "/" << after);
        std::vector<Piece> chars;
        bool usedDefault = false;
        auto add = [&](const std::u16string& units) {
          BytesOut one = ToBytes(c.cp, 0, units, Len(units), 8);
          ASSERT_GT(one.ret, 0);
          chars.push_back({one.buf.substr(0, one.ret), units});
          // The whole text used the default if any piece did. UTF-8 pieces never count, because
          // their flag is not passed.
          usedDefault = usedDefault || (c.cp != CP_UTF8 && one.usedDefault);
        };
        for (int i = 0; i < before; ++i) add(std::u16string(1, static_cast<char16_t>(kRun[i])));
        add(c.special);
        for (int i = 0; i < after; ++i) add(std::u16string(1, static_cast<char16_t>(kAfter[i])));
        std::u16string text;
        std::string whole;
        for (const Piece& p : chars) {
          text += p.units;
          whole += p.bytes;
        }
        EXPECT_EQ(ToBytes(c.cp, 0, text, Len(text), 0).ret, Len(whole));
        // A terminated source adds one byte for the terminator.
        EXPECT_EQ(ToBytes(c.cp, 0, text, -1, 0).ret, Len(whole) + 1);
        for (int cap = 1; cap <= Len(whole) + 1; ++cap) {
          SCOPED_TRACE(testing::Message() << "cap " << cap);
          std::string written;
          bool full = true;
          for (const Piece& p : chars) {
            // A piece that does not fit whole ends the prefix. For example, on 932 with before 1
            // and 日 as the special, cap 2 writes "T" and then fails.
            if (Len(written) + Len(p.bytes) > cap) {
              full = false;
              break;
            }
            written += p.bytes;
          }
          BytesOut b = ToBytes(c.cp, 0, text, Len(text), cap);
          EXPECT_EQ(b.ret, full ? Len(whole) : 0);
          EXPECT_EQ(b.error, full ? 0u : static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
          EXPECT_EQ(b.buf.substr(0, written.size()), written);
          EXPECT_EQ(b.buf.substr(written.size()), std::string(b.buf.size() - written.size(), kGuardA));
          // The used-default flag is compared only when the call succeeded.
          if (full && c.cp != CP_UTF8) {
            EXPECT_EQ(b.usedDefault != FALSE, usedDefault);
          }
        }
      }
    }
  }
}
