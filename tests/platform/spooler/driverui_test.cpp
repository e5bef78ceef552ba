// The spooler's identity switches, SetPrinterW level 7, the call record and
// the access refusal switch.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/machine_fixture.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/printui.h"
#include "zwin/security.h"

namespace {

// Installs one driver whose three files hold plain text rather than loadable code and adds printer
// P with it, so the driver's configuration file cannot load.
class DriverUiTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    folder_ = zwin_test::MakeTempFolder("zelm-driverui-");
    for (const char* f : {"zelmgr.dll", "zelm.zmd", "zelmui.dll"}) std::ofstream(folder_ + "/" + f) << "not a module";
    zwin::setup::DriverSpec driver;
    driver.name = u"Driver";
    driver.hostFolder = folder_;
    driver.driverFile = u"zelmgr.dll";
    driver.dataFile = u"zelm.zmd";
    driver.configFile = u"zelmui.dll";
    zwin::setup::PrinterSpec printer;
    printer.name = u"P";
    printer.driverName = u"Driver";
    // Clearing the call record before the install lets a test read what the add itself recorded;
    // ConfigurationFileThatIsNoModule scans it for driver events.
    zwin::test::ResetSpoolerCalls();
    ASSERT_EQ(zwin::setup::InstallDriverAndAddPrinter(driver, printer), ERROR_SUCCESS);
  }
  void TearDown() override {
    // Sets the open refusal back to 0 before the folder and machine go, so a refusal set in a test
    // is not left behind.
    zwin::test::RefuseOpenPrinterAccess(0);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    MachineTest::TearDown();
  }
  std::string folder_;
};

// RevertToPrinterSelf hands back the thread's impersonation token and leaves the thread
// unimpersonated; ImpersonatePrinterClient takes that token once, on the thread it came from.
TEST_F(DriverUiTest, RevertAndImpersonateOnTheThreadsTokens) {
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  HANDLE probe = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &probe));  // reverted
  EXPECT_TRUE(ImpersonatePrinterClient(token));
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &probe));  // impersonating again
  CloseHandle(probe);
  // A token handed back once, a foreign one, or one of another thread: FALSE.
  EXPECT_FALSE(ImpersonatePrinterClient(token));
  EXPECT_FALSE(ImpersonatePrinterClient(probe));
  HANDLE other = nullptr;
  // A token reverted on a second thread belongs to that thread, so using it here fails with
  // ERROR_INVALID_HANDLE.
  std::thread([&] { other = RevertToPrinterSelf(); }).join();
  ASSERT_NE(other, nullptr);
  SetLastError(0);
  EXPECT_FALSE(ImpersonatePrinterClient(other));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  RevertToSelf();
  // Without impersonation: a token of the process, put back as no impersonation.
  token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  EXPECT_TRUE(ImpersonatePrinterClient(token));
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &probe));
}

// Only the successful level-7 call reaches the record. The level-2 refusal and the call on the
// closed handle leave no entry, and the refused open is recorded with a refused suffix.
TEST_F(DriverUiTest, SetPrinterLevelSevenOnlyAndTheRecord) {
  zwin::test::ResetSpoolerCalls();
  HANDLE printer = nullptr;
  std::u16string name = u"P";
  PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &use));
  PRINTER_INFO_7W info = {nullptr, DSPRINT_UPDATE};
  EXPECT_TRUE(SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&info), 0));
  SetLastError(0);
  EXPECT_FALSE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  ClosePrinter(printer);
  EXPECT_FALSE(SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&info), 0));

  zwin::test::RefuseOpenPrinterAccess(PRINTER_ACCESS_USE);
  EXPECT_FALSE(OpenPrinterW(name.data(), &printer, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(zwin::test::SpoolerCalls(),
            (std::vector<std::string>{"OpenPrinterW P 0x8", "SetPrinterW 7 2", "OpenPrinterW P 0x8 refused"}));
}

// The add recorded no call starting with Drv. Each driver UI entry then answers failure, -1 from
// the two counts and FALSE from PrinterPropertiesW, for a known name and an unknown one alike.
TEST_F(DriverUiTest, ConfigurationFileThatIsNoModule) {
  // Adding sent no event: the configuration file does not load.
  for (const std::string& call : zwin::test::SpoolerCalls()) EXPECT_NE(call.compare(0, 3, "Drv"), 0) << call;
  HANDLE printer = nullptr;
  std::u16string name = u"P";
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), -1);
  EXPECT_FALSE(PrinterPropertiesW(nullptr, printer));
  EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_SIZE, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(u"nobody", nullptr, DC_SIZE, nullptr, nullptr), -1);
  ClosePrinter(printer);
  EXPECT_EQ(zwin::setup::DeletePrinter(u"P"), ERROR_SUCCESS);
}

// Fails the build if either property header's size changes.
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 && sizeof(DEVICEPROPERTYHEADER) == 24);

}  // namespace
