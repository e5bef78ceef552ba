// The settings-ini lock: one lock per file whatever spelling reaches it, and
// a privileged step that meets a holder who does not let go waits for it once.
#include "services/ini_lock.h"

#include <atomic>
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

}  // namespace
