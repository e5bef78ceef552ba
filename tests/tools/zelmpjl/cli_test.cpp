// zelmpjl as a person runs it, after zelmprint install.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zelmpjl_lib.h"

extern char** environ;

namespace {

// status stays -1 unless the child ran and exited normally.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the whole file through its stream buffer; a missing file yields an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class ZelmPjlTool : public ::testing::Test {
 protected:
  // All tests share one folder and one install under Root(), made once for the suite; folder_ is
  // heap-held because static members are set up here, and a failed install stops the setup.
  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelmpjl-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = new std::string(pattern);
    ASSERT_EQ(Spawn(ZELMPRINT_PATH, {"install", "--root", Root()}).status, 0);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(*folder_, ec);
    delete folder_;
  }
  static std::string Root() { return *folder_ + "/root"; }

  // Standard output and error go to fixed files in the shared folder, truncated on each call, so
  // runs must not overlap; both are read back even when the spawn failed.
  static ToolRun Spawn(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = *folder_ + "/out.txt";
    const std::string err = *folder_ + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ToolRun run;
    int status = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
  }
  static ToolRun Pjl(std::vector<std::string> args) {
    // Each call starts with --root pointing at the installed tree.
    args.insert(args.begin(), {"--root", Root()});
    return Spawn(ZELMPJL_PATH, args);
  }
  static std::string* folder_;
};

std::string* ZelmPjlTool::folder_ = nullptr;

TEST_F(ZelmPjlTool, ShowsTheBase) {
  const ToolRun run = Pjl({});
  ASSERT_EQ(run.status, 0) << run.err;
  // rfind from position 0 only matches at the start, so this checks the output begins with the
  // prefix.
  EXPECT_EQ(run.out.rfind("ExcSetCommandBase: ", 0), 0u) << run.out;
  const size_t base = run.out.find("base:\n@PJL SET ");
  ASSERT_NE(base, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("@PJL SET TRAY = ", base), std::string::npos);
  // The tool prints lines ending in \n only, with no carriage return.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
}

TEST_F(ZelmPjlTool, AppliesALine) {
  // DUPLEX ON forces nothing else: no changed commands, the new base has it.
  ToolRun run = Pjl({"@PJL SET DUPLEX = ON"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Update count 0 with an empty changed list means the line forced no other setting.
  size_t step = run.out.find("ExcUpdateCommand: 0\nchanged:\nbase:\n");
  ASSERT_NE(step, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("@PJL SET DUPLEX = ON \n", step), std::string::npos);
  // The sample has no puncher: punching goes off again and is reported.
  run = Pjl({"@PJL SET PUNCH = TOP"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The count 1 and the PUNCH = OFF line in changed show the request was turned back.
  step = run.out.find("ExcUpdateCommand: 1\nchanged:\n@PJL SET PUNCH = OFF \nbase:\n");
  EXPECT_NE(step, std::string::npos) << run.out;
}

TEST_F(ZelmPjlTool, ListsValues) {
  const ToolRun run = Pjl({"--values", "DUPLEX", "--enabled"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("values of DUPLEX (enabled only):\n"), std::string::npos) << run.out;
}

TEST_F(ZelmPjlTool, Failures) {
  // Without spaces around the equals sign, the update is rejected with -1 and the exit code is 1.
  ToolRun run = Pjl({"@PJL SET DUPLEX=ON"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ExcUpdateCommand failed: -1"), std::string::npos) << run.err;
  run = Pjl({"--printer", "No Such Printer"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No Such Printer"), std::string::npos) << run.err;
  const std::string noTray = *folder_ + "/notray.pjl";
  // A base holding only a DUPLEX line, without TRAY, is refused by ExcSetCommandBase with -2.
  std::ofstream(noTray) << "@PJL SET DUPLEX = ON \r\n";
  run = Pjl({"--base", noTray});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ExcSetCommandBase failed: -2"), std::string::npos) << run.err;
  // Without --root the tool exits with 2.
  EXPECT_EQ(Spawn(ZELMPJL_PATH, {}).status, 2);
}

TEST(ZelmPjlOptions, Parse) {
  struct Case {
    std::vector<const char*> args;
    // 0 is a parse that succeeded and 2 a usage error; --enabled needs --values, and --values
    // cannot be combined with a command line.
    int result;
  } cases[] = {
      {{"--root", "r"}, 0},
      {{"--root", "r", "--printer", "P", "--base", "b", "@PJL SET X = 1"}, 0},
      {{"--root", "r", "--values", "DUPLEX", "--enabled"}, 0},
      {{"--help"}, 0},
      {{}, 2},
      {{"--root"}, 2},
      {{"--root", "r", "--enabled"}, 2},
      {{"--root", "r", "--values", "X", "@PJL SET X = 1"}, 2},
      {{"--root", "r", "a", "b"}, 2},
      {{"--root", "r", "--bogus"}, 2},
  };
  for (const Case& k : cases) {
    // The parser expects the program name at argv[0], as in a real run.
    std::vector<const char*> argv{"zelmpjl"};
    argv.insert(argv.end(), k.args.begin(), k.args.end());
    ZjOptions options;
    std::string problem;
    EXPECT_EQ(ZjParseArgs(static_cast<int>(argv.size()), argv.data(), &options, &problem), k.result)
        << argv.size() << " " << problem;
    // Each usage error must come with a message in problem.
    if (k.result == 2) {
      EXPECT_FALSE(problem.empty());
    }
  }
  // Each input line is 17 characters, so 34 covers both; every CR LF becomes a bare LF.
  EXPECT_EQ(ZjLines("@PJL SET A = 1 \r\n@PJL SET B = 2 \r\n", 34), "@PJL SET A = 1 \n@PJL SET B = 2 \n");
}

}  // namespace
