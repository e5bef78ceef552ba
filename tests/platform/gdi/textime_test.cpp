/*
 * Checks three engine calls against a machine profile that the test rewrites: the current code
 * pages, Unicode to multibyte conversion under code page 932, and local time. Each test sets the
 * profile through SetMachineProfile before it calls the engine, so the results follow the profile
 * rather than the host.
 */
#include <cstring>

#include "gdi_helpers.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace {

class GdiTextTimeTest : public gdi_test::GdiTest {
 protected:
  // Reads the whole profile back first, so only the two code pages change and every other setting
  // stays as it was.
  void SetCodePages(UINT ansi, UINT oem) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.ansiCodePage = ansi;
    p.oemCodePage = oem;
    zwin::SetMachineProfile(p);
  }
};

TEST_F(GdiTextTimeTest, CurrentCodePagesComeFromTheMachine) {
  // Two different pairs in turn show that the values are read on each call and not kept from the
  // first one.
  SetCodePages(932, 437);
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(oem, 437);
  EXPECT_EQ(ansi, 932);
  SetCodePages(1252, 850);
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(oem, 850);
  EXPECT_EQ(ansi, 1252);
}

TEST_F(GdiTextTimeTest, UnicodeToMultiByteKeepsWholeDoubleByteCharacters) {
  SetCodePages(932, 932);
  WCHAR text[] = u"A\u3042\u3044b";  // A, HIRAGANA A, HIRAGANA I, b
  struct Case {
    ULONG room, unicodeBytes;
    ULONG written;
    const char* bytes;
  };
  // Each hiragana takes two bytes and is written whole or not at all. With room 2, A fits but the
  // next character needs bytes 2 and 3, so written stays 1. With 5 input bytes, only two whole
  // UTF-16 units are converted (A and the first hiragana), which gives 3.
  const Case cases[] = {
      {0, 8, 0, ""},
      {1, 8, 1, "A"},
      {2, 8, 1, "A"},  // the buffer ends inside the first double-byte character
      {3, 8, 3, "A\x82\xA0"},
      {4, 8, 3, "A\x82\xA0"},
      {6, 8, 6, "A\x82\xA0\x82\xA2" "b"},
      {16, 8, 6, "A\x82\xA0\x82\xA2" "b"},
      {16, 5, 3, "A\x82\xA0"},  // an odd byte count ends with the last whole unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "room " << c.room << " input bytes " << c.unicodeBytes);
    char out[16];
    std::memset(out, '#', sizeof(out));
    // Starts at 99, so a call that never sets the count fails the check.
    ULONG written = 99;
    EngUnicodeToMultiByteN(out, c.room, &written, text, c.unicodeBytes);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(std::memcmp(out, c.bytes, c.written), 0);
    EXPECT_EQ(out[c.written], '#') << "nothing written past the characters";
  }
  char out[4];
  // A null count pointer is accepted. The 4 input bytes are A and the first hiragana.
  EngUnicodeToMultiByteN(out, sizeof(out), nullptr, text, 4);  // no count wanted
  EXPECT_EQ(out[0], 'A');
}

TEST_F(GdiTextTimeTest, LocalTimeReadsTheMachineClock) {
  SYSTEMTIME st{2024, 2, 0, 29, 13, 14, 15, 678};
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  zwin::MachineProfile p = zwin::GetMachineProfile();
  // The wall clock holds the FILETIME tick count as one 64-bit value, with the high half shifted
  // above the low half.
  p.wallClock = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  zwin::SetMachineProfile(p);
  ENG_TIME_FIELDS tf{};
  EngQueryLocalTime(&tf);
  EXPECT_EQ(tf.usYear, 2024);
  EXPECT_EQ(tf.usMonth, 2);
  EXPECT_EQ(tf.usDay, 29);
  EXPECT_EQ(tf.usHour, 13);
  EXPECT_EQ(tf.usMinute, 14);
  EXPECT_EQ(tf.usSecond, 15);
  EXPECT_EQ(tf.usMilliseconds, 678);
  // The weekday is computed by EngQueryLocalTime, since the SYSTEMTIME given left it 0. The other
  // fields are expected back unchanged.
  EXPECT_EQ(tf.usWeekday, 4) << "a Thursday";
}

}  // namespace
