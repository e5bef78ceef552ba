// Stand-in processes: programs of the machine root started, waited for and
// closed, with the start-up record, folder and environment the child sees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/profile.h"
#include "zwin/ustring.h"
#include "zwin/window.h"

namespace {

constexpr const char16_t* kTools = u"C:\\Tools";

class ProcessTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmexpand.exe", u"C:\\Tools\\zelmexpand.exe"));
    zwin::test::ResetEnvironment();
  }

  std::string Log() { return zwin_test::ReadMachineFile(u"C:\\Tools\\zelmexpand.log"); }

  void Scenario(const char16_t* program, const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(program, key, value, u"C:\\Tools\\zelmexpand.ini");
  }

  // Starts a program hidden; the process information or a failure's error.
  DWORD Start(const char16_t* app, const char16_t* folder, PROCESS_INFORMATION* pi, void* env = nullptr,
              DWORD flags = 0) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    WCHAR command[] = u"zelmexpand.exe /quiet";
    *pi = {};
    if (CreateProcessW(app, command, nullptr, nullptr, FALSE, flags, env, folder, &si, pi)) return 0;
    return GetLastError();
  }

  DWORD RunToEnd(const char16_t* app, const char16_t* folder = nullptr) {
    PROCESS_INFORMATION pi;
    EXPECT_EQ(Start(app, folder, &pi), 0u);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    return code;
  }
};

