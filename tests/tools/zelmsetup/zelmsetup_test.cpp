// The setup tool installs a driver and printers in a fresh machine root in
// one call; everything is then read back through the spooler API.
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/spooler.h"

extern char** environ;

namespace {

// Runs zelmsetup with the arguments; its exit code (-1 when it did not run).
int RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), ZELMSETUP_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, ZELMSETUP_PATH, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

template <typename Record, typename Call>
std::vector<unsigned long long> Fetch(Call call) {
  DWORD needed = 0;
  EXPECT_FALSE(call(nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  std::vector<unsigned long long> block((needed + 7) / 8);
  EXPECT_TRUE(call(reinterpret_cast<BYTE*>(block.data()), needed, &needed));
  return block;
}

class ZelmSetupToolTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    folder_ = zwin_test::MakeTempFolder("zelm-tool-driver-");
    for (const char* f : {"zelmgr.dll", "zelmui.dll", "zelm.zmd", "zelm.hlp"})
      std::ofstream(folder_ + "/" + f) << "driver file " << f;
    devMode_.assign(sizeof(DEVMODEW) + 8, 0x11);
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(devMode_.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = 8;
    std::ofstream(DevModeFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(devMode_.data()), static_cast<std::streamsize>(devMode_.size()));
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::remove(DevModeFile(), ec);
    MachineTest::TearDown();
  }
  std::string DevModeFile() const { return folder_ + ".devmode"; }

  std::string folder_;
  std::vector<BYTE> devMode_;
};

TEST_F(ZelmSetupToolTest, InstallsADriverAndPrintersInOneCall) {
  ASSERT_EQ(0, RunTool({"--root",
                        Root(),
                        "install-driver",
                        folder_,
                        "--name",
                        "ZELM Tool Driver",
                        "--driver-file",
                        "zelmgr.dll",
                        "--data-file",
                        "zelm.zmd",
                        "--config-file",
                        "zelmui.dll",
                        "--help-file",
                        "zelm.hlp",
                        "add-printer",
                        "--name",
                        "ZELM Tool",
                        "--driver",
                        "ZELM Tool Driver",
                        "--bidi",
                        "--port",
                        "IP_192.0.2.7",
                        "--devmode",
                        DevModeFile(),
                        "add-printer",
                        "--name",
                        "\\\\srvfull.example\\ZELM Tool Shared",
                        "--driver",
                        "ZELM Tool Driver",
                        "--short-server-name",
                        "srv",
                        "set-data",
                        "--printer",
                        "zelm tool",
                        "--value",
                        "QCapability",
                        "--dword",
                        "0x2a"}));

  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZELM TOOL"), &h, nullptr));
  auto info = Fetch<PRINTER_INFO_2W>([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 2, b, n, need); });
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  EXPECT_EQ(std::u16string(u"ZELM Tool"), std::u16string(p->pPrinterName));
  EXPECT_EQ(nullptr, p->pServerName);
  EXPECT_EQ(std::u16string(u"IP_192.0.2.7"), std::u16string(p->pPortName));
  EXPECT_NE(0u, p->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);
  ASSERT_NE(nullptr, p->pDevMode);
  EXPECT_EQ(0, std::memcmp(p->pDevMode, devMode_.data(), devMode_.size()));

  auto driver = Fetch<DRIVER_INFO_3W>(
      [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); });
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(driver.data());
  std::u16string dir = zwin::setup::DriverDirectory();
  EXPECT_EQ(dir + u"zelmgr.dll", std::u16string(d->pDriverPath));
  EXPECT_EQ(dir + u"zelm.zmd", std::u16string(d->pDataFile));
  EXPECT_EQ(dir + u"zelm.hlp", std::u16string(d->pHelpFile));
  for (const WCHAR* file : {d->pDriverPath, d->pDataFile, d->pConfigFile, d->pHelpFile})
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file)) << "copied into the machine root";

  DWORD type = 0, needed = 0, value = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataW(h, const_cast<LPWSTR>(u"QCapability"), &type, reinterpret_cast<BYTE*>(&value), 4, &needed));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(42u, value);
  ClosePrinter(h);

  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"\\\\srvfull.example\\ZELM Tool Shared"), &h, nullptr));
  info = Fetch<PRINTER_INFO_2W>([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 2, b, n, need); });
  p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  EXPECT_EQ(std::u16string(u"\\\\srvfull.example"), std::u16string(p->pServerName));
  EXPECT_NE(0u, p->Attributes & PRINTER_ATTRIBUTE_NETWORK);
  WCHAR text[130];
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataExW(h, u"DsSpooler", u"shortServerName", &type, reinterpret_cast<BYTE*>(text), 260, &needed));
  EXPECT_EQ(std::u16string(u"srv"), std::u16string(text));
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataExW(h, u"DsSpooler", u"printerName", &type, reinterpret_cast<BYTE*>(text), 260, &needed));
  EXPECT_EQ(std::u16string(u"ZELM Tool Shared"), std::u16string(text));
  ClosePrinter(h);

  EXPECT_EQ(0, RunTool({"--root", Root(), "list"}));
  // A DsSpooler text that fills the tool's buffer without a terminator still lists.
  std::string hex;
  for (int i = 0; i < 130; ++i) hex += "4100";
  EXPECT_EQ(0, RunTool({"--root", Root(), "set-data", "--printer", "ZELM Tool", "--key", "DsSpooler", "--value",
                        "printerName", "--binary-hex", hex, "list"}));
}

TEST_F(ZelmSetupToolTest, FailuresEndWithANonZeroExitCode) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"--root", Root(), "add-printer", "--name", "P", "--driver", "Not Installed"}, 1},
      {{"--root", Root(), "install-driver", folder_, "--name", "D", "--driver-file", "absent.dll", "--data-file",
        "zelm.zmd", "--config-file", "zelmui.dll"},
       1},
      {{"--root", Root(), "frobnicate"}, 2},
      {{"--root", Root(), "add-printer", "--colour", "red"}, 2},
      {{"--root", Root(), "set-data", "--printer", "P", "--value", "V"}, 2},
      {{"--root", Root()}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, RunTool(c.args)) << c.args[2];
  EXPECT_TRUE(zwin::setup::PrinterNames().empty()) << "nothing half done";
}

TEST_F(ZelmSetupToolTest, SelfTestPasses) { EXPECT_EQ(0, RunTool({"--self-test"})); }

}  // namespace
