// The exported entry points of zelmgr.dll, called as GDI calls them.
#include <cstring>

#include "device_fixture.h"
#include "entry/ddi_entries.h"
#include "zwin/errors.h"

namespace gr_device_test {
namespace {

class EntryTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Loads the installed library as a module, so its exports are reached through GetProcAddress
    // as GDI reaches them.
    module_ = LoadLibraryW(DriverFile(u"zelmgr.dll").c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    DeviceTest::TearDown();
  }
  HMODULE module_ = nullptr;
};

TEST_F(EntryTest, EnableDriverRefusesOldEnginesAndShortRecords) {
  auto enable = ExportOf<PFN_DrvEnableDriver>(module_, "DrvEnableDriver");
  ASSERT_NE(enable, nullptr);
  struct Case {
    ULONG version;
    ULONG size;
    DWORD error;
  };
  // An engine version just below the 0x30000 accepted in the next test, and a record size of 15,
  // one byte short of the 16 accepted there; each sets its own last error and leaves pdrvfn null.
  for (const Case& c : {Case{0x2FFFF, sizeof(DRVENABLEDATA), ERROR_BAD_DRIVER_LEVEL},
                        Case{DDI_DRIVER_VERSION_NT5_01_SP1, 15, ERROR_INVALID_PARAMETER}}) {
    DRVENABLEDATA data = {};
    SetLastError(0);
    EXPECT_FALSE(enable(c.version, c.size, &data)) << std::hex << c.version;
    EXPECT_EQ(GetLastError(), c.error) << std::hex << c.version;
    EXPECT_EQ(data.pdrvfn, nullptr);
  }
}

TEST_F(EntryTest, EnableDriverHandsTheThirtyRowTableTwiceWithWorkingLocks) {
  auto enable = ExportOf<PFN_DrvEnableDriver>(module_, "DrvEnableDriver");
  const ULONG order[30] = {0,  2,  1,  7,  3,  4,  33, 32, 35, 34, 57, 58, 18, 20, 14,
                           15, 16, 12, 24, 37, 13, 19, 26, 28, 27, 64, 65, 69, 53, 23};
  // Both calls must give version 0x30101 and the same 30 indices in the same order, none with a
  // null function. Loading through the harness afterwards checks that the library still works
  // after two initialisations.
  for (int round = 0; round < 2; round++) {
    DRVENABLEDATA data = {};
    ASSERT_TRUE(enable(0x30000, 16, &data));
    EXPECT_EQ(data.iDriverVersion, 0x30101u);
    ASSERT_EQ(data.c, 30u);
    for (int i = 0; i < 30; i++) {
      EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << i;
      EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << i;
    }
  }
  // GDI loads the library and binds the table after the second
  // initialisation.
  zwin::gdi::Harness* h = zwin::gdi::CreateHarness(JobSetup());
  EXPECT_TRUE(zwin::gdi::HarnessLoad(h)) << zwin::gdi::HarnessLastError(h).message;
  zwin::gdi::DeleteHarness(h);
}

TEST_F(EntryTest, QueryDriverInfoAnswersUserModeOnly) {
  auto query = ExportOf<PFN_DrvQueryDriverInfo>(module_, "DrvQueryDriverInfo");
  ASSERT_NE(query, nullptr);
  // Only the first four bytes start as 0xEE, enough to see that a refused 3-byte query writes
  // nothing.
  BYTE buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE};
  DWORD needed = 0;
  SetLastError(0);
  // A 3-byte buffer fails and reports 4 needed, a null buffer fails the same way, and 4 bytes
  // receive 1. Query index 2 fails with ERROR_INVALID_PARAMETER and leaves needed at its earlier
  // 77.
  EXPECT_FALSE(query(DRVQUERY_USERMODE, buffer, 3, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_FALSE(query(DRVQUERY_USERMODE, nullptr, 4, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(query(DRVQUERY_USERMODE, buffer, 4, &needed));
  DWORD answer = 0;
  std::memcpy(&answer, buffer, 4);
  EXPECT_EQ(answer, 1u);
  needed = 77;
  EXPECT_FALSE(query(2, buffer, 8, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(needed, 77u);
}

}  // namespace
}  // namespace gr_device_test
