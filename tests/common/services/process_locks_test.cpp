// The context-cache locks and the global mutex: recursion, the no-lock
// switch, serialisation with a process that is not an administrator, a
// guard that is busy or refused, and a forked child.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "services/process_locks.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "support/machine_fixture.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

extern char** environ;

namespace {

const char16_t kName[] = u"Global\\ZelmMutexTse";
constexpr DWORD kTaken = ERROR_SUCCESS;

// What the debug output got in this process.
std::string g_debugText;
void KeepDebugText(const char* text) { g_debugText += text; }

// The whole of what can be read from a pipe now, without waiting.
std::string Drain(int fd) {
  std::string out;
  char buffer[256];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(got));
  return out;
}

class GlobalMutex : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    zelm::test::ResetProcessState();
    SetAdmin(true);
  }
  void TearDown() override {
    zelm::test::ResetProcessState();
    MachineTest::TearDown();
  }
  static void SetAdmin(bool admin) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = admin;
    zwin::SetMachineProfile(profile);
  }
  // Whether another thread could take the mutex now (it releases it again).
  static DWORD WaitFromAnotherThread() {
    DWORD result = WAIT_FAILED;
    std::thread other([&result] {
      HANDLE h = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kName);
      if (!h) return;
      result = WaitForSingleObject(h, 0);
      if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(h);
      CloseHandle(h);
    });
    other.join();
    return result;
  }
  // Starts this program's child test in another process on the same machine
  // root, its stderr to `errors` and its descriptor 3 to `sink` when given;
  // its process id, or 0.
  pid_t StartChild(const char* step, int errors = -1, int sink = -1) {
    std::string root = "ZELM_MACHINE_ROOT=" + Root();
    std::string mode = std::string("ZELM_MUTEX_CHILD=") + step;
    std::string filter = "--gtest_filter=GlobalMutexChild.*";
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<char*> env;
    // The child runs its one test whatever shard the parent is in.
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (entry.rfind("ZELM_MACHINE_ROOT=", 0) != 0 && entry.rfind("GTEST_", 0) != 0) env.push_back(*e);
    }
    env.push_back(root.data());
    env.push_back(mode.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, 2);
    if (sink >= 0) posix_spawn_file_actions_adddup2(&actions, sink, 3);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
  }
  // The exit code of a child started so, or -1.
  static int ChildExit(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int RunChild(const char* step) { return ChildExit(StartChild(step)); }
};

TEST_F(GlobalMutex, RecursiveForItsOwner) {
  ASSERT_EQ(kTaken, LockGlobalMutex(nullptr));
  ASSERT_EQ(kTaken, LockGlobalMutex(nullptr));
  ASSERT_NE(nullptr, GlobalMutexHandle());
  EXPECT_EQ(WAIT_TIMEOUT, WaitFromAnotherThread());
  UnlockGlobalMutex(nullptr);
  EXPECT_EQ(WAIT_TIMEOUT, WaitFromAnotherThread());
  UnlockGlobalMutex(nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitFromAnotherThread());
}

TEST_F(GlobalMutex, ContextWithoutTheGlobalLockNeitherCreatesNorTakesIt) {
  ContextWorkArea work = {};
  SettingsContext context = *GetTemplateContext();
  context.workArea = &work;
  work.globalLockSwitch = 0;
  ASSERT_EQ(kTaken, LockGlobalMutex(&context));
  EXPECT_EQ(nullptr, GlobalMutexHandle());
  UnlockGlobalMutex(&context);
  work.globalLockSwitch = 1;
  ASSERT_EQ(kTaken, LockGlobalMutex(&context));
  EXPECT_NE(nullptr, GlobalMutexHandle());
  EXPECT_EQ(WAIT_TIMEOUT, WaitFromAnotherThread());
  UnlockGlobalMutex(&context);
  EXPECT_EQ(WAIT_OBJECT_0, WaitFromAnotherThread());
}

TEST_F(GlobalMutex, GivesEveryoneOnlySynchroniseAndModifyState) {
  HANDLE created = CreateGlobalMutex();
  ASSERT_NE(nullptr, created);
  SetAdmin(false);
  HANDLE full = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kName);
  EXPECT_EQ(nullptr, full);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  if (full) CloseHandle(full);
  HANDLE opened = CreateGlobalMutex();
  EXPECT_NE(nullptr, opened);
  if (opened) CloseHandle(opened);
  SetAdmin(true);
  full = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kName);
  EXPECT_NE(nullptr, full);
  if (full) CloseHandle(full);
  CloseHandle(created);
}

TEST_F(GlobalMutex, SerialisesAProcessThatIsNotAnAdministrator) {
  ASSERT_EQ(kTaken, LockGlobalMutex(nullptr));  // created by an administrator and held
  SetAdmin(false);
  EXPECT_EQ(0, RunChild("held"));
  UnlockGlobalMutex(nullptr);
  EXPECT_EQ(0, RunChild("free"));
}

