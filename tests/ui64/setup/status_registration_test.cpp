// The status monitor's database: registration in list and single-model form
// and the check that registers again.
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "settings/names.h"
#include "setup/status_registration.h"
#include "zwin/profile.h"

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
  Put(driverIni_, u"Models", paths_test::kDriverName, u"  ZELM C700");
  Put(installIni_, u"ZELM C700", u"LoadDll32", u"qltmon.dll");
  Put(installIni_, u"ZELM C700", u"Version32", u"3.1");
  EXPECT_EQ(1, StatusDbRegister(context_.get()));
  EXPECT_EQ(Db(u"ZELM C700", u"LoadDll"), u"qltmon.dll");
  EXPECT_EQ(Db(u"ZELM C700", u"ResDll"), u"devstat64.dll");
  EXPECT_EQ(Db(u"ZELM C700", u"Version"), u"3.1");
  // Letter case alone is no difference; another version registers again.
  Put(db_, u"ZELM C700", u"ResDll", u"DEVSTAT64.DLL");
  EXPECT_EQ(1, StatusDbVerify(context_.get()));
  EXPECT_EQ(Db(u"ZELM C700", u"ResDll"), u"DEVSTAT64.DLL");
  Put(db_, u"ZELM C700", u"Version", u"2.0");
  EXPECT_EQ(1, StatusDbVerify(context_.get()));
  EXPECT_EQ(Db(u"ZELM C700", u"Version"), u"3.1");
  EXPECT_EQ(Db(u"ZELM C700", u"ResDll"), u"devstat64.dll");
}

TEST_F(StatusRegistration, ListFormRegistersEveryModelAndNotTheSingleOne) {
  Put(driverIni_, u"Models", paths_test::kDriverName, u"Single");
  Put(driverIni_, u"Models1", paths_test::kDriverName, u"First");
  Put(driverIni_, u"Models2", paths_test::kDriverName, u" Second");
  Put(driverIni_, u"Models4", paths_test::kDriverName, u"AfterTheGap");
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
  EXPECT_EQ(1, StatusDbVerify(context_.get()));
  EXPECT_EQ(Db(u"Second", u"ResDll"), u"res2.dll");
}

}  // namespace
