// Jobs played by the harness through the output library stand-in: the
// block order, the job name and notification lines, the outputs without
// start or write functions, a short write, and a reset inside the job.
#include "doc_fixture.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"

namespace gr_doc_test {
namespace {

// Uses DocTest unchanged; install, play and block helpers come from the shared fixture.
class ProtocolTest : public DocTest {};

TEST_F(ProtocolTest, TwoPageJobIsCompleteAndDecodable) {
  Install();
  // Plays a two-page job; a zero job id means the play failed.
  DWORD job = Play(u"Quarterly report", 2);
  ASSERT_NE(job, 0u);
  std::string bytes = ReadMachineFile(JobFile(job));
  std::vector<Block> blocks = Blocks(bytes);
  // Two text blocks open the job, then each page adds the same four blocks.
  EXPECT_EQ("F3 F3 F4 F0 F5 F1 F4 F0 F5 F1", Order(blocks));
  ASSERT_GE(blocks.size(), 2u);
  // The job text starts at offset 0 of the first block, and the job name has a block of its own.
  EXPECT_EQ(0u, blocks[0].payload.find("\x1B%-12345X@PJL\r\n@PJL JOB\r\n"));
  EXPECT_NE(std::string::npos, blocks[0].payload.find("@PJL ENTER LANGUAGE = ZELM\r\n"));
  EXPECT_EQ("@PJL SET JOBNAME = \"Quarterly report\"\r\n", blocks[1].payload);
  // The closing comment line is the whole payload of the final block.
  EXPECT_EQ("@PJL COMMENT ZELM PAGE END\r\n", blocks.back().payload);
  ZjResult result = {};
  std::string text;
  // The decoder must accept the whole file and count both pages; its error text is streamed on
  // failure.
  EXPECT_TRUE(ZjDecode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ZJ_WHOLE_JOB, &text,
                       &result))
      << result.error;
  EXPECT_EQ(2ul, result.pages);
  std::string id = std::to_string(job);
  // The output library's call log: one StartDocEx with the job id, a start and end pair per page,
  // then EndDoc and Close.
  EXPECT_EQ("StartDocEx " + id + "\r\nStartPage\r\nEndPage\r\nStartPage\r\nEndPage\r\nEndDoc\r\nClose\r\n",
            ReadMachineFile(JobFile(job) + u".log"));
}

TEST_F(ProtocolTest, HarnessJobThroughTheOutputLibrary) {
  Install();
  // The same job played through the harness path; its block order must match the direct play.
  DWORD job = PlayHarness(u"Harness job", 2);
  ASSERT_NE(job, 0u);
  std::string bytes = ReadMachineFile(JobFile(job));
  EXPECT_EQ("F3 F3 F4 F0 F5 F1 F4 F0 F5 F1", Order(Blocks(bytes)));
  ZjResult result = {};
  // No text is wanted here, only the result.
  EXPECT_TRUE(ZjDecode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ZJ_WHOLE_JOB, nullptr,
                       &result))
      << result.error;
  EXPECT_EQ(2ul, result.pages);
}

TEST_F(ProtocolTest, JobNameLine) {
  Install();
  // The 300-character name is cut to 232 bytes; quotes become apostrophes, and CR and LF become
  // spaces.
  struct Case {
    std::u16string name;
    std::string line;
  } cases[] = {
      {std::u16string(300, u'a'), "@PJL SET JOBNAME = \"" + std::string(232, 'a') + "\"\r\n"},
      {u"Say \"hi\"", "@PJL SET JOBNAME = \"Say 'hi'\"\r\n"},
      // A name cannot end the line and add a command.
      {u"x\"\r\n@PJL SET COPIES = 99\r\n", "@PJL SET JOBNAME = \"x'  @PJL SET COPIES = 99  \"\r\n"},
  };
  // Each case plays its own one-page job; block 1 holds the name line, which ends in CR LF with no
  // space before it.
  for (const Case& c : cases) {
    DWORD job = Play(c.name, 1);
    ASSERT_NE(job, 0u);
    std::vector<Block> blocks = Blocks(ReadMachineFile(JobFile(job)));
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(GR_BLOCK_JOB_TEXT, blocks[1].type);
    EXPECT_EQ(c.line, blocks[1].payload);
  }
}

TEST_F(ProtocolTest, JobNameKeepsDoubleByteCharactersWhole) {
  // The code page is set before Install, so the job plays under it.
  Profile([](zwin::MachineProfile& p) { p.ansiCodePage = 932; });
  Install();
  // 231 single bytes, then a double-byte character that would take bytes
  // 232 and 233: it is left out.
  std::u16string name = std::u16string(231, u'a') + u"\u3042b";
  DWORD job = Play(name, 1);
  ASSERT_NE(job, 0u);
  std::vector<Block> blocks = Blocks(ReadMachineFile(JobFile(job)));
  ASSERT_GE(blocks.size(), 2u);
  // The line stops at 231 bytes; the b after the left-out character is gone as well.
  EXPECT_EQ("@PJL SET JOBNAME = \"" + std::string(231, 'a') + "\"\r\n", blocks[1].payload);
}

