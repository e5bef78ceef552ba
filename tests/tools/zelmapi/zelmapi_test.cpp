// zelmapi on a fresh root made as `zelmprint install` makes it: the four
// commands against the exports' own answers (zelmexc.dll loaded by name in
// this process) and the exit codes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "print_host.h"
#include "support/machine_fixture.h"
#include "zelmexc.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/spooler.h"

extern char** environ;

namespace {

// Runs zelmapi; its exit code (-1 when it did not exit) and its output
// (standard output and error together).
int RunTool(std::vector<std::string> args, std::string* out) {
  args.insert(args.begin(), ZELMAPI_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string folder = zwin_test::MakeTempFolder("zelm-zelmapi-out-");
  const std::string file = folder + "/stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, ZELMAPI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool exited = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
  std::ifstream in(file);
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return exited ? WEXITSTATUS(status) : -1;
}

template <typename T>
T Proc(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class ZelmapiTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::string message;
    // Installed once per process, copied per test.
    ASSERT_TRUE(CopyTemplateRoot(
        "zelmprint-sample",
        [](const std::string& root, std::string* why) { return ZpInstall(root, ZELMPRINT_PACKAGE_DIR, why) == 1; },
        &message))
        << message;
  }
};

TEST_F(ZelmapiTest, CommandsAgreeWithTheExports) {
  std::string out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "caps"}, &out), 0);
  EXPECT_NE(out.find("cap 1: "), std::string::npos) << out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "statuses"}, &out), 0);
  EXPECT_NE(out.find("status 45: size 32 value "), std::string::npos) << out;

  // The sample describes none of the single-item statuses' items, so a set
  // is refused; the tool names the export and the instance's last error.
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "45", "1", "--at", "8=3"}, &out), 1);
  EXPECT_NE(out.find("zelmapi: ZELMDrvSetStatus failed, last error 7\n"), std::string::npos) << out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "45"}, &out), 0) << out;
  EXPECT_EQ(out.rfind("+0: ", 0), 0u) << out;

  // The exports in this process answer the same.
  SetEnvironmentVariableW(u"PATH", zwin::setup::DriverDirectory().c_str());
  HMODULE module = LoadLibraryW(u"zelmexc.dll");
  ASSERT_NE(module, nullptr);
  auto enable = Proc<ZELMDrvEnableProc>(module, "ZELMDrvEnable");
  auto init = Proc<ZELMDrvInitProc>(module, "ZELMDrvInit");
  auto getCaps = Proc<ZELMDrvGetCapsProc>(module, "ZELMDrvGetCaps");
  auto getStatus = Proc<ZELMDrvGetStatusProc>(module, "ZELMDrvGetStatus");
  auto disable = Proc<ZELMDrvDisableProc>(module, "ZELMDrvDisable");
  const ZELMDRVHANDLE h = enable("ZELM Sample");
  ASSERT_NE(h, 0u);
  ApiInitRecord record{8, 16};
  init(1, &record);
  // get prints the record the export fills at the newest version it answers.
  std::vector<int> r(64, 0);
  int version = 3;
  while (version > 1 && getStatus(h, 45, nullptr, version) < 4) --version;
  r[0] = version;
  ASSERT_GT(getStatus(h, 45, r.data(), version), 0);
  EXPECT_NE(out.find("+4: " + std::to_string(r[1]) + "\n"), std::string::npos) << out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "caps"}, &out), 0);
  EXPECT_NE(out.find("cap 1: " + std::to_string(getCaps(h, 1, nullptr)) + "\n"), std::string::npos) << out;
  disable(h);
  FreeLibrary(module);
  SetEnvironmentVariableW(u"PATH", nullptr);
}

TEST_F(ZelmapiTest, SwitchStatusFieldsAndNamedLists) {
  std::string out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "15", "type=2", "oddMargin=30", "evenMargin=20", "on=1"},
                    &out),
            0)
      << out;
  EXPECT_EQ(out.rfind("result 0\n", 0), 0u) << out;
  // Each run opens its own instance: the get shows the sample's settings.
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "15"}, &out), 0) << out;
  EXPECT_NE(out.find("oddMargin: 0\nevenMargin: 0\non: 0\n"), std::string::npos) << out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "14", "--version", "2"}, &out), 0) << out;
  EXPECT_NE(out.find("line: 0\n"), std::string::npos) << out;
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "15", "sheet=1"}, &out), 2);
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "caps"}, &out), 0);
  EXPECT_NE(out.find("cap 33 (watermark names): 6 entries \"\""), std::string::npos) << out;
  EXPECT_NE(out.find("cap 93 (load-share values): 6 entries 0 0 1 1 2 3\n"), std::string::npos) << out;
}

