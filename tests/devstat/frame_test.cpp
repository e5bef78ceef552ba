#include "frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "dll_version.h"

using namespace devstat;

TEST(Frame, LanguageCodes) {
  const struct {
    const char* code;
    WORD language;
  } cases[] = {
      {"JP", 0x0411}, {"EN", 0x0409}, {"DE", 0x0407}, {"FR", 0x040C}, {"IT", 0x0410}, {"ES", 0x040A},
      {"NL", 0x0413}, {"SV", 0x041D}, {"DA", 0x0406}, {"NO", 0x0414}, {"FI", 0x040B}, {"fi", 0x040B},
      {"dE", 0x0407}, {"xx", 0},      {"", 0},        {"ENG", 0},     {"E", 0},       {"JA", 0},
      {"EN\xE4", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageForCode(c.code), c.language) << c.code;
  // Only the first nine characters are looked at; a long code is no match.
  EXPECT_EQ(LanguageForCode("ENXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"), 0);
}

TEST(Frame, KindAndVersionChecks) {
  for (DWORD kind : {0x1u, 0x8000u, 0x80000001u, 0xFFFF8000u, 0x00018000u}) EXPECT_TRUE(IsStatusKind(kind)) << kind;
  for (DWORD kind : {0x0u, 0x2u, 0x8001u, 0x10000u, 0x80000000u}) EXPECT_FALSE(IsStatusKind(kind)) << kind;
  EXPECT_EQ(StatusFamily(0x00008000u), 1);  // the sign of the 32-bit value
  EXPECT_EQ(StatusFamily(0xFFFF8000u), 2);
  EXPECT_EQ(StatusFamily(0x80000001u), 2);
  EXPECT_TRUE(VersionByteIs(0x1202, 2));
  EXPECT_FALSE(VersionByteIs(0x0203, 2));
}

// The text-result size protocol of the text exports.
TEST(Frame, HandOutText) {
  char buffer[8];
  DWORD size = 8;
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(HandOutText("Offline", buffer, &size), 0u);
  EXPECT_EQ(size, 8u);
  EXPECT_STREQ(buffer, "Offline");

  size = 7;  // one short: nothing copied, the needed size stored
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(HandOutText("Offline", buffer, &size), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buffer[0], '#');

  size = 100;  // no buffer: only the size
  EXPECT_EQ(HandOutText("Offline", nullptr, &size), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 8u);

  size = 0;
  EXPECT_EQ(HandOutText("", buffer, &size), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(HandOutText("", buffer, &size), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(HandOutText("x", buffer, nullptr), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Frame, FileVersionWord) {
  const struct {
    WORD a, b, c, d;
    DWORD word;
  } cases[] = {
      {1, 1, 2, 0, 0x01010200},
      {3, 6, 0, 1, 0x03060001},
      {0, 0, 0, 0, 0},
      {255, 255, 255, 255, 0xFFFFFFFF},
      {1, 2, 300, 4, 0x01032C04},   // 300 spills into the minor byte
      {1, 256, 0, 0, 0x01000000},   // 256 lands on the major byte
      {2, 0, 0, 0x1FF, 0x020001FF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileVersionWord(MAKELONG(c.b, c.a), MAKELONG(c.d, c.c)), c.word) << c.a << "." << c.b << "." << c.c << "." << c.d;
  }
}

// The language chosen by VokSetLocale (this program's own copy of the
// library's objects).
TEST(Frame, SetLocaleChoosesTheLanguage) {
  ASSERT_TRUE(VokSetLocale("fi"));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(StatusLanguage(), 0x040B);
  EXPECT_FALSE(VokSetLocale("xx"));
  EXPECT_EQ(GetLastError(), DEVSTAT_ERROR_UNKNOWN_LANGUAGE);
  EXPECT_EQ(StatusLanguage(), 0x040B);  // unchanged
  EXPECT_FALSE(VokSetLocale(nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(StatusLanguage(), 0x040B);

  // Threads setting it at once: each read sees one of the set values, and
  // the last setter wins.
  std::vector<std::thread> threads;
  for (const char* code : {"DE", "FR", "SV", "DA"}) {
    threads.emplace_back([code] {
      for (int i = 0; i < 2000; ++i) {
        VokSetLocale(code);
        WORD seen = StatusLanguage();
        if (seen != 0x0407 && seen != 0x040C && seen != 0x041D && seen != 0x0406) ADD_FAILURE() << seen;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(VokSetLocale("en"));
  EXPECT_EQ(StatusLanguage(), 0x0409);
}
