// The print host's own answers around a print: a settings ini that cannot
// be read (a FIFO in its place) ends the print, with the defaults, and says
// so; a printer that cannot be opened is told missing or its store refused.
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

// The printer that cannot be opened: a spooler's store the stand-in refuses
// (a second name, as a root copied with cp -al has) is named with why; only a
// store without the printer says that none is installed.
TEST_F(PrintHostTest, APrintOrCapsSaysWhetherThePrinterIsMissingOrItsStoreRefused) {
  const std::string store = Root() + "/spooler/spooler.hive";
  const std::string aside = Root() + "/spooler.hive.aside";
  struct Case {
    const char* what;
    int (*change)(const char* store, const char* aside);  // 0 when done
    std::string says;
  };
  const Case cases[] = {
      {"a second name", ::link, "the spooler's store " + store + " cannot be read: it has 2 names"},
      {"no store", ::rename, "no printer \"ZELM Sample\" is installed in " + Root() + ": run zelmprint install"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, c.change(store.c_str(), aside.c_str()));
    ZpPrintOptions options;
    options.root = Root();
    options.out = Root() + "/refused.zelm";
    ZpPrintResult result;
    EXPECT_EQ(0, ZpPrint(options, &result));
    EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    std::string text, message;
    EXPECT_EQ(0, ZpCaps(Root(), &text, &message));
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    ::unlink(store.c_str());
    ASSERT_EQ(0, ::rename(aside.c_str(), store.c_str()));
  }
}

}  // namespace
