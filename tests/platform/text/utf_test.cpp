// The stand-in's one UTF-8 / UTF-16 coding (zwin/ustring.h), which host file
// names, kernel object names, the machine profile and the setup API share
// with the code page API.
#include <gtest/gtest.h>

#include <string>

#include "zwin/codepage.h"
#include "zwin/ustring.h"

namespace {

// Each case gives UTF-16 input, the UTF-8 it must produce, and what that UTF-8 decodes back to.
// back differs from wide only where an unpaired surrogate was coded as U+FFFD (EF BF BD), so the
// round trip loses those code units and nothing else.
TEST(Utf, SixteenToEightAndBack) {
  const struct {
    const char* name;
    std::u16string wide;
    std::string utf8;
    std::u16string back;  // what the UTF-8 reads back as
  } cases[] = {
      {"empty", u"", "", u""},
      {"one to three bytes", u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
      {"largest of the plane", u"\uFFFF", "\xEF\xBF\xBF", u"\uFFFF"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"largest pair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"lone high", std::u16string{u'x', 0xD800, u'y'}, "x\xEF\xBF\xBDy", u"x\uFFFDy"},
      {"lone low", std::u16string{0xDC00}, "\xEF\xBF\xBD", u"\uFFFD"},
      {"high at the end", std::u16string{u'x', 0xDBFF}, "x\xEF\xBF\xBD", u"x\uFFFD"},
      {"pair reversed", std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", u"\uFFFD\uFFFD"},
      {"NUL inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zwin::Utf16ToUtf8(c.wide), c.utf8);
    EXPECT_EQ(zwin::Utf8ToUtf16(c.utf8), c.back);
    // The code page API codes the same way.
    if (!c.wide.empty()) {
      // 32 bytes is more than the longest expected output: "one to three bytes" and "pair
      // reversed" each give six bytes.
      char bytes[32] = {};
      int n = WideCharToMultiByte(CP_UTF8, 0, c.wide.data(), static_cast<int>(c.wide.size()), bytes, sizeof bytes,
                                  nullptr, nullptr);
      // A failed call returns 0, and n <= 0 builds an empty string, so a failure shows up as a
      // mismatch instead of a string built from a negative length.
      EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0), c.utf8);
    }
  }
}

// A byte that cannot begin or continue a valid sequence becomes its own U+FFFD: overlong C0 AF
// gives two, the encoded surrogate ED A0 80 three, and F4 90 80 80 four. A sequence that begins
// well but is cut off at the end, like E2 82, gives a single replacement.
TEST(Utf, IllFormedBytesAreOneReplacementEach) {
  const struct {
    const char* name;
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"stray continuation", "\x80", u"\uFFFD"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut sequence", "a\xE2\x82", u"a\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zwin::Utf8ToUtf16(c.utf8), c.wide);
  }
}

TEST(Utf, LongStringsKeepEveryCharacter) {
  std::u16string wide;
  // U+FFFF takes 3 UTF-8 bytes and U+10FFFF, a surrogate pair here, takes 4, so each two
  // iterations add 7 bytes: 100000 / 2 * 7 = 350000.
  for (int i = 0; i < 100000; ++i) wide += i % 2 ? u"\U0010FFFF" : u"\uFFFF";
  std::string utf8 = zwin::Utf16ToUtf8(wide);
  EXPECT_EQ(utf8.size(), 100000u / 2 * 7);
  EXPECT_EQ(zwin::Utf8ToUtf16(utf8), wide);
}

}  // namespace
