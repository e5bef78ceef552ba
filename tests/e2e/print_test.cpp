// The sample document printed through the print host's library: the job's
// blocks and texts against golden text, every page rebuilt from the job
// equal to the driver's picture (zelmprint checks that itself), the picture
// equal to the engine's reference, and the options seen in the job.
#include <set>

#include "e2e_fixture.h"

namespace e2e_test {
namespace {

struct JobCase {
  const char* name;
  const char* paper;
  bool colour;
};

class PrintTest : public E2eTest {};

// A colour A4 page is about 100 MB of bands, too much under the sanitizers,
// so the colour job is printed on A6.
TEST_F(PrintTest, SampleJobsMatchTheirGoldenTextAndTheReference) {
  const JobCase cases[] = {{"mono-a4-600", "A4", false}, {"colour-a6-600", "A6", true}};
  Install();
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZpPrintOptions options = Options(c.name);
    options.paper = c.paper;
    options.colour = c.colour;
    ReferenceCheck check;
    check.monochrome = !c.colour;
    check.expectedFormat = c.colour ? BMF_24BPP : BMF_1BPP;
    options.pageHook = CompareWithReference;
    options.hookContext = &check;
    ZpPrintResult result;
    std::string job = Print(options, &result);
    ASSERT_FALSE(job.empty()) << result.error;
    EXPECT_EQ(result.pages, 2u);
    EXPECT_EQ(check.pages, 2u);
    for (const std::string& p : check.problems) ADD_FAILURE() << p;
    JobView view = ViewJob(job);
    ExpectGolden(c.name, view.golden);
    ASSERT_FALSE(view.imageFormats.empty());
    for (unsigned f : view.imageFormats) {
      EXPECT_EQ(f & 0x10, 0u) << "no image is converted to grey";
      if (c.colour)
        EXPECT_GT(f & 0x0F, 2u) << "24-bit colour images";
      else
        EXPECT_EQ(f & 0x0F, 0u) << "1-bit images";
    }
    ASSERT_EQ(result.pictures.size(), 2u);
    ASSERT_EQ(view.pageBegins.size(), 2u);
    for (size_t i = 0; i < result.pictures.size(); i++) {
      unsigned width = 0, height = 0;
      uint64_t hash = 0;
      ASSERT_TRUE(PngSize(result.pictures[i], &width, &height, &hash)) << result.pictures[i];
      EXPECT_EQ(static_cast<long>(width), view.pageBegins[i].width);
      EXPECT_EQ(static_cast<long>(height), view.pageBegins[i].length);
      ASSERT_EQ(check.pictureHashes.size(), 2u);
      EXPECT_EQ(hash, check.pictureHashes[i]) << "the picture's pixels are the page's";
    }
  }
}

// Colour process 2 bands a monochrome job in 24 bits; the bands go out as
// 8-bit grey, and zelmprint rebuilds them as the grey of the driver's picture.
TEST_F(PrintTest, ColourProcessTwoSendsGreyBands) {
  Install([](std::string* model) { SetNumericDefault(model, "ZVX_IDC_USER_OTHERS_CHOICE_APPLICATION", "2"); });
  ZpPrintOptions options = Options("process2");
  options.paper = "A6";
  ReferenceCheck check;
  check.monochrome = true;
  check.expectedFormat = BMF_24BPP;
  options.pageHook = CompareWithReference;
  options.hookContext = &check;
  ZpPrintResult result;
  std::string job = Print(options, &result);
  ASSERT_FALSE(job.empty()) << result.error;
  EXPECT_EQ(check.pages, 2u);
  JobView view = ViewJob(job);
  ASSERT_FALSE(view.imageFormats.empty());
  for (unsigned f : view.imageFormats) EXPECT_EQ(f, 0x32u) << "8-bit grey, no palette";
}

TEST_F(PrintTest, CopiesLandscapeAndResolutionReachTheJob) {
  Install();
  ZpPrintOptions options = Options("options");
  options.paper = "A6";
  options.copies = 3;
  options.landscape = true;
  options.resolution = 1200;
  ZpPrintResult result;
  std::string job = Print(options, &result);
  ASSERT_FALSE(job.empty()) << result.error;
  JobView view = ViewJob(job);
  ASSERT_GE(view.texts.size(), 2u);
  EXPECT_NE(view.texts[0].find("@PJL SET COPIES = 3 \r\n"), std::string::npos) << view.texts[0];
  EXPECT_NE(view.texts[0].find("@PJL SET RESOLUTION = 1200 \r\n"), std::string::npos) << view.texts[0];
  std::string pageText;
  for (const std::string& t : view.texts)
    if (t.find("ORIENTATION") != std::string::npos) pageText = t;
  EXPECT_NE(pageText.find("@PJL SET ORIENTATION = LANDSCAPE \r\n"), std::string::npos) << pageText;
  ASSERT_EQ(view.pageBegins.size(), 2u);
  for (const JobView::PageBegin& p : view.pageBegins) {
    EXPECT_EQ(p.xdpi, 1200u);
    EXPECT_EQ(p.ydpi, 1200u);
    EXPECT_GT(p.width, p.length) << "landscape";
  }
}

// An application's job fields: escapes 111 and 112 before the document
// starts reach the job text through the settings refresh.
TEST_F(PrintTest, UserCodeAndOwnerReachTheJobText) {
  Install();
  ZpPrintOptions options = Options("fields");
  options.paper = "A6";
  options.userCode = "1234";
  options.owner = "Ann";
  ZpPrintResult result;
  std::string job = Print(options, &result);
  ASSERT_FALSE(job.empty()) << result.error;
  JobView view = ViewJob(job);
  ASSERT_FALSE(view.texts.empty());
  EXPECT_NE(view.texts[0].find("@PJL SET JOBUSERCODE = \"1234\" \r\n"), std::string::npos) << view.texts[0];
  EXPECT_NE(view.texts[0].find("@PJL SET OWNER = \"Ann\" \r\n"), std::string::npos) << view.texts[0];
}

// The stand-in filter passes the job on unchanged and logs the chain it was given.
TEST_F(PrintTest, TheSameJobThroughTheOutputFilter) {
  Install();
  ZpPrintOptions plain = Options("plain");
  plain.paper = "A6";
  ZpPrintResult result;
  std::string direct = Print(plain, &result);
  ASSERT_FALSE(direct.empty()) << result.error;
  ZpPrintOptions filtered = Options("filtered");
  filtered.paper = "A6";
  filtered.filter = true;
  std::string through = Print(filtered, &result);
  ASSERT_FALSE(through.empty()) << result.error;
  EXPECT_TRUE(direct == through) << "the filter changed the job";
  std::u16string dir = zwin::setup::DriverDirectory();
  std::string narrowDir(dir.begin(), dir.end());
  std::string log = ReadMachineFile(dir + u"zelmfilter.DLL.log");
  EXPECT_NE(log.find("Chain 0 " + narrowDir + "zelmfilter.DLL\r\nChain 1 " + narrowDir + "zelmspl.DLL\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Bytes " + std::to_string(through.size()) + "\r\n"), std::string::npos) << log;
  // A print without --filter takes the registration away again.
  ZpPrintOptions again = Options("again");
  again.paper = "A6";
  ASSERT_FALSE(Print(again, &result).empty()) << result.error;
  EXPECT_EQ(ReadMachineFile(dir + u"ZELMPLUG.ini"), "");
}

TEST_F(PrintTest, AFailingOutputReportsNoJob) {
  Install();
  DWORD after = 20000;
  ASSERT_EQ(zwin::setup::SetPrinterData(ZP_PRINTER_NAME, u"PrinterDriverData", u"ZelmSplFailAfter", REG_DWORD,
                                        std::vector<BYTE>(reinterpret_cast<BYTE*>(&after),
                                                          reinterpret_cast<BYTE*>(&after) + sizeof(after))),
            static_cast<DWORD>(ERROR_SUCCESS));
  ZpPrintOptions options = Options("failing");
  options.paper = "A6";
  ZpPrintResult result;
  EXPECT_EQ(ZpPrint(options, &result), 0);
  EXPECT_NE(result.error.find("Drv"), std::string::npos) << result.error;
  EXPECT_EQ(result.jobId, 0u);
  EXPECT_TRUE(result.pictures.empty());
  EXPECT_FALSE(std::filesystem::exists(options.out));
}

// A print that finds no room for its job (a file-size limit in the job, or
// in the spooler's own file before the job starts) fails as a disk-full and
// leaves no job file behind.
TEST_F(PrintTest, APrintWithoutRoomLeavesNoJobFile) {
  Install();
  for (long limit : {4000000L, 100000L, 5000L}) {
    SCOPED_TRACE(limit);
    const int failed = zwin_test::ExitCodeUnderFileSizeLimit(limit, [&] {
      ZpPrintOptions options = Options("limited");
      options.paper = "A4";
      ZpPrintResult result;
      if (ZpPrint(options, &result) != 0) return 1;
      return result.error.find("(error 112)") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(failed, 0);
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/c/ZELM/Jobs"))
      EXPECT_NE(entry.path().extension(), ".zelm") << entry.path();
  }
}

// Links planted at the next jobs' names and logs, symbolic and second names
// of outside files: the job is refused and the outside files stay as they
// were.
TEST_F(PrintTest, LinksAtTheNextJobsNamesAreNeverWrittenThrough) {
  Install();
  const std::u16string outside[] = {u"C:\\Windows\\System32\\outA.dat", u"C:\\Windows\\System32\\outB.dat"};
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "second names" : "symbolic links");
    for (const std::u16string& o : outside) {
      HANDLE h = CreateFileW(o.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      DWORD n = 0;
      ASSERT_TRUE(WriteFile(h, "outside", 7, &n, nullptr));
      CloseHandle(h);
    }
    for (int i = 1; i <= 8; ++i) {
      const std::string id = std::to_string(i);
      const std::u16string job = std::u16string(ZP_JOB_FOLDER) + u"\\" + std::u16string(id.begin(), id.end()) + u".zelm";
      for (int k = 0; k < 2; ++k) {
        const std::u16string name = k ? job + u".log" : job;
        DeleteFileW(name.c_str());
        ASSERT_TRUE(hard ? CreateHardLinkW(name.c_str(), outside[k].c_str(), nullptr)
                         : CreateSymbolicLinkW(name.c_str(), outside[k].c_str(), 0));
      }
    }
    ZpPrintOptions options = Options("linked");
    options.paper = "A6";
    ZpPrintResult result;
    EXPECT_EQ(ZpPrint(options, &result), 0);
    for (const std::u16string& o : outside) EXPECT_EQ(ReadMachineFile(o), "outside");
  }
}

// Plain files of another user at the next jobs' names: each print takes the
// next free number, its copy is the job it wrote, and the files stay as they
// were. A folder at a job's name refuses the job where it starts, with the
// output library's error, and leaves no log.
TEST_F(PrintTest, PlainFilesAtTheNextJobsNamesAreNeverWrittenInto) {
  Install();
  const std::string jobs = Root() + "/c/ZELM/Jobs/";
  for (int i = 1; i <= 8; ++i) {
    std::ofstream(jobs + std::to_string(i) + ".zelm", std::ios::binary) << "another user's job " << i;
    std::filesystem::permissions(jobs + std::to_string(i) + ".zelm", static_cast<std::filesystem::perms>(0666));
  }
  std::set<std::string> landed;
  for (int print = 0; print < 2; ++print) {
    ZpPrintOptions options = Options("planted" + std::to_string(print));
    options.paper = "A6";
    ZpPrintResult result;
    const std::string job = Print(options, &result);
    ASSERT_FALSE(job.empty()) << result.error;
    EXPECT_EQ(ViewJob(job).pageBegins.size(), 2u);
    for (const auto& entry : std::filesystem::directory_iterator(jobs))
      if (entry.path().extension() == ".zelm" && ReadHostFile(entry.path()) == job)
        landed.insert(entry.path().stem().string());
  }
  EXPECT_EQ(landed, (std::set<std::string>{"9", "10"}));
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(ReadHostFile(jobs + std::to_string(i) + ".zelm"), "another user's job " + std::to_string(i));
    EXPECT_FALSE(std::filesystem::exists(jobs + std::to_string(i) + ".zelm.log")) << i;
  }

  std::filesystem::create_directory(jobs + "11.zelm");
  ZpPrintOptions options = Options("refused");
  options.paper = "A6";
  ZpPrintResult result;
  EXPECT_EQ(ZpPrint(options, &result), 0);
  EXPECT_NE(result.error.find("DrvStartDoc failed"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("(error 5)"), std::string::npos) << result.error;
  EXPECT_FALSE(std::filesystem::exists(jobs + "11.zelm.log"));
  EXPECT_FALSE(std::filesystem::exists(options.out));
}

// Without --png and --check the print writes the job and nothing else.
TEST_F(PrintTest, WithoutPicturesOrCheckOnlyTheJobIsWritten) {
  Install();
  ZpPrintOptions options = Options("plain");
  options.paper = "A6";
  options.pictures = false;
  options.check = false;
  // Progress: each finished page with the job's bytes so far.
  std::vector<std::string> progress;
  options.progressContext = &progress;
  options.progress = [](void* context, unsigned page, unsigned pages, unsigned long long bytes) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(page) + "/" + std::to_string(pages) +
                                                               (bytes > 0 ? " bytes" : " none"));
  };
  ZpPrintResult result;
  std::string job = Print(options, &result);
  ASSERT_FALSE(job.empty()) << result.error;
  EXPECT_EQ(progress, (std::vector<std::string>{"1/2 bytes", "2/2 bytes"}));
  EXPECT_TRUE(result.pictures.empty());
  EXPECT_EQ(result.bytes, job.size());
  EXPECT_EQ(ViewJob(job).pageBegins.size(), 2u);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(out_)) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"plain.zelm"});
}

