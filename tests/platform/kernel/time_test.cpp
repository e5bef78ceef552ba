/*
 * Checks the kernel's clocks and time conversions. Tick and wall clocks can be pinned to test
 * values through the machine profile, and Sleep then advances them by exactly the time slept.
 * std::nullopt hands a clock back to the host, whose tick count runs in real time. Further tests
 * convert FILETIME to SYSTEMTIME and back, reject impossible dates, and compare process and thread
 * ids with the host's.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "support/machine_fixture.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace {

class KernelClockTest : public zwin_test::MachineTest {
 protected:
  // Either argument may be std::nullopt, which leaves that clock to the host.
  void SetClocks(std::optional<ULONGLONG> tick, std::optional<ULONGLONG> wall) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.tickCount = tick;
    p.wallClock = wall;
    zwin::SetMachineProfile(p);
  }
};

// Builds a SYSTEMTIME with day of week 0, which the conversion ignores, and packs the two FILETIME
// halves into one 64-bit count of 100-ns units. A failed conversion is reported through
// EXPECT_TRUE but still returns the zeroed value.
ULONGLONG FileTimeOf(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
  SYSTEMTIME st{y, mo, 0, d, h, mi, s, ms};
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TEST_F(KernelClockTest, TickCountWrapsOnTheTestClock) {
  // A pinned test clock only moves on Sleep. 0xFFFFFFF0 + 0x20 is 0x100000010, so the 32-bit count
  // wraps to 0x10 while the 64-bit count keeps the carry.
  SetClocks(0xFFFFFFF0ull, std::nullopt);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount64(), 0xFFFFFFF0ull);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u) << "the test clock stands still";
  Sleep(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount64(), 0x100000010ull);
  // An unsigned difference across the wrap still measures the time slept.
  EXPECT_EQ(GetTickCount() - 0xFFFFFFF0u, 0x20u);

  // Setting the clock again starts from the value set, even the same one.
  SetClocks(0xFFFFFFF0ull, std::nullopt);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  SetClocks(5, std::nullopt);
  EXPECT_EQ(GetTickCount(), 5u);
  SetClocks(0x1234567890ull, std::nullopt);
  // GetTickCount keeps only the low 32 bits of the set value.
  EXPECT_EQ(GetTickCount(), 0x34567890u);
}

TEST_F(KernelClockTest, HostTickCountRunsForward) {
  SetClocks(std::nullopt, std::nullopt);
  ULONGLONG a = GetTickCount64();
  Sleep(5);
  ULONGLONG b = GetTickCount64();
  // Host time must advance at least the slept 5 ms.
  EXPECT_GE(b, a + 5);
}

TEST_F(KernelClockTest, WallTestClockAnswersSystemAndLocalTime) {
  ULONGLONG t = FileTimeOf(2024, 5, 6, 7, 8, 9, 10);
  SetClocks(std::nullopt, t);
  SYSTEMTIME local{}, sys{};
  GetLocalTime(&local);
  GetSystemTime(&sys);
  EXPECT_EQ(local.wYear, 2024);
  EXPECT_EQ(local.wMonth, 5);
  EXPECT_EQ(local.wDay, 6);
  EXPECT_EQ(local.wDayOfWeek, 1);  // a Monday
  EXPECT_EQ(local.wHour, 7);
  EXPECT_EQ(local.wMinute, 8);
  EXPECT_EQ(local.wSecond, 9);
  EXPECT_EQ(local.wMilliseconds, 10);
  // Local time equals system time, with no zone offset applied.
  EXPECT_EQ(0, memcmp(&local, &sys, sizeof sys));
  Sleep(5);
  GetLocalTime(&local);
  EXPECT_EQ(local.wMilliseconds, 15);
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  // FILETIME counts 100-ns units, so 5 ms adds 5 × 10000.
  EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, t + 5 * 10000);
  FILETIME localFt{};
  EXPECT_TRUE(FileTimeToLocalFileTime(&ft, &localFt));
  EXPECT_EQ(localFt.dwLowDateTime, ft.dwLowDateTime);
}

TEST(KernelFileTimes, ConvertBothWays) {
  struct Case {
    ULONGLONG fileTime;
    // Zero file time is 1601-01-01, a Monday (day of week 1). The 2000-02-29 row adds 12 h, 34
    // min, 56 s and 789 ms as 100-ns units, such as 36000000000 per hour.
    SYSTEMTIME st;  // year, month, day of week, day, hour, minute, second, ms
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},
      {125962560000000000ull + 12ull * 36000000000ull + 34ull * 600000000ull + 56ull * 10000000ull + 7890000ull,
       {2000, 2, 2, 29, 12, 34, 56, 789}},
      {157520160000000000ull, {2100, 3, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.st.wYear);
    FILETIME ft{static_cast<DWORD>(c.fileTime), static_cast<DWORD>(c.fileTime >> 32)};
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(0, memcmp(&st, &c.st, sizeof st))
        << st.wYear << "-" << st.wMonth << "-" << st.wDay << " dow " << st.wDayOfWeek << " " << st.wHour << ":"
        << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds;
    FILETIME back{};
    SYSTEMTIME in = c.st;
    in.wDayOfWeek = 6;  // ignored
    ASSERT_TRUE(SystemTimeToFileTime(&in, &back));
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
  }
}

TEST(KernelFileTimes, RejectImpossibleDates) {
  SYSTEMTIME bad[] = {
      {1900, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
      {2023, 13, 0, 1, 0, 0, 0, 0},  {2023, 0, 0, 1, 0, 0, 0, 0},   {1600, 12, 0, 31, 0, 0, 0, 0},
      {2023, 4, 0, 31, 0, 0, 0, 0},  {2023, 1, 0, 1, 24, 0, 0, 0},  {2023, 1, 0, 1, 0, 60, 0, 0},
      {2023, 1, 0, 1, 0, 0, 60, 0},  {2023, 1, 0, 1, 0, 0, 0, 1000}, {2023, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft{};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  SYSTEMTIME leap{2000, 2, 0, 29, 23, 59, 59, 999};
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
  // A file time with the top bit of its high word set is refused, as is a null input.
  FILETIME tooBig{0, 0x80000000u};
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &st));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
}

TEST(KernelIds, Ids) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  DWORD mine = GetCurrentThreadId(), other = 0;
  // Another thread must get a different id, and the calling thread's id must stay the same across
  // calls.
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(other, mine);
  EXPECT_EQ(GetCurrentThreadId(), mine);
}

}  // namespace
