// The status monitor's database: registration in list and single-model form
// and the check that registers again; the driver ini's auxiliary programs.
#include <chrono>
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "services/paths.h"
#include "support/machine_fixture.h"
#include "settings/names.h"
#include "setup/status_registration.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/profile.h"
#include "zwin/ustring.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

class StatusRegistration : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    driverIni_ = DriverIniPath(context_.get());
    installIni_ = InstallIniPath(context_.get());
    WCHAR system[260];
    GetSystemDirectoryW(system, 260);
    db_ = std::u16string(system) + u"\\qltdb.ini";
  }
  static void Put(const std::u16string& ini, const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, ini.c_str()));
  }
  std::u16string Db(const char16_t* section, const char16_t* key) const {
    WCHAR value[260];
    GetPrivateProfileStringW(section, key, u"<none>", value, 260, db_.c_str());
    return value;
  }
  ContextPtr context_;
  std::u16string driverIni_, installIni_, db_;
};

TEST_F(StatusRegistration, SingleModelWithoutLeadingBlanks) {
  EXPECT_EQ(0, StatusDbRegister(context_.get()));  // no model for the driver
  // Leading blanks are stripped, so the model's section is ZELM C700.
  Put(driverIni_, u"Models", paths_test::kDriverName, u"  ZELM C700");
  Put(installIni_, u"ZELM C700", u"LoadDll32", u"qltmon.dll");
  Put(installIni_, u"ZELM C700", u"Version32", u"3.1");
  // LoadDll32 and Version32 are stored as LoadDll and Version, and with no ResDll given
  // devstat64.dll is written.
  EXPECT_EQ(1, StatusDbRegister(context_.get()));
  EXPECT_EQ(Db(u"ZELM C700", u"LoadDll"), u"qltmon.dll");
  EXPECT_EQ(Db(u"ZELM C700", u"ResDll"), u"devstat64.dll");
  EXPECT_EQ(Db(u"ZELM C700", u"Version"), u"3.1");
  // Letter case alone is no difference; another version registers again.
  Put(db_, u"ZELM C700", u"ResDll", u"DEVSTAT64.DLL");
  // Verify compares values without letter case, so this entry is left untouched.
  EXPECT_EQ(1, StatusDbVerify(context_.get()));
  EXPECT_EQ(Db(u"ZELM C700", u"ResDll"), u"DEVSTAT64.DLL");
  Put(db_, u"ZELM C700", u"Version", u"2.0");
  // A changed Version makes Verify write the whole entry again, which also restores ResDll's
  // letter case.
  EXPECT_EQ(1, StatusDbVerify(context_.get()));
  EXPECT_EQ(Db(u"ZELM C700", u"Version"), u"3.1");
  EXPECT_EQ(Db(u"ZELM C700", u"ResDll"), u"devstat64.dll");
}

TEST_F(StatusRegistration, ListFormRegistersEveryModelAndNotTheSingleOne) {
  Put(driverIni_, u"Models", paths_test::kDriverName, u"Single");
  Put(driverIni_, u"Models1", paths_test::kDriverName, u"First");
  Put(driverIni_, u"Models2", paths_test::kDriverName, u" Second");
  // Models3 is missing, so the numbered scan stops after Models2 and AfterTheGap is never
  // registered; the plain Models key is ignored once a list exists.
  Put(driverIni_, u"Models4", paths_test::kDriverName, u"AfterTheGap");
  // In list form ResDll comes from the model's own section in the driver ini.
  Put(driverIni_, u"First", u"ResDll", u"res1.dll");
  Put(driverIni_, u"Second", u"ResDll", u"res2.dll");
  Put(installIni_, u"First", u"LoadDll32", u"mon1.dll");
  Put(installIni_, u"Second", u"Version32", u"2");
  EXPECT_EQ(1, StatusDbRegister(context_.get()));
  EXPECT_EQ(Db(u"First", u"LoadDll"), u"mon1.dll");
  EXPECT_EQ(Db(u"First", u"ResDll"), u"res1.dll");
  EXPECT_EQ(Db(u"First", u"Version"), u"<none>");  // empty values are not written
  EXPECT_EQ(Db(u"Second", u"ResDll"), u"res2.dll");
  EXPECT_EQ(Db(u"Second", u"Version"), u"2");
  EXPECT_EQ(Db(u"AfterTheGap", u"ResDll"), u"<none>");
  EXPECT_EQ(Db(u"Single", u"ResDll"), u"<none>");
  Put(db_, u"Second", u"ResDll", u"old.dll");
  // Verify rewrites the entry whose ResDll no longer matches the driver ini.
  EXPECT_EQ(1, StatusDbVerify(context_.get()));
  EXPECT_EQ(Db(u"Second", u"ResDll"), u"res2.dll");
}

}  // namespace