// Where the damage goes: one bit of the second page's first plain image
// record, and the page pixel it shows. A page's records are read from the
// joined payloads of a run of F5 blocks, so a record's offset in that run
// leads back to the job.
struct Damage {
  std::string* job = nullptr;
  std::vector<ZjBlock> run, lastRun;  // F5 blocks of the run being read, and of the one before
  bool done = false;
  long x = -1, y = -1;
};

int DamageBlock(void* context, const ZjBlock* block) {
  auto* d = static_cast<Damage*>(context);
  if (block->type == 0xF5) {
    d->run.push_back(*block);
  } else if (!d->run.empty()) {
    // The run's records are walked right after this block.
    d->lastRun = d->run;
    d->run.clear();
  }
  return 1;
}

int DamageRecord(void* context, const ZjRecord* record) {
  auto* d = static_cast<Damage*>(context);
  ZjImage image;
  if (d->done || record->page != 2 || !ZjReadImage(record, &image)) return 1;
  if ((image.format0 & 0xF) != 0 || image.width != image.pixelsPerRow || image.height != image.rows ||
      image.sourceX != 0 || image.sourceY != 0 || image.x < 0 || image.y < 0)
    return 1;
  size_t at = record->offset + static_cast<size_t>(image.bits - record->data) + image.rowBytes * (image.rows / 2);
  for (const ZjBlock& b : d->lastRun.empty() ? d->run : d->lastRun) {
    if (at < b.length) {
      size_t bits = b.offset + at;
      (*d->job)[bits] = static_cast<char>((*d->job)[bits] ^ 0x80);
      d->x = image.x;
      d->y = image.y + image.rows / 2;
      d->done = true;
      return 1;
    }
    at -= b.length;
  }
  return 1;
}

