// The setup tool installs a driver and printers in a fresh machine root in
// one call; everything is then read back through the spooler API.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/spooler.h"

// The spawned tool is given this process's environment.
extern char** environ;

namespace {

// Runs zelmsetup with the arguments; its exit code (-1 when it did not run
// or did not exit, as on an abort). With `errors`, its standard error.
int RunTool(std::vector<std::string> args, std::string* errors = nullptr) {
  // The tool's path becomes argv[0]. args is taken by value, so the char pointers into it stay
  // valid until the function returns.
  args.insert(args.begin(), ZELMSETUP_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Each run gets its own temporary folder for the standard-error file, which is removed after the
  // file is read.
  std::string errorFile = zwin_test::MakeTempFolder("zelm-tool-stderr-") + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error is redirected only when the caller asked for it; otherwise the child writes to
  // the test's own.
  if (errors) posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // posix_spawn returns an error number rather than setting errno, so 0 here means the child
  // started.
  int spawned = posix_spawn(&pid, ZELMSETUP_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The short-circuit skips waitpid when the spawn failed, and WIFEXITED is false for an abort.
  bool exited = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
  if (errors) {
    std::ifstream in(errorFile);
    errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  // The folder is removed whether or not errors was requested. Any removal error is ignored
  // through ec.
  std::filesystem::remove_all(std::filesystem::path(errorFile).parent_path(), ec);
  return exited ? WEXITSTATUS(status) : -1;
}

// The usual two-call size query: a null buffer must fail with ERROR_INSUFFICIENT_BUFFER and report
// the size, then the second call fills a buffer of that size.
template <typename Record, typename Call>
std::vector<unsigned long long> Fetch(Call call) {
  DWORD needed = 0;
  EXPECT_FALSE(call(nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  // The buffer is counted in 8-byte units, rounded up, which also aligns it for the record cast.
  // For example, needed 300 gives 38 units, or 304 bytes.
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
    // The devmode carries 8 driver-extra bytes after the public part. Every byte is 0x11 except
    // dmSize and dmDriverExtra, so the byte comparison later covers the extra part too.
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
  // The devmode file lies beside the driver folder, not inside it, so it is not part of the folder
  // the driver is installed from.
  std::string DevModeFile() const { return folder_ + ".devmode"; }

  std::string folder_;
  std::vector<BYTE> devMode_;
};

TEST_F(ZelmSetupToolTest, InstallsADriverAndPrintersInOneCall) {
  // One run chains install-driver, two add-printer commands and set-data. set-data names the
  // printer in lower case, so success there shows the tool matches printer names regardless of
  // case.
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
  // The printer is opened in upper case, yet its stored name keeps the case it was added with.
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZELM TOOL"), &h, nullptr));
  auto info = Fetch<PRINTER_INFO_2W>([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 2, b, n, need); });
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  EXPECT_EQ(std::u16string(u"ZELM Tool"), std::u16string(p->pPrinterName));
  EXPECT_EQ(nullptr, p->pServerName);
  EXPECT_EQ(std::u16string(u"IP_192.0.2.7"), std::u16string(p->pPortName));
  EXPECT_NE(0u, p->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);
  ASSERT_NE(nullptr, p->pDevMode);
  // The stored devmode must match the file byte for byte, driver-extra bytes included.
  EXPECT_EQ(0, std::memcmp(p->pDevMode, devMode_.data(), devMode_.size()));

  auto driver = Fetch<DRIVER_INFO_3W>(
      [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); });
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(driver.data());
  // Each file's expected path is the driver directory directly followed by the file name.
  std::u16string dir = zwin::setup::DriverDirectory();
  EXPECT_EQ(dir + u"zelmgr.dll", std::u16string(d->pDriverPath));
  EXPECT_EQ(dir + u"zelm.zmd", std::u16string(d->pDataFile));
  EXPECT_EQ(dir + u"zelm.hlp", std::u16string(d->pHelpFile));
  // The config file's path is not compared, but like the others it must exist in the machine root.
  for (const WCHAR* file : {d->pDriverPath, d->pDataFile, d->pConfigFile, d->pHelpFile})
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file)) << "copied into the machine root";

  DWORD type = 0, needed = 0, value = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataW(h, const_cast<LPWSTR>(u"QCapability"), &type, reinterpret_cast<BYTE*>(&value), 4, &needed));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(42u, value);
  ClosePrinter(h);

  // The second printer is named with a server prefix, which makes it a network printer with that
  // server name.
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"\\\\srvfull.example\\ZELM Tool Shared"), &h, nullptr));
  info = Fetch<PRINTER_INFO_2W>([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 2, b, n, need); });
  p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  EXPECT_EQ(std::u16string(u"\\\\srvfull.example"), std::u16string(p->pServerName));
  EXPECT_NE(0u, p->Attributes & PRINTER_ATTRIBUTE_NETWORK);
  // 130 WCHARs is 260 bytes, the size passed to both reads below.
  WCHAR text[130];
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataExW(h, u"DsSpooler", u"shortServerName", &type, reinterpret_cast<BYTE*>(text), 260, &needed));
  EXPECT_EQ(std::u16string(u"srv"), std::u16string(text));
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataExW(h, u"DsSpooler", u"printerName", &type, reinterpret_cast<BYTE*>(text), 260, &needed));
  // printerName holds the share's name without the server prefix.
  EXPECT_EQ(std::u16string(u"ZELM Tool Shared"), std::u16string(text));
  ClosePrinter(h);

  EXPECT_EQ(0, RunTool({"--root", Root(), "list"}));
  // A DsSpooler text that fills the tool's buffer without a terminator still lists.
  std::string hex;
  // 130 two-byte units with no zero unit make 260 bytes with no terminator, which fills the
  // 260-byte buffer exactly.
  for (int i = 0; i < 130; ++i) hex += "4100";
  EXPECT_EQ(0, RunTool({"--root", Root(), "set-data", "--printer", "ZELM Tool", "--key", "DsSpooler", "--value",
                        "printerName", "--binary-hex", hex, "list"}));
}

