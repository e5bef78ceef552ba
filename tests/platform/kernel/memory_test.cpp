#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zwin/kernel.h"

#if defined(__SANITIZE_ADDRESS__)
// Leak checks are built only with AddressSanitizer: the GCC macro here, Clang's feature test
// below.
#define ZWIN_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZWIN_TEST_LEAK_CHECK 1
#endif
#endif

#ifdef ZWIN_TEST_LEAK_CHECK
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

// Read by RunLeakHelper to pass this process's environment on to the helper child.
extern char** environ;
#endif

namespace {

// One row per allocator family, so a single case table checks Global and Local alike; the Local
// functions fit these pointer types, or the table below would not compile.
struct AllocFamily {
  const char* name;
  HGLOBAL (*alloc)(UINT, SIZE_T);
  HGLOBAL (*realloc)(HGLOBAL, SIZE_T, UINT);
  HGLOBAL (*free)(HGLOBAL);
  LPVOID (*lock)(HGLOBAL);
  BOOL (*unlock)(HGLOBAL);
  SIZE_T (*size)(HGLOBAL);
};

const AllocFamily kFamilies[] = {
    {"Global", GlobalAlloc, GlobalReAlloc, GlobalFree, GlobalLock, GlobalUnlock, GlobalSize},
    {"Local", LocalAlloc, LocalReAlloc, LocalFree, LocalLock, LocalUnlock, LocalSize},
};

// Turns the failure hook off at scope end, so an ASSERT that returns early does not leave later
// tests' allocations failing.
class HookOff {
 public:
  ~HookOff() { zwin::test::StopFailingAllocations(); }
};

// True for n == 0, since no byte is read.
bool AllZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(KernelMemory, ZeroFillFlagsForBothFamilies) {
  struct Case {
    UINT flags;
    bool moveable;
  } cases[] = {{GPTR, false}, {GHND, true}, {LPTR, false}, {LHND, true}};
  for (const AllocFamily& f : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << f.name << " flags " << c.flags);
      // Dirty the heap first so that a missing zero-fill shows.
      void* dirty = malloc(4096);
      memset(dirty, 0xCD, 4096);
      free(dirty);
      HGLOBAL h = f.alloc(c.flags, 4000);
      ASSERT_NE(h, nullptr);
      void* p = f.lock(h);
      ASSERT_NE(p, nullptr);
      // A moveable handle is a record apart from its data, while a fixed handle is the data's own
      // address.
      EXPECT_EQ(c.moveable, p != h);
      EXPECT_TRUE(AllZero(p, 4000));
      EXPECT_EQ(f.size(h), 4000u);
      f.unlock(h);
      EXPECT_EQ(f.free(h), nullptr);
    }
  }
}

