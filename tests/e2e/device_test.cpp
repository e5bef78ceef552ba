// The device configuration end to end: zelmprint query against the
// packaged bidi stand-in, and a terminal-server machine whose printer
// initialisation takes the configuration from the stand-in print server.
#include "e2e_fixture.h"
#include "settings/driver_values.h"
#include "zwin/loader.h"
#include "zwin/profile.h"
#include "zwin/registry.h"

namespace e2e_test {
namespace {

class DeviceTest : public E2eTest {};

TEST_F(DeviceTest, QueryShowsTheDeviceItems) {
  std::string output;
  ASSERT_EQ(Run("install --root " + Root(), &output), 0) << output;
  ASSERT_EQ(Run("query --root " + Root(), &output), 0) << output;
  for (const char* line : {"query: 1", "zdmTrayField0 = 1", "zdmSourceOptionTypeDuplex = 1",
                           "zdmPrinterMemory = 262144", "zdmSystemVersion = \"SYS 2.10\"", "printer data BidiFlag: 1",
                           "device mode bidi active: 1", "device mode BidiFunc: 0x1", "device cache section: 0"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  // A device that does not answer: the query fails.
  const std::u16string scenario = zwin::setup::DriverDirectory() + u"zelmbidi64.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZELM Sample", u"Ready", u"0", scenario.c_str()));
  EXPECT_EQ(Run("query --root " + Root(), &output), 1) << output;
  EXPECT_NE(output.find("query failed: the device query failed"), std::string::npos) << output;
  EXPECT_EQ(Run("query", &output), 2);
}

TEST_F(DeviceTest, TerminalServerInitialisationFetchesFromTheServer) {
  WCHAR system[260] = {};
  GetSystemDirectoryW(system, 260);
  const std::u16string dir = system;
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmsvcb.dll", (dir + u"\\zelmsvcb.dll").c_str()));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\QUELT\\Merovant", &key), ERROR_SUCCESS);
  const DWORD on = 1;
  ASSERT_EQ(RegSetValueExW(key, u"QMBIDI_FLG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::u16string ini = dir + u"\\zelmsvcb.ini";
  WritePrivateProfileStringW(u"Local:ZELM Sample", u"Type", u"17", ini.c_str());
  WritePrivateProfileStringW(u"Local:ZELM Sample", u"ServerPrinter", u"SRV Sample", ini.c_str());
  WritePrivateProfileStringW(u"Server", u"Root", u"C:\\server", ini.c_str());
  CreateDirectoryW(u"C:\\server", nullptr);
  CreateDirectoryW(u"C:\\server\\_zelm", nullptr);
  WritePrivateProfileStringW(u"SRV Sample", u"BidiFlag", u"1", u"C:\\server\\_zelm\\zelmdcfg.ini");
  WritePrivateProfileStringW(u"SRV Sample", u"Count", u"0", u"C:\\server\\_zelm\\zelmcfg.ini");
  Install();
  std::u16string name = ZP_PRINTER_NAME;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
  DWORD connection = 0, iniState = 0;
  EXPECT_TRUE(PrinterDataGet(printer, &connection, 4, u"AdmcfgConnection"));
  EXPECT_TRUE(PrinterDataGet(printer, &iniState, 4, u"AdmcfgIni"));
  ClosePrinter(printer);
  EXPECT_EQ(connection, 1u);
  EXPECT_EQ(iniState, 1u);
  const std::string log = zwin_test::ReadMachineFile(dir + u"\\zelmsvcb.log");
  EXPECT_NE(log.find("QMGetDataFile 17 %SystemDrive%\\_zelm\\zelmdcfg.ini"), std::string::npos) << log;
  EXPECT_NE(log.find("DrvConvertDevMode"), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e_test