TEST_F(ZelmapiTest, HeaderFooterDriverInfoAndAuthenticationFields) {
  std::string out;
  const std::string root = Root();
  ASSERT_EQ(RunTool({"--root", root, "--level", "16", "set", "47", "elements=1", "fontName=Arial", "fontPoint=10",
                     "datePosition=2", "dateForm=1"},
                    &out),
            0)
      << out;
  EXPECT_EQ(out.rfind("result 0\n", 0), 0u) << out;
  // Each run is an instance of its own: a get shows the instance's fields.
  ASSERT_EQ(RunTool({"--root", root, "--level", "16", "get", "47"}, &out), 0) << out;
  for (const char* name : {"elements: ", "fontName: \"", "datePosition: ", "text: \"", "order: "})
    EXPECT_NE(out.find(name), std::string::npos) << name << out;
  // Status 50 by sub-id.
  ASSERT_EQ(RunTool({"--root", root, "--level", "16", "get", "50", "subId=0"}, &out), 0) << out;
  EXPECT_NE(out.find("text: \"6.654\"\n"), std::string::npos) << out;
  ASSERT_EQ(RunTool({"--root", root, "--level", "16", "set", "50", "subId=256", "text=JOB-1"}, &out), 0)
      << out;
  EXPECT_EQ(out.rfind("result 0\n", 0), 0u) << out;
  ASSERT_EQ(RunTool({"--root", root, "--level", "16", "get", "50", "subId=256"}, &out), 0) << out;
  EXPECT_NE(out.find("text: \""), std::string::npos) << out;
  // The job-binder flag word takes the values the sample offers, off and
  // pass-through, and no other.
  ASSERT_EQ(RunTool({"--root", root, "--level", "16", "set", "50", "subId=254", "value=1"}, &out), 0) << out;
  EXPECT_EQ(out.rfind("result 0\n", 0), 0u) << out;
  EXPECT_EQ(RunTool({"--root", root, "--level", "16", "set", "50", "subId=254", "value=3"}, &out), 1) << out;
  // Authentication: the mode reads; the sets are refused on every printer.
  ASSERT_EQ(RunTool({"--root", root, "--level", "16", "get", "60"}, &out), 0) << out;
  EXPECT_NE(out.find("mode: 0\n"), std::string::npos) << out;
  EXPECT_EQ(RunTool({"--root", root, "--level", "16", "set", "60", "mode=1"}, &out), 1) << out;
  // Unknown fields and texts too long for their field.
  EXPECT_EQ(RunTool({"--root", root, "--level", "16", "get", "47", "nope=1"}, &out), 2) << out;
  EXPECT_EQ(RunTool({"--root", root, "--level", "16", "set", "47", "fontName=" + std::string(32, 'F')}, &out),
            2)
      << out;
}

TEST_F(ZelmapiTest, ExitCodes) {
  std::string out;
  EXPECT_EQ(RunTool({}, &out), 2);
  EXPECT_EQ(RunTool({"--root", Root()}, &out), 2);
  EXPECT_EQ(RunTool({"--root", Root(), "get"}, &out), 2);
  EXPECT_EQ(RunTool({"--root", Root(), "set", "45", "1", "--at", "3=1"}, &out), 2);
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "17", "caps"}, &out), 2);
  EXPECT_EQ(RunTool({"--root", Root(), "--printer", "No Such Printer", "caps"}, &out), 1);
  // An id without a status: the get export fails.
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "12", "get", "2000"}, &out), 1);
}

}  // namespace

namespace {

TEST_F(ZelmapiTest, StatusFieldsByName) {
  std::string out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "10", "--version", "1"}, &out), 0) << out;
  EXPECT_EQ(out.rfind("version: 1\nmethod: ", 0), 0u) << out;
  EXPECT_NE(out.find("\noverlayPath: \""), std::string::npos) << out;
  EXPECT_EQ(out.find("jobPassword8"), std::string::npos) << out;  // a version-2 field
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "7"}, &out), 0) << out;
  EXPECT_NE(out.find("\norientation: "), std::string::npos) << out;

  // Texts are checked against their fields before anything is sent.
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "26", "userId=123456789"}, &out), 2);
  EXPECT_NE(out.find("the text does not fit its field"), std::string::npos) << out;
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "26", "nosuch=1"}, &out), 2);
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "10", "jobPassword8=1", "--version", "1"}, &out), 2);

  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "26", "userId=ABC12"}, &out), 0) << out;
  EXPECT_EQ(out.rfind("result 0\n", 0), 0u) << out;
}

TEST_F(ZelmapiTest, WatermarkPresetAndQualityFields) {
  std::string out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "16"}, &out), 0) << out;
  EXPECT_NE(out.find("\nkind: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nfontName: \"Arial\""), std::string::npos) << out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "262"}, &out), 0) << out;
  EXPECT_NE(out.find("\nuserMacro: "), std::string::npos) << out;
  // A relative preset file: refused by the library.
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "1", "path=preset.qst"}, &out), 1) << out;
  EXPECT_NE(out.find("last error 10"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(ZelmapiTest, TraysCoversAndChapters) {
  std::string out;
  // 63 by tray: the tray goes in, the slot's items and limits come back.
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "63", "tray=2"}, &out), 0) << out;
  EXPECT_EQ(out.rfind("version: 1\ntray: 2\npaper: ", 0), 0u) << out;
  EXPECT_NE(out.find("\nlengthMax1: 1701\nlengthMin1: 550\n"), std::string::npos) << out;  // inch display
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "63", "tray=298"}, &out), 1);
  // 64 by field name.
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "64", "mode=2", "tray=3"}, &out), 0) << out;
  EXPECT_EQ(out.rfind("result 0\n", 0), 0u) << out;
  // 67 by operation: switching chapters on an empty table leaves them off.
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "set", "67", "operation=0", "on=1"}, &out), 0) << out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "67", "entry=0"}, &out), 0) << out;
  EXPECT_NE(out.find("\non: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nend: "), std::string::npos) << out;
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "67", "entry=1"}, &out), 1);
  EXPECT_EQ(RunTool({"--root", Root(), "--level", "16", "get", "67", "nosuch=1"}, &out), 2);
}

TEST_F(ZelmapiTest, EveryStatusByFieldName) {
  std::string out;
  ASSERT_EQ(RunTool({"--root", Root(), "--level", "16", "statuses"}, &out), 0) << out;
  EXPECT_NE(out.find("status 63: size 56 tray="), std::string::npos) << out;
  EXPECT_NE(out.find("status 67: size 40 on=0 operation=0 count=0 entry=0"), std::string::npos) << out;
  EXPECT_NE(out.find("status 61: size 32 loadShare="), std::string::npos) << out;
  EXPECT_NE(out.find("status 71: size 32 inside=0 outside=0"), std::string::npos) << out;
}

}  // namespace