TEST(KernelMemory, FreeingNullIsAllowedAndABadHandleFails) {
  SetLastError(0);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  // Freeing null succeeds without touching the last error, which stays at the 0 set above.
  EXPECT_EQ(GetLastError(), 0u);

  HLOCAL h = LocalAlloc(LMEM_FIXED, 16);
  ASSERT_EQ(LocalFree(h), nullptr);
  // Freed twice: the handle comes back as the failure answer.
  EXPECT_EQ(LocalFree(h), h);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  int onStack = 0;
  // A stack address was never allocated, so every call rejects it: free hands it back, size is 0,
  // lock and realloc give null.
  EXPECT_EQ(GlobalFree(&onStack), &onStack);
  EXPECT_EQ(GlobalSize(&onStack), 0u);
  EXPECT_EQ(GlobalLock(&onStack), nullptr);
  EXPECT_EQ(GlobalReAlloc(&onStack, 8, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(KernelMemory, ReAllocMovingRules) {
  struct Case {
    const char* what;
    UINT allocFlags;
    bool locked;
    SIZE_T newSize;
    UINT reallocFlags;
    bool succeeds;
    bool sameHandle;
  } cases[] = {
      {"fixed shrinks in place", GMEM_FIXED, false, 32, 0, true, true},
      {"fixed grows without MOVEABLE", GMEM_FIXED, false, 4096, 0, false, true},
      {"fixed grows with MOVEABLE", GMEM_FIXED, false, 4096, GMEM_MOVEABLE, true, false},
      {"fixed grows zero-filled", GMEM_FIXED, false, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT, true, false},
      {"moveable grows, handle stays", GMEM_MOVEABLE, false, 4096, 0, true, true},
      {"locked moveable grows without MOVEABLE", GMEM_MOVEABLE, true, 4096, 0, false, true},
      {"locked moveable grows with MOVEABLE", GMEM_MOVEABLE, true, 4096, GMEM_MOVEABLE, true, true},
  };
  for (const AllocFamily& f : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << f.name << ": " << c.what);
      HGLOBAL h = f.alloc(c.allocFlags, 64);
      ASSERT_NE(h, nullptr);
      unsigned char* p = static_cast<unsigned char*>(f.lock(h));
      for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i + 1);
      if (!c.locked) f.unlock(h);
      SetLastError(0);
      HGLOBAL r = f.realloc(h, c.newSize, c.reallocFlags);
      if (!c.succeeds) {
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
        // The old block is untouched.
        EXPECT_EQ(f.size(h), 64u);
        // This lock adds to the count, so a locked case needs both unlocks below, and an unlocked
        // one just the second.
        EXPECT_EQ(static_cast<unsigned char*>(f.lock(h))[63], 64);
        if (c.locked) f.unlock(h);
        f.unlock(h);
        EXPECT_EQ(f.free(h), nullptr);
        continue;
      }
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(c.sameHandle, r == h);
      EXPECT_EQ(f.size(r), c.newSize);
      unsigned char* q = static_cast<unsigned char*>(f.lock(r));
      // Only the bytes both sizes share keep their values: a shrink to 32 checks bytes 1..32, a
      // grow to 4096 checks all 64.
      size_t kept = c.newSize < 64 ? c.newSize : 64;
      for (size_t i = 0; i < kept; ++i) ASSERT_EQ(q[i], i + 1) << i;
      if (c.reallocFlags & GMEM_ZEROINIT) {
        // Only grow cases set GMEM_ZEROINIT, so newSize - 64 is 4032 here and cannot wrap.
        EXPECT_TRUE(AllZero(q + 64, c.newSize - 64));
      }
      if (!c.sameHandle) {
        // A moved fixed block's old address is freed by the move, so freeing it again fails and
        // returns it.
        EXPECT_EQ(f.free(h), h);  // the old fixed block is gone
      }
      EXPECT_EQ(f.free(r), nullptr);
    }
  }
}

TEST(KernelMemory, ZeroFillOnGrowCoversOnlyTheNewBytesAfterAShrink) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 64);
  memset(h, 0xAB, 64);
  ASSERT_EQ(GlobalReAlloc(h, 16, 0), h);
  // Grows back in place within the block it already has.
  ASSERT_EQ(GlobalReAlloc(h, 64, GMEM_ZEROINIT), h);
  // Bytes below the shrunk size keep their 0xAB fill.
  EXPECT_EQ(static_cast<unsigned char*>(h)[15], 0xAB);
  // Bytes 16..63 still held 0xAB in the same block, yet the grow zeroes them.
  EXPECT_TRUE(AllZero(static_cast<char*>(h) + 16, 48));
  GlobalFree(h);
}

