// The settings-ini lock: one lock per file whatever spelling reaches it, and
// a privileged step that meets a holder who does not let go waits for it once.
#include "services/ini_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "services/privileged_write.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"

namespace {

constexpr const WCHAR* kIni = u"C:\\longfolder\\cfg.ini";

class IniLockKeys : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\longfolder", nullptr));
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\lk", u"C:\\longfolder", SYMBOLIC_LINK_FLAG_DIRECTORY));
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", kIni));
    bound_ = IniLockSetWaitBound(50);
  }
  void TearDown() override {
    IniLockSetWaitBound(bound_);
    while (PrivilegedWritesOn()) PrivilegedWritesEnd();
    MachineTest::TearDown();
  }
  static std::u16string Name(const WCHAR* path) {
    WCHAR name[64] = {};
    EXPECT_EQ(IniLockName(path, name, 64), 1);
    return name;
  }

 private:
  DWORD bound_ = 0;
};

// Another thread holds the lock of kIni until `stage` is 2.
void HoldIni(std::atomic<int>* stage) {
  IniLock lock;
  EXPECT_EQ(IniLockTake(kIni, &lock), 1);
  *stage = 1;
  while (stage->load() != 2) Sleep(1);
}

// Every spelling of the file, an existing one or one not made yet, has the
// file's lock; another file of the folder has its own.
TEST_F(IniLockKeys, EverySpellingOfAFileHasItsLock) {
  struct Case {
    const WCHAR* file;
    const WCHAR* other;
  };
  const Case cases[] = {
      {kIni, u"C:\\lk\\cfg.ini"},
      {kIni, u"C:\\LONGFO~1\\cfg.ini"},
      {kIni, u"c:\\LONGFOLDER\\CFG.INI"},
      {kIni, u"C:\\lk\\..\\longfolder\\.\\cfg.ini"},
      {u"C:\\longfolder\\new.ini", u"C:\\lk\\NEW.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Name(c.file), Name(c.other));
    EXPECT_NE(Name(c.file), Name(u"C:\\longfolder\\another.ini"));
  }

  std::atomic<int> stage{0};
  std::thread holder(HoldIni, &stage);
  while (stage.load() != 1) Sleep(1);
  for (const Case& c : cases) {
    if (c.file != kIni) continue;
    IniLock lock;
    EXPECT_EQ(IniLockTake(c.other, &lock), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  }
  stage = 2;
  holder.join();
}

// A privileged step's lock waits share one bound, and a new step begins
// with a whole one.
TEST_F(IniLockKeys, AStepsLockWaitsShareOneBound) {
  EXPECT_EQ(PrivilegedLockWaitBound(30000), 30000u);  // outside a step
  PrivilegedWritesBegin();
  EXPECT_EQ(PrivilegedLockWaitBound(30000), 30000u);
  PrivilegedLockWaited(10000, 0);
  EXPECT_EQ(PrivilegedLockWaitBound(30000), 20000u);
  PrivilegedWritesBegin();  // a nested scope is the same step
  PrivilegedLockWaited(5000, 1);
  EXPECT_EQ(PrivilegedLockWaitBound(30000), 0u);
  PrivilegedWritesEnd();
  EXPECT_EQ(PrivilegedLockWaitBound(30000), 0u);
  PrivilegedWritesEnd();
  EXPECT_EQ(PrivilegedLockWaitBound(30000), 30000u);
  PrivilegedWritesBegin();
  EXPECT_EQ(PrivilegedLockWaitBound(30000), 30000u);
  PrivilegedWritesEnd();
}

// Steps that meet a holder who does not let go fail with the lock's error;
// once the holder lets go the next step has the lock again.
TEST_F(IniLockKeys, AStalledHolderFailsTheStepsUntilItLetsGo) {
  std::atomic<int> stage{0};
  std::thread holder(HoldIni, &stage);
  while (stage.load() != 1) Sleep(1);
  for (int step = 0; step < 2; ++step) {
    const PrivilegedWriteScope scope;
    for (int take = 0; take < 2; ++take) {
      IniLock lock;
      EXPECT_EQ(IniLockTake(kIni, &lock), 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    }
  }
  stage = 2;
  holder.join();
  const PrivilegedWriteScope scope;
  IniLock lock;
  EXPECT_EQ(IniLockTake(u"C:\\lk\\cfg.ini", &lock), 1);
}

// A create in C:\\ stops where it holds the guard of that folder, as a
// process stopped there does.
std::atomic<int> g_createStage{0};  // 1: stopped there, 2: goes on

void StopInsideCreate(const char* step) {
  int idle = 0;
  if (std::strcmp(step, "checked") != 0 || !g_createStage.compare_exchange_strong(idle, 1)) return;
  while (g_createStage.load() != 2) Sleep(1);
}

// A call stopped in the folder above the ini's folder neither delays the
// lock nor gives it another name: a take by another spelling still meets the
// holder.
TEST_F(IniLockKeys, ACallStoppedInTheFolderAboveLeavesTheLockItsName) {
  const std::u16string name = Name(kIni);
  std::atomic<int> stage{0};
  std::thread holder(HoldIni, &stage);
  while (stage.load() != 1) Sleep(1);
  g_createStage = 0;
  zwin::test::SetFileStepHook(StopInsideCreate);
  std::thread create([] {
    HANDLE file = CreateFileW(u"C:\\zz.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  });
  while (g_createStage.load() != 1) Sleep(1);
  EXPECT_EQ(Name(kIni), name);
  EXPECT_EQ(Name(u"C:\\lk\\CFG.INI"), name);
  {
    IniLock lock;
    EXPECT_EQ(IniLockTake(u"C:\\lk\\cfg.ini", &lock), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  }
  g_createStage = 2;
  create.join();
  zwin::test::SetFileStepHook(nullptr);
  stage = 2;
  holder.join();
}

// A child forked from a thread holding the lock holds none of it: its takes
// wait for its parent as any other process's do.
TEST_F(IniLockKeys, AForkedChildHoldsNoneOfItsParentsLocks) {
  IniLock held;
  ASSERT_EQ(IniLockTake(kIni, &held), 1);
  const pid_t child = fork();
  if (child == 0) {
    ::alarm(60);
    IniLockSetWaitBound(0);
    bool kept = true;
    for (const WCHAR* path : {kIni, u"C:\\lk\\cfg.ini"}) {
      IniLock lock;
      kept = kept && IniLockTake(path, &lock) == 0 && GetLastError() == static_cast<DWORD>(ERROR_LOCK_VIOLATION);
    }
    _exit(kept ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A step that waited in vain for a stalled holder leaves the next step a
// whole bound: the holder lets go while the next step waits, and that step
// has the lock.
TEST_F(IniLockKeys, EachStepWaitsForAStalledHolderAnew) {
  std::atomic<int> stage{0};
  std::thread holder(HoldIni, &stage);
  while (stage.load() != 1) Sleep(1);
  {
    const PrivilegedWriteScope step;
    IniLock lock;
    EXPECT_EQ(IniLockTake(kIni, &lock), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  }
  IniLockSetWaitBound(60000);
  {
    const PrivilegedWriteScope step;
    std::thread letGo([&stage] {
      Sleep(20);
      stage = 2;
    });
    IniLock lock;
    EXPECT_EQ(IniLockTake(kIni, &lock), 1);
    letGo.join();
  }
  holder.join();
}

}  // namespace