// A process that cannot make the mutex (another holds the named objects'
// guard past its bound) does not run the section without it: it waits,
// says once why (through the debug output, never on its descriptor 2), and
// has the mutex once the guard is free.
TEST_F(GlobalMutex, ASectionWaitsForTheMutexItCannotMakeYet) {
  HANDLE made = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexGuardMade");  // makes the guard file
  ASSERT_NE(nullptr, made);
  CloseHandle(made);
  const std::string guard = Root() + "/kernel-objects/global/.guard";
  const int holder = ::open(guard.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_TRUE(zwin_test::HoldOwnLock(holder));
  int errors[2], sink[2];
  ASSERT_EQ(0, ::pipe2(errors, O_CLOEXEC));
  ASSERT_EQ(0, ::pipe2(sink, O_CLOEXEC));
  const pid_t child = StartChild("guarded", errors[1], sink[1]);
  ::close(errors[1]);
  ::close(sink[1]);
  // The guard stays held until the child has said why it waits (or ended).
  std::string said;
  char buffer[256];
  ssize_t got = 0;
  while (said.find('\n') == std::string::npos && (got = ::read(sink[0], buffer, sizeof buffer)) > 0)
    said.append(buffer, static_cast<size_t>(got));
  ::close(holder);
  said += Drain(sink[0]);
  ::close(sink[0]);
  EXPECT_EQ(0, ChildExit(child));
  EXPECT_EQ("", Drain(errors[0])) << "written on descriptor 2";
  ::close(errors[0]);
  EXPECT_NE(std::string::npos, said.find("Global\\ZelmMutexTse")) << said;
  EXPECT_NE(std::string::npos, said.find("error 32, The process cannot access the file")) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
}

// A named objects' guard that the stand-in refuses (it has a second name,
// or its folder lies behind a link) does not make the section wait for
// ever: the take fails at once with the error, and says through the debug
// output which file it is and why, writing nothing on descriptor 2. Once the
// guard is usable again the mutex is had.
TEST_F(GlobalMutex, ARefusedGuardFailsTheTakeNamingTheGuardAndWhy) {
  HANDLE made = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexGuardMade");  // makes the guard file
  ASSERT_NE(nullptr, made);
  CloseHandle(made);
  const std::string objects = Root() + "/kernel-objects";
  const std::string guard = objects + "/global/.guard";
  const std::string second = Root() + "/second-name";
  const std::string moved = Root() + "/kernel-objects.moved";
  struct Case {
    const char* what;
    std::function<bool()> spoil;
    std::function<bool()> mend;
    const char* why;
  };
  const Case cases[] = {
      {"a second name", [&] { return ::link(guard.c_str(), second.c_str()) == 0; },
       [&] { return ::unlink(second.c_str()) == 0; }, "it has 2 names"},
      {"kernel-objects a link",
       [&] { return ::rename(objects.c_str(), moved.c_str()) == 0 && ::symlink(moved.c_str(), objects.c_str()) == 0; },
       [&] { return ::unlink(objects.c_str()) == 0 && ::rename(moved.c_str(), objects.c_str()) == 0; },
       "is a symbolic link"},
  };
  int errors[2];
  ASSERT_EQ(0, ::pipe2(errors, O_CLOEXEC | O_NONBLOCK));
  const int savedErrors = ::dup(2);
  ASSERT_GE(savedErrors, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.spoil());
    g_debugText.clear();
    zwin::SetDebugOutputSink(&KeepDebugText);
    ::dup2(errors[1], 2);
    const DWORD taken = LockGlobalMutex(nullptr);
    const DWORD last = GetLastError();
    ::dup2(savedErrors, 2);
    zwin::SetDebugOutputSink(nullptr);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), taken);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), last);
    EXPECT_EQ(nullptr, GlobalMutexHandle());
    EXPECT_NE(std::string::npos, g_debugText.find("Global\\ZelmMutexTse")) << g_debugText;
    EXPECT_NE(std::string::npos, g_debugText.find("guard " + guard + " cannot be used")) << g_debugText;
    EXPECT_NE(std::string::npos, g_debugText.find(c.why)) << g_debugText;
    EXPECT_EQ("", Drain(errors[0])) << "written on descriptor 2";
    ASSERT_TRUE(c.mend());
    ASSERT_EQ(kTaken, LockGlobalMutex(nullptr));
    EXPECT_EQ(WAIT_TIMEOUT, WaitFromAnotherThread());
    UnlockGlobalMutex(nullptr);
    zelm::test::ResetProcessState();  // the next case makes the mutex again
  }
  ::close(savedErrors);
  ::close(errors[0]);
  ::close(errors[1]);
}

