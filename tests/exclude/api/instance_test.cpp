// Levels, bitmaps and instances on the sample printer.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/api_instance.h"
#include "api/cap_table.h"
#include "api_fixture.h"
#include "enable_steps.h"
#include "settings/context.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "store/user_stamps_sizes.h"
#include "zwin/codepage.h"

namespace exc_api_test {
namespace {

TEST_F(ApiTest, LevelsFromTheDriverIniAndInit) {
  struct Case {
    const char* ini;  // null: no ini
    int checked;      // ZELMDrvCheckAPIVer
    int current;      // current level after it
    int initLevel;
    int afterInit;
  } const cases[] = {
      {"[ZELMAPI]\r\nZELMAPIVer=20\r\n", 16, 3, 12, 12},
      {"[ZELMAPI]\r\nZELMAPIVer=2\r\n", 2, 2, 10, 2},
      {"[ZELMAPI]\r\nOther=1\r\n", 3, 3, 16, 3},
      {nullptr, 3, 3, 9, 3},
      {"[ZELMAPI]\r\nZELMAPIVer=0\r\n", 0, 0, 5, 0},
      {"[ZELMAPI]\r\nZELMAPIVer=-5\r\n", 0, 0, 5, 0},
      {"[ZELMAPI]\r\nZELMAPIVer=16\r\n", 16, 3, -4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no ini");
    DrvApiResetGlobals();
    SetDriverIni(c.ini);
    EXPECT_EQ(ZELMDrvCheckAPIVer(kPrinter), c.checked);
    EXPECT_EQ(DrvCurrentApiLevel(), c.current);
    ApiInitRecord record{8, c.initLevel};
    EXPECT_EQ(ZELMDrvInit(1, &record), 1);
    EXPECT_EQ(DrvCurrentApiLevel(), c.afterInit);
  }
  // A zero switch and a missing record change nothing.
  ApiInitRecord record{8, 1};
  EXPECT_EQ(ZELMDrvInit(0, &record), 0);
  EXPECT_EQ(ZELMDrvInit(1, nullptr), 0);
  EXPECT_EQ(DrvCurrentApiLevel(), 0);
  EXPECT_EQ(ZELMDrvCheckAPIVer(nullptr), 0);
  EXPECT_EQ(ZELMDrvCheckAPIVer(""), 0);
}

TEST_F(ApiTest, BitmapsAndCapabilityZero) {
  ZELMDRVHANDLE h = Open();
  BYTE caps[64], statuses[64];
  DrvCopySupportedBitmap(kDrvKindCapability, caps);
  DrvCopySupportedBitmap(kDrvKindStatus, statuses);
  for (int id : {58, 59, 68, 273}) EXPECT_FALSE(DrvBitmapHas(caps, id)) << id;
  for (int id : {37, 44, 263}) EXPECT_FALSE(DrvBitmapHas(statuses, id)) << id;
  for (int id : {1, 57, 127, 257, 282}) EXPECT_TRUE(DrvBitmapHas(caps, id)) << id;
  for (int id : {1, 79, 257, 269}) EXPECT_TRUE(DrvBitmapHas(statuses, id)) << id;
  for (int id = 80; id <= 256; ++id) EXPECT_FALSE(DrvBitmapHas(statuses, id)) << id;
  EXPECT_TRUE(DrvIsIdSupported(kDrvKindCapability, 0x30000));
  EXPECT_FALSE(DrvIsIdSupported(kDrvKindStatus, 0x30000));
  EXPECT_FALSE(DrvIsIdSupported(kDrvKindStatus, 513));
  EXPECT_FALSE(DrvIsIdSupported(kDrvKindStatus, -1));

  struct Case {
    int level, size;
    int lastStatus;  // highest status id with its bit
  } const cases[] = {{3, 32, 35}, {5, 32, 36}, {6, 64, 264}, {16, 64, 269}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SetLevel(c.level);
    EXPECT_EQ(ZELMDrvGetCaps(h, 0, nullptr), c.size);
    BYTE out[80];
    memset(out, 0xCC, sizeof(out));
    EXPECT_EQ(ZELMDrvGetCaps(h, 0, out), c.size);
    EXPECT_EQ(out[0] & 0x80, 0x80);  // status 1
    EXPECT_EQ(out[c.size], 0xCC);    // nothing past the size
    int last = 0;
    for (int id = 1; id <= c.size * 8; ++id)
      if (DrvBitmapHas(out, id)) last = id;
    EXPECT_EQ(last, c.lastStatus);
    EXPECT_FALSE(DrvBitmapHas(out, 37));
    if (c.size == 64) {
      for (int id = 80; id <= 256; ++id) EXPECT_FALSE(DrvBitmapHas(out, id)) << id;
    }
  }
  EXPECT_EQ(ZELMDrvDisable(h), 1);
}

TEST_F(ApiTest, EnableRegistersQualityEntry128AndStamp256) {
  struct Case {
    const char16_t* quality0;  // null: no key
    const char16_t* expected;  // null: no entry 128
  } const cases[] = {
      {u"C:\\Q\\fine.zqd", u"C:\\Q\\finy.zqd"},
      {u".zqd", nullptr},
      {u"noextension", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality0 ? std::string(c.quality0, c.quality0 + std::char_traits<char16_t>::length(c.quality0))
                            : std::string("none"));
    ZELMDRVHANDLE h = Open();
    SettingsContext* context = DrvApiContext(h);
    ASSERT_NE(context, nullptr);
    const std::u16string ini = UserIniPath(context);
    const std::u16string section = PrinterNameGet(context);
    WCHAR stampSection[kListSectionChars];
    StampSectionFormat(stampSection, 256, 0, context);
    ZELMDrvDisable(h);
    WCHAR value[MAX_PATH];
    EXPECT_GT(GetPrivateProfileStringW(stampSection, nullptr, u"", value, MAX_PATH, ini.c_str()), 0u);
    // Next round: quality entry 0 as the case says, entry 128 removed.
    IniWriteString(section.c_str(), u"QualityList128", nullptr, ini.c_str());
    IniWriteString(section.c_str(), u"QualityList128Name", nullptr, ini.c_str());
    IniWriteString(section.c_str(), u"QualityList0", c.quality0, ini.c_str());
    h = Open();
    ZELMDrvDisable(h);
    GetPrivateProfileStringW(section.c_str(), u"QualityList128", u"-", value, MAX_PATH, ini.c_str());
    EXPECT_EQ(std::u16string(value), std::u16string(c.expected ? c.expected : u"-"));
    GetPrivateProfileStringW(section.c_str(), u"QualityList128Name", u"-", value, MAX_PATH, ini.c_str());
    EXPECT_EQ(std::u16string(value), std::u16string(c.expected ? u"Application quality" : u"-"));
  }
}

TEST_F(ApiTest, HandlesDieWithDisableAndAreNeverReused) {
  ZELMDRVHANDLE a = Open();
  ZELMDRVHANDLE b = Open();
  EXPECT_NE(a, b);
  SettingsContext* context = DrvApiContext(a);
  ASSERT_NE(context, nullptr);
  // The instance reopens its printer per call; between calls it holds none.
  EXPECT_EQ(context->printerHandle, nullptr);
  EXPECT_EQ(ZELMDrvDisable(a), 1);
  EXPECT_EQ(ZELMDrvDisable(a), 1);
  EXPECT_EQ(ZELMDrvDisable(0), 1);
  EXPECT_EQ(DrvApiContext(a), nullptr);
  EXPECT_EQ(ZELMDrvGetCaps(a, 0, nullptr), -1);
  EXPECT_EQ(ZELMDrvGetStatus(a, 2, nullptr, 1), -1);
  EXPECT_EQ(ZELMDrvGetCaps(0x7FFFFFF0u, 1, nullptr), -1);
  ZELMDRVHANDLE c = Open();
  EXPECT_NE(c, a);
  EXPECT_EQ(ZELMDrvGetCaps(b, 0, nullptr), 32);
  ZELMDrvDisable(b);
  ZELMDrvDisable(c);
}

// Calls on one thread, the disable on another as soon as the first call
// runs: the disable lands inside a call, which keeps the instance to its
// end; the calls after it find the handle closed.
TEST_F(ApiTest, DisableDuringACallWaitsForTheCall) {
  SetLevel(16);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    const ZELMDRVHANDLE h = Open();
    std::atomic<int> started{0};
    int last = 9;
    std::thread caller([&] {
      for (int i = 0; i < 5000; ++i) {
        int record[8] = {1};
        started.store(1);
        last = ZELMDrvGetStatus(h, 17, record, 1);
        if (last < 0) return;
      }
    });
    std::thread disabler([&] {
      while (!started.load()) std::this_thread::yield();
      EXPECT_EQ(ZELMDrvDisable(h), 1);
    });
    caller.join();
    disabler.join();
    EXPECT_EQ(last, -1);
    EXPECT_EQ(DrvApiContext(h), nullptr);
  }
}

TEST_F(ApiTest, BadNamesOpenNothing) {
  EXPECT_EQ(ZELMDrvEnable(nullptr), 0u);
  EXPECT_EQ(ZELMDrvEnable(""), 0u);
  EXPECT_EQ(ZELMDrvEnable("No Such Printer"), 0u);
  // A name longer than the buffer would be cut (and the cut name could be
  // another printer's): refused.
  std::string longName(270, 'P');
  EXPECT_EQ(ZELMDrvEnable(longName.c_str()), 0u);
  EXPECT_EQ(ZELMDrvCheckAPIVer(longName.c_str()), 3);
}

TEST_F(ApiTest, NameInTheSystemCodePage) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.ansiCodePage = 932;
  zwin::SetMachineProfile(profile);
  zwin::setup::PrinterSpec printer;
  printer.name = u"\u30D7\u30EA\u30F3\u30BF";  // katakana "purinta"
  printer.driverName = ZP_DRIVER_NAME;
  std::string why;
  ASSERT_EQ(zwin::setup::AddPrinter(printer, &why), static_cast<DWORD>(ERROR_SUCCESS)) << why;
  const char sjis[] = "\x83\x76\x83\x8A\x83\x93\x83\x5E";
  ZELMDRVHANDLE h = ZELMDrvEnable(sjis);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(std::u16string(DrvApiContext(h)->workArea->printerName), printer.name);
  EXPECT_EQ(ZELMDrvGetCaps(h, 0, nullptr), 32);
  ZELMDrvDisable(h);
}

TEST_F(ApiTest, AConnectionKeepsTheApplicationsName) {
  zwin::setup::PrinterSpec printer;
  printer.name = u"\\\\SERVER\\Shared";
  printer.driverName = ZP_DRIVER_NAME;
  std::string why;
  ASSERT_EQ(zwin::setup::AddPrinter(printer, &why), static_cast<DWORD>(ERROR_SUCCESS)) << why;
  ZELMDRVHANDLE h = ZELMDrvEnable("\\\\server\\shared");
  ASSERT_NE(h, 0u);
  ContextWorkArea* work = DrvApiContext(h)->workArea;
  EXPECT_EQ(std::u16string(work->apiConnectionName), u"\\\\server\\shared");
  // Each call reopens the printer by that name.
  DrvSessionPrinter session{};
  ASSERT_EQ(DrvOpenSessionPrinter(DrvApiContext(h), &session), 1);
  DrvCloseSessionPrinter(DrvApiContext(h), &session);
  ZELMDrvDisable(h);
}

// Allocations fail from one index on, at the start of each step of the
// enable (and where each step's calls out return): whichever step meets the
// failure, the enable fails whole, with nothing left behind.
TEST_F(ApiTest, EveryFailedAllocationFailsEnableWhole) {
  unsigned long total = 0;
  std::vector<unsigned long> starts = RecordEnableSteps([&] {
    zwin::test::StopFailingAllocations();
    ZELMDRVHANDLE h = ZELMDrvEnable(kPrinter);
    total = zwin::test::AllocationCalls();
    ASSERT_NE(h, 0u);
    ZELMDrvDisable(h);
  });
  ASSERT_GT(total, 0u);
  ASSERT_GT(starts.size(), 10u);  // the steps were seen
  int failures = 0;
  for (unsigned long n : starts) {
    if (n >= total) break;
    SCOPED_TRACE(n);
    zwin::test::FailAllocations(n);
    ZELMDRVHANDLE h = ZELMDrvEnable(kPrinter);
    zwin::test::StopFailingAllocations();
    if (h != 0) {
      // Only allocations after the enable's last need failed.
      EXPECT_EQ(DrvApiStateOf(DrvApiContext(h))->lastError, 0);
      ZELMDrvDisable(h);
      break;
    }
    ++failures;
  }
  EXPECT_GT(failures, 10);
}

TEST_F(ApiTest, LastErrorFromLevel9) {
  ZELMDRVHANDLE h = Open();
  SetLevel(8);
  EXPECT_EQ(ZELMDrvSetStatus(h, 37, nullptr, nullptr, 0), -1);
  EXPECT_EQ(ZELMDrvGetLastError(h), -1);
  EXPECT_EQ(DrvPeekLastError(h), 0);
  SetLevel(9);
  EXPECT_EQ(ZELMDrvGetLastError(h), 0);
  EXPECT_EQ(ZELMDrvSetStatus(h, 37, nullptr, nullptr, 0), -1);
  EXPECT_EQ(ZELMDrvGetLastError(h), 2);
  EXPECT_EQ(ZELMDrvGetLastError(0), -1);
  // A negative record version is refused before anything is copied.
  ZelmStatusRecord record{};
  record.version = -1;
  EXPECT_EQ(ZELMDrvSetStatus(h, 2, &record, nullptr, 0), -1);
  EXPECT_EQ(ZELMDrvGetLastError(h), 6);
  EXPECT_EQ(ZELMDrvSetStatus(0, 2, &record, nullptr, 0), -1);
  ZELMDrvDisable(h);
}

}  // namespace
}  // namespace exc_api_test
