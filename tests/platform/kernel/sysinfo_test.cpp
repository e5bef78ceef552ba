/*
 * Exercises the kernel's system-information answers against a machine profile that tests read with
 * GetMachineProfile, change and write back with SetMachineProfile. The tests cover MulDiv
 * rounding, GetVersionExW and VerifyVersionInfoW, the buffer-size rules of the folder, module-name
 * and user-name calls, environment variables, and GetLocaleInfo. Each profile-driven case writes
 * its own profile before calling the kernel. Fields it leaves alone keep whatever the profile
 * already held. So the expected values depend only on the fields each case sets and on the
 * defaults the tests assume.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "support/machine_fixture.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace {

// Fixture for tests that change the machine profile before calling the kernel.
class KernelSysInfoTest : public zwin_test::MachineTest {
 protected:
  // Reads the current profile, lets the callback edit a copy and writes the whole copy back.
  // Changes from earlier calls in the same test therefore stay in place unless the callback
  // overwrites them.
  void SetProfile(void (*change)(zwin::MachineProfile*)) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    change(&p);
    zwin::SetMachineProfile(p);
  }
};

// ---- MulDiv ----------------------------------------------------------------

TEST(KernelMulDiv, RoundsHalfAwayFromZeroAndFailsWithMinusOne) {
  // Each row expects a * b / c rounded half away from zero, or -1 when c is zero or the quotient
  // does not fit in an int. For example, 20 * 10 / 3 is 66.67 and gives 67, while -3 * 1 / 2 is
  // -1.5 and gives -2. A true result of -1 also comes back as -1, so {-1, 1, 2, -1} cannot be told
  // apart from a failure by the value alone.
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {10, 10, 3, 33},        {20, 10, 3, 67},          {1, 1, 2, 1},
      {3, 1, 2, 2},           {-1, 1, 2, -1},           {-3, 1, 2, -2},
      {1, -1, 2, -1},         {5, 1, -2, -3},           {-5, -1, 2, 3},
      {-5, 1, -2, 3},         {1, 1, 3, 0},             {2, 1, 3, 1},
      {-2, 1, 3, -1},         {0, 5, 7, 0},             {255, 40, 100, 102},
      {255, 5, 5, 255},       {100, 50, 72, 69},        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, 2, 2, INT_MAX}, {INT_MIN, 1, 1, INT_MIN}, {INT_MIN, -1, 1, -1},
      {INT_MAX, 2, 1, -1},    {65536, 65536, 1, -1},    {7, 3, 0, -1},
      {0, 0, 0, -1},          {65536, 65536, 2, -1},    {-65536, 32768, 1, INT_MIN},
  };
  // The streamed operands name the failing row, since the table itself carries no labels.
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " * " << c.b << " / " << c.c;
  // 65536 * 32768 is 2^31, one past INT_MAX, so it fails. -65536 * 32768 in the table is -2^31 and
  // fits exactly as INT_MIN.
  EXPECT_EQ(MulDiv(65536, 32768, 1), -1);
  // One step below the overflow: 65536 * 32767 still fits, so the exact product comes back.
  EXPECT_EQ(MulDiv(65536, 32767, 1), 65536 * 32767);
}

// ---- version ---------------------------------------------------------------

struct VersionCase {
  // Profile values to install for this case.
  DWORD major, minor, build;
  WORD sp;
  BYTE product;
  // Feeds the profile's terminalSuiteBit. Whether it shows in wSuiteMask also depends on the
  // version, as the wantSuite column shows.
  bool terminalBit;
  // Expected suite mask. On 5.0 it is 0 even with the terminal bit set. From 5.1 on,
  // VER_SUITE_SINGLEUSERTS is always present and VER_SUITE_TERMINAL appears only when terminalBit
  // is true.
  WORD wantSuite;
  // Expected service-pack text. It is empty when the service pack is 0.
  const char16_t* wantCsd;
};

// Each case installs one version profile, then reads it back through both the short and the
// extended record.
TEST_F(KernelSysInfoTest, GetVersionExAnswersTheProfile) {
  const VersionCase cases[] = {
      {5, 0, 2195, 4, VER_NT_WORKSTATION, true, 0, u"Service Pack 4"},
      {5, 1, 2600, 3, VER_NT_WORKSTATION, true, VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS, u"Service Pack 3"},
      {5, 2, 3790, 2, VER_NT_SERVER, true, VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS, u"Service Pack 2"},
      {6, 1, 7601, 1, VER_NT_WORKSTATION, true, VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS, u"Service Pack 1"},
      {10, 0, 19045, 0, VER_NT_WORKSTATION, true, VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS, u""},
      {10, 0, 19045, 0, VER_NT_WORKSTATION, false, VER_SUITE_SINGLEUSERTS, u""},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " terminal " << c.terminalBit);
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.osMajor = c.major;
    p.osMinor = c.minor;
    p.osBuild = c.build;
    p.servicePackMajor = c.sp;
    p.productType = c.product;
    p.terminalSuiteBit = c.terminalBit;
    zwin::SetMachineProfile(p);

    // The short record: nothing past its 276 bytes is touched.
    unsigned char buf[sizeof(OSVERSIONINFOEXW)];
    // Fills the buffer with a 0xEE sentinel so the loop below can prove no write went past the
    // short record.
    memset(buf, 0xEE, sizeof buf);
    OSVERSIONINFOW* small = reinterpret_cast<OSVERSIONINFOW*>(buf);
    small->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    ASSERT_TRUE(GetVersionExW(small));
    EXPECT_EQ(small->dwMajorVersion, c.major);
    EXPECT_EQ(small->dwMinorVersion, c.minor);
    EXPECT_EQ(small->dwBuildNumber, c.build);
    EXPECT_EQ(small->dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(small->szCSDVersion)), c.wantCsd);
    for (size_t i = sizeof(OSVERSIONINFOW); i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xEE) << i;

    // The extended record is zero-initialised so that fields the call does not fill compare
    // cleanly.
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
    EXPECT_EQ(ex.wServicePackMajor, c.sp);
    EXPECT_EQ(ex.wProductType, c.product);
    EXPECT_EQ(ex.wSuiteMask, c.wantSuite);
  }
}

// Every size listed matches neither accepted record size. Each must fail with
// ERROR_INSUFFICIENT_BUFFER and leave the record unwritten, which dwMajorVersion staying 0 shows.
TEST_F(KernelSysInfoTest, GetVersionExChecksTheSizeField) {
  for (DWORD size : {0u, 148u, 156u, 275u, 277u, 283u, 285u}) {
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex))) << size;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(ex.dwMajorVersion, 0u);
  }
  // A null record is refused rather than dereferenced.
  EXPECT_FALSE(GetVersionExW(nullptr));
}

// Each type bit owns a 3-bit field at shift 3 × (bit index). VER_MINORVERSION is bit 0 and sits at
// shift 0, VER_MAJORVERSION at 3, VER_SUITENAME (bit 6) at 18, and VER_PRODUCT_TYPE (bit 7) at 21.
// Setting two types with the macro ORs their fields without disturbing each other.
TEST(KernelVersion, PutsEachConditionInItsField) {
  EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 1ull);
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3ull << 3);
  EXPECT_EQ(VerSetConditionMask(0, VER_SUITENAME, VER_AND), 6ull << 18);
  EXPECT_EQ(VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_LESS_EQUAL), 5ull << 21);
  ULONGLONG m = 0;
  VER_SET_CONDITION(m, VER_MAJORVERSION, VER_GREATER_EQUAL);
  VER_SET_CONDITION(m, VER_MINORVERSION, VER_GREATER_EQUAL);
  EXPECT_EQ(m, (3ull << 3) | 3ull);
}

// Installs one profile per case and runs one query against it. A true answer must leave the last
// error at 0, and a false one must set ERROR_OLD_WIN_VERSION.
TEST_F(KernelSysInfoTest, VerifyVersionInfoAnswersTheProfile) {
  struct Profile {
    DWORD major, minor;
    WORD sp;
    BYTE product;
    bool terminalBit;
  };
  struct Query {
    const char* what;
    DWORD major, minor;
    WORD sp;
    WORD suite;
    BYTE product;
    DWORD typeMask;
    // Version fields are compared major first, then minor, then service pack. A lower field is
    // consulted only when the higher ones are equal. That is why 5.1 SP0 passes ">= 5.0 SP4":
    // minor 1 already beats 0.
    BYTE cond;  // for every type in typeMask except the suite (VER_AND)
  };
  const Query terminal = {"terminal suite", 0, 0, 0, VER_SUITE_TERMINAL, 0, VER_SUITENAME, VER_AND};
  const Query atLeast2000Sp4 = {">= 5.0 SP4", 5, 0, 4, 0, 0,
                                VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL};
  const Query atLeastVista = {">= 6.0", 6, 0, 0, 0, 0, VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL};
  const Query exactly51 = {"== 5.1", 5, 1, 0, 0, 0, VER_MAJORVERSION | VER_MINORVERSION, VER_EQUAL};
  const Query below52 = {"< 5.2", 5, 2, 0, 0, 0, VER_MAJORVERSION | VER_MINORVERSION, VER_LESS};
  // VER_GREATER against VER_NT_WORKSTATION succeeds only for a product type above the workstation
  // value, such as VER_NT_SERVER.
  const Query server = {"server", 0, 0, 0, 0, VER_NT_WORKSTATION, VER_PRODUCT_TYPE, VER_GREATER};
  struct Case {
    Profile profile;
    const Query* query;
    bool want;
  } cases[] = {
      {{5, 0, 4, VER_NT_SERVER, true}, &terminal, false},  // 5.0 never carries the bit
      {{5, 1, 0, VER_NT_WORKSTATION, true}, &terminal, true},
      {{10, 0, 0, VER_NT_WORKSTATION, true}, &terminal, true},
      {{10, 0, 0, VER_NT_WORKSTATION, false}, &terminal, false},
      {{5, 0, 3, VER_NT_WORKSTATION, true}, &atLeast2000Sp4, false},
      {{5, 0, 4, VER_NT_WORKSTATION, true}, &atLeast2000Sp4, true},
      {{5, 1, 0, VER_NT_WORKSTATION, true}, &atLeast2000Sp4, true},  // the minor version decides
      {{5, 2, 0, VER_NT_SERVER, true}, &atLeastVista, false},
      {{6, 0, 0, VER_NT_WORKSTATION, true}, &atLeastVista, true},
      {{10, 0, 0, VER_NT_WORKSTATION, true}, &atLeastVista, true},
      {{5, 1, 3, VER_NT_WORKSTATION, true}, &exactly51, true},
      {{5, 2, 0, VER_NT_WORKSTATION, true}, &exactly51, false},
      {{5, 1, 0, VER_NT_WORKSTATION, true}, &below52, true},
      {{5, 2, 0, VER_NT_WORKSTATION, true}, &below52, false},
      {{4, 9, 0, VER_NT_WORKSTATION, true}, &below52, true},
      {{5, 2, 0, VER_NT_SERVER, true}, &server, true},
      {{5, 2, 0, VER_NT_WORKSTATION, true}, &server, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.query->what << " on " << c.profile.major << "." << c.profile.minor << " sp"
                                    << c.profile.sp);
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.osMajor = c.profile.major;
    p.osMinor = c.profile.minor;
    p.servicePackMajor = c.profile.sp;
    p.productType = c.profile.product;
    p.terminalSuiteBit = c.profile.terminalBit;
    zwin::SetMachineProfile(p);

    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = c.query->major;
    want.dwMinorVersion = c.query->minor;
    want.wServicePackMajor = c.query->sp;
    want.wSuiteMask = c.query->suite;
    want.wProductType = c.query->product;
    ULONGLONG mask = 0;
    // Walks each type bit from VER_MINORVERSION up to VER_PRODUCT_TYPE. It gives every bit named
    // in typeMask the query's single condition, so the condition mask always matches typeMask.
    for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1)
      if (c.query->typeMask & bit) mask = VerSetConditionMask(mask, bit, c.query->cond);
    SetLastError(0);
    EXPECT_EQ(VerifyVersionInfoW(&want, c.query->typeMask, mask), c.want ? TRUE : FALSE);
    EXPECT_EQ(GetLastError(), c.want ? 0u : (DWORD)ERROR_OLD_WIN_VERSION);
  }
}

// An empty type mask, an empty condition mask or a null record each fail with ERROR_BAD_ARGUMENTS.
TEST_F(KernelSysInfoTest, VerifyVersionInfoRejectsEmptyMasks) {
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  EXPECT_FALSE(VerifyVersionInfoW(&want, 0, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_ARGUMENTS);
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_MAJORVERSION, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_ARGUMENTS);
  EXPECT_FALSE(VerifyVersionInfoW(nullptr, VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_ARGUMENTS);
  // A platform-id query compares against VER_PLATFORM_WIN32_NT, which the emulated system always
  // reports.
  want.dwPlatformId = VER_PLATFORM_WIN32_NT;
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_PLATFORMID, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));
  want.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_PLATFORMID, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));
}

// ---- size rules of the string answers --------------------------------------

// Calls a folder-style function (length when it fits, else the size needed)
// with a table of buffer sizes.
void CheckFolderSizes(const char* what, UINT (*fn)(LPWSTR, UINT), const std::u16string& want) {
  // Every size that cannot hold the text plus its NUL returns len + 1 and must not write even the
  // first character. Sizes that fit return len, the count without the NUL. With "C:\\Windows" (10
  // characters), sizes 0, 1, 9 and 10 give 11, and sizes 11 and 64 give 10. The want text must be
  // non-empty, or len - 1 wraps, and must be shorter than 64 characters.
  SCOPED_TRACE(what);
  UINT len = static_cast<UINT>(want.size());
  EXPECT_EQ(fn(nullptr, 0), len + 1);
  WCHAR buf[64];
  for (UINT size : {0u, 1u, len - 1, len}) {
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(fn(buf, size), len + 1) << size;
    EXPECT_EQ(buf[0], u'#') << "a short buffer is left alone";
  }
  for (UINT size : {len + 1, 64u}) {
    EXPECT_EQ(fn(buf, size), len) << size;
    EXPECT_EQ(std::u16string(buf), want);
  }
}

TEST(KernelFolders, SizeRules) {
  CheckFolderSizes("system", GetSystemDirectoryW, u"C:\\Windows\\System32");
  CheckFolderSizes("windows", GetWindowsDirectoryW, u"C:\\Windows");
  CheckFolderSizes("system windows", GetSystemWindowsDirectoryW, u"C:\\Windows");
}

// A null module handle names the host image. Its default path must start with "C:\\" and end in
// ".exe". The test later restores that default by setting an empty name.
TEST(KernelModuleFileName, HostImageAndTruncation) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  ASSERT_GT(n, 7u);
  std::u16string def(buf, n);
  EXPECT_EQ(def.rfind(u"C:\\", 0), 0u);
  EXPECT_EQ(def.substr(def.size() - 4), u".exe");

  zwin::test::SetHostImageName(u"C:\\Windows\\explorer.exe");
  SetLastError(123);
  // On success the 23-character name returns 23 and the last error is cleared from 123 to 0.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, MAX_PATH), 23u);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\explorer.exe");
  // Too small: cut and terminated, the answer is the buffer size.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 23), 23u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\explorer.ex");
  // A one-character buffer holds only the terminator, and a zero-size buffer gets nothing and
  // returns 0.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 1), 1u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 0), 0u);
  // A handle that names no loaded module fails with ERROR_MOD_NOT_FOUND.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x12345670), buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  zwin::test::SetHostImageName(u"");
  n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf, n), def);
}

// The user name has 6 characters. The size in and out counts the NUL, so 7 is both what a failing
// call reports and the smallest size that succeeds. On success the size stays 7, not 6.
TEST_F(KernelSysInfoTest, UserNameSizeRules) {
  SetProfile([](zwin::MachineProfile* p) { p->userName = u"J\u00FCrgen"; });
  WCHAR buf[16];
  DWORD size = 6;  // one short of the NUL
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(buf, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 7u);
  EXPECT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(std::u16string(buf), u"J\u00FCrgen");
  size = 0;
  // A null buffer fails but still reports the needed size. A null size pointer fails outright.
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(size, 7u);
  EXPECT_FALSE(GetUserNameW(buf, nullptr));

  char a[16];
  size = sizeof a;
  // The ANSI form writes one byte per character here, so its size is also 7. With 3 bytes it fails
  // and reports 7.
  EXPECT_TRUE(GetUserNameA(a, &size));
  EXPECT_EQ(size, 7u);
  EXPECT_STREQ(a, "J\xFCrgen");  // in code page 1252
  size = 3;
  EXPECT_FALSE(GetUserNameA(a, &size));
  EXPECT_EQ(size, 7u);
}

// ---- environment -----------------------------------------------------------

TEST_F(KernelSysInfoTest, EnvironmentIsSeededFromTheProfile) {
  // The variables checked below are derived from the profile: USERNAME, USERPROFILE and TEMP from
  // the user fields, the Windows paths from the system folders. Names match without regard to
  // case, as PATH and path show.
  SetProfile([](zwin::MachineProfile* p) {
    p->userName = u"alice";
    p->userProfileDir = u"C:\\Users\\alice";
  });
  struct Case {
    const char16_t* name;
    const char16_t* value;
  } cases[] = {
      {u"PATH", u"C:\\Windows\\System32;C:\\Windows"},
      {u"path", u"C:\\Windows\\System32;C:\\Windows"},
      {u"SystemRoot", u"C:\\Windows"},
      {u"WINDIR", u"C:\\Windows"},
      {u"SystemDrive", u"C:"},
      {u"USERNAME", u"alice"},
      {u"USERPROFILE", u"C:\\Users\\alice"},
      {u"TEMP", u"C:\\Users\\alice\\AppData\\Local\\Temp"},
  };
  WCHAR buf[128];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    DWORD n = GetEnvironmentVariableW(c.name, buf, 128);
    EXPECT_EQ(n, std::char_traits<char16_t>::length(c.value));
    EXPECT_EQ(std::u16string(buf), c.value);
  }
  // Once the profile folder is empty, USERPROFILE no longer exists. TEMP falls back to
  // "C:\\Windows\\Temp", whose 15 characters are the return value.
  SetProfile([](zwin::MachineProfile* p) { p->userProfileDir = u""; });
  EXPECT_EQ(GetEnvironmentVariableW(u"USERPROFILE", buf, 128), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
  EXPECT_EQ(GetEnvironmentVariableW(u"TEMP", buf, 128), 15u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\Temp");
}

TEST_F(KernelSysInfoTest, EnvironmentSizeRulesAndChanges) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZelmVar", u"abcdef"));
  WCHAR buf[16];
  std::fill(std::begin(buf), std::end(buf), u'#');
  // The size query counts the NUL. "abcdef" needs 7, a 6-character buffer returns 7 and stays
  // untouched, and 7 characters returns 6.
  EXPECT_EQ(GetEnvironmentVariableW(u"ZELMVAR", nullptr, 0), 7u);
  EXPECT_EQ(GetEnvironmentVariableW(u"ZELMVAR", buf, 6), 7u);
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(GetEnvironmentVariableW(u"ZELMVAR", buf, 7), 6u);
  EXPECT_EQ(std::u16string(buf), u"abcdef");

  // Replaced whatever the case of the name, then emptied, then removed.
  ASSERT_TRUE(SetEnvironmentVariableW(u"zelmvar", u"x"));
  EXPECT_EQ(GetEnvironmentVariableW(u"ZelmVar", buf, 16), 1u);
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZelmVar", u""));
  // An empty value returns 0 but clears the last error to 0. Only that tells it apart from a
  // missing variable, which sets ERROR_ENVVAR_NOT_FOUND.
  SetLastError(99);
  EXPECT_EQ(GetEnvironmentVariableW(u"ZelmVar", buf, 16), 0u);
  EXPECT_EQ(GetLastError(), 0u) << "an empty value is not a failure";
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZelmVar", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"ZelmVar", buf, 16), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);

  // An empty name, a name containing '=' and a null name are all refused. Reading a null name
  // returns 0.
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_FALSE(SetEnvironmentVariableW(nullptr, u"x"));
  EXPECT_EQ(GetEnvironmentVariableW(nullptr, buf, 16), 0u);

  // PATH grows the way the output library path code grows it.
  DWORD n = GetEnvironmentVariableW(u"PATH", nullptr, 0);
  // n counts the NUL, so the read returns n - 1. The resize then drops the terminator before the
  // suffix is appended.
  std::u16string path(n, u'\0');
  ASSERT_EQ(GetEnvironmentVariableW(u"PATH", path.data(), n), n - 1);
  path.resize(n - 1);
  path += u";C:\\Windows\\System32\\spool\\drivers\\x64\\3";
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", path.c_str()));
  WCHAR big[128];
  // The lookup name "Path" differs in case from the stored name, so this also checks
  // case-insensitive lookup. The grown PATH must stay under 128 characters to fit big.
  EXPECT_EQ(GetEnvironmentVariableW(u"Path", big, 128), path.size());
  EXPECT_EQ(std::u16string(big), path);

  // The A forms convert through the ANSI code page.
  ASSERT_TRUE(SetEnvironmentVariableA("ZelmA", "caf\xE9"));
  WCHAR w[8];
  EXPECT_EQ(GetEnvironmentVariableW(u"ZelmA", w, 8), 4u);
  EXPECT_EQ(std::u16string(w), u"caf\u00E9");
  char a[8];
  // The byte 0xE9 maps to one wide character é. Through the ANSI form it needs 5 bytes with the
  // NUL, so a 4-byte buffer reports 5 and a 5-byte buffer returns 4.
  EXPECT_EQ(GetEnvironmentVariableA("ZELMA", a, 4), 5u);
  EXPECT_EQ(GetEnvironmentVariableA("ZELMA", a, 5), 4u);
  EXPECT_STREQ(a, "caf\xE9");

  // A process that moves to another machine root starts from a fresh table.
  zwin::test::ResetEnvironment();
  // After the reset, the variable set above is gone.
  EXPECT_EQ(GetEnvironmentVariableW(u"ZelmA", w, 8), 0u);
}

// Expansion replaces each %name% that exists, names matching without regard to case. An unknown
// name keeps its opening '%' literally and scanning restarts at the next '%'. So
// "%Unknown%USERNAME%" keeps "%Unknown" and expands "%USERNAME%" to "bob". A variable with an
// empty value expands to nothing. Substring syntax such as ":~0,2" is not understood, so that
// reference is left as written.
TEST_F(KernelSysInfoTest, ExpandEnvironmentStrings) {
  SetProfile([](zwin::MachineProfile* p) { p->userName = u"bob"; });
  ASSERT_TRUE(SetEnvironmentVariableW(u"Empty", u""));
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"", u""},
      {u"plain", u"plain"},
      {u"%SystemRoot%\\System32", u"C:\\Windows\\System32"},
      {u"%username%-%USERNAME%", u"bob-bob"},
      {u"%Unknown%", u"%Unknown%"},
      {u"%Unknown%USERNAME%", u"%Unknownbob"},
      {u"50%", u"50%"},
      {u"%%", u"%%"},
      {u"a%Empty%b", u"ab"},
      {u"%SystemDrive%%windir:~0,2%", u"C:%windir:~0,2%"},
  };
  for (const Case& c : cases) {
    std::u16string want = c.out;
    SCOPED_TRACE(std::string(want.begin(), want.end()));
    // The return counts the NUL whether the buffer was big enough or not. A buffer one short
    // returns the same count and leaves the first character untouched. Unlike the folder calls,
    // success returns the count including the NUL.
    DWORD needed = ExpandEnvironmentStringsW(c.in, nullptr, 0);
    EXPECT_EQ(needed, want.size() + 1);
    WCHAR buf[64];
    std::fill(std::begin(buf), std::end(buf), u'#');
    if (needed > 1) {
      EXPECT_EQ(ExpandEnvironmentStringsW(c.in, buf, needed - 1), needed);
      EXPECT_EQ(buf[0], u'#');
    }
    EXPECT_EQ(ExpandEnvironmentStringsW(c.in, buf, needed), needed);
    EXPECT_EQ(std::u16string(buf), want);
  }
}

// ---- locale ----------------------------------------------------------------

TEST_F(KernelSysInfoTest, LocaleFieldsFromTheTable) {
  // Each row gives the expected text for one locale id and field. A neutral id reads as its
  // default country, and sort-order bits above the language id are ignored. LOCALE_NOUSEROVERRIDE
  // does not change the answer.
  struct Case {
    LCID lcid;
    LCTYPE type;
    const char16_t* want;
  } cases[] = {
      {0x0409, LOCALE_ICOUNTRY, u"1"},
      {0x0409, LOCALE_SABBREVLANGNAME, u"ENU"},
      {0x0409, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {0x0409, LOCALE_SDECIMAL, u"."},
      {0x0409, LOCALE_ILANGUAGE, u"0409"},
      {0x0409, LOCALE_SNAME, u"en-US"},
      {0x0409, LOCALE_IMEASURE, u"1"},
      {0x0411, LOCALE_ICOUNTRY, u"81"},
      {0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
      {0x0411, LOCALE_IDEFAULTCODEPAGE, u"932"},
      {0x0411, LOCALE_SNATIVELANGNAME, u"\u65E5\u672C\u8A9E"},
      {0x0407, LOCALE_SDECIMAL, u","},
      {0x0407, LOCALE_SABBREVLANGNAME, u"DEU"},
      {0x0407, LOCALE_ICOUNTRY, u"49"},
      {0x040C, LOCALE_SABBREVLANGNAME, u"FRA"},
      {0x0410, LOCALE_SABBREVLANGNAME, u"ITA"},
      {0x0C0A, LOCALE_SABBREVLANGNAME, u"ESN"},
      {0x040A, LOCALE_SABBREVLANGNAME, u"ESP"},
      {0x0413, LOCALE_SABBREVLANGNAME, u"NLD"},
      {0x041D, LOCALE_SABBREVLANGNAME, u"SVE"},
      {0x040B, LOCALE_SABBREVLANGNAME, u"FIN"},
      {0x0406, LOCALE_SABBREVLANGNAME, u"DAN"},
      {0x0414, LOCALE_SABBREVLANGNAME, u"NOR"},
      {0x0416, LOCALE_ICOUNTRY, u"55"},
      {0x0816, LOCALE_SABBREVLANGNAME, u"PTG"},
      {0x0804, LOCALE_IDEFAULTANSICODEPAGE, u"936"},
      {0x0404, LOCALE_IDEFAULTANSICODEPAGE, u"950"},
      {0x0412, LOCALE_IDEFAULTANSICODEPAGE, u"949"},
      {0x0412, LOCALE_SISO3166CTRYNAME, u"KR"},
      {0x1009, LOCALE_ICOUNTRY, u"2"},
      {0x080A, LOCALE_ICOUNTRY, u"52"},
      {0x0009, LOCALE_SABBREVLANGNAME, u"ENU"},           // a neutral id reads as its default country
      {0x00010407, LOCALE_SABBREVLANGNAME, u"DEU"},       // another sort order, same locale
      {0x0407, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, u","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.lcid << " type " << c.type);
    // The null-buffer query returns the length plus the NUL. A buffer one short returns 0 with
    // ERROR_INSUFFICIENT_BUFFER, which differs from the folder calls, where a short buffer returns
    // the needed size.
    int needed = GetLocaleInfoW(c.lcid, c.type, nullptr, 0);
    std::u16string want = c.want;
    EXPECT_EQ(needed, static_cast<int>(want.size()) + 1);
    WCHAR buf[64];
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, buf, 64), needed);
    EXPECT_EQ(std::u16string(buf), want);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, buf, needed - 1), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  }
}

// The user, system and UI defaults all follow the profile's locale. LOCALE_USER_DEFAULT and
// LOCALE_SYSTEM_DEFAULT resolve to it.
TEST_F(KernelSysInfoTest, LocaleFollowsTheProfileAndRejectsBadInput) {
  SetProfile([](zwin::MachineProfile* p) { p->locale = 0x0411; });
  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0411u);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
  WCHAR buf[8];
  // The country group rule: 7 characters of LOCALE_ICOUNTRY of the user's locale.
  EXPECT_EQ(GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, buf, 7), 3);
  EXPECT_EQ(std::u16string(buf), u"81");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 7), 3);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, buf, 7), 4);

  // With LOCALE_RETURN_NUMBER the buffer receives a DWORD. Its size is given in WCHARs, so 2
  // covers the 4 bytes, and the call returns 2. A field that is not numeric, such as the decimal
  // separator, fails with ERROR_INVALID_FLAGS.
  DWORD number = 0;
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2),
            2);
  EXPECT_EQ(number, 81u);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2),
            0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);

  // An id missing from the table and a null buffer with a nonzero size each give
  // ERROR_INVALID_PARAMETER. An unknown field type gives ERROR_INVALID_FLAGS, and a negative size
  // returns 0.
  EXPECT_EQ(GetLocaleInfoW(0x0436, LOCALE_ICOUNTRY, buf, 8), 0);  // not in the table
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfoW(0x0409, 0x7777, buf, 8), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_ICOUNTRY, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_ICOUNTRY, buf, -1), 0);
}

TEST_F(KernelSysInfoTest, LocaleInfoAUsesTheLocalesCodePage) {
  char buf[16];
  // Japanese in Shift-JIS, the locale's own ANSI page, whatever the machine's.
  int n = GetLocaleInfoA(0x0411, LOCALE_SNATIVELANGNAME, buf, sizeof buf);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(std::string(buf), "\x93\xFA\x96\x7B\x8C\xEA");
  EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SNATIVELANGNAME, nullptr, 0), 7);
  EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SNATIVELANGNAME, buf, 6), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // The 8-character name takes 8 bytes in its locale's single-byte page, so 9 comes back with the
  // NUL.
  EXPECT_EQ(GetLocaleInfoA(0x040C, LOCALE_SNATIVELANGNAME, buf, sizeof buf), 9);
  EXPECT_EQ(std::string(buf), "fran\xE7" "ais");
  EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SABBREVLANGNAME, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "ENU");
}

}  // namespace
