/*
 * Tests the Windows-style synchronization calls from zwin/kernel.h: critical sections, then named
 * and unnamed mutexes within one process, then across processes. Processes are either forks of the
 * test or a helper, which is this same binary re-executed with ZWIN_MUTEX_HELPER set and the
 * fixture's Root() as ZELM_MACHINE_ROOT. A static initializer sends a helper straight into
 * HelperMain, so it never reaches the tests. The Helper class spawns it and feeds it one command
 * per line over a pipe, reading back one "ok <number>" reply for each. KernelMutexTest takes
 * Root() from zwin_test::MachineTest, and the test expects the named objects' files under
 * Root()/kernel-objects.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/machine_fixture.h"
#include "zwin/kernel.h"
#include "zwin/security.h"

// Read by Helper::Start to copy this process's environment for the child.
extern char** environ;

namespace {

// ---- helper process --------------------------------------------------------
// The test program itself, started with ZWIN_MUTEX_HELPER set, becomes a
// small mutex client driven by lines on stdin, before any test runs.

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Keeps one handle, which each "create" replaces, and answers every line with "ok <number>"; an
// unknown command answers "ok 0". A create that succeeds answers GetLastError(), so 0 or
// ERROR_ALREADY_EXISTS; a failed create answers the negated error. For example, access denied
// comes back as -ERROR_ACCESS_DENIED, which keeps it apart from a success.
[[noreturn]] void HelperMain() {
  HANDLE h = nullptr;
  std::string line;
  while (std::getline(std::cin, line)) {
    // Without a space, find gives npos and substr keeps the whole line as the command.
    std::string cmd = line.substr(0, line.find(' '));
    // Everything after the single separating space; empty when the line is only a command.
    std::string arg = line.size() > cmd.size() ? line.substr(cmd.size() + 1) : std::string();
    long answer = 0;
    if (cmd == "create") {
      std::u16string name = Widen(arg);
      h = CreateMutexW(nullptr, FALSE, name.c_str());
      answer = h ? static_cast<long>(GetLastError()) : -static_cast<long>(GetLastError());
    } else if (cmd == "wait") {
      // atol("-1") cast to DWORD is 0xFFFFFFFF, which is INFINITE, so "wait -1" blocks and "wait
      // 0" only polls.
      answer = static_cast<long>(WaitForSingleObject(h, static_cast<DWORD>(std::atol(arg.c_str()))));
    } else if (cmd == "release") {
      // Answers 0 on success, otherwise the error code, e.g. ERROR_NOT_OWNER.
      answer = ReleaseMutex(h) ? 0 : static_cast<long>(GetLastError());
    } else if (cmd == "crash") {
      // SIGKILL gives no chance to release or close, so the mutex is left owned by a dead process
      // and no reply is written.
      kill(getpid(), SIGKILL);
    } else if (cmd == "quit") {
      CloseHandle(h);
      std::cout << "ok 0" << std::endl;
      // _exit skips static destructors and gtest teardown in the helper.
      _exit(0);
    }
    std::cout << "ok " << answer << std::endl;
  }
  // Reached when stdin hits end of file, which happens once the parent closes its write end in
  // Stop.
  _exit(0);
}

// Runs during static initialization, before main starts the tests; in a helper HelperMain never
// returns, and otherwise the value is always false.
const bool g_isHelper = [] {
  if (std::getenv("ZWIN_MUTEX_HELPER")) HelperMain();
  return false;
}();

// Owns one helper child and both parent-side pipe ends; call Start, then Ask any number of times,
// and end with Crash or Stop, which the destructor also calls.
class Helper {
 public:
  ~Helper() { Stop(); }

  bool Start(const std::string& root) {
    int toChild[2], fromChild[2];
    // O_CLOEXEC keeps the raw pipe ends out of the child; dup2 onto fd 0 and 1 clears that flag on
    // the copies, so only stdin and stdout survive the exec.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "ZELM_MACHINE_ROOT=", 18) != 0) env.push_back(*e);
    // The child uses the same machine root as this test, so both see the same named objects.
    env.push_back("ZELM_MACHINE_ROOT=" + root);
    env.push_back("ZWIN_MUTEX_HELPER=1");
    std::vector<char*> envp;
    // envp points into the strings of env, which must stay alive until posix_spawn has run.
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    int rc = posix_spawn(&pid_, exe, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Closing the child's ends here lets the child see end of file when in_ is closed, and lets
    // read on out_ fail once the child dies.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // On a failed spawn pid_ is reset so Stop kills nothing; the pipe ends are still kept and
    // closed later.
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // Sends one command; the helper's answer, or -1000 when it gave none.
  long Ask(const std::string& command) {
    std::string line = command + "\n";
    if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return -1000;
    std::string reply;
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      // Each byte may take up to 20 seconds to arrive; a timeout or poll error gives -1000.
      if (poll(&p, 1, 20000) <= 0) return -1000;
      char c;
      // A read of 0 bytes means the helper's stdout closed, e.g. it died.
      if (read(out_, &c, 1) != 1) return -1000;
      if (c == '\n') break;
      reply += c;
    }
    // rfind with position 0 is a prefix test; any reply not starting with "ok " counts as no
    // answer.
    if (reply.rfind("ok ", 0) != 0) return -1000;
    // Parses the number after the prefix, e.g. "ok 183" gives 183.
    return std::atol(reply.c_str() + 3);
  }

  // Kills the helper the hard way and reaps it.
  void Crash() {
    // Nothing to do without a live child.
    if (pid_ <= 0) return;
    std::string line = "crash\n";
    (void)!write(in_, line.data(), line.size());
    int status = 0;
    // Blocks until the helper is dead and reaped, so its death is complete before the caller goes
    // on; the pipes stay open until Stop.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // Closes the pipes first, then SIGKILLs and reaps any child still running; calling it again does
  // nothing.
  void Stop() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    in_ = out_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

class KernelMutexTest : public zwin_test::MachineTest {};

// ---- critical sections -----------------------------------------------------

TEST(KernelCriticalSection, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  // The spin count passed here is 4000.
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The owner entering again succeeds, so the section is now held three times.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  BOOL otherGot = TRUE;
  // A try from another thread fails while any hold remains.
  std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(otherGot);
  LeaveCriticalSection(&cs);
  // Two leaves leave one hold of three, so another thread still can't get in.
  LeaveCriticalSection(&cs);
  std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(otherGot) << "still held once";
  LeaveCriticalSection(&cs);
  // After the last leave another thread gets in and leaves right away, so the section is free at
  // the end.
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    if (otherGot) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(otherGot);

  // Many threads: no two inside at once.
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  long counter = 0;
  std::vector<std::thread> threads;
  // Six threads each enter twice per round for 3000 rounds; inside detects two threads in at once,
  // and counter is a plain long guarded only by the section, so reaching 6 * 3000 also shows
  // exclusion.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 3000; ++i) {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        if (inside.fetch_add(1) != 0) overlap = true;
        ++counter;
        inside.fetch_sub(1);
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap);
  EXPECT_EQ(counter, 6 * 3000);
  DeleteCriticalSection(&cs);
}

// The test expects a leave from a thread that never entered to leave the owner's hold in place.
TEST(KernelCriticalSection, LeaveByANonOwnerIsIgnored) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  std::thread([&] { LeaveCriticalSection(&cs); }).join();
  BOOL otherGot = TRUE;
  std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(otherGot);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

// ---- mutexes in one process ------------------------------------------------

TEST_F(KernelMutexTest, RecursionNeedsOneReleasePerTake) {
  // TRUE makes this thread the owner, and the two waits add two more holds; that is three holds,
  // so three releases succeed and the fourth fails with ERROR_NOT_OWNER.
  HANDLE h = CreateMutexW(nullptr, TRUE, u"Global\\ZelmMutexTse");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReleaseMutex(h)) << i;
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
  DWORD got = 0;
  // Another thread takes it at once, showing it is fully free, and releases it before ending so it
  // is not abandoned.
  std::thread([&] {
    got = WaitForSingleObject(h, 0);
    if (got == WAIT_OBJECT_0) ReleaseMutex(h);
  }).join();
  EXPECT_EQ(got, WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(KernelMutexTest, OwnershipIsPerThreadNotPerHandle) {
  // All three handles refer to one object, because they use the same name.
  HANDLE h1 = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexTse");
  ASSERT_NE(h1, nullptr);
  // h2 is created with TRUE, but the test expects this second create not to make the thread an
  // owner.
  HANDLE h2 = CreateMutexW(nullptr, TRUE, u"Global\\ZelmMutexTse");  // initial owner ignored: it exists
  ASSERT_NE(h2, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  HANDLE h3 = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\ZelmMutexTse");
  ASSERT_NE(h3, nullptr);

  DWORD otherWait = 0;
  // This thread takes the mutex through h3 and ends without releasing it.
  std::thread([&] { otherWait = WaitForSingleObject(h3, 0); }).join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0) << "nobody owned it after the second create";
  // That thread ended while owning: the mutex is abandoned to the next taker.
  EXPECT_EQ(WaitForSingleObject(h1, 0), WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(h2, 0), WAIT_OBJECT_0) << "same thread, other handle: a recursive take";

  BOOL otherRelease = TRUE;
  DWORD otherError = 0;
  // Ownership belongs to the main thread, so another thread's wait times out and its release
  // fails, whichever handle it uses.
  std::thread([&] {
    otherWait = WaitForSingleObject(h2, 0);
    otherRelease = ReleaseMutex(h3);
    otherError = GetLastError();
  }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  EXPECT_FALSE(otherRelease);
  EXPECT_EQ(otherError, (DWORD)ERROR_NOT_OWNER);

  // Two takes through different handles, two releases through a third.
  EXPECT_TRUE(ReleaseMutex(h3));
  EXPECT_TRUE(ReleaseMutex(h3));
  // Both holds are gone, so a third release fails even through yet another handle.
  EXPECT_FALSE(ReleaseMutex(h1));
  for (HANDLE h : {h1, h2, h3}) EXPECT_TRUE(CloseHandle(h));
}

// Four threads each create the name on their own handle for 300 rounds; counter is unguarded
// except by the mutex, so 1200 and no overlap show the handles share one lock.
TEST_F(KernelMutexTest, ThreadsOnSeparateHandlesExcludeEachOther) {
  const int kThreads = 4, kRounds = 300;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false}, failed{false};
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Each thread opens the name itself, as separate libraries would.
      HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexTse");
      if (!h) {
        failed = true;
        return;
      }
      for (int i = 0; i < kRounds; ++i) {
        if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) failed = true;
        if (inside.fetch_add(1) != 0) overlap = true;
        ++counter;
        inside.fetch_sub(1);
        if (!ReleaseMutex(h)) failed = true;
      }
      CloseHandle(h);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(failed);
  EXPECT_FALSE(overlap);
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(KernelMutexTest, WaitTimesOutWhileAnotherThreadOwns) {
  HANDLE h = CreateMutexW(nullptr, TRUE, u"Local\\Busy");
  ASSERT_NE(h, nullptr);
  DWORD got = 0;
  // A 20 ms wait from a thread that doesn't own the mutex times out.
  std::thread([&] { got = WaitForSingleObject(h, 20); }).join();
  EXPECT_EQ(got, WAIT_TIMEOUT);
  // A blocked waiter gets it as soon as the owner lets go.
  std::atomic<bool> waiting{false};
  // The flag and the 10 ms sleep make it likely the waiter is already blocked before the release;
  // the test passes either way.
  std::thread waiter([&] {
    waiting = true;
    got = WaitForSingleObject(h, INFINITE);
    // The waiter releases before ending, so the mutex is not left abandoned.
    if (got == WAIT_OBJECT_0) ReleaseMutex(h);
  });
  while (!waiting) std::this_thread::yield();
  Sleep(10);
  EXPECT_TRUE(ReleaseMutex(h));
  waiter.join();
  EXPECT_EQ(got, WAIT_OBJECT_0);
  CloseHandle(h);
}

TEST_F(KernelMutexTest, AbandonedWhenTheOwnerThreadEnds) {
  struct Case {
    const char16_t* name;  // null: unnamed
    bool waiterBlocked;    // the next taker waits while the owner ends
  } cases[] = {{u"Global\\Abandon1", false}, {u"Global\\Abandon2", true}, {nullptr, false}, {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.name ? "named" : "unnamed") << (c.waiterBlocked ? ", blocked" : ""));
    HANDLE h = CreateMutexW(nullptr, FALSE, c.name);
    ASSERT_NE(h, nullptr);
    std::atomic<bool> taken{false}, end{false};
    // The owner takes the mutex twice and ends without releasing it; the loop only keeps it alive
    // until end is set.
    std::thread owner([&] {
      ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
      ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);  // held twice
      taken = true;
      while (!end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!taken) std::this_thread::yield();
    DWORD got;
    if (c.waiterBlocked) {
      // The main thread is already in its INFINITE wait when, 20 ms later, ender lets the owner
      // finish, so the wait wakes on abandonment.
      std::thread ender([&] {
        Sleep(20);
        end = true;
      });
      got = WaitForSingleObject(h, INFINITE);
      ender.join();
    } else {
      end = true;
      owner.join();
      got = WaitForSingleObject(h, INFINITE);
    }
    // In the blocked case the owner was not joined yet.
    if (owner.joinable()) owner.join();
    EXPECT_EQ(got, WAIT_ABANDONED);
    // The new owner holds it once, and the next take is an ordinary one.
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(h);
  }
}

TEST_F(KernelMutexTest, AccessMaskOfEachHandleIsEnforced) {
  HANDLE owner = CreateMutexExW(nullptr, u"Global\\Rights", CREATE_MUTEX_INITIAL_OWNER, MUTEX_ALL_ACCESS);
  ASSERT_NE(owner, nullptr);
  // The create made this thread the owner, so that hold is released first.
  EXPECT_TRUE(ReleaseMutex(owner));

  HANDLE syncOnly = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Rights");
  ASSERT_NE(syncOnly, nullptr);
  // A SYNCHRONIZE-only handle can wait, but release needs MUTEX_MODIFY_STATE and fails with
  // ERROR_ACCESS_DENIED.
  EXPECT_EQ(WaitForSingleObject(syncOnly, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(syncOnly));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // The thread still owns the mutex from that wait, and ownership is per thread, so it releases
  // through the full-access handle.
  EXPECT_TRUE(ReleaseMutex(owner));

  HANDLE modifyOnly = OpenMutexW(MUTEX_MODIFY_STATE, FALSE, u"Global\\Rights");
  ASSERT_NE(modifyOnly, nullptr);
  // Without SYNCHRONIZE a wait fails with WAIT_FAILED rather than timing out.
  EXPECT_EQ(WaitForSingleObject(modifyOnly, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);

  HANDLE generic = OpenMutexW(GENERIC_ALL, FALSE, u"Global\\Rights");
  ASSERT_NE(generic, nullptr);
  // GENERIC_ALL grants both waiting and releasing.
  EXPECT_EQ(WaitForSingleObject(generic, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(generic));

  // A flag bit the call does not accept makes the create fail with ERROR_INVALID_PARAMETER, even
  // though the name exists.
  EXPECT_EQ(CreateMutexExW(nullptr, u"Global\\Rights", 0x2, MUTEX_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  for (HANDLE h : {owner, syncOnly, modifyOnly, generic}) CloseHandle(h);
}

TEST_F(KernelMutexTest, NamesMapToSafeLockFiles) {
  // MAX_PATH + 1 characters is one over the limit that gives ERROR_FILENAME_EXCED_RANGE.
  std::u16string longName(MAX_PATH + 1, u'x');
  // With the 7 characters of "Global\" the name is exactly MAX_PATH characters; each of these
  // characters takes 3 bytes in UTF-8, far more than a host file name holds, so the name has to be
  // shortened on disk.
  std::u16string longWide(MAX_PATH - 7, u'\u6F22');  // fits Windows' limit, not a host file name
  struct Case {
    std::u16string name;
    DWORD error;  // 0: the create succeeds
  } cases[] = {
      {u"Global\\ZelmMutexTse", 0},
      {u"Local\\a.b c", 0},
      {u"../../escape", 0},
      {u"Global\\..", 0},
      {u"%2F%2e", 0},
      {u"Global\\" + longWide, 0},
      {u"a\\b", ERROR_PATH_NOT_FOUND},
      {u"Global\\..\\..\\x", ERROR_PATH_NOT_FOUND},
      {u"Global\\", ERROR_INVALID_NAME},
      {longName, ERROR_FILENAME_EXCED_RANGE},
  };
  std::vector<HANDLE> open;
  for (const Case& c : cases) {
    // Narrows each UTF-16 unit of the first 40 to a char for the trace label.
    SCOPED_TRACE(std::string(c.name.begin(), c.name.begin() + std::min<size_t>(c.name.size(), 40)));
    // A value no success returns, so a create that left the old error in place would fail the
    // ERROR_SUCCESS check.
    SetLastError(12345);
    HANDLE h = CreateMutexW(nullptr, FALSE, c.name.c_str());
    if (c.error) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(GetLastError(), c.error);
    } else {
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
      open.push_back(h);
    }
  }
  // Every file made lies directly in a namespace folder of the root.
  namespace fs = std::filesystem;
  size_t files = 0;
  // Walks the whole root and skips the .guard files; each other file must sit directly in one of
  // the two namespace folders, whatever dots, slashes or escapes the names held.
  for (const auto& e : fs::recursive_directory_iterator(Root())) {
    if (!e.is_regular_file() || e.path().filename() == ".guard") continue;
    std::string parent = e.path().parent_path().string();
    EXPECT_TRUE(parent == Root() + "/kernel-objects/global" || parent == Root() + "/kernel-objects/session")
        << e.path();
    // The file name stays within 200 bytes, including for the long wide name.
    EXPECT_LE(e.path().filename().string().size(), 200u);
    ++files;
  }
  // The names that succeeded are all different, so one file per open object is expected.
  EXPECT_EQ(files, open.size());
  for (HANDLE h : open) CloseHandle(h);
}

TEST_F(KernelMutexTest, NamesAreCaseSensitiveButNamespacePrefixesAreNot) {
  HANDLE a = CreateMutexW(nullptr, FALSE, u"Global\\Name");
  // The prefix "GLOBAL" matches "Global", so this opens the same object as a.
  HANDLE b = CreateMutexW(nullptr, FALSE, u"GLOBAL\\Name");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // The part after the prefix is compared by case, so "NAME" is a new object.
  HANDLE c = CreateMutexW(nullptr, FALSE, u"Global\\NAME");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE d = CreateMutexW(nullptr, FALSE, u"Name");  // the session namespace, not the global one
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  // "Local\" names the same session namespace as a name with no prefix, so this finds d's object.
  HANDLE e = CreateMutexW(nullptr, FALSE, u"Local\\Name");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  for (HANDLE h : {a, b, c, d, e}) EXPECT_TRUE(CloseHandle(h));
}

TEST_F(KernelMutexTest, OpenNeedsAnExistingObjectAndTheLastCloseEndsIt) {
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Global\\Nobody"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A null name can't be opened, and fails with ERROR_INVALID_PARAMETER rather than not found.
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\Short");
  HANDLE o = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Short");
  EXPECT_NE(o, nullptr);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(CloseHandle(o));
  // Closing the last of the two handles ended the object, so the name is gone.
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Short"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(KernelMutexTest, FailedAllocationsLeaveNoHalfMadeObject) {
  struct HookOff {
    // Turns failure injection off even when an ASSERT leaves the test early.
    ~HookOff() { zwin::test::StopFailingAllocations(); }
  } off;
  // Count the allocations of one create, then fail each in turn.
  zwin::test::StopFailingAllocations();
  HANDLE probe = CreateMutexW(nullptr, TRUE, u"Global\\Probe");
  ASSERT_NE(probe, nullptr);
  // The test relies on this giving the number of allocations the one create above made.
  unsigned long calls = zwin::test::AllocationCalls();
  ASSERT_GT(calls, 0u);
  ASSERT_TRUE(ReleaseMutex(probe));
  CloseHandle(probe);
  // Makes each allocation of a create fail in turn, from the first to the last, and each time
  // expects no handle, ERROR_NOT_ENOUGH_MEMORY and a name that is still free.
  for (unsigned long n = 0; n < calls; ++n) {
    SCOPED_TRACE(n);
    zwin::test::FailAllocations(n, true);
    HANDLE h = CreateMutexW(nullptr, TRUE, u"Global\\Probe");
    zwin::test::StopFailingAllocations();
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    // Nothing was left behind: the name is free and new.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Probe"), nullptr);
    // A fresh create must report ERROR_SUCCESS and be unowned, showing no part of the failed
    // object survived.
    HANDLE again = CreateMutexW(nullptr, FALSE, u"Global\\Probe");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(again));
    CloseHandle(again);
  }
  // Opening an existing name fails cleanly too, and the object lives on.
  HANDLE keep = CreateMutexW(nullptr, FALSE, u"Global\\Probe");
  // Here the name already exists through keep, so a create or open that fails must leave that
  // object working.
  zwin::test::FailAllocations(0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\Probe"), nullptr);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Probe"), nullptr);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(WaitForSingleObject(keep, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(keep));
  CloseHandle(keep);
}

TEST_F(KernelMutexTest, BadHandles) {
  // A null handle is not valid.
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // -1 is also the current process's pseudo-handle: closing it does nothing.
  EXPECT_TRUE(CloseHandle(INVALID_HANDLE_VALUE));
  // Closing the current-thread pseudo-handle also succeeds.
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(h));
  // After a close the value is stale: close, wait and release all fail with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// ---- mutexes across processes ------------------------------------------------

TEST_F(KernelMutexTest, AnotherProcessOnTheSameRootIsExcluded) {
  Helper helper;
  ASSERT_TRUE(helper.Start(Root()));
  // An answer of 0 means the helper's create got ERROR_SUCCESS, so it made the object; "wait -1"
  // then takes it with INFINITE.
  ASSERT_EQ(helper.Ask("create Global\\ZelmMutexTse"), 0);  // created there
  ASSERT_EQ(helper.Ask("wait -1"), (long)WAIT_OBJECT_0);

  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexTse");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // The object exists and the helper owns it, so this process times out and can't release it.
  EXPECT_EQ(WaitForSingleObject(h, 30), WAIT_TIMEOUT);
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);

  // A thread here blocks until the helper lets go.
  std::atomic<DWORD> got{12345};
  std::thread waiter([&] { got = WaitForSingleObject(h, INFINITE); });
  Sleep(20);
  EXPECT_EQ(got.load(), 12345u);
  // The helper's release wakes this process's blocked waiter.
  EXPECT_EQ(helper.Ask("release"), 0);
  waiter.join();
  ASSERT_EQ(got.load(), WAIT_OBJECT_0);
  // The waiter thread ended owning it; this thread takes it over abandoned.
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_ABANDONED);
  // While this process holds it, the helper can't take it.
  EXPECT_EQ(helper.Ask("wait 0"), (long)WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_EQ(helper.Ask("wait 0"), (long)WAIT_OBJECT_0);
  EXPECT_EQ(helper.Ask("release"), 0);
  // The helper held it once, so its second release fails.
  EXPECT_EQ(helper.Ask("release"), (long)ERROR_NOT_OWNER);
  EXPECT_EQ(helper.Ask("quit"), 0);
  CloseHandle(h);
}

// A process that takes the mutex again as soon as it lets go keeps no
// bounded wait of another process past one hold: the waiter has the mutex
// at the next release, every time.
TEST_F(KernelMutexTest, AWaiterElsewhereHasTheMutexBeforeItsHolderTakesItAgain) {
  // Here the child holds the mutex for 20 ms at a time and takes it again right after each
  // release; each of the parent's 40 takes must succeed within 1000 ms.
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexInTurn");
  ASSERT_NE(h, nullptr);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Ends the child after 60 seconds if the parent never kills it.
    alarm(60);
    HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexInTurn");
    if (!m) _exit(2);
    for (bool told = false;;) {  // until killed
      if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) _exit(3);
      // The ready byte is sent once, after the first take, so the parent starts while the child
      // already holds the mutex.
      if (!told) told = write(ready[1], "x", 1) == 1;
      usleep(20000);
      if (!ReleaseMutex(m)) _exit(4);
    }
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(WaitForSingleObject(h, 1000), WAIT_OBJECT_0) << "take " << i;
    EXPECT_TRUE(ReleaseMutex(h));
    // A short pause after each release before the next take.
    usleep(1000);
  }
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  CloseHandle(h);
}

TEST_F(KernelMutexTest, AbandonedWhenTheOwnerProcessDies) {
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexTse");
  ASSERT_NE(h, nullptr);
  Helper helper;
  ASSERT_TRUE(helper.Start(Root()));
  // The helper opens this process's object, takes it twice and is then killed while holding it.
  ASSERT_EQ(helper.Ask("create Global\\ZelmMutexTse"), (long)ERROR_ALREADY_EXISTS);
  ASSERT_EQ(helper.Ask("wait -1"), (long)WAIT_OBJECT_0);
  ASSERT_EQ(helper.Ask("wait -1"), (long)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  helper.Crash();
  // The helper's death is reported as abandonment, and this thread then holds it once.
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(KernelMutexTest, ANameNobodyHoldsOpenStartsFresh) {
  {
    Helper helper;
    ASSERT_TRUE(helper.Start(Root()));
    ASSERT_EQ(helper.Ask("create Global\\ZelmMutexTse"), 0);
    ASSERT_EQ(helper.Ask("wait -1"), (long)WAIT_OBJECT_0);
    // Crash waits until the helper is dead; leaving this scope then runs Stop on the Helper.
    helper.Crash();  // the only process with the name open
  }
  // The object died with its last handle: a new one, neither existing nor
  // abandoned, as on Windows.
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\ZelmMutexTse"), nullptr);
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexTse");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

// A plain process holding the named objects' guard makes every create, open
// and close wait a bounded time, then fail as the file guard does; once it
// lets go the names work again.
TEST_F(KernelMutexTest, AGuardHeldElsewhereFailsTheCallInsteadOfStallingIt) {
  // The first create on the global namespace makes its .guard file, which the test then opens.
  HANDLE made = CreateMutexW(nullptr, FALSE, u"Global\\ZelmMutexHeld");  // makes the guard
  ASSERT_NE(made, nullptr);
  CloseHandle(made);
  const std::string guard = Root() + "/kernel-objects/global/.guard";
  const int holder = ::open(guard.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // Holds the guard's lock through a separate descriptor, standing in for another process.
  ASSERT_TRUE(zwin_test::HoldOwnLock(holder));
  struct Result {
    HANDLE made;
    DWORD madeError;
    HANDLE opened;
    DWORD openError;
  };
  auto calls = std::async(std::launch::async, [] {
    Result r{};
    r.made = CreateMutexW(nullptr, TRUE, u"Global\\ZelmMutexHeld");
    r.madeError = GetLastError();
    r.opened = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\ZelmMutexHeld");
    r.openError = GetLastError();
    return r;
  });
  // The calls must finish within 5 seconds while the lock is held.
  const bool returned = calls.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  ::close(holder);  // a stalled call comes free here rather than hang the test
  // get waits for the calls even if they had not finished by the 5-second check.
  const Result r = calls.get();
  EXPECT_TRUE(returned);
  EXPECT_EQ(r.made, nullptr);
  EXPECT_EQ(r.madeError, (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_EQ(r.opened, nullptr);
  EXPECT_EQ(r.openError, (DWORD)ERROR_SHARING_VIOLATION);

  // With the holder closed, the name works again.
  HANDLE h = CreateMutexW(nullptr, TRUE, u"Global\\ZelmMutexHeld");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

// A child forked without exec owns none of its parent's mutexes, and holds
// none of their locks: once the parent dies, another process takes the
// mutex while the child still runs.
TEST_F(KernelMutexTest, AForkedChildDoesNotOwnItsParentsMutexes) {
  // The parent creates it owned; the child, forked while the parent holds it, must see a timeout
  // and ERROR_NOT_OWNER.
  HANDLE h = CreateMutexW(nullptr, TRUE, u"Global\\ZelmMutexFork");
  ASSERT_NE(h, nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);
    const bool ok = WaitForSingleObject(h, 0) == WAIT_TIMEOUT && !ReleaseMutex(h) &&
                    GetLastError() == (DWORD)ERROR_NOT_OWNER;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent still owns it after the child exits.
  EXPECT_TRUE(ReleaseMutex(h));

  // A process that takes the mutex, forks a child that lives on, and dies.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t owner = fork();
  ASSERT_GE(owner, 0);
  // This child takes the freed mutex, forks a grandchild that waits on the done pipe, reports
  // ready and kills itself while owning.
  if (owner == 0) {
    ::alarm(60);
    if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) _exit(1);
    pid_t lives = fork();
    if (lives == 0) {
      char c;
      (void)!::read(done[0], &c, 1);  // until the test is done
      _exit(0);
    }
    (void)!::write(ready[1], "r", 1);
    ::kill(::getpid(), SIGKILL);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(waitpid(owner, &status, 0), owner);
  // The test expects abandonment within 5 seconds, even though the grandchild still runs and holds
  // the forked state.
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(h));
  (void)!::write(done[1], "d", 1);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  // Reaps every child of this process until wait reports none are left.
  while (::wait(nullptr) > 0) {
  }
  CloseHandle(h);
}

// A thread taking a named mutex stops where it has the lock between
// processes; the test forks there.
std::atomic<int> g_takeStage{0};  // 1: stopped there, 2: goes on

// Stops only at the "locked" step: sets stage 1 and sleeps until the test sets stage 2; other
// steps pass through.
void StopOnceLocked(const char* step) {
  if (std::strcmp(step, "locked") != 0) return;
  g_takeStage = 1;
  while (g_takeStage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A child forked while another thread takes a mutex counts its handles
// right: after closing one of two it still has the name open, so once the
// parent lets go of it another create opens the object the child keeps.
TEST_F(KernelMutexTest, AChildForkedInsideATakeKeepsItsHandlesCounted) {
  const WCHAR* name = u"Global\\ZelmMutexForkTake";
  HANDLE first = CreateMutexW(nullptr, FALSE, name);
  HANDLE second = CreateMutexW(nullptr, FALSE, name);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  g_takeStage = 0;
  // With the hook installed, the taker stops while holding the lock between processes, and the
  // fork happens at that point.
  zwin::test::SetMutexStepHook(StopOnceLocked);
  std::thread taker([first] {
    EXPECT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(first));
  });
  while (g_takeStage.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int closed[2], done[2];
  ASSERT_EQ(::pipe(closed), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    ::alarm(60);
    // In the child, closing one of two handles must leave the name open.
    CloseHandle(second);  // `first`, in the taker's use at the fork, stays open
    (void)!::write(closed[1], "c", 1);
    char c;
    (void)!::read(done[0], &c, 1);
    _exit(0);
  }
  // The hook is removed before the taker goes on, so later takes in this process don't stop.
  zwin::test::SetMutexStepHook(nullptr);
  g_takeStage = 2;
  taker.join();
  // Checked only after the taker is released and joined; returning earlier would leave that thread
  // stopped forever.
  ASSERT_GE(child, 0);
  char c = 0;
  EXPECT_EQ(::read(closed[0], &c, 1), 1);
  CloseHandle(first);
  CloseHandle(second);
  // This process has closed both its handles, so only the child can keep the object in existence.
  HANDLE again = CreateMutexW(nullptr, FALSE, name);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << "the child has the name open";
  (void)!::write(done[1], "d", 1);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {closed[0], closed[1], done[0], done[1]}) ::close(fd);
  CloseHandle(again);
}

// ---- the creator's security descriptor ---------------------------------------

TEST_F(KernelMutexTest, OpensAreCheckedAgainstTheCreatorsDescriptor) {
  // A present but null DACL lets everyone in (how the driver makes its
  // global mutex); an empty DACL lets nobody open the name again.
  SECURITY_DESCRIPTOR open{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  // A 64-byte buffer, 8-byte aligned, for an ACL with no entries.
  alignas(8) unsigned char aclBuf[64];
  ACL* empty = reinterpret_cast<ACL*>(aclBuf);
  ASSERT_TRUE(InitializeAcl(empty, sizeof aclBuf, ACL_REVISION));
  SECURITY_DESCRIPTOR closed{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&closed, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&closed, TRUE, empty, FALSE));

  SECURITY_ATTRIBUTES saOpen{sizeof(SECURITY_ATTRIBUTES), &open, FALSE};
  SECURITY_ATTRIBUTES saClosed{sizeof(SECURITY_ATTRIBUTES), &closed, FALSE};
  HANDLE a = CreateMutexW(&saOpen, FALSE, u"Global\\ZelmMutexTse");
  ASSERT_NE(a, nullptr);
  HANDLE b = CreateMutexW(&saClosed, FALSE, u"Global\\Private");
  ASSERT_NE(b, nullptr) << "the creator always gets its handle";
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(b));

  HANDLE a2 = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Global\\ZelmMutexTse");
  EXPECT_NE(a2, nullptr);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Private"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // The create finds the existing name and asks for full access, which the empty DACL denies.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\Private"), nullptr);  // asks for full access
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);

  // The descriptor is kept with the object for other processes too.
  Helper helper;
  ASSERT_TRUE(helper.Start(Root()));
  // The helper runs in another process but is held to the same descriptors: it opens the null-DACL
  // object and gets the negated ERROR_ACCESS_DENIED for the other one.
  EXPECT_EQ(helper.Ask("create Global\\ZelmMutexTse"), (long)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(helper.Ask("create Global\\Private"), -(long)ERROR_ACCESS_DENIED);
  EXPECT_EQ(helper.Ask("quit"), 0);
  for (HANDLE h : {a, a2, b}) CloseHandle(h);
}

}  // namespace