TEST(KernelMemory, MoveableLockCountsAndDiscard) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
  void* p = GlobalLock(h);
  EXPECT_EQ(GlobalLock(h), p);
  // Each lock adds one to the count kept in the flags.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_TRUE(GlobalUnlock(h));
  // Set first so the test can see that the final unlock clears the last error to NO_ERROR.
  SetLastError(ERROR_ACCESS_DENIED);
  // An unlock that brings the count to zero returns FALSE without being an error.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
  // Reallocating an unlocked moveable block to 0 discards it; the handle lives.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, (UINT)GMEM_DISCARDED);
  // A discarded block has no data, so lock gives null until a reallocation gives it memory again.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalReAlloc(h, 20, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_TRUE(AllZero(GlobalLock(h), 20));
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(KernelMemory, FailureHookModes) {
  HookOff off;
  // A limit of 0 makes every allocation fail, from both families.
  zwin::test::FailAllocations(0);
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(LocalAlloc(LHND, 8), nullptr);

  // Two succeed, then every one fails.
  zwin::test::FailAllocations(2);
  HGLOBAL a = GlobalAlloc(GPTR, 8), b = LocalAlloc(LPTR, 8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
  EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
  // A block that must move to grow is an allocation too; the old one survives.
  EXPECT_EQ(GlobalReAlloc(a, 1000, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(a), 8u);

  // Only the third fails.
  zwin::test::FailAllocations(2, true);
  std::vector<HGLOBAL> got;
  for (int i = 0; i < 5; ++i) got.push_back(GlobalAlloc(GMEM_FIXED, 4));
  // The count starts again at the FailAllocations call, so these five calls are all it sees; with
  // the second argument true, only the call at index 2 fails.
  EXPECT_EQ(zwin::test::AllocationCalls(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i] == nullptr, i == 2) << i;

  zwin::test::StopFailingAllocations();
  HGLOBAL c = GlobalAlloc(GMEM_FIXED, 4);
  EXPECT_NE(c, nullptr);
  for (HGLOBAL h : got) GlobalFree(h);
  GlobalFree(a);
  GlobalFree(b);
  GlobalFree(c);
}

TEST(KernelMemory, ModifyTurnsAFixedBlockMoveable) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 32);
  ASSERT_NE(fixed, nullptr);
  {
    // The new handle is an allocation; failing it leaves the fixed block be.
    HookOff off;
    zwin::test::FailAllocations(0);
    SetLastError(0);
    // The moveable handle record is a new allocation, so the hook fails the modify and the fixed
    // block stays its own handle.
    EXPECT_EQ(GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalSize(fixed), 32u);
    EXPECT_EQ(GlobalHandle(fixed), fixed);
  }
  HGLOBAL moveable = GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(moveable, nullptr);
  EXPECT_NE(moveable, fixed);
  EXPECT_EQ(GlobalSize(moveable), 32u) << "the size argument is ignored";
  EXPECT_EQ(GlobalLock(moveable), fixed) << "the data stays where it was";
  EXPECT_EQ(GlobalHandle(fixed), moveable);
  EXPECT_EQ(GlobalFree(fixed), fixed) << "the address is no longer a handle";
  GlobalUnlock(moveable);
  EXPECT_EQ(GlobalFree(moveable), nullptr);
}

TEST(KernelMemory, ZeroSizedBlocks) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(fixed), 0u);
  HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(moveable, nullptr);
  // A moveable block of size 0 starts out discarded, so it has no data to lock.
  EXPECT_EQ(GlobalLock(moveable), nullptr);  // born discarded
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  EXPECT_EQ(GlobalFree(moveable), nullptr);
}

#ifdef ZWIN_TEST_LEAK_CHECK
// ---- leak checker ------------------------------------------------------------
// The test program, started with ZWIN_MEMLEAK_HELPER=<mode>, allocates blocks
// before any test runs and exits normally, so the leak checker looks at what
// it left. Blocks are made on a thread that has ended by then, so no stale
// stack slot can keep one alive: only what the mode keeps in globals is held.

HGLOBAL g_keptFixed, g_keptMoveable, g_keptMoved, g_keptModified, g_keptLocal;

// Each mode uses a distinct size (3001..3005), so a size in the report names the block it came
// from.
void MakeBlocks(const std::string& mode) {
  if (mode == "fixed") {
    GlobalAlloc(GMEM_FIXED, 3001);
  } else if (mode == "moveable") {
    HGLOBAL h = GlobalAlloc(GHND, 3002);
    GlobalLock(h);
    GlobalUnlock(h);
  } else if (mode == "moved") {
    // The data moves twice; only the last block may be reported, once.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    // Grows to 3003, discards to 0, then grows to 3004, so two data blocks are released before the
    // last one.
    GlobalReAlloc(h, 3003, 0);
    GlobalReAlloc(h, 0, 0);
    GlobalReAlloc(h, 3004, 0);
  } else if (mode == "local") {
    LocalAlloc(LMEM_FIXED, 3005);
  } else if (mode == "kept") {
    g_keptFixed = GlobalAlloc(GMEM_FIXED, 3001);
    g_keptMoveable = GlobalAlloc(GHND, 3002);
    g_keptMoved = GlobalAlloc(GMEM_MOVEABLE, 16);
    GlobalReAlloc(g_keptMoved, 3003, 0);
    // The fixed block becomes moveable, and only the new handle is kept.
    g_keptModified = GlobalReAlloc(GlobalAlloc(GMEM_FIXED, 3004), 0, GMEM_MODIFY | GMEM_MOVEABLE);
    g_keptLocal = LocalAlloc(LHND, 3005);
  } else if (mode == "freed") {
    GlobalFree(GlobalAlloc(GMEM_FIXED, 3001));
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    GlobalReAlloc(h, 3003, 0);
    GlobalFree(h);
    GlobalFree(GlobalReAlloc(GlobalAlloc(GMEM_FIXED, 3004), 0, GMEM_MODIFY | GMEM_MOVEABLE));
  }
}