TEST_F(ProtocolTest, NotificationLine) {
  std::string model = SampleText();
  // Adds two Boolean items to the sample model, each with ON and OFF choices and False as the
  // default.
  for (std::string name : {"ZVX_IDC_UTILITY_CHOICE_NOTIFY_PRINTOUT", "ZVX_IDC_UTILITY_CHOICE_NOTIFY_ERROR"}) {
    model += "*OpenUI *" + name + ": Boolean\n*" + name + " True: \"ON\"\n*" + name + " False: \"OFF\"\n*Default" +
             name + ": False\n*CloseUI: *" + name + "\n";
  }
  Install(model);
  struct Case {
    ULONGLONG errSupport;
    const char* line;
  } cases[] = {{1, "@PJL COMMENT NOTIFICATION = \"0x03\" \r\n"}, {0, "@PJL COMMENT NOTIFICATION = \"0x01\" \r\n"}};
  for (const Case& c : cases) {
    DWORD job = Play(u"Doc", 1, nullptr, [&](GrPdev* device) {
      // Set on the device's settings before the job plays; only item 563 differs between the
      // cases.
      for (WORD item : {530, 531, 562}) ItemSet(device->settings, item, 1);
      ItemSet(device->settings, 563, c.errSupport);
    });
    ASSERT_NE(job, 0u);
    std::vector<Block> blocks = Blocks(ReadMachineFile(JobFile(job)));
    // A third text block carries the notification line.
    EXPECT_EQ("F3 F3 F3 F4 F0 F5 F1", Order(blocks));
    ASSERT_GE(blocks.size(), 3u);
    // errSupport 1 gives 0x03 and errSupport 0 gives 0x01.
    EXPECT_EQ(c.line, blocks[2].payload);
  }
}

TEST_F(ProtocolTest, DeviceModeBlockFollowsTheJudge) {
  // The refresh at document start reloads the model's front functions: the
  // judge's bit 0x100 comes with the model.
  std::string model = SampleText();
  // Only the second field of this value changes; the find below asserts that the sample still
  // carries it.
  const std::string front = "\"10 40 0 2147483647 1 10\"";
  size_t at = model.find(front);
  ASSERT_NE(std::string::npos, at);
  model.replace(at, front.size(), "\"10 296 0 2147483647 1 10\"");
  Install(model);
  DWORD job = Play(u"Doc", 2, nullptr, [](GrPdev* device) {
    ItemSet(device->settings, 601, 1);
    ItemSet(device->settings, 705, 1);
  });
  ASSERT_NE(job, 0u);
  std::vector<Block> blocks = Blocks(ReadMachineFile(JobFile(job)));
  // An F7 block joins after the two text blocks, before the first page.
  EXPECT_EQ("F3 F3 F7 F4 F0 F5 F1 F4 F0 F5 F1", Order(blocks));
  ASSERT_GE(blocks.size(), 3u);
  // Its payload is exactly the devmode size.
  EXPECT_EQ(GetTotalDevmodeSize(), blocks[2].payload.size());
}

TEST_F(ProtocolTest, OutputLibraryVariants) {
  Install();
  // A library without the Ex start: the log then opens with StartDoc and the id, while the blocks
  // stay the same.
  InstallOutputLibrary("zelmspl_nostartdocex.DLL");
  DWORD job = Play(u"Doc", 1);
  ASSERT_NE(job, 0u);
  EXPECT_EQ(0u, ReadMachineFile(JobFile(job) + u".log").find("StartDoc " + std::to_string(job) + "\r\n"));
  EXPECT_EQ("F3 F3 F4 F0 F5 F1", Order(Blocks(ReadMachineFile(JobFile(job)))));

  // Bytes that nothing can take would be lost while the job says it printed.
  InstallOutputLibrary("zelmspl_nowrite.DLL");
  std::string error;
  // With no write function the job fails at DrvStartDoc and Play returns 0.
  EXPECT_EQ(0u, Play(u"Doc", 1, &error));
  EXPECT_EQ("DrvStartDoc", error);
}

TEST_F(ProtocolTest, ShortWriteFailsTheJob) {
  Install();
  // With this printer value the job fails at DrvStartPage rather than at document start, and Play
  // returns 0.
  SetPrinterDword(u"ZelmSplShortAfter", 100);
  std::string error;
  EXPECT_EQ(0u, Play(u"Doc", 2, &error));
  EXPECT_EQ("DrvStartPage", error);
}