TEST_F(ProcessTest, StartFailuresNameTheirCause) {
  // A text file under a program's name, and a folder.
  HANDLE f = CreateFileW(u"C:\\Tools\\notes.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD w = 0;
  WriteFile(f, "MZ text", 7, &w, nullptr);
  CloseHandle(f);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Tools\\sub.exe", nullptr));

  struct Case {
    const char16_t* app;
    const char16_t* folder;
    DWORD error;
  } cases[] = {
      {u"C:\\Tools\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\NoFolder\\zelmexpand.exe", nullptr, ERROR_PATH_NOT_FOUND},
      {u"C:\\Tools\\notes.exe", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Tools\\sub.exe", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Tools\\zelmexpand.exe", u"C:\\NoFolder", ERROR_DIRECTORY},
      {u"C:\\Tools\\zelmexpand.exe", u"C:\\Tools\\zelmexpand.exe", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    PROCESS_INFORMATION pi;
    EXPECT_EQ(Start(c.app, c.folder, &pi), c.error) << zwin::Utf16ToUtf8(c.app);
    EXPECT_EQ(pi.hProcess, nullptr);
  }
  EXPECT_EQ(Log(), "");
}

// A program name that is a link whose ".." the host would take past the
// drive's root: the stand-in reads it inside the drive, as the file calls
// do, and starts the program found there; the file the host would reach
// beside the root is neither run nor made executable.
TEST_F(ProcessTest, AProgramLinkIsReadInsideTheDrive) {
  const std::string beside = zwin_test::MakeTempFolder("zelm-beside-");
  ASSERT_FALSE(beside.empty());
  const std::string name = std::filesystem::path(beside).filename().string();
  ASSERT_EQ(std::filesystem::path(beside).parent_path(), std::filesystem::path(Root()).parent_path());
  const std::string inside = Root() + "/c/" + name + "/zelmexpand.exe";
  std::filesystem::create_directories(Root() + "/c/" + name);
  for (const std::string& copy : {beside + "/zelmexpand.exe", inside}) {
    std::filesystem::copy_file(Root() + "/c/Tools/zelmexpand.exe", copy);
    ::chmod(copy.c_str(), 0644);
  }
  std::filesystem::create_symlink("../../../" + name + "/zelmexpand.exe", Root() + "/c/Tools/linked.exe");
  EXPECT_EQ(RunToEnd(u"C:\\Tools\\linked.exe"), 0u);
  struct stat st;
  ASSERT_EQ(::stat((beside + "/zelmexpand.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u) << "the file beside the root was made executable";
  ASSERT_EQ(::stat(inside.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "the program inside the drive was not the one started";
  std::filesystem::remove_all(beside);
}

TEST_F(ProcessTest, ChildSeesItsStartUpRecordFolderEnvironmentAndRoot) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZELMEXPAND_TAG", u"inherited"));
  EXPECT_EQ(RunToEnd(u"C:\\Tools\\zelmexpand.exe", u"C:\\Windows\\System32"), 0u);
  std::string log = Log();
  EXPECT_NE(log.find("path=C:\\Tools\\zelmexpand.exe; command=zelmexpand.exe /quiet; "
                     "folder=C:\\Windows\\System32; flags=0x00000001; show=0; user=user; tag=inherited\r\n"),
            std::string::npos)
      << log;

  // An environment block of its own replaces the caller's.
  const char16_t block[] = u"ZELMEXPAND_TAG=given\0OTHER=1\0";
  PROCESS_INFORMATION pi;
  ASSERT_EQ(Start(u"C:\\Tools\\zelmexpand.exe", nullptr, &pi, const_cast<char16_t*>(block),
                  CREATE_UNICODE_ENVIRONMENT),
            0u);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_NE(Log().find("folder=C:\\; flags=0x00000001; show=0; user=user; tag=given\r\n"), std::string::npos)
      << Log();
}

TEST_F(ProcessTest, ExitCodesAndTwoChildrenInTurn) {
  Scenario(u"zelmexpand.exe", u"ExitCode", u"7");
  ASSERT_TRUE(CopyFileW(u"C:\\Tools\\zelmexpand.exe", u"C:\\Tools\\second.exe", FALSE));
  Scenario(u"second.exe", u"ExitCode", u"200");
  EXPECT_EQ(RunToEnd(u"C:\\Tools\\zelmexpand.exe"), 7u);
  EXPECT_EQ(RunToEnd(u"C:\\Tools\\second.exe", kTools), 200u);
  std::string log = Log();
  size_t first = log.find("path=C:\\Tools\\zelmexpand.exe");
  size_t second = log.find("path=C:\\Tools\\second.exe");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
}

TEST_F(ProcessTest, WaitsWithTimeOutAndStillActive) {
  Scenario(u"zelmexpand.exe", u"DelayMs", u"1500");
  Scenario(u"zelmexpand.exe", u"ExitCode", u"3");
  PROCESS_INFORMATION pi;
  ASSERT_EQ(Start(u"C:\\Tools\\zelmexpand.exe", kTools, &pi), 0u);
  EXPECT_NE(pi.dwProcessId, 0u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 50), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 3u);
  // Only the process handle answers an exit code; both close once.
  EXPECT_FALSE(GetExitCodeProcess(pi.hThread, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_FALSE(CloseHandle(pi.hProcess));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED);
}

TEST_F(ProcessTest, ClosingARunningChildLeavesItRunning) {
  Scenario(u"zelmexpand.exe", u"DelayMs", u"300");
  PROCESS_INFORMATION pi;
  ASSERT_EQ(Start(u"C:\\Tools\\zelmexpand.exe", kTools, &pi), 0u);
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_TRUE(CloseHandle(pi.hThread));
  // It runs on and logs.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Log().empty() && std::chrono::steady_clock::now() < until) Sleep(20);
  EXPECT_NE(Log().find("path=C:\\Tools\\zelmexpand.exe"), std::string::npos);
}

TEST(ProcessSelfTest, StartupRecordOfAHostStartedProcess) {
  STARTUPINFOW si;
  std::memset(&si, 0xAB, sizeof si);
  GetStartupInfoW(&si);
  EXPECT_EQ(si.cb, sizeof si);
  EXPECT_EQ(si.dwFlags, 0u);
  EXPECT_NE(si.lpDesktop, nullptr);
  EXPECT_NE(si.lpTitle, nullptr);
  EXPECT_EQ(si.hStdInput, nullptr);
  ASSERT_NE(GetCommandLineW(), nullptr);
  EXPECT_EQ(GetCommandLineW()[0], u'"');
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
}

}  // namespace