// Runs during static initialization, before any test, so a helper child makes its blocks and exits
// without running the test suite.
const bool g_isLeakHelper = [] {
  if (const char* mode = std::getenv("ZWIN_MEMLEAK_HELPER")) {
    std::thread(MakeBlocks, std::string(mode)).join();
    std::exit(0);  // not _exit: the leak check runs at exit
  }
  return false;
}();

// status stays -1 when the pipe or spawn fails; WIFEXITED(-1) is false, so the caller's ASSERT
// fails.
struct ChildResult {
  int status = -1;
  std::string err;
};

// Runs this program in a helper mode with the leak checker on; its stderr.
ChildResult RunLeakHelper(const std::string& mode) {
  ChildResult r;
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; dup2 below gives it a stderr copy without
  // that flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  // Copies the environment except any old helper mode and keeps ASAN_OPTIONS so options can be
  // appended to it; 13 and 20 are the lengths of the two prefixes.
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
      asan = std::string(*e) + ":";
    else if (std::strncmp(*e, "ZWIN_MEMLEAK_HELPER=", 20) != 0)
      env.push_back(*e);
  }
  // A plain exit status on a leak, whatever the caller's options say.
  env.push_back(asan + "detect_leaks=1:abort_on_error=0");
  env.push_back("ZWIN_MEMLEAK_HELPER=" + mode);
  std::vector<char*> envp;
  // The pointers point into env's strings, so env has to outlive posix_spawn.
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  // Reruns this same test binary.
  char exe[] = "/proc/self/exe";
  char* argv[] = {exe, nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Without closing the parent's write end, read would never reach end of file; reading to the end
  // before waitpid keeps the child from blocking on a full pipe.
  close(fds[1]);
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<size_t>(n));
    waitpid(pid, &r.status, 0);
  }
  close(fds[0]);
  return r;
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(KernelMemoryLeaks, AForgottenBlockIsReportedWithItsCaller) {
  struct Case {
    const char* mode;
    std::vector<std::string> reported;
    std::vector<std::string> notReported;
  } cases[] = {
      {"fixed", {"Direct leak of 3001 byte(s)"}, {}},
      // The handle record is the direct leak; the data hangs from it.
      {"moveable", {"Indirect leak of 3002 byte(s)", "Direct leak of 8 byte(s)"}, {}},
      {"moved", {"Indirect leak of 3004 byte(s)"}, {"3003 byte(s)", "16 byte(s)"}},
      {"local", {"Direct leak of 3005 byte(s)"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ChildResult r = RunLeakHelper(c.mode);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
    // LeakSanitizer makes the process exit with a nonzero status when it finds leaks.
    EXPECT_NE(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_TRUE(Has(r.err, "LeakSanitizer: detected memory leaks")) << r.err;
    EXPECT_TRUE(Has(r.err, "MakeBlocks")) << "the allocating caller is named\n" << r.err;
    for (const std::string& s : c.reported) EXPECT_TRUE(Has(r.err, s)) << s << "\n" << r.err;
    for (const std::string& s : c.notReported) EXPECT_FALSE(Has(r.err, s)) << s << "\n" << r.err;
  }
}

TEST(KernelMemoryLeaks, BlocksHeldByTheCallerOrFreedAreNotReported) {
  // In kept mode the blocks stay reachable from globals, and in freed mode every block, including
  // the moved and modified ones, is released, so neither mode may produce a report.
  for (const char* mode : {"kept", "freed"}) {
    SCOPED_TRACE(mode);
    ChildResult r = RunLeakHelper(mode);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_FALSE(Has(r.err, "LeakSanitizer")) << r.err;
  }
}
#endif  // ZWIN_TEST_LEAK_CHECK

}  // namespace
