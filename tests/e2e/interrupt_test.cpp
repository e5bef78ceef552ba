// zelmprint stopped by SIGINT while it writes a file: the file under its
// temporary name goes, and nothing is left under the output name.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e_fixture.h"

namespace e2e_test {
namespace {

class InterruptTest : public E2eTest {
 protected:
  std::vector<std::string> PartialFiles() const {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(out_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) found.push_back(name);
    }
    return found;
  }
  // zelmprint printing into out with its pictures, its output silenced.
  pid_t Start(const std::string& out) const {
    const std::string root = Root();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl(ZELMPRINT_PROGRAM, "zelmprint", "print", "--root", root.c_str(), "--out", out.c_str(), "--png",
            "--quiet", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
};

TEST_F(InterruptTest, AStoppedPrintLeavesNoPartialFile) {
  std::string output;
  ASSERT_EQ(Run("install --root " + Root(), &output), 0) << output;
  const std::string out = out_ + "/stopped.zelm";
  // The print is stopped (SIGSTOP) as soon as a file under a temporary name
  // is seen, and interrupted only when the file is still there: a print that
  // finished the file first is run again.
  bool caught = false;
  for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
    std::filesystem::remove(out);
    const pid_t pid = Start(out);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool exited = false;
    while (!caught && !exited) {
      if (!PartialFiles().empty()) {
        kill(pid, SIGSTOP);
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        if (!WIFSTOPPED(status)) {
          exited = true;  // it ended before the stop
          break;
        }
        if (!PartialFiles().empty()) {
          kill(pid, SIGINT);
          caught = true;
        }
        kill(pid, SIGCONT);
        continue;
      }
      const pid_t done = waitpid(pid, &status, WNOHANG);
      ASSERT_NE(done, -1);
      exited = done == pid;
    }
    if (!exited) {
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    if (!caught) continue;
    // The handler removed the file and stopped the program by the signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_TRUE(caught) << "no print was seen writing a file";
}

}  // namespace
}  // namespace e2e_test
