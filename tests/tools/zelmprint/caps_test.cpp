// zelmprint caps run on the installed sample printer: a capability the
// driver does not have is "none" even with an error left behind, while a
// global mutex the stand-in refuses fails the command naming the guard
// rather than showing a printer without papers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installed_sample.h"
#include "support/machine_fixture.h"
#include "support/tool_run.h"

namespace {

using zwin_test::ToolRun;

class CapsToolTest : public InstalledSampleTest {};

// The second name is given and taken away again: a failed caps leaves the
// root as it was.
TEST_F(CapsToolTest, ListsTheAnswersOrFailsNamingTheRefusedGuard) {
  const std::string guard = Root() + "/kernel-objects/global/.guard";
  const std::string second = Root() + "/guard2";
  // The driver has none of these; its lookups leave 122 or 2 as the last
  // error of 19 to 21 all the same.
  const std::vector<std::string> listed = {"2 DC_PAPERS: 24 entries: ", "6 DC_BINS: 5 entries: ",
                                           "13 DC_ENUMRESOLUTIONS: 3 entries: ", "19 DC_BINADJUST: none\n",
                                           "20 DC_EMF_COMPLIANT: none\n", "21 DC_DATATYPE_PRODUCED: none\n",
                                           "23 DC_MANUFACTURER: none\n"};
  struct Case {
    const char* what;
    bool secondName;
    int code;
    std::vector<std::string> out;
    std::string says;
  };
  const Case cases[] = {
      {"as installed", false, 0, listed, ""},
      {"the guard with a second name", true, 1, {},
       "zelmprint: caps failed: asking DC_FIELDS (1): DeviceCapabilitiesW failed (Access is denied (error 5)): "
       "the named objects' guard " +
           guard + " cannot be used: it has 2 names"},
      {"the second name removed", false, 0, listed, ""},
  };
  ASSERT_TRUE(std::filesystem::is_regular_file(guard)) << guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.secondName) {
      ASSERT_EQ(0, ::link(guard.c_str(), second.c_str()));
    } else {
      ASSERT_TRUE(::unlink(second.c_str()) == 0 || errno == ENOENT);
    }
    const ToolRun run = zwin_test::RunTool(ZELMPRINT_PATH, {"caps", "--root", Root()});
    EXPECT_EQ(run.code, c.code) << run.errors;
    for (const std::string& line : c.out) EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    if (c.code == 0) {
      EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 33) << run.out;
    } else {
      EXPECT_EQ(run.out, "") << "a failed caps lists nothing";
      EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    }
  }
}

}  // namespace
