// The system stand-in modules and the terminal-server check stand-in.
#include "loader_fixture.h"
#include "zwin/files.h"
#include "zwin/machine.h"
#include "zwin/security.h"
#include "zwin/sysmods.h"

namespace zwin_test {
namespace {

// Sets the profile folder and the LocalLow folder in the machine profile, which the system module
// functions below report.
class SysModsTest : public LoaderTest {
 protected:
  void SetProfileFolders(const std::u16string& profile, const std::u16string& low) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.userProfileDir = profile;
    p.localAppDataLow = low;
    zwin::SetMachineProfile(p);
  }
};

TEST_F(SysModsTest, UserProfileDirectorySizesInCharacters) {
  // No file is installed for this bare name; the loader must create the module in System32 on
  // first load, as the file name check shows.
  HMODULE h = LoadLibraryW(u"UserEnv.dll");  // put into the system folder on first use
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(UpperCase(FileNameOf(h)), u"C:\\WINDOWS\\SYSTEM32\\USERENV.DLL");
  auto get = Bind<PFN_GetUserProfileDirectoryW>(h, "GetUserProfileDirectoryW");
  ASSERT_NE(get, nullptr);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(ZWIN_CURRENT_PROCESS_HANDLE, TOKEN_QUERY, &token));
  SetProfileFolders(u"C:\\Users\\anna", u"");
  // 13 characters plus the terminator; every case, passing or failing, must report this size back.
  const DWORD needed = 14;  // "C:\Users\anna" and its terminator
  // A null buffer or a size below needed fails with ERROR_INSUFFICIENT_BUFFER, while a size of
  // exactly needed already succeeds.
  struct Case {
    DWORD size;
    bool buffer;
    BOOL ok;
    DWORD error;
  } cases[] = {{0, false, FALSE, ERROR_INSUFFICIENT_BUFFER},
               {0, true, FALSE, ERROR_INSUFFICIENT_BUFFER},
               {needed - 1, true, FALSE, ERROR_INSUFFICIENT_BUFFER},
               {needed, true, TRUE, 0},
               {64, true, TRUE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Only buf[0] is '#', so a failed call must leave it unchanged.
    WCHAR buf[64] = {u'#'};
    DWORD size = c.size;
    SetLastError(0);
    EXPECT_EQ(get(token, c.buffer ? buf : nullptr, &size), c.ok);
    EXPECT_EQ(size, needed);
    if (c.ok) {
      EXPECT_EQ(std::u16string(buf), u"C:\\Users\\anna");
    } else {
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(buf[0], u'#');
    }
  }
  // Without a profile folder.
  SetProfileFolders(u"", u"");
  WCHAR buf[64];
  DWORD size = 64;
  // An empty profile folder fails with ERROR_FILE_NOT_FOUND; a null token or a null size pointer
  // must fail as well.
  EXPECT_FALSE(get(token, buf, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(get(nullptr, buf, &size));
  EXPECT_FALSE(get(token, buf, nullptr));
  CloseHandle(token);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(SysModsTest, KnownFolderPathInTaskMemory) {
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32");
  ASSERT_TRUE(shell && ole);
  auto known = Bind<PFN_SHGetKnownFolderPath>(shell, "SHGetKnownFolderPath");
  auto taskFree = Bind<PFN_CoTaskMemFree>(ole, "CoTaskMemFree");
  auto taskAlloc = Bind<PFN_CoTaskMemAlloc>(ole, "CoTaskMemAlloc");
  ASSERT_TRUE(known && taskFree && taskAlloc);

  SetProfileFolders(u"C:\\Users\\anna", u"C:\\Users\\anna\\AppData\\LocalLow");
  PWSTR path = nullptr;
  // The path comes in task memory, so it is released with CoTaskMemFree from ole32.
  ASSERT_EQ(known(FOLDERID_LocalAppDataLow, KF_FLAG_DEFAULT, nullptr, &path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\anna\\AppData\\LocalLow");
  taskFree(path);

  KNOWNFOLDERID other = FOLDERID_LocalAppDataLow;
  // Flipping one bit of the last GUID byte makes an id that is not FOLDERID_LocalAppDataLow,
  // refused with E_INVALIDARG.
  other.Data4[7] ^= 1;
  // Non-null beforehand, so the test shows a failing call writes null to the output.
  path = reinterpret_cast<PWSTR>(1);
  EXPECT_EQ(known(other, 0, nullptr, &path), E_INVALIDARG);
  EXPECT_EQ(path, nullptr);
  SetProfileFolders(u"C:\\Users\\anna", u"");
  // With the LocalLow folder empty, the known id fails with E_FAIL and still writes null.
  EXPECT_EQ(known(FOLDERID_LocalAppDataLow, 0, nullptr, &path), E_FAIL);
  EXPECT_EQ(path, nullptr);
  taskFree(path);  // freeing null is allowed
  EXPECT_EQ(known(FOLDERID_LocalAppDataLow, 0, nullptr, nullptr), E_INVALIDARG);

  // A zero-byte allocation must still return a block that can be freed.
  void* block = taskAlloc(0);
  EXPECT_NE(block, nullptr);
  taskFree(block);
  EXPECT_TRUE(FreeLibrary(shell));
  EXPECT_TRUE(FreeLibrary(ole));
}

TEST_F(SysModsTest, SwitchesMakeSystemModulesAndExportsAbsent) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  // The switches apply to the built-in system modules too: the switched-off module is not loaded,
  // and no file for it appears in System32.
  p.absentModules = u"UserEnv.dll";
  p.absentExports = u"shell32.dll!SHGetKnownFolderPath";
  zwin::SetMachineProfile(p);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"UserEnv.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\System32\\UserEnv.dll"), INVALID_FILE_ATTRIBUTES);
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(GetProcAddress(shell, "SHGetKnownFolderPath"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(shell));

  // Installed explicitly, switched off all the same.
  ASSERT_TRUE(zwin::test::InstallSystemModules());
  for (const char16_t* name : {u"C:\\Windows\\System32\\UserEnv.dll", u"C:\\Windows\\System32\\shell32.dll",
                               u"C:\\Windows\\System32\\ole32.dll"})
    EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES) << Narrow(name);
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\UserEnv.dll"), nullptr);
  p.absentModules.clear();
  zwin::SetMachineProfile(p);
  HMODULE userenv = LoadLibraryW(u"userenv");
  EXPECT_NE(userenv, nullptr);
  EXPECT_TRUE(FreeLibrary(userenv));
}

TEST_F(SysModsTest, TerminalServerCheckAnswersWhatTheTestSets) {
  Install("zelmtsc.dll", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zelmtsc.dll");
  using CheckFn = INT_PTR (*)();
  struct Case {
    const char16_t* value;  // null: unset
    INT_PTR answer;
  } cases[] = {{nullptr, 0}, {u"1", 1}, {u"0", 0}, {u"2", 2}, {u"-1", -1}, {u"0x100000001", 0x100000001LL}};
  for (const Case& c : cases) {
    // A null value removes the variable; the checks expect the variable's number back, decimal or
    // with a 0x prefix, and 0 when unset, with 0x100000001 needing a 64-bit INT_PTR.
    SetEnvironmentVariableW(u"ZELMTSC_ANSWER", c.value);
    HMODULE h = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zelmtsc.dll");
    ASSERT_NE(h, nullptr);
    auto check = Bind<CheckFn>(h, "_IsTSE_WMICOM_ZELM_Printer_Driver");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(), c.answer);
    EXPECT_TRUE(FreeLibrary(h));
  }
  // Removes the variable so later tests see it unset.
  SetEnvironmentVariableW(u"ZELMTSC_ANSWER", nullptr);
}

}  // namespace
}  // namespace zwin_test