namespace {

// The driver ini's auxiliary programs, with the logging stand-in program.
class ExpandFiles : public StatusRegistration {
 protected:
  void SetUp() override {
    StatusRegistration::SetUp();
    WCHAR dir[260] = {};
    // The returned directory ends in a backslash, so file names are appended to it directly.
    DriverDirPath(dir, 260, u"", context_->printerHandle);
    driverDir_ = dir;
    ASSERT_FALSE(driverDir_.empty());
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmexpand.exe", (driverDir_ + u"zelmexpand.exe").c_str()));
  }
  std::string Log(const std::u16string& folder) { return zwin_test::ReadMachineFile(folder + u"zelmexpand.log"); }
  // Each run of the program adds one line, so the newline count is the number of runs.
  static int Lines(const std::string& log) {
    int n = 0;
    for (char c : log) n += c == '\n';
    return n;
  }
  std::u16string driverDir_;
};

TEST_F(ExpandFiles, SecondOfTwoSystemProgramsRunsHiddenInTheSystemDirectoryAndIsWaitedFor) {
  Put(driverIni_, u"Expand File", u"SystemDirfiles", u"2");
  // The empty SystemDir1 entry is skipped without starting anything.
  Put(driverIni_, u"Expand File", u"SystemDir1", u"");
  Put(driverIni_, u"Expand File", u"SystemDir2", u"zelmexpand.exe");
  // The program's own ini makes it sleep 300 ms, so the elapsed time shows the caller waited for
  // it.
  Put(driverDir_ + u"zelmexpand.ini", u"zelmexpand.exe", u"DelayMs", u"300");
  auto start = std::chrono::steady_clock::now();
  RunExpandFiles(context_.get());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));  // waited for
  WCHAR system[260];
  GetSystemDirectoryW(system, 260);
  std::string log = Log(driverDir_);
  EXPECT_EQ(Lines(log), 1) << log;
  // The program is taken from the driver directory, gets no command line, starts in the system
  // directory and is logged with flags 0x00000001 and show=0.
  EXPECT_NE(log.find("path=" + zwin::Utf16ToUtf8(driverDir_) + "zelmexpand.exe; command=; folder=" +
                     zwin::Utf16ToUtf8(system) + "; flags=0x00000001; show=0;"),
            std::string::npos)
      << log;
}

TEST_F(ExpandFiles, OnlyPlainNamesRunAndAFailedStartGoesOn) {
  // Copies outside the driver directory that the refused names would reach.
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmexpand.exe", u"C:\\Tools\\zelmexpand.exe"));
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmexpand.exe", (driverDir_ + u"..\\zelmexpand.exe").c_str()));
  const char16_t* names[] = {u"..\\zelmexpand.exe", u"C:\\Tools\\zelmexpand.exe", u"C:zelmexpand.exe",
                             u"../zelmexpand.exe", u"..", u"missing.exe", u"zelmexpand.exe"};
  Put(driverIni_, u"Expand File", u"DriverDirfiles", u"7");
  for (int i = 0; i < 7; ++i)
    Put(driverIni_, u"Expand File", (u"DriverDir" + std::u16string(1, static_cast<char16_t>(u'1' + i))).c_str(),
        names[i]);
  RunExpandFiles(context_.get());
  // Empty logs beside the outside copies show no refused name reached them.
  EXPECT_EQ(Log(u"C:\\Tools\\"), "");
  EXPECT_EQ(Log(driverDir_ + u"..\\"), "");
  std::string log = Log(driverDir_);
  EXPECT_EQ(Lines(log), 1) << log;
  // For driver-directory programs the working folder is that directory without its trailing
  // backslash.
  std::u16string folder = driverDir_.substr(0, driverDir_.size() - 1);
  EXPECT_NE(log.find("folder=" + zwin::Utf16ToUtf8(folder) + "; flags=0x00000001; show=0;"), std::string::npos)
      << log;
}

TEST_F(ExpandFiles, NothingRunsWithoutCounts) {
  // With no SystemDirfiles or DriverDirfiles count the numbered entries are never read.
  Put(driverIni_, u"Expand File", u"SystemDir1", u"zelmexpand.exe");
  Put(driverIni_, u"Expand File", u"DriverDir1", u"zelmexpand.exe");
  RunExpandFiles(context_.get());
  EXPECT_EQ(Log(driverDir_), "");
}

}  // namespace
