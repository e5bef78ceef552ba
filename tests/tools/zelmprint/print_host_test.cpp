// The print host's own answers around a print: a settings ini that cannot
// be read (a FIFO in its place) ends the print, with the defaults, and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "installed_sample.h"
#include "print_host.h"

namespace {

class PrintHostTest : public InstalledSampleTest {};

// A FIFO's open would wait for a writer without end: the print ends, prints
// with the default settings and names the ini it could not read. Run in a
// child that has a minute to end.
TEST_F(PrintHostTest, APrintWithAFifoAtItsSettingsIniEndsAndSaysSo) {
  const std::string ini = Root() + "/c/_zelm/zelmcfg.ini";
  ASSERT_EQ(::unlink(ini.c_str()), 0);
  ASSERT_EQ(::mkfifo(ini.c_str(), 0666), 0);
  const std::string out = Root() + "/fifo.zelm";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);
    ZpPrintOptions options;
    options.root = Root();
    options.out = out;
    ZpPrintResult result;
    const int printed = ZpPrint(options, &result);
    const bool said = result.warning.find("zelmcfg.ini cannot be read") != std::string::npos &&
                      result.warning.find("default settings") != std::string::npos;
    ::_exit(printed == 1 && said ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the print did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st;
  EXPECT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(::lstat(ini.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