void DamageSecondPage(void* context, std::string* job) {
  auto* d = static_cast<Damage*>(context);
  d->job = job;
  std::string copy = *job;  // the walk reads a copy while the job is changed
  ZjWalker walker = {d, DamageBlock, DamageRecord};
  ZjWalk(reinterpret_cast<const unsigned char*>(copy.data()), copy.size(), &walker);
}

TEST_F(PrintTest, TheCheckNamesThePageBandAndPixelOfADamagedImage) {
  Install();
  ZpPrintOptions options = Options("damaged");
  options.paper = "A6";
  Damage damage;
  options.jobHook = DamageSecondPage;
  options.jobHookContext = &damage;
  ZpPrintResult result;
  EXPECT_EQ(ZpPrint(options, &result), 0);
  ASSERT_TRUE(damage.done) << "no plain image on page 2";
  EXPECT_NE(result.error.find("page 2 rebuilt from the job differs from the driver's picture in band "),
            std::string::npos)
      << result.error;
  EXPECT_NE(result.error.find(") in 1 pixel, the first at " + std::to_string(damage.x) + "," +
                              std::to_string(damage.y) + " ("),
            std::string::npos)
      << result.error;
  EXPECT_FALSE(std::filesystem::exists(options.out));
}

TEST_F(PrintTest, APictureThatCannotBeWrittenFailsThePrintAndLeavesNoJob) {
  Install();
  ZpPrintOptions options = Options("blocked");
  options.paper = "A6";
  // A folder where the first page's picture would go.
  std::filesystem::create_directory(out_ + "/blocked-page-1.png");
  ZpPrintResult result;
  EXPECT_EQ(ZpPrint(options, &result), 0);
  EXPECT_EQ(result.error, "writing the picture " + out_ + "/blocked-page-1.png failed: Is a directory");
  EXPECT_FALSE(std::filesystem::exists(options.out));
  for (const auto& entry : std::filesystem::directory_iterator(out_))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// Install initialises the printer: the log file name and the font tables in
// printer data, the settings ini in the hidden data folder; a second install
// changes nothing more.
TEST_F(PrintTest, TheInstalledPrinterIsInitialised) {
  std::string written;
  std::string message;
  ASSERT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message, &written), 1) << message;
  HANDLE printer = nullptr;
  std::u16string name = ZP_PRINTER_NAME;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  for (const char16_t* value : {u"LogFileName", u"DeviceFontNum", u"OptionFontNum", u"FontTableNum",
                                u"DefFontTableNum", u"LastFontTableNum", u"ZELMPrinterName"}) {
    DWORD type = 0, needed = 0;
    BYTE buffer[512];
    EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, buffer, sizeof(buffer), &needed),
              static_cast<DWORD>(ERROR_SUCCESS))
        << std::string(value, value + std::char_traits<char16_t>::length(value));
  }
  ClosePrinter(printer);
  EXPECT_NE(written.find("data folder C:\\_zelm\n  zelmcfg.ini\n"), std::string::npos) << written;
  EXPECT_NE(written.find("  LogFileName = zelmgr.log\n"), std::string::npos) << written;
  DWORD attributes = GetFileAttributesW(u"C:\\_zelm");
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  const std::string ini = ReadHostFile(Root() + "/c/_zelm/zelmcfg.ini");
  EXPECT_NE(ini.find("[ZELM Sample]"), std::string::npos);

  std::string again;
  ASSERT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message, &again), 1) << message;
  EXPECT_EQ(again, written);
  // Installing again is an upgrade: it takes back the per-user correction
  // mark the user check set, which leaves that section empty behind.
  std::string after = ReadHostFile(Root() + "/c/_zelm/zelmcfg.ini");
  const std::string emptyCommon = "[COMMON]\r\n";
  if (after.size() >= emptyCommon.size() &&
      after.compare(after.size() - emptyCommon.size(), emptyCommon.size(), emptyCommon) == 0)
    after.resize(after.size() - emptyCommon.size());
  EXPECT_EQ(after, ini);
}

