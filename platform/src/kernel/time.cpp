// Clocks. Without test clocks: the tick count is the host's monotonic clock
// in milliseconds, system time the host's real-time clock and local time the
// host's zone. With the machine profile's test clocks: their values, moved on
// only by Sleep in this process; local time equals system time (UTC).
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace {

constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kTicksPerSecond = 10000000;
constexpr ULONGLONG kTicksPerDay = 86400ull * kTicksPerSecond;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr ULONGLONG kUnixEpochSeconds = 11644473600ull;
// FILETIME of 30828-01-01, the first time SYSTEMTIME cannot hold.
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

// Milliseconds Sleep moved the test clocks on, since the test clocks were
// last set.
std::mutex g_lock;
struct Advance {
  uint64_t generation = 0;
  bool tickSet = false;
  ULONGLONG tickBase = 0;
  ULONGLONG tickSlept = 0;
  bool wallSet = false;
  ULONGLONG wallBase = 0;
  ULONGLONG wallSlept = 0;
} g_advance;

void Track(const zwin::MachineProfile& p) {
  // Setting a profile in this process (or moving to another root) starts
  // the test clocks again from their values, even when they are unchanged.
  uint64_t generation = zwin::MachineProfileGeneration();
  if (generation != g_advance.generation) {
    g_advance = Advance{};
    g_advance.generation = generation;
  }
  if (p.tickCount.has_value() != g_advance.tickSet || (p.tickCount && *p.tickCount != g_advance.tickBase)) {
    g_advance.tickSet = p.tickCount.has_value();
    g_advance.tickBase = p.tickCount.value_or(0);
    g_advance.tickSlept = 0;
  }
  if (p.wallClock.has_value() != g_advance.wallSet || (p.wallClock && *p.wallClock != g_advance.wallBase)) {
    g_advance.wallSet = p.wallClock.has_value();
    g_advance.wallBase = p.wallClock.value_or(0);
    g_advance.wallSlept = 0;
  }
}

ULONGLONG HostRealTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<ULONGLONG>(ts.tv_sec) + kUnixEpochSeconds) * kTicksPerSecond +
         static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}

// The host zone's offset from UTC, in FILETIME ticks, at the given UTC time.
LONGLONG HostZoneOffset(ULONGLONG utc) {
  time_t t = static_cast<time_t>(utc / kTicksPerSecond) - static_cast<time_t>(kUnixEpochSeconds);
  tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return static_cast<LONGLONG>(local.tm_gmtoff) * static_cast<LONGLONG>(kTicksPerSecond);
}

// System time as FILETIME ticks, and whether the test clock answers.
ULONGLONG SystemFileTime(bool* testClock) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  std::lock_guard<std::mutex> lock(g_lock);
  Track(p);
  *testClock = p.wallClock.has_value();
  if (*testClock) return *p.wallClock + g_advance.wallSlept * kTicksPerMs;
  return HostRealTime();
}

// Days since 1601-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(LONGLONG days, int* year, int* month, int* day) {
  // Shift to days since 0000-03-01, whose 400-year eras make leap days fall
  // at the end of each year.
  LONGLONG z = days + 584694;  // 1601-01-01 is day 584694 after 0000-03-01
  LONGLONG era = z / 146097;
  LONGLONG doe = z - era * 146097;
  LONGLONG yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  LONGLONG doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  LONGLONG mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

LONGLONG DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  LONGLONG era = year / 400;
  LONGLONG yoe = year - era * 400;
  LONGLONG doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  LONGLONG doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 584694;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void ToSystemTime(ULONGLONG ft, SYSTEMTIME* st) {
  LONGLONG days = static_cast<LONGLONG>(ft / kTicksPerDay);
  ULONGLONG rest = ft % kTicksPerDay;
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  st->wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
  st->wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  st->wMilliseconds = static_cast<WORD>(rest / kTicksPerMs % 1000);
}

ULONGLONG Pack(const FILETIME* ft) {
  return (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
}

void Unpack(ULONGLONG v, FILETIME* ft) {
  ft->dwLowDateTime = static_cast<DWORD>(v);
  ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

}  // namespace

ZWINAPI ULONGLONG GetTickCount64(void) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Track(p);
    if (p.tickCount) return *p.tickCount + g_advance.tickSlept;
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

ZWINAPI DWORD GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

ZWINAPI void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();  // sleeps forever, as asked
  }
  timespec req{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  if (dwMilliseconds == 0) {
    sched_yield();
  } else {
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
  }
  zwin::MachineProfile p = zwin::GetMachineProfile();
  std::lock_guard<std::mutex> lock(g_lock);
  Track(p);
  if (g_advance.tickSet) g_advance.tickSlept += dwMilliseconds;
  if (g_advance.wallSet) g_advance.wallSlept += dwMilliseconds;
}

namespace zwin::test {
void AdvanceTestClock(ULONGLONG ms) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  std::lock_guard<std::mutex> lock(g_lock);
  Track(p);
  if (g_advance.tickSet) g_advance.tickSlept += ms;
  if (g_advance.wallSet) g_advance.wallSlept += ms;
}
}  // namespace zwin::test

ZWINAPI void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (!lpSystemTimeAsFileTime) return;
  bool test;
  Unpack(SystemFileTime(&test), lpSystemTimeAsFileTime);
}

ZWINAPI void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  bool test;
  ToSystemTime(SystemFileTime(&test), lpSystemTime);
}

ZWINAPI void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  bool test;
  ULONGLONG utc = SystemFileTime(&test);
  ToSystemTime(test ? utc : utc + static_cast<ULONGLONG>(HostZoneOffset(utc)), lpSystemTime);
}

ZWINAPI BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime || Pack(lpFileTime) > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToSystemTime(Pack(lpFileTime), lpSystemTime);
  return TRUE;
}

ZWINAPI BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!lpSystemTime || !lpFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SYSTEMTIME& s = *lpSystemTime;
  // wDayOfWeek is ignored, as on Windows.
  if (s.wYear < 1601 || s.wYear > 30827 || s.wMonth < 1 || s.wMonth > 12 || s.wDay < 1 ||
      s.wDay > kDays[s.wMonth - 1] + (s.wMonth == 2 && IsLeap(s.wYear) ? 1 : 0) || s.wHour > 23 ||
      s.wMinute > 59 || s.wSecond > 59 || s.wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG days = static_cast<ULONGLONG>(DaysFromCivil(s.wYear, s.wMonth, s.wDay));
  ULONGLONG v = days * kTicksPerDay + (s.wHour * 3600ull + s.wMinute * 60ull + s.wSecond) * kTicksPerSecond +
                s.wMilliseconds * kTicksPerMs;
  Unpack(v, lpFileTime);
  return TRUE;
}

ZWINAPI BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool test;
  ULONGLONG now = SystemFileTime(&test);
  // Windows uses the zone's current bias, not the one at the converted time.
  LONGLONG offset = test ? 0 : HostZoneOffset(now);
  Unpack(Pack(lpFileTime) + static_cast<ULONGLONG>(offset), lpLocalFileTime);
  return TRUE;
}

ZWINAPI BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  if (!lpLocalFileTime || !lpFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool test;
  ULONGLONG now = SystemFileTime(&test);
  LONGLONG offset = test ? 0 : HostZoneOffset(now);
  Unpack(Pack(lpLocalFileTime) - static_cast<ULONGLONG>(offset), lpFileTime);
  return TRUE;
}
