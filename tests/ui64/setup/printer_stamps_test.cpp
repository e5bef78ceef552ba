// Install stamps on the test clock, and the settings ini's version test.
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/spooler_query.h"
#include "setup/printer_stamps.h"
#include "zwin/files.h"
#include "zwin/profile.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

// Checks two setup routines on a test machine whose wall clock is fixed. DrvStampInstall records
// install time, type and version in a section named after the printer, and writes nothing until
// the machine is a terminal server. IsSettingsIniStale judges a settings ini by its QstVersion
// key. The fixture fetches the printer's level-2 info and the driver's level-3 info once per test.
class Stamps : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    // Both buffers come from the Alloc helpers and are released with MemFree in TearDown, driver
    // first, before the base fixture tears the printer down.
    info_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
    driver_ = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer_, 3));
    ASSERT_NE(info_, nullptr);
    ASSERT_NE(driver_, nullptr);
  }
  void TearDown() override {
    MemFree(driver_);
    MemFree(info_);
    PrinterTest::TearDown();
  }
  std::u16string Key(const std::u16string& ini, const char16_t* key) const {
    WCHAR value[64];
    GetPrivateProfileStringW(info_->pPrinterName, key, u"<none>", value, 64, ini.c_str());
    return value;
  }
  PRINTER_INFO_2W* info_ = nullptr;
  DRIVER_INFO_3W* driver_ = nullptr;
};

TEST_F(Stamps, OnlyATerminalServerIsStamped) {
  const std::u16string machine = u"C:\\_zelm\\zelmcfg.ini";
  EXPECT_EQ(1, DrvStampInstall(printer_, 1, kStampMachineFirst, info_, driver_));
  // Before the machine is made a terminal server the call still returns 1 but creates no machine
  // ini.
  EXPECT_EQ(GetFileAttributesW(machine.c_str()), INVALID_FILE_ATTRIBUTES);

  MakeTerminalServer();
  ASSERT_EQ(1, IsTerminalServerForDriverCached(printer_, driver_));
  // 2026-03-04 05:06:07 local time on the test clock.
  Profile([](zwin::MachineProfile& p) {
    // SYSTEMTIME's third field is the day of week, which SystemTimeToFileTime ignores, so the
    // fourth field is the day that shows in the expected stamp.
    SYSTEMTIME t{2026, 3, 3, 4, 5, 6, 7, 0};
    FILETIME ft;
    SystemTimeToFileTime(&t, &ft);
    p.wallClock = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  });
  struct Case {
    int type, kind;
    bool user, first;
  } cases[] = {{1, kStampMachine, false, false}, {2, kStampMachineFirst, false, true}, {3, kStampUser, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    WCHAR path[260];
    ASSERT_EQ(1, UserIniPathByInfo(path, c.user ? 1 : 0, printer_, info_));
    const std::u16string ini = path;
    // Every folder on the way (the per-user one is made by the per-user setup).
    for (size_t at = ini.find(u'\\', 3); at != std::u16string::npos; at = ini.find(u'\\', at + 1))
      CreateDirectoryW(ini.substr(0, at).c_str(), nullptr);
    // Deleting the ini first keeps keys from an earlier case from passing this one.
    DeleteFileW(ini.c_str());
    EXPECT_EQ(1, DrvStampInstall(printer_, c.type, c.kind, info_, driver_));
    EXPECT_EQ(Key(ini, u"DrvInstTime"), u"20260304050607");
    EXPECT_EQ(Key(ini, u"DrvFirstInstTime"), c.first ? u"20260304050607" : u"<none>");
    // DrvInstType holds the type as one digit, so type 2 reads back as "2".
    EXPECT_EQ(Key(ini, u"DrvInstType"), std::u16string(1, static_cast<char16_t>(u'0' + c.type)));
    EXPECT_EQ(Key(ini, u"DrvInstVersion"), u"9.00");
  }
  // Without printer and driver info nothing is stamped and the call returns 0.
  EXPECT_EQ(0, DrvStampInstall(printer_, 1, kStampMachine, nullptr, nullptr));
}

TEST_F(Stamps, SettingsIniStaleness) {
  ContextPtr context = Create();
  ASSERT_NE(context, nullptr);
  const WCHAR* language = LanguageCodeCopy(context.get());
  ASSERT_NE(language, nullptr);
  const std::u16string ini = u"C:\\_zelm\\stale.ini";
  struct Case {
    const char16_t* version;  // null: absent
    int stale, absent;
  } cases[] = {{nullptr, 1, 1}, {u"322", 0, 0}, {u"310", 0, 0}, {u"299", 1, 0}, {u"400", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? std::string(c.version, c.version + 3) : "absent");
    // A null value deletes the key, which is how the first case leaves QstVersion absent.
    WritePrivateProfileStringW(language, u"QstVersion", c.version, ini.c_str());
    int absent = 0;
    // Here 322 and 310 count as current while 299 and 400 are stale; the absent flag is set only
    // when the key is missing.
    EXPECT_EQ(c.stale, IsSettingsIniStale(ini.c_str(), &absent, context.get()));
    EXPECT_EQ(c.absent, absent);
  }
}

}  // namespace
