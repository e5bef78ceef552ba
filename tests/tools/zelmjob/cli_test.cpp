// zelmjob as a person runs it: exit 0 only for a well-formed job.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Handed to posix_spawn so the tool runs with the test's environment.
extern char** environ;

namespace {

// Exit code of zelmjob (-1 when it did not run or did not exit).
int RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), ZELMJOB_PATH);
  std::vector<char*> argv;
  // These point into args' own strings, which live for this call. The list ends with nullptr as
  // exec needs.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output is discarded; standard error stays the test's.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, ZELMJOB_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Answers -1 when spawning or waiting failed, or when the tool died by a signal.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class ZelmJobTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelmjob-cli-XXXXXX").string();
    // mkdtemp fills the XXXXXX in place, naming the new folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // Writes bytes to name in the test's folder, replacing any earlier file, and answers the path.
  std::string Write(const char* name, const std::vector<unsigned char>& bytes) {
    std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string folder_;
};

// Builds an 8-byte block head, then the payload. The type goes in byte 0 and the payload length in
// byte 4 alone, which holds payloads below 256 bytes; the other head bytes stay zero.
std::vector<unsigned char> Block(unsigned char type, std::vector<unsigned char> payload) {
  // Sized once: GCC 12 at -O2 takes an insert behind an 8-byte list for a
  // write out of bounds (-Warray-bounds), which failed the optimised build.
  std::vector<unsigned char> b(8 + payload.size(), 0);
  b[0] = type;
  b[4] = static_cast<unsigned char>(payload.size());
  std::copy(payload.begin(), payload.end(), b.begin() + 8);
  return b;
}

TEST_F(ZelmJobTool, ExitsZeroOnlyForAWellFormedJob) {
  std::vector<unsigned char> job;
  // A page-begin record (10 x 10 dots, 0x258 = 600 dpi each way, low byte first) and a page-end
  // record 0x61, 20 bytes in all.
  std::vector<unsigned char> page = {0x60, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0x58, 2, 0x58, 2, 0x61, 0, 0, 0};
  for (const auto& b : {Block(0xF3, {'@', 'P', 'J', 'L', '\r', '\n'}), Block(0xF4, {}), Block(0xF0, {}),
                        Block(0xF5, page), Block(0xF1, {})})
    job.insert(job.end(), b.begin(), b.end());
  EXPECT_EQ(0, RunTool({Write("job", job)}));
  // Drops the F1 block (8 bytes) and the 4-byte page-end. The F3 block takes 8 + 6 = 14 bytes and
  // the F4 and F0 blocks 8 each, so byte 34 is the low byte of the F5 length, which goes from 20
  // to 16.
  std::vector<unsigned char> noEnd(job.begin(), job.end() - 8 - 4);
  noEnd[14 + 8 + 8 + 4] = static_cast<unsigned char>(page.size() - 4);  // the F5 block without the page-end
  EXPECT_EQ(1, RunTool({Write("no-page-end", noEnd)}));

  // A fixed seed keeps the noise the same on every run.
  std::mt19937 random(33);
  std::vector<unsigned char> noise(5000);
  for (unsigned char& b : noise) b = static_cast<unsigned char>(random());
  EXPECT_EQ(1, RunTool({Write("noise", noise)}));
  EXPECT_EQ(1, RunTool({Write("empty", {})}));
  // A missing file exits 2, like a usage error, while the malformed contents above exit 1.
  EXPECT_EQ(2, RunTool({folder_ + "/absent"}));
  EXPECT_EQ(0, RunTool({"--help"}));
  EXPECT_EQ(2, RunTool({}));
}

}  // namespace