// Printer data written by hand over what initialisation wrote: a log file
// name, two device fonts and a substitution table.
TEST_F(PrintTest, PrinterDataGivesTheFontAndLogFileLines) {
  Install();
  auto set = [](const char16_t* name, DWORD type, const void* data, size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    ASSERT_EQ(zwin::setup::SetPrinterData(ZP_PRINTER_NAME, u"PrinterDriverData", name, type,
                                          std::vector<BYTE>(bytes, bytes + size)),
              static_cast<DWORD>(ERROR_SUCCESS))
        << std::string(name, name + std::char_traits<char16_t>::length(name));
  };
  auto text32 = [](const std::u16string& s, char16_t* to) {
    for (size_t i = 0; i < s.size() && i < 32; i++) to[i] = s[i];
  };
  std::u16string log = u"C:\\ZELM\\sample.log";
  set(u"LogFileName", REG_SZ, log.c_str(), (log.size() + 1) * sizeof(char16_t));
  struct Font {
    DWORD id;
    char16_t name[32];
  } fonts[2] = {};
  static_assert(sizeof(Font) == 68);
  fonts[0].id = 3;
  text32(u"Courier", fonts[0].name);
  fonts[1].id = 12;
  text32(u"Letter Gothic", fonts[1].name);
  SHORT count = 2;
  set(u"DeviceFontNum", REG_BINARY, &count, sizeof(count));
  set(u"DeviceFont", REG_BINARY, fonts, sizeof(fonts));
  char16_t face[32] = {}, device[32] = {};
  text32(u"Arial", face);
  text32(u"Helvetica", device);
  count = 1;
  set(u"FontTableNum", REG_BINARY, &count, sizeof(count));
  set(u"TTFontTable1", REG_BINARY, face, sizeof(face));
  set(u"DevFontTable1", REG_BINARY, device, sizeof(device));

  ZpPrintOptions options = Options("initialised");
  options.paper = "A6";
  ZpPrintResult result;
  std::string job = Print(options, &result);
  ASSERT_FALSE(job.empty()) << result.error;
  JobView view = ViewJob(job);
  ASSERT_FALSE(view.texts.empty());
  const std::string& text = view.texts[0];
  EXPECT_NE(text.find("@PJL SET LOGFILE = \"C:\\ZELM\\sample.log\" \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("@PJL SET DRIVERFILE = \"C:\\ZELM\\sample.DLL\" \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("@PJL SET SUBFONTTABLE = \"Arial+Helvetica\" \r\n"
                      "@PJL SET DEVFONTID = \"3+Courier/12+Letter Gothic\" \r\n"),
            std::string::npos)
      << text;
}