// A child forked while no descriptor was free could not open its mutex file
// again: its handles on the name are dead. A take there closes the dead
// handle and makes the mutex afresh, not from the dead object another
// handle still keeps, and holds it.
TEST_F(GlobalMutex, AForkedChildThatCouldNotReopenItsFileMakesTheMutexAfresh) {
  ASSERT_EQ(kTaken, LockGlobalMutex(nullptr));
  UnlockGlobalMutex(nullptr);
  const HANDLE inherited = GlobalMutexHandle();
  ASSERT_NE(nullptr, inherited);
  HANDLE another = CreateGlobalMutex();
  ASSERT_NE(nullptr, another);
  const pid_t filler = fork();
  ASSERT_GE(filler, 0);
  if (filler == 0) {
    // Uses up its descriptors and forks the child that takes the mutex.
    ::alarm(60);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur > 256) limit.rlim_cur = 256;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> used;
    used.reserve(256);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) used.push_back(fd);
    const pid_t taker = fork();
    if (taker == 0) {
      ::alarm(30);
      for (int fd : used) ::close(fd);
      if (LockGlobalMutex(nullptr) != kTaken) _exit(1);
      if (GlobalMutexHandle() == inherited) _exit(2);
      if (ReleaseMutex(inherited) || GetLastError() != static_cast<DWORD>(ERROR_INVALID_HANDLE)) _exit(3);  // closed
      if (WaitFromAnotherThread() != WAIT_TIMEOUT) _exit(4);  // held
      UnlockGlobalMutex(nullptr);
      if (WaitFromAnotherThread() != WAIT_OBJECT_0) _exit(5);
      _exit(0);
    }
    int status = 0;
    _exit(taker > 0 && ::waitpid(taker, &status, 0) == taker && WIFEXITED(status) ? WEXITSTATUS(status) : 9);
  }
  int status = 0;
  ASSERT_EQ(filler, ::waitpid(filler, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  ASSERT_EQ(kTaken, LockGlobalMutex(nullptr));
  UnlockGlobalMutex(nullptr);
  CloseHandle(another);
}

// The other process of the tests above: the test program started again with
// ZELM_MUTEX_CHILD set registers this one extra test, which the parent selects.
void ChildOpensAndWaits(const std::string& step) {
  if (step == "guarded") {
    zwin::SetDebugOutputSink([](const char* text) { (void)!::write(3, text, std::strlen(text)); });
    ASSERT_EQ(kTaken, LockGlobalMutex(nullptr));
    ASSERT_NE(nullptr, GlobalMutexHandle());
    DWORD other = WAIT_FAILED;
    std::thread([&other] {
      HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, kName);
      if (!h) return;
      other = WaitForSingleObject(h, 0);
      CloseHandle(h);
    }).join();
    EXPECT_EQ(WAIT_TIMEOUT, other) << "the section holds the mutex";
    UnlockGlobalMutex(nullptr);
    return;
  }
  ASSERT_FALSE(zwin::GetMachineProfile().isAdmin);
  HANDLE mutex = CreateGlobalMutex();
  ASSERT_NE(nullptr, mutex);
  if (step == "held") {
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(mutex, 0));
  } else {
    ASSERT_EQ(kTaken, LockGlobalMutex(nullptr));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, 0));  // recursive take through another handle
    ReleaseMutex(mutex);
    UnlockGlobalMutex(nullptr);
  }
  CloseHandle(mutex);
}

class ChildTest : public ::testing::Test {
 public:
  explicit ChildTest(std::string step) : step_(std::move(step)) {}
  void TestBody() override { ChildOpensAndWaits(step_); }

 private:
  std::string step_;
};

[[maybe_unused]] const bool g_childRegistered = [] {
  const char* step = std::getenv("ZELM_MUTEX_CHILD");
  if (!step) return false;
  std::string s(step);
  ::testing::RegisterTest("GlobalMutexChild", "OpensAndWaits", nullptr, nullptr, __FILE__, __LINE__,
                          [s]() -> ::testing::Test* { return new ChildTest(s); });
  return true;
}();

TEST(ProcessLocks, OnlyKindsOneAndTwo) {
  // Other kinds do nothing (and do not fault).
  EnterProcessLock(3);
  LeaveProcessLock(0);
  EnterProcessLock(kCacheLockB);
  EnterProcessLock(kCacheLockB);  // recursive
  std::thread other([] { EXPECT_EQ(0, zelm::test::TryProcessLock(kCacheLockB)); });
  other.join();
  LeaveProcessLock(kCacheLockB);
  LeaveProcessLock(kCacheLockB);
  std::thread after([] { EXPECT_EQ(1, zelm::test::TryProcessLock(kCacheLockB)); });
  after.join();
  InitProcessLocks();
  TermProcessLocks();
}

}  // namespace
