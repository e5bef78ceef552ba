// zelmprint itself: exit codes and messages, the refusal of vector mode and
// the model image cache kept from one print to the next.
#include "e2e_fixture.h"

namespace e2e_test {
namespace {

class ProgramTest : public E2eTest {};

TEST_F(ProgramTest, ExitCodesAndMessages) {
  std::string root = Root();
  std::string out = out_ + "/job.zelm";
  struct Case {
    std::string args;
    int status;
    const char* says;
  } const cases[] = {
      {"", 2, "no command"},
      {"--help", 0, "usage: zelmprint"},
      {"frobnicate", 2, "unknown command frobnicate"},
      {"install", 2, "install needs --root"},
      {"print --root " + root, 2, "print needs --out"},
      {"print --root " + root + " --out " + out + " --orientation sideways", 2, "portrait or landscape"},
      {"print --root " + root + "/none --out " + out, 1, "no machine root"},
      {"install --root " + root + " --package " + out_, 1, "zelmgr.dll is missing"},
      {"install --root " + root, 0, "installed the printer \"ZELM Sample\""},
      {"print --root " + root + " --out " + out + " --resolution 700", 1, "resolution 700 is not offered"},
      {"print --root " + root + " --out " + out + " --paper B0", 1, "unknown paper B0"},
      {"print --root " + root + " --out " + out + " --vector", 1, ZP_VECTOR_MESSAGE},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(Run(c.args, &output), c.status) << c.args << "\n" << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.args << "\n" << output;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ProgramTest, PrintsAndReusesTheCachedModelImage) {
  std::string output;
  ASSERT_EQ(Run("install --root " + Root(), &output), 0) << output;
  std::string out = out_ + "/one.zelm";
  ASSERT_EQ(Run("print --root " + Root() + " --out " + out + " --paper A6 --dump", &output), 0) << output;
  EXPECT_NE(output.find("F3 job-text"), std::string::npos) << "the listing";
  EXPECT_NE(output.find("job 1, 2 pages"), std::string::npos) << output;
  for (const char* picture : {"/one-page-1.png", "/one-page-2.png"})
    EXPECT_TRUE(std::filesystem::exists(out_ + picture)) << picture;
  std::u16string cache = zwin::setup::DriverDirectory() + u"zelmdata.BCS";
  WIN32_FILE_ATTRIBUTE_DATA first = {}, second = {};
  ASSERT_TRUE(GetFileAttributesExW(cache.c_str(), GetFileExInfoStandard, &first)) << "no model image cache";
  std::string cached = ReadMachineFile(cache);
  ASSERT_EQ(Run("print --root " + Root() + " --out " + out_ + "/two.zelm --paper A6", &output), 0) << output;
  ASSERT_TRUE(GetFileAttributesExW(cache.c_str(), GetFileExInfoStandard, &second));
  EXPECT_EQ(first.ftLastWriteTime.dwLowDateTime, second.ftLastWriteTime.dwLowDateTime) << "the cache was rewritten";
  EXPECT_EQ(first.ftLastWriteTime.dwHighDateTime, second.ftLastWriteTime.dwHighDateTime);
  EXPECT_TRUE(cached == ReadMachineFile(cache));
}

TEST_F(ProgramTest, UserCodeAndOwnerOptions) {
  std::string output;
  ASSERT_EQ(Run("install --root " + Root(), &output), 0) << output;
  ASSERT_EQ(Run("print --root " + Root() + " --out " + out_ + "/fields.zelm --paper A6 --dump --user-code 1234 --owner Ann",
                &output),
            0)
      << output;
  // The listing shows the job text as quoted C strings.
  EXPECT_NE(output.find("JOBUSERCODE = \\\"1234\\\""), std::string::npos) << output;
  EXPECT_NE(output.find("OWNER = \\\"Ann\\\""), std::string::npos) << output;
}

// Settings that choose a device surface are refused, whoever chose them.
TEST_F(ProgramTest, VectorModeFromThePrinterDefaultsIsRefused) {
  Install([](std::string* model) { SetDefault(model, "ZVX_IDC_USER_OTHERS_CHOICE_IMAGE", "False"); });
  std::string output;
  EXPECT_EQ(Run("print --root " + Root() + " --out " + out_ + "/vector.zelm --paper A6", &output), 1) << output;
  EXPECT_NE(output.find(ZP_VECTOR_MESSAGE), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(out_ + "/vector.zelm"));
}

}  // namespace
}  // namespace e2e_test
