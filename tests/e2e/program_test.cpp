// zelmprint itself: exit codes and messages and
// the model image cache kept from one print to the next.
#include <algorithm>

#include "e2e_fixture.h"

namespace e2e_test {
namespace {

// ProgramTest adds nothing to E2eTest; each test runs zelmprint through Run, which returns the
// exit status and fills the captured output.
class ProgramTest : public E2eTest {};

// The cases run in table order on one root, and only the last one installs the printer, so each
// earlier print and caps case finds no printer and exits with 1. Usage errors exit with 2, and
// help and success exit with 0.
TEST_F(ProgramTest, ExitCodesAndMessages) {
  std::string root = Root();
  std::string out = out_ + "/job.zelm";
  std::string print = "print --root " + root + " --out " + out;
  // A plain one-byte file used as a machine root, so that installing into it fails with the
  // directory-name error.
  std::string notAFolder = out_ + "/file";
  std::ofstream(notAFolder) << "x";
  struct Case {
    std::string args;
    int status;
    std::string says;
  } const cases[] = {
      {"", 2, "no command"},
      {"--help", 0, "usage: zelmprint"},
      {"print --help", 0, "--paper LETTER|LEGAL|A3|A4|A5|B4|B5|A6]"},
      {"install --help", 0, "usage: zelmprint install"},
      {"frobnicate", 2, "unknown command frobnicate"},
      {"install", 2, "install needs --root"},
      {"print --root " + root, 2, "print needs --out"},
      {print + " --orientation sideways", 2, "portrait or landscape"},
      {print + " --copies 0", 2, "copies 0 is out of range (1 to 999)"},
      {print + " --copies many", 2, "bad --copies many"},
      {print + " --resolution 700", 2, "resolution 700 is not offered"},
      {print + " --paper B0", 2, "unknown paper B0 (one of LETTER, LEGAL, A3, A4, A5, B4, B5, A6)"},
      {print + " --png --bogus", 2, "unknown or incomplete option --bogus of print"},
      {"print --root " + root + "/none --out " + out, 1,
       "no machine root at " + root + "/none: run zelmprint install --root " + root + "/none first"},
      {print, 1,
       "no printer \"ZELM Sample\" is installed in " + root + ": run zelmprint install --root " + root + " first"},
      {"install --root " + notAFolder, 1,
       "install failed: machine root " + notAFolder + ": The directory name is invalid (error 267)"},
      {"install --root " + root + " --package " + out_, 1, "zelmgr.dll is missing"},
      {"caps", 2, "caps needs --root"},
      {"caps --root " + root, 1, "no printer \"ZELM Sample\" is installed in " + root},
      {"install --root " + root, 0, "installed the printer \"ZELM Sample\""},
  };
  for (const Case& c : cases) {
    std::string output;
    // Each failure message carries the arguments and the output, so a failing row can be told from
    // the others.
    EXPECT_EQ(Run(c.args, &output), c.status) << c.args << "\n" << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.args << "\n" << output;
    // A failure says why in words, not by a bare number.
    size_t number = output.find("error ");
    // Only the first "error " is checked, and only for status 1. It must sit right after "(", as
    // in "(error 267)", so the number follows a message in words.
    if (c.status == 1 && number != std::string::npos) {
      EXPECT_TRUE(number > 0 && output[number - 1] == '(') << output;
    }
  }
  // No case wrote the job file: every print row fails before output, and the help rows print
  // nothing.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A file where the data folder goes: the install sets nothing up, says so
// and names the step; installed again once the file is gone, it succeeds.
TEST_F(ProgramTest, InstallFailsNamingTheDataFolderStep) {
  // A plain file at Root()/c/_zelm, which is where the message's C:\_zelm data folder lands.
  std::filesystem::create_directories(Root() + "/c");
  std::ofstream(Root() + "/c/_zelm") << "a file";
  std::string output;
  EXPECT_EQ(Run("install --root " + Root(), &output), 1) << output;
  EXPECT_NE(output.find("install failed: adding the printer: "), std::string::npos) << output;
  EXPECT_NE(output.find("initialisation of the printer"), std::string::npos) << output;
  EXPECT_NE(output.find("the data folder C:\\_zelm cannot be made: a file is in its place"), std::string::npos)
      << output;
  // The failed install leaves the file's text unchanged.
  EXPECT_EQ(ReadHostFile(Root() + "/c/_zelm"), "a file");
  // caps failing shows that the failed install left no printer behind.
  EXPECT_NE(Run("caps --root " + Root(), &output), 0) << "no printer is left half set up";
  std::filesystem::remove(Root() + "/c/_zelm");
  EXPECT_EQ(Run("install --root " + Root(), &output), 0) << output;
  EXPECT_TRUE(std::filesystem::is_regular_file(Root() + "/c/_zelm/zelmcfg.ini"));
}

TEST_F(ProgramTest, CapsListsEveryAnswer) {
  std::string output;
  ASSERT_EQ(Run("install --root " + Root(), &output), 0) << output;
  ASSERT_EQ(Run("caps --root " + Root(), &output), 0) << output;
  // Each expected text ends in "\n", so a value is matched whole: "220\n" would not match inside
  // "2200".
  for (const char* line : {"1 DC_FIELDS: ", "8 DC_SIZE: 220\n", "9 DC_EXTRA: 1016\n", "17 DC_ORIENTATION: 90\n",
                           "18 DC_COPIES: 999\n", "23 DC_MANUFACTURER: none\n", "25 DC_PERSONALITY: 1 entry: \"ZELM\"\n",
                           "27 DC_PRINTRATEUNIT: 1\n", "33 DC_NUP: 5 entries: 1 2 4 9 16\n"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  EXPECT_NE(output.find("16 DC_PAPERNAMES: "), std::string::npos);
  // The output has 33 newlines, as many as the numbers up to 33 DC_NUP.
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 33);
}

TEST_F(ProgramTest, PrintsAndReusesTheCachedModelImage) {
  std::string output;
  ASSERT_EQ(Run("install --root " + Root(), &output), 0) << output;
  std::string out = out_ + "/one.zelm";
  // --dump prints the job listing, and --png writes <stem>-page-N.png beside the output, as the
  // existence check below relies on.
  ASSERT_EQ(Run("print --root " + Root() + " --out " + out + " --paper A6 --dump --png --check", &output), 0) << output;
  EXPECT_NE(output.find("F3 job-text"), std::string::npos) << "the listing";
  EXPECT_NE(output.find("job 1, 2 pages"), std::string::npos) << output;
  for (const char* picture : {"/one-page-1.png", "/one-page-2.png"})
    EXPECT_TRUE(std::filesystem::exists(out_ + picture)) << picture;
  // The first print left zelmdata.BCS in the driver directory, and its write time and bytes are
  // taken as the baseline.
  std::u16string cache = zwin::setup::DriverDirectory() + u"zelmdata.BCS";
  WIN32_FILE_ATTRIBUTE_DATA first = {}, second = {};
  ASSERT_TRUE(GetFileAttributesExW(cache.c_str(), GetFileExInfoStandard, &first)) << "no model image cache";
  std::string cached = ReadMachineFile(cache);
  // A second print on the same A6 paper, without the listing or pictures.
  ASSERT_EQ(Run("print --root " + Root() + " --out " + out_ + "/two.zelm --paper A6", &output), 0) << output;
  ASSERT_TRUE(GetFileAttributesExW(cache.c_str(), GetFileExInfoStandard, &second));
  // An equal last-write time, split into its two halves, together with equal bytes shows the cache
  // was read and not rewritten.
  EXPECT_EQ(first.ftLastWriteTime.dwLowDateTime, second.ftLastWriteTime.dwLowDateTime) << "the cache was rewritten";
  EXPECT_EQ(first.ftLastWriteTime.dwHighDateTime, second.ftLastWriteTime.dwHighDateTime);
  EXPECT_TRUE(cached == ReadMachineFile(cache));
}

TEST_F(ProgramTest, UserCodeAndOwnerOptions) {
  std::string output;
  ASSERT_EQ(Run("install --root " + Root(), &output), 0) << output;
  // --user-code and --owner turn into the JOBUSERCODE and OWNER entries of the job text.
  ASSERT_EQ(Run("print --root " + Root() + " --out " + out_ + "/fields.zelm --paper A6 --dump --user-code 1234 --owner Ann",
                &output),
            0)
      << output;
  // The listing shows the job text as quoted C strings.
  EXPECT_NE(output.find("JOBUSERCODE = \\\"1234\\\""), std::string::npos) << output;
  EXPECT_NE(output.find("OWNER = \\\"Ann\\\""), std::string::npos) << output;
}

}  // namespace
}  // namespace e2e_test
