// A privileged step's user steps: the step's link checks pause while they
// run and come back with the step's depth afterwards.
#include <string>

#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

namespace {

class PrivilegedSuspend : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // A profile moved elsewhere, reached through a folder link, and a
    // file outside that a link at a settings file's name points to.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\moved", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\outside", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users", nullptr));
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\Users\\user", u"C:\\moved", SYMBOLIC_LINK_FLAG_DIRECTORY));
    Put(u"C:\\outside\\secret.txt", kSecret);
  }
  void TearDown() override {
    while (PrivilegedWritesOn()) PrivilegedWritesEnd();
    MachineTest::TearDown();
  }
  static void Put(const std::u16string& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    CloseHandle(h);
  }
  // Made in the profile's own folder; written through the profile link.
  static void PlantFileLink() {
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\moved\\planted.ini", u"C:\\outside\\secret.txt", 0));
    ASSERT_TRUE(IsLink(kPlanted));
  }
  static bool IsLink(const char16_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  static constexpr const char* kSecret = "secret bytes";
  static constexpr const char16_t* kUserIni = u"C:\\Users\\user\\zelmcfg.ini";
  static constexpr const char16_t* kPlanted = u"C:\\Users\\user\\planted.ini";
};

TEST_F(PrivilegedSuspend, UserStepsWriteThroughTheProfileLinkButNeverThroughAFileLink) {
  PrivilegedWritesBegin();
  PrivilegedWritesBegin();  // nested steps: the depth comes back whole
  EXPECT_FALSE(IniWriteString(u"s", u"k", u"privileged", kUserIni));

  const int depth = PrivilegedWritesSuspend();
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(PrivilegedWritesOn(), 0);
  EXPECT_TRUE(IniWriteString(u"s", u"k", u"user", kUserIni));
  EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\moved\\zelmcfg.ini"), "[s]\r\nk=user\r\n");
  // A link at the settings file's own name is replaced, not written through.
  PlantFileLink();
  EXPECT_TRUE(IniWriteString(u"s", u"k", u"user", kPlanted));
  EXPECT_FALSE(IsLink(kPlanted));
  EXPECT_EQ(zwin_test::ReadMachineFile(kPlanted), "[s]\r\nk=user\r\n");
  PrivilegedWritesResume(depth);

  EXPECT_EQ(PrivilegedWritesOn(), 1);
  EXPECT_FALSE(IniWriteString(u"s", u"k", u"privileged", kUserIni));
  PrivilegedWritesEnd();
  EXPECT_EQ(PrivilegedWritesOn(), 1);
  PrivilegedWritesEnd();
  EXPECT_EQ(PrivilegedWritesOn(), 0);
  EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\moved\\zelmcfg.ini"), "[s]\r\nk=user\r\n");
  EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\outside\\secret.txt"), kSecret);
}

// Outside any step the wrappers write as asked, as before.
TEST_F(PrivilegedSuspend, OrdinaryWritesAreLeftAsTheyWere) {
  PlantFileLink();
  EXPECT_EQ(UserStepFileReadyForWrite(kPlanted), 1);
  EXPECT_TRUE(IsLink(kPlanted));
  EXPECT_TRUE(IniWriteString(u"s", u"k", u"v", kUserIni));
  EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\moved\\zelmcfg.ini"), "[s]\r\nk=v\r\n");
}

}  // namespace