// Exit code 1 means an operation failed; 2 means the command line was not understood.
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
  // No printer exists afterwards. The failed install left no driver for any printer to use.
  EXPECT_TRUE(zwin::setup::PrinterNames().empty()) << "nothing half done";
}

// A person's slips get a message that says what is wrong, never an abort.
TEST_F(ZelmSetupToolTest, BadRootsBytesAndNamesAreRefusedClearly) {
  // An existing regular file, used below as a root that is not a folder.
  std::string file = folder_ + "/zelm.zmd";
  // Installs driver D and printer P first, so the later cases that expect those names have them.
  ASSERT_EQ(0, RunTool({"--root", Root(), "install-driver", folder_, "--name", "D", "--driver-file", "zelmgr.dll",
                        "--data-file", "zelm.zmd", "--config-file", "zelmui.dll", "add-printer", "--name", "P",
                        "--driver", "D"}));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"empty root", {"--root", "", "list"}, 2, "not an empty name"},
      {"relative root", {"--root", "machine/root", "list"}, 2, "must be an absolute path"},
      {"missing root", {"--root", Root() + "/missing", "list"}, 1, "does not exist"},
      {"root that is a file", {"--root", file, "list"}, 1, "is not a folder"},
      {"root without a value", {"--root"}, 2, "--root needs a folder"},
      {"signed hex byte", {"--root", Root(), "set-data", "--printer", "P", "--value", "V", "--binary-hex", "-1"},
       2, "bad --binary-hex -1"},
      {"hex byte with a blank", {"--root", Root(), "set-data", "--printer", "P", "--value", "V", "--binary-hex", " 1"},
       2, "bad --binary-hex"},
      {"hex byte past f", {"--root", Root(), "set-data", "--printer", "P", "--value", "V", "--binary-hex", "0g"}, 2,
       "bad --binary-hex 0g"},
      {"comma in a printer name", {"--root", Root(), "add-printer", "--name", "A,B", "--driver", "D"}, 1,
       "the printer name is not valid (error 1801)"},
      {"backslash in a printer name", {"--root", Root(), "add-printer", "--name", "A\\B", "--driver", "D"}, 1,
       "the printer name is not valid (error 1801)"},
      {"data of an unknown printer", {"--root", Root(), "set-data", "--printer", "Q", "--value", "V", "--dword", "1"},
       1, "the printer name is not valid (error 1801)"},
      {"unknown driver", {"--root", Root(), "add-printer", "--name", "R", "--driver", "None"}, 1,
       "the printer driver is unknown (error 1797)"},
  };
  // Each case must give both its exit code and a message, read from standard error, that contains
  // the expected text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    EXPECT_EQ(c.code, RunTool(c.args, &errors));
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  // A refused missing root must not be created as a side effect.
  EXPECT_FALSE(std::filesystem::exists(Root() + "/missing"));
  // P, added before the cases, is still the only printer, so the refused names added nothing.
  EXPECT_EQ(zwin::setup::PrinterNames(), std::vector<std::u16string>{u"P"}) << "nothing half done";
}

