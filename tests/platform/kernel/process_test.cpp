// Stand-in processes: programs of the machine root started, waited for and
// closed, with the start-up record, folder and environment the child sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/machine_fixture.h"
#include "support/needs.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/profile.h"
#include "zwin/ustring.h"
#include "zwin/window.h"

namespace {

constexpr const char16_t* kTools = u"C:\\Tools";

// A forked child's exit code, or -1 when it did not end by itself.
int ExitCodeOf(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit code of a child that could not set up its namespaces (no privilege).
constexpr int kNoNamespace = 250;

// Runs body in a forked child with a mount namespace of its own whose /proc
// is an empty folder.
int ExitCodeWithEmptyProc(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      _exit(kNoNamespace);
    _exit(body());
  }
  return ExitCodeOf(child);
}

// Runs body as the first process of a new pid namespace, under the /proc of
// the host's: there /proc/<getpid()> is another process.
int ExitCodeInNewPidNamespace(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (unshare(CLONE_NEWPID) != 0) _exit(kNoNamespace);
    const pid_t first = fork();
    if (first < 0) _exit(kNoNamespace);
    if (first == 0) _exit(body());
    _exit(ExitCodeOf(first) & 0xff);
  }
  return ExitCodeOf(child);
}

std::string TaskName(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Waits until a started process has finished its exec, whose last step
// names it: a start answers once the exec can no longer fail, a moment
// before the descriptors that close on exec are closed.
void AwaitExec(DWORD pid) {
  const std::string caller = TaskName(static_cast<DWORD>(::getpid()));
  for (int i = 0; i < 30000 && TaskName(pid) == caller; ++i) ::usleep(1000);
}

// Whether the process holds, from descriptor 3 up, the file `st` describes.
bool HoldsFile(DWORD pid, const struct stat& st) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    struct stat held;
    if (std::stoi(entry.path().filename().string()) >= 3 && ::stat(entry.path().c_str(), &held) == 0 &&
        held.st_dev == st.st_dev && held.st_ino == st.st_ino)
      return true;
  }
  return false;
}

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

  // Starts a program that waits until it is killed; the start's error.
  DWORD StartHeld(const char16_t* name, PROCESS_INFORMATION* pi) {
    Scenario(name, u"DelayMs", u"600000");
    return Start((u"C:\\Tools\\" + std::u16string(name)).c_str(), kTools, pi);
  }

  void Kill(const PROCESS_INFORMATION& pi) {
    ::kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }

  // A fresh copy of the program without the host execute bit, as a Windows
  // copy has, and no log yet.
  std::string CopyWithoutExecuteBit() {
    const std::string copy = Root() + "/c/Tools/copied.exe";
    std::filesystem::copy_file(Root() + "/c/Tools/zelmexpand.exe", copy,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0644);
    std::filesystem::remove(Root() + "/c/Tools/zelmexpand.log");
    return copy;
  }

  // The copy run to its end: 0, or the start's error.
  int RunCopyWithoutExecuteBit() {
    PROCESS_INFORMATION pi;
    if (DWORD e = Start(u"C:\\Tools\\copied.exe", kTools, &pi)) return static_cast<int>(e & 0xff);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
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
  // An ELF mark on bytes the host refuses to run: the child's exec fails.
  f = CreateFileW(u"C:\\Tools\\broken.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  WriteFile(f, "\x7f" "ELF broken", 11, &w, nullptr);
  CloseHandle(f);

  struct Case {
    const char16_t* app;
    const char16_t* folder;
    DWORD error;
  } cases[] = {
      {u"C:\\Tools\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\NoFolder\\zelmexpand.exe", nullptr, ERROR_PATH_NOT_FOUND},
      {u"C:\\Tools\\notes.exe", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Tools\\sub.exe", nullptr, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Tools\\broken.exe", nullptr, ERROR_BAD_EXE_FORMAT},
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

// ps, pgrep and core file names show the program's file, not the number of
// the descriptor it was started through.
TEST_F(ProcessTest, AStartedProgramIsNamedAfterItsFile) {
  ZELM_TEST_NEEDS(zwin_test::KernelAtLeast(6, 14),
                  "the kernel (before 6.14) names a program run from a descriptor by the descriptor's number");
  ASSERT_TRUE(CopyFileW(u"C:\\Tools\\zelmexpand.exe", u"C:\\Tools\\my tool.exe", FALSE));
  for (const char16_t* name : {u"zelmexpand.exe", u"my tool.exe"}) {
    PROCESS_INFORMATION pi;
    ASSERT_EQ(StartHeld(name, &pi), 0u);
    AwaitExec(pi.dwProcessId);
    EXPECT_EQ(TaskName(pi.dwProcessId), zwin::Utf16ToUtf8(name));
    Kill(pi);
  }
}

// Descriptors of the caller, inheritable or not, below and above the ones
// the start itself uses, and the program's own stay out of the child; also
// where close_range is refused, and then also one above a soft descriptor
// limit lowered since it was opened.
TEST_F(ProcessTest, OnlyTheStandardStreamsReachTheChild) {
  constexpr int kAboveLimit = 1000;
  constexpr rlim_t kLoweredLimit = 256;
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit before = limit;
  if (limit.rlim_cur <= kAboveLimit && limit.rlim_max > kAboveLimit) {
    limit.rlim_cur = kAboveLimit + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  const std::string marker = Root() + "/marker";
  const int low = ::open(marker.c_str(), O_CREAT | O_RDWR, 0644);  // inheritable
  ASSERT_GE(low, 0);
  const int high = ::fcntl(low, F_DUPFD, 200);
  ASSERT_GE(high, 200);
  const int aboveLimit = ::fcntl(low, F_DUPFD, kAboveLimit);
  struct stat markerFile, program;
  ASSERT_EQ(::stat(marker.c_str(), &markerFile), 0);
  ASSERT_EQ(::stat((Root() + "/c/Tools/zelmexpand.exe").c_str(), &program), 0);
  // 0 when started without them, else what went wrong.
  auto startAndLook = [&] {
    PROCESS_INFORMATION pi;
    if (StartHeld(u"zelmexpand.exe", &pi) != 0) return 1;
    AwaitExec(pi.dwProcessId);
    const int code = HoldsFile(pi.dwProcessId, markerFile) ? 2 : HoldsFile(pi.dwProcessId, program) ? 3 : 0;
    Kill(pi);
    return code;
  };
  struct Setting {
    const char* what;
    bool refuseCloseRange;
    bool lowerLimit;
  } settings[] = {
      {"close_range answers", false, false},
      {"close_range refused", true, false},
      {"close_range refused, the soft limit lowered below a descriptor", true, true},
  };
  for (const Setting& setting : settings) {
    if (setting.lowerLimit && aboveLimit < 0) continue;
    auto body = [&] {
      const rlimit lowered{kLoweredLimit, limit.rlim_max};
      if (setting.lowerLimit && ::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return 4;
      return startAndLook();
    };
    const int code = setting.refuseCloseRange ? zwin_test::ExitCodeWithCallRefused(SYS_close_range, ENOSYS, body)
                                              : body();
    EXPECT_EQ(code, 0) << setting.what << "; 2: the caller's file reached the child, 3: the program's descriptor did";
  }
  if (aboveLimit >= 0) ::close(aboveLimit);
  ::close(high);
  ::close(low);
  ::setrlimit(RLIMIT_NOFILE, &before);
  ZELM_TEST_NEEDS(aboveLimit >= 0, "a hard descriptor limit of " + std::to_string(kAboveLimit) +
                                       " or less; not run: " + settings[2].what);
}

// Another thread of the caller forks while programs start: no start waits
// for that child to end.
TEST_F(ProcessTest, AStartDoesNotWaitForAnotherThreadsChild) {
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::vector<pid_t> children;
  std::thread forker([&] {
    while (!stop.load()) {
      const pid_t child = ::fork();
      if (child == 0) {
        // Lives until the test ends it (two minutes at most).
        const timespec life{120, 0};
        ::nanosleep(&life, nullptr);
        ::_exit(0);
      }
      if (child > 0) {
        std::lock_guard<std::mutex> guard(lock);
        children.push_back(child);
      }
      const timespec pause{0, 5000000};
      ::nanosleep(&pause, nullptr);
    }
  });
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(RunToEnd(u"C:\\Tools\\zelmexpand.exe"), 0u);
    std::lock_guard<std::mutex> guard(lock);
    const bool allAlive = std::all_of(children.begin(), children.end(),
                                      [](pid_t child) { return ::waitpid(child, nullptr, WNOHANG) == 0; });
    EXPECT_TRUE(allAlive) << "start " << i << " returned only once another thread's child had ended";
    if (!allAlive) break;
  }
  stop.store(true);
  forker.join();
  for (pid_t child : children) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

pid_t g_caller = 0;

// Ends any process but the caller at once.
void EndAllButTheCaller(int) {
  if (::getpid() != g_caller) ::_exit(77);
}

// A handler of the caller's never runs in the child: a signal that comes
// while a program starts is the caller's, or takes its default action in the
// child (for SIGWINCH, none). The caller's process group is signalled
// throughout; each program runs to its own end.
TEST_F(ProcessTest, TheCallersSignalHandlersStayWithTheCaller) {
  Scenario(u"zelmexpand.exe", u"ExitCode", u"5");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setpgid(0, 0);  // a group of its own, to signal
    g_caller = ::getpid();
    struct sigaction action = {};
    action.sa_handler = EndAllButTheCaller;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, nullptr);
    std::atomic<bool> stop{false};
    std::thread signaller([&] {
      while (!stop.load()) {
        ::kill(0, SIGWINCH);
        const timespec pause{0, 20000};
        ::nanosleep(&pause, nullptr);
      }
    });
    int result = 0;
    for (int i = 0; i < 10 && result == 0; ++i) {
      PROCESS_INFORMATION pi;
      if (Start(u"C:\\Tools\\zelmexpand.exe", kTools, &pi) != 0) {
        result = 1;
        break;
      }
      WaitForSingleObject(pi.hProcess, INFINITE);
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      if (code != 5) result = code == 77 ? 2 : 3;
    }
    stop.store(true);
    signaller.join();
    ::_exit(result);
  }
  EXPECT_EQ(ExitCodeOf(child), 0) << "1: a start failed; 2: the caller's handler ran in a child; "
                                     "3: a program ended with another code than its own";
}

// The execute bit is set and the program started through its descriptor
// alone: no /proc needed, nor a call that old kernels or sandboxes refuse.
// (Without /proc the sanitizer tree's runtime in the started program cannot
// read its options nor check leaks at exit, and says so: it has run by then.)
TEST_F(ProcessTest, AProgramStartsWithoutProcOrFaccessat2) {
  struct Setting {
    const char* what;
    std::function<int(const std::function<int()>&)> run;
    bool namespaces;
  } settings[] = {
      {"faccessat2 missing, as on kernels before 5.8",
       [](const std::function<int()>& body) { return zwin_test::ExitCodeWithCallRefused(SYS_faccessat2, ENOSYS, body); },
       false},
      {"faccessat2 refused by a sandbox",
       [](const std::function<int()>& body) { return zwin_test::ExitCodeWithCallRefused(SYS_faccessat2, EPERM, body); },
       false},
      {"an empty /proc", ExitCodeWithEmptyProc, true},
      {"a new pid namespace under the host's /proc", ExitCodeInNewPidNamespace, true},
  };
  const bool namespaces = zwin_test::CanMakeNamespaces();
  std::string notRun;
  for (const Setting& setting : settings) {
    if (setting.namespaces && !namespaces) {
      notRun += std::string(notRun.empty() ? "" : "; ") + setting.what;
      continue;
    }
    const std::string copy = CopyWithoutExecuteBit();
    const int code = setting.run([this] { return RunCopyWithoutExecuteBit(); });
    ASSERT_NE(code, kNoNamespace) << setting.what << ": not made, though this machine makes namespaces";
    EXPECT_EQ(code, 0) << setting.what << " (193: ERROR_BAD_EXE_FORMAT)";
    EXPECT_NE(Log().find("path=C:\\Tools\\copied.exe;"), std::string::npos) << setting.what;
    struct stat st;
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << setting.what;
  }
  ZELM_TEST_NEEDS(notRun.empty(), "no right to make namespaces (root, or CAP_SYS_ADMIN); not run: " + notRun);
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