// An administrator's batch-install ini prepares the printer once: the
// bundle's presets listed, the user values handed over, the consumed keys deleted, the
// status library registered; without one the driver's bundle is listed.
TEST_F(PrintTest, BatchInstallPreparesThePrinterOnce) {
  const std::string batch = Root() + "-batch.ini";
  std::ofstream(batch) << "[ZELM Sample]\r\nDefaultQst=zelmdef.qsb\r\nSetUserCode=12345678\r\nSetUserID=admin01\r\n";
  std::string message, written, listing;
  ASSERT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message, &written, batch), 1) << message;
  std::filesystem::remove(batch);
  ASSERT_EQ(ZpListPresets(Root(), &message, &listing), 1) << message;
  EXPECT_NE(listing.find("preset 0: Draft (C:\\_zelm\\zelmdef1.qsr)\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("preset 1: Booklet (C:\\_zelm\\zelmdef2.qsr)\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("quality list 0: Fine text"), std::string::npos) << listing;
  const std::string zelm = ReadHostFile(Root() + "/c/Windows/System32/zelm.ini");
  EXPECT_EQ(zelm.find("SetUserCode"), std::string::npos) << zelm;
  EXPECT_EQ(zelm.find("SetUserID"), std::string::npos) << zelm;
  EXPECT_EQ(zelm.find("DefaultQst="), std::string::npos) << zelm;
  EXPECT_NE(zelm.find("BatchInstallDone=1"), std::string::npos) << zelm;
  EXPECT_NE(zelm.find("DrvInstSet="), std::string::npos) << zelm;  // values handed to the job-information plug-in
  const std::string db = ReadHostFile(Root() + "/c/Windows/System32/qltdb.ini");
  EXPECT_NE(db.find("[ZELM C700]"), std::string::npos) << db;
  EXPECT_NE(db.find("ResDll=devstat64.dll"), std::string::npos) << db;
}

}  // namespace
}  // namespace e2e_test
