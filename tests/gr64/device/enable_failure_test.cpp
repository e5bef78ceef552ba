// DrvEnablePDEV in this process (the library's objects linked in): every
// allocation that fails ends the enable with nothing left behind.
#include "device_fixture.h"
#include "entry/ddi_entries.h"
#include "model/mdl_cache.h"
#include "settings/context.h"

namespace gr_device_test {
namespace {

class EnableInProcess : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = kPrinterName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    savedModule_ = g_grModule;
    g_grModule = reinterpret_cast<HMODULE>(this);
  }
  void TearDown() override {
    g_grModule = savedModule_;
    CachePurgeContexts(1);
    MdlFreeCache();
    if (printer_ != nullptr) ClosePrinter(printer_);
    DeviceTest::TearDown();
  }

  DHPDEV Enable(GDIINFO* info, DEVINFO* devInfo) {
    HSURF patterns[3] = {reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(2), reinterpret_cast<HSURF>(3)};
    return DrvEnablePDEV(nullptr, nullptr, 3, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(info),
                         sizeof(DEVINFO), devInfo, nullptr, nullptr, printer_);
  }

  HANDLE printer_ = nullptr;
  HMODULE savedModule_ = nullptr;
};

TEST_F(EnableInProcess, WithoutAModuleHandleNothingIsMade) {
  g_grModule = nullptr;
  GDIINFO info = {};
  DEVINFO devInfo = {};
  EXPECT_EQ(Enable(&info, &devInfo), nullptr);
}

TEST_F(EnableInProcess, EveryFailedAllocationReleasesWhatWasMade) {
  GDIINFO info = {};
  DEVINFO devInfo = {};
  DHPDEV device = Enable(&info, &devInfo);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(devInfo.cFonts, 0u);
  DrvDisablePDEV(device);
  bool succeeded = false;
  for (unsigned long n = 0; n < 5000 && !succeeded; n++) {
    CachePurgeContexts(1);
    zwin::test::FailAllocations(n);
    device = Enable(&info, &devInfo);
    zwin::test::StopFailingAllocations();
    if (device != nullptr) {
      succeeded = true;
      DrvDisablePDEV(device);
    }
  }
  EXPECT_TRUE(succeeded);
}

TEST_F(EnableInProcess, AFailingPaletteFailsTheEnable) {
  zwin::test::FailEngCall(zwin::test::EngCall::CreatePalette);
  GDIINFO info = {};
  DEVINFO devInfo = {};
  EXPECT_EQ(Enable(&info, &devInfo), nullptr);
}

}  // namespace
}  // namespace gr_device_test