TEST_F(ProtocolTest, ResetInsideTheJobWritesTheJobTextAgain) {
  Install();
  Device first, second;
  ASSERT_TRUE(EnableDevice(&first));
  std::u16string name = u"Doc";
  DOC_INFO_1W info = {name.data(), nullptr, nullptr};
  DWORD job = StartDocPrinterW(first.printer, 1, reinterpret_cast<BYTE*>(&info));
  ASSERT_TRUE(DrvStartDoc(&first.surface, name.data(), job));
  ASSERT_TRUE(DrvStartPage(&first.surface));
  ASSERT_TRUE(DrvSendPage(&first.surface));
  // ResetDC: a new device takes the job over; GDI starts its document again.
  second.printer = first.printer;
  ASSERT_TRUE(EnableDevice(&second));
  // State moves to the new device before the old one is disabled.
  ASSERT_TRUE(DrvResetPDEV(first.dhpdev, second.dhpdev));
  DisableDevice(&first);
  ASSERT_TRUE(DrvStartDoc(&second.surface, name.data(), job));
  ASSERT_TRUE(DrvStartPage(&second.surface));
  ASSERT_TRUE(DrvSendPage(&second.surface));
  ASSERT_TRUE(DrvEndDoc(&second.surface, 0));
  EndDocPrinter(second.printer);
  DisableDevice(&second);
  ClosePrinter(second.printer);
  // One output: the job text again before the second page, no second name.
  EXPECT_EQ("F3 F3 F4 F0 F5 F1 F3 F4 F0 F5 F1", Order(Blocks(ReadMachineFile(JobFile(job)))));
  std::string id = std::to_string(job);
  // One StartDocEx and one EndDoc across the reset: the output session is kept.
  EXPECT_EQ("StartDocEx " + id + "\r\nStartPage\r\nEndPage\r\nStartPage\r\nEndPage\r\nEndDoc\r\nClose\r\n",
            ReadMachineFile(JobFile(job) + u".log"));
}

TEST_F(ProtocolTest, SpooledJobNamesTheDocument) {
  Install();
  Device d;
  ASSERT_TRUE(EnableDevice(&d));
  // With EMF spooling set, the name comes from the DOC_INFO given to StartDocPrinterW, not the one
  // passed to DrvStartDoc.
  d.pdev()->emfSpool = 1;
  std::u16string spooled = u"Spooled \"name\"";
  std::u16string given = u"Given";
  DOC_INFO_1W info = {spooled.data(), nullptr, nullptr};
  DWORD job = StartDocPrinterW(d.printer, 1, reinterpret_cast<BYTE*>(&info));
  ASSERT_TRUE(DrvStartDoc(&d.surface, given.data(), job));
  ASSERT_TRUE(DrvStartPage(&d.surface));
  ASSERT_TRUE(DrvSendPage(&d.surface));
  DrvEndDoc(&d.surface, 0);
  EndDocPrinter(d.printer);
  DisableDevice(&d);
  ClosePrinter(d.printer);
  std::vector<Block> blocks = Blocks(ReadMachineFile(JobFile(job)));
  ASSERT_GE(blocks.size(), 2u);
  EXPECT_EQ("@PJL SET JOBNAME = \"Spooled 'name'\"\r\n", blocks[1].payload);
}

TEST_F(ProtocolTest, SendPageWithoutStartPageCountsThePage) {
  Install();
  Device d;
  ASSERT_TRUE(EnableDevice(&d));
  std::u16string name = u"Doc";
  DOC_INFO_1W info = {name.data(), nullptr, nullptr};
  DWORD job = StartDocPrinterW(d.printer, 1, reinterpret_cast<BYTE*>(&info));
  ASSERT_TRUE(DrvStartDoc(&d.surface, name.data(), job));
  // A page sent with no StartPage still counts as page 1; the next StartPage makes it 2.
  ASSERT_TRUE(DrvSendPage(&d.surface));
  EXPECT_EQ(1u, d.pdev()->pageNumber);
  ASSERT_TRUE(DrvStartPage(&d.surface));
  EXPECT_EQ(2u, d.pdev()->pageNumber);
  ASSERT_TRUE(DrvSendPage(&d.surface));
  DrvEndDoc(&d.surface, 0);
  EndDocPrinter(d.printer);
  DisableDevice(&d);
  ClosePrinter(d.printer);
}

TEST_F(ProtocolTest, FirstPageSuppressedKeepsOnlyTheJobText) {
  Install();
  Device d;
  ASSERT_TRUE(EnableDevice(&d));
  // Two pages are played, but only one page's blocks are expected after the two text blocks.
  d.pdev()->firstPageSuppressed = 1;
  std::u16string name = u"Doc";
  DOC_INFO_1W info = {name.data(), nullptr, nullptr};
  DWORD job = StartDocPrinterW(d.printer, 1, reinterpret_cast<BYTE*>(&info));
  ASSERT_TRUE(DrvStartDoc(&d.surface, name.data(), job));
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(DrvStartPage(&d.surface));
    ASSERT_TRUE(DrvSendPage(&d.surface));
  }
  DrvEndDoc(&d.surface, 0);
  EndDocPrinter(d.printer);
  DisableDevice(&d);
  ClosePrinter(d.printer);
  EXPECT_EQ("F3 F3 F4 F0 F5 F1", Order(Blocks(ReadMachineFile(JobFile(job)))));
}

}  // namespace
}  // namespace gr_doc_test
