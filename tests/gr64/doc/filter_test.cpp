// The output bound through a chain of output filters registered in
// "ZELMPLUG.ini": the chain strings, two filters, the fall-back to the
// output library alone, and filters that fail.
#include "doc_fixture.h"

namespace gr_doc_test {
namespace {

// Each char16_t is cut to one byte, so only ASCII text comes through intact.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class FilterTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    Install();
  }
  // The knobs are cleared here too, so one left set by a failing case does not reach the next
  // test.
  void TearDown() override {
    SetEnvironmentVariableW(u"ZELMFILTER_REFUSE_OPEN", nullptr);
    SetEnvironmentVariableW(u"ZELMFILTER_FAIL_ENDPAGE", nullptr);
    DocTest::TearDown();
  }

  // Registers filters by file name, in chain order.
  void Register(const std::vector<std::string>& files) {
    // For {"zfa.dll"} this writes Count=1, PluginID0=f0 and a section [f0] with Name=F0 and
    // InstallPath=zfa.dll; lines end in CRLF.
    std::string ini = "[iZELMFilter]\r\nCount=" + std::to_string(files.size()) + "\r\n";
    for (size_t i = 0; i < files.size(); ++i) ini += "PluginID" + std::to_string(i) + "=f" + std::to_string(i) + "\r\n";
    for (size_t i = 0; i < files.size(); ++i)
      ini += "[f" + std::to_string(i) + "]\r\nName=F" + std::to_string(i) + "\r\nInstallPath=" + files[i] + "\r\n";
    // CREATE_ALWAYS replaces any earlier registration, so Register can be called again within a
    // test.
    HANDLE file = CreateFileW(DriverFile(u"ZELMPLUG.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
    CloseHandle(file);
  }

  // Copies the build under the given name into the driver directory; one build can be installed
  // under several names.
  void InstallFilter(const char* build, const char16_t* name) {
    ASSERT_TRUE(zwin::test::InstallBuiltModule(build, DriverFile(name).c_str()));
  }

  // Each filter logs to "<its file>.log" beside itself.
  static std::string Log(const char16_t* name) { return ReadMachineFile(DriverFile(name) + u".log"); }
};

TEST_F(FilterTest, TwoFiltersPassTheJobToTheOutputLibrary) {
  InstallFilter("zelmfilter.DLL", u"zfa.dll");
  InstallFilter("zelmfilter.DLL", u"zfb.dll");
  Register({"zfa.dll", "zfb.dll"});
  DWORD job = Play(u"Doc", 2);
  ASSERT_NE(job, 0u);
  std::string bytes = ReadMachineFile(JobFile(job));
  EXPECT_EQ("F3 F3 F4 F0 F5 F1 F4 F0 F5 F1", Order(Blocks(bytes)));
  std::string dir = Narrow(zwin::setup::DriverDirectory());
  // Both filters log the same chain: four entries, the two filters, the output library, then an
  // empty end.
  std::string chain = "Open 4\r\nChain 0 " + dir + "zfa.dll\r\nChain 1 " + dir + "zfb.dll\r\nChain 2 " + dir +
                      "zelmspl.DLL\r\nChain 3 (null)\r\n";
  std::string id = std::to_string(job);
  // Bytes equals the size of the job file, so the whole job passed through each filter.
  std::string calls = "StartDoc " + id + "\r\nStartPage\r\nEndPage\r\nStartPage\r\nEndPage\r\nEndDoc\r\nBytes " +
                      std::to_string(bytes.size()) + "\r\nClose\r\n";
  EXPECT_EQ(chain + "Next " + dir + "zfb.dll\r\n" + calls, Log(u"zfa.dll"));
  EXPECT_EQ(chain + "Next " + dir + "zelmspl.DLL\r\n" + calls, Log(u"zfb.dll"));
  // The output library's log sits beside the job file, and it receives StartDocEx rather than
  // StartDoc.
  EXPECT_EQ("StartDocEx " + id + "\r\nStartPage\r\nEndPage\r\nStartPage\r\nEndPage\r\nEndDoc\r\nClose\r\n",
            ReadMachineFile(JobFile(job) + u".log"));
}

TEST_F(FilterTest, HarnessJobThroughAFilter) {
  InstallFilter("zelmfilter.DLL", u"zfa.dll");
  Register({"zfa.dll"});
  DWORD job = PlayHarness(u"Harness \"job\"", 2);
  ASSERT_NE(job, 0u);
  std::string bytes = ReadMachineFile(JobFile(job));
  std::vector<Block> blocks = Blocks(bytes);
  EXPECT_EQ("F3 F3 F4 F0 F5 F1 F4 F0 F5 F1", Order(blocks));
  ASSERT_GE(blocks.size(), 2u);
  // The document name's double quotes appear as single quotes in the JOBNAME line.
  EXPECT_EQ("@PJL SET JOBNAME = \"Harness 'job'\"\r\n", blocks[1].payload);
  ZjResult result = {};
  EXPECT_TRUE(ZjDecode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ZJ_WHOLE_JOB, nullptr,
                       &result))
      << result.error;
  EXPECT_NE(std::string::npos, Log(u"zfa.dll").find("Bytes " + std::to_string(bytes.size()) + "\r\n"));
}

TEST_F(FilterTest, MissingFirstFilterLeavesTheLibraryAlone) {
  // The registered file is never installed, so the chain is built on the output library alone and
  // the job still comes out.
  Register({"zmissing.dll"});
  DWORD job = Play(u"Doc", 1);
  ASSERT_NE(job, 0u);
  EXPECT_EQ("F3 F3 F4 F0 F5 F1", Order(Blocks(ReadMachineFile(JobFile(job)))));
}

TEST_F(FilterTest, FailingFilters) {
  struct Case {
    const char* build;
    const char16_t* knob;
    const char* failingCall;
  } cases[] = {
      {"zelmfilter_noget.DLL", nullptr, "DrvStartDoc"},
      {"zelmfilter.DLL", u"ZELMFILTER_REFUSE_OPEN", "DrvStartDoc"},
      {"zelmfilter.DLL", u"ZELMFILTER_FAIL_ENDPAGE", "DrvSendPage"},
  };
  Register({"zfa.dll"});
  // Each case copies its build over zfa.dll; a knob is set to the filter's file name and cleared
  // after the case, so the next case runs without it.
  for (const Case& c : cases) {
    InstallFilter(c.build, u"zfa.dll");
    if (c.knob) SetEnvironmentVariableW(c.knob, u"zfa.dll");
    std::string error;
    EXPECT_EQ(0u, Play(u"Doc", 1, &error)) << c.build;
    EXPECT_EQ(c.failingCall, error) << c.build;
    if (c.knob) SetEnvironmentVariableW(c.knob, nullptr);
  }
}

// Behind a filter the document start has no answer: a job the library
// refused fails at its first write, with the library's error.
TEST_F(FilterTest, AJobTheLibraryRefusedFailsWithItsError) {
  InstallFilter("zelmfilter.DLL", u"zfa.dll");
  Register({"zfa.dll"});
  // The first job's id plus one is taken as the id of the next job.
  const DWORD next = Play(u"Doc", 1) + 1;
  // A folder at the next job's file path makes the output library's create fail for that job.
  ASSERT_TRUE(CreateDirectoryW(JobFile(next).c_str(), nullptr));
  zwin::gdi::JobSpec spec;
  spec.documentName = u"Doc";
  spec.pages.resize(1);
  zwin::gdi::JobOutcome outcome;
  EXPECT_FALSE(zwin::gdi::RunJob(JobSetup(), spec, &outcome));
  EXPECT_EQ(outcome.error.call, "DrvStartPage");
  EXPECT_EQ(outcome.error.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // No library log exists for the refused job.
  EXPECT_EQ(GetFileAttributesW((JobFile(next) + u".log").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace gr_doc_test
