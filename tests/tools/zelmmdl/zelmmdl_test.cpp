// zelmmdl as a model author runs it: the sample checks clean, each fault is
// named with its line, and the cache file it writes is the one the driver
// would write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Passed to posix_spawn so the tool inherits the test's environment.
extern char** environ;

namespace {

// Reads the whole file as bytes; a file that is missing or unreadable gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ZelmMdlTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in the string in place, so folder_ takes the name it actually
    // created.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelmmdl-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::filesystem::remove_all(folder_, ec);
  }

  // Exit code of zelmmdl (-1 when it did not run or did not exit); its
  // standard output in *out.
  int Run(std::vector<std::string> args, std::string* out) {
    args.insert(args.begin(), ZELMMDL_PATH);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay alive until the spawn has run.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string outFile = folder_ + "/stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected, truncated on every run; standard error stays with the
    // test process.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, ZELMMDL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Spawn failure, a failed wait or death by a signal all lead to -1.
    bool exited = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    *out = ReadFile(outFile);
    return exited ? WEXITSTATUS(status) : -1;
  }

  std::string folder_;
};

TEST_F(ZelmMdlTool, TheSampleChecksClean) {
  std::string out;
  EXPECT_EQ(0, Run({"check", ZELM_SAMPLE_FILE}, &out));
  EXPECT_EQ(out, "");
}

TEST_F(ZelmMdlTool, EachFaultIsNamedWithItsLine) {
  std::string file = folder_ + "/faulty.zmd";
  std::ofstream(file) << "*FileVersion: 1.00\n"
                         "*Frobnicate: 1\n"
                         "*% a comment\n"
                         "this line starts nothing\n";
  std::string out;
  EXPECT_EQ(1, Run({"check", file}, &out));
  EXPECT_EQ(out, file + ":2: unknown keyword (*Frobnicate)\n" + file + ":4: line skipped: this line starts nothing\n");
}

TEST_F(ZelmMdlTool, ImageSummaryAndCacheFile) {
  std::string file = folder_ + "/zelmdata.zmd";
  std::filesystem::copy_file(ZELM_SAMPLE_FILE, file);
  std::string out;
  ASSERT_EQ(0, Run({"image", "--cache", file}, &out));
  EXPECT_NE(out.find("FileVersion \"9.00\""), std::string::npos) << out;
  // The cache is expected beside the input, under its base name with the extension .BCS.
  std::string cache = ReadFile(folder_ + "/zelmdata.BCS");
  ASSERT_GE(cache.size(), 36u);
  // The header's total size (offset 32) is the file's size.
  uint32_t total = 0;
  // memcpy reads the 4 bytes at offset 32 in host byte order; the size check of 36 keeps the read
  // inside the string.
  std::memcpy(&total, cache.data() + 32, 4);
  EXPECT_EQ(total, cache.size());
  EXPECT_NE(out.find("image " + std::to_string(cache.size()) + " bytes"), std::string::npos) << out;
}

TEST_F(ZelmMdlTool, WhatItCannotReadIsNotClean) {
  std::string out;
  // A missing file, a directory and an unknown command each exit with 2, while --help exits with
  // 0.
  EXPECT_EQ(2, Run({"check", folder_ + "/absent.zmd"}, &out));
  EXPECT_EQ(2, Run({"check", folder_}, &out));
  EXPECT_EQ(2, Run({"frobnicate"}, &out));
  EXPECT_EQ(0, Run({"--help"}, &out));
}

}  // namespace