// A spooler's store the stand-in refuses (a second name, as a root copied
// with cp -al has) fails the list with its file and why; a root with no
// printer lists none.
TEST_F(ZelmSetupToolTest, AListOfARefusedStoreFailsAndSaysWhy) {
  std::string errors;
  // A root with no printer still lists successfully.
  ASSERT_EQ(0, RunTool({"--root", Root(), "list"}, &errors)) << errors;
  ASSERT_EQ(0, RunTool({"--root", Root(), "install-driver", folder_, "--name", "D", "--driver-file", "zelmgr.dll",
                        "--data-file", "zelm.zmd", "--config-file", "zelmui.dll", "add-printer", "--name", "P",
                        "--driver", "D"}));
  const std::string store = Root() + "/spooler/spooler.hive";
  // A hard link gives the store a second name while its contents stay unchanged.
  ASSERT_EQ(0, ::link(store.c_str(), (Root() + "/spooler.hive.copy").c_str()));
  EXPECT_EQ(1, RunTool({"--root", Root(), "list"}, &errors));
  EXPECT_NE(errors.find("access is denied (error 5): the spooler's store " + store + " cannot be read: it has 2 names"),
            std::string::npos)
      << errors;
}

// A file where the spooler's folder belongs is a store that cannot be read:
// the list fails saying so, and an install names the folder and why.
TEST_F(ZelmSetupToolTest, ASpoolerFolderThatIsAFileFailsTheListAndTheInstall) {
  // The driver is installed first so the spooler folder exists before it is replaced by a file.
  ASSERT_EQ(0, RunTool({"--root", Root(), "install-driver", folder_, "--name", "D", "--driver-file", "zelmgr.dll",
                        "--data-file", "zelm.zmd", "--config-file", "zelmui.dll"}));
  const std::string folder = Root() + "/spooler";
  // The folder and its store go, and a plain file takes the folder's place.
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  std::string errors;
  EXPECT_EQ(1, RunTool({"--root", Root(), "list"}, &errors));
  EXPECT_NE(errors.find("access is denied (error 5): the spooler's store " + folder +
                        "/spooler.hive cannot be read: the folder spooler is a file, not a folder"),
            std::string::npos)
      << errors;
  // The install's message names the install lock file inside the spooler path.
  EXPECT_EQ(1, RunTool({"--root", Root(), "install-driver", folder_, "--name", "D", "--driver-file", "zelmgr.dll",
                        "--data-file", "zelm.zmd", "--config-file", "zelmui.dll"},
                       &errors));
  EXPECT_NE(errors.find(folder + "/install.lock: the folder spooler is a file, not a folder"), std::string::npos)
      << errors;
}

// The self test runs without --root.
TEST_F(ZelmSetupToolTest, SelfTestPasses) { EXPECT_EQ(0, RunTool({"--self-test"})); }

}  // namespace
