// The harness playing GDI against the recording test driver: the order of
// GDI's calls in raster and vector jobs, the reset sequence, pages started by
// the driver, band ends, refusals, simplification, and GDI's other questions.
#include <algorithm>
#include <cstring>

#include "harness_fixture.h"

namespace {

using gdi_test::FillPathOp;
using gdi_test::FillRect;
using gdi_test::HarnessTest;
using gdi_test::RectPath;
using gdi_test::TextOp;
using zwin::gdi::DrawKind;
using zwin::gdi::DrawOp;
using zwin::gdi::Harness;
using zwin::gdi::HarnessState;
using zwin::gdi::JobOutcome;
using zwin::gdi::JobSpec;
using zwin::gdi::PageOutcome;
using zwin::gdi::PageSpec;

using Journal = std::vector<std::string>;

// Concatenates journal fragments in order, to build an expected call sequence.
Journal Join(std::initializer_list<Journal> parts) {
  Journal out;
  for (const Journal& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The driver is enabled in this order, and kClose undoes it in the reverse order.
const Journal kOpen = {"DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface"};
const Journal kClose = {"DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"};

// Each page's picture belongs to the caller, and this deletes the pictures that were produced.
void DeletePictures(JobOutcome* out) {
  for (PageOutcome& p : out->pages)
    if (p.picture) EngDeleteSurface(p.picture);
}

TEST_F(HarnessTest, TwoPageRasterJobInGdiOrder) {
  RecConfig c;  // banded 24 bits, 64 x 100 in bands of 32
  Configure(c);
  PageSpec page;
  page.ops.push_back(FillRect(RECTL{10, 10, 50, 50}, 0x000000));      // bands 0 and 32, through DrvBitBlt
  page.ops.push_back(FillPathOp(RectPath(RECTL{5, 70, 20, 90}), 0));  // band 64, by the engine (not hooked)
  JobSpec job;
  job.pages = {page, page};
  JobOutcome out;
  ASSERT_TRUE(zwin::gdi::RunJob(JobSetup(), job, &out)) << out.error.call;
  std::string start = "DrvStartDoc job=" + std::to_string(out.jobId);
  // Each DrvNextBand entry names the top of the next band, and -1,-1 ends the page. The band at 96
  // holds no operation, because a height of 100 still needs a fourth band.
  Journal onePage = {"DrvStartPage",      "DrvStartBanding",      "DrvBitBlt",   "DrvNextBand 0,32",
                     "DrvBitBlt",         "DrvNextBand 0,64",     "EngFillPath", "DrvNextBand 0,96",
                     "DrvNextBand -1,-1", "DrvSendPage by-driver"};
  EXPECT_EQ(zwin::test::JournalTake(), Join({kOpen, {start}, onePage, onePage, {"DrvEndDoc"}, kClose}));
  ASSERT_EQ(out.pages.size(), 2u);
  // The bands start at tops 0, 32, 64 and 96.
  EXPECT_EQ(out.pages[0].bands.size(), 4u);
  // The rectangle spans rows 10..49, so it meets bands 0 and 32 and is drawn once in each.
  EXPECT_EQ(out.pages[0].ops[0].steps, (std::vector<std::string>{"DrvBitBlt", "DrvBitBlt"}));
  EXPECT_EQ(out.pages[0].ops[1].steps, (std::vector<std::string>{"EngFillPath"}));
  DeletePictures(&out);
}

TEST_F(HarnessTest, TwoPageVectorJobInGdiOrder) {
  RecConfig c;
  c.surface = RecDevice;
  c.hooks = 0x24EB;
  Configure(c);
  PageSpec page;
  page.ops.push_back(FillRect(RECTL{10, 10, 50, 50}, 0x0000FF));
  page.ops.push_back(FillPathOp(RectPath(RECTL{5, 70, 20, 90}), 0));
  page.ops.push_back(TextOp(u"AB", POINTL{4, 60}, 77));
  JobSpec job;
  job.pages = {page, page};
  JobOutcome out;
  ASSERT_TRUE(zwin::gdi::RunJob(JobSetup(), job, &out)) << out.error.call;
  std::string start = "DrvStartDoc job=" + std::to_string(out.jobId);
  // GDI asks the glyph mode once per font and device.
  // The driver draws its device page with the engine, which shows after its calls.
  Journal first = {"DrvStartPage", "DrvBitBlt",  "DrvFillPath lines", "EngFillPath", "DrvGetGlyphMode font=77",
                   "DrvTextOut",   "EngTextOut", "DrvSendPage"};
  // The second page lacks DrvGetGlyphMode, because the answer for font 77 was already known.
  Journal second = {"DrvStartPage", "DrvBitBlt",  "DrvFillPath lines", "EngFillPath",
                    "DrvTextOut",   "EngTextOut", "DrvSendPage"};
  EXPECT_EQ(zwin::test::JournalTake(), Join({kOpen, {start}, first, second, {"DrvEndDoc"}, kClose}));
  EXPECT_EQ(out.pages[0].picture, nullptr) << "a device surface has no picture of its own";
}

TEST_F(HarnessTest, ResetSequenceCarriesTheJobToTheNewDevice) {
  RecConfig c;
  c.surface = RecBitmap;
  Configure(c);
  Harness* h = zwin::gdi::CreateHarness(JobSetup());
  ASSERT_TRUE(zwin::gdi::HarnessLoad(h));
  ASSERT_TRUE(zwin::gdi::HarnessEnable(h));
  ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h, u"Reset"));
  HarnessState before;
  zwin::gdi::GetHarnessState(h, &before);
  zwin::test::JournalTake();

  // A zeroed DEVMODEW with only its size set.
  std::vector<BYTE> devmode(sizeof(DEVMODEW), 0);
  reinterpret_cast<DEVMODEW*>(devmode.data())->dmSize = sizeof(DEVMODEW);
  ASSERT_TRUE(zwin::gdi::HarnessReset(h, devmode)) << zwin::gdi::HarnessLastError(h).call;
  std::string start = "DrvStartDoc job=" + std::to_string(before.jobId);
  // The new PDEV is enabled and given the old one through DrvResetPDEV before the old surface and
  // PDEV are disabled. DrvStartDoc then reopens the same job on the new device.
  EXPECT_EQ(zwin::test::JournalTake(), (Journal{"DrvEnablePDEV", "DrvResetPDEV", "DrvCompletePDEV", "DrvEnableSurface",
                                                "DrvDisableSurface", "DrvDisablePDEV", start}));
  HarnessState after;
  zwin::gdi::GetHarnessState(h, &after);
  EXPECT_NE(after.dhpdev, before.dhpdev);
  EXPECT_NE(after.hdev, before.hdev);
  EXPECT_EQ(after.jobId, before.jobId);
  EXPECT_TRUE(after.documentOpen);

  // The new device takes the rest of the job.
  PageSpec page;
  page.ops.push_back(FillRect(RECTL{0, 0, 8, 8}, 0));
  EXPECT_TRUE(zwin::gdi::HarnessPage(h, page, nullptr));
  EXPECT_TRUE(zwin::gdi::HarnessEndDoc(h));
  // Pages and the end of the document now go to the device that replaced the old one.
  EXPECT_EQ(Calls(zwin::test::JournalTake()), (Journal{"DrvStartPage", "DrvBitBlt", "DrvSendPage", "DrvEndDoc"}));

  // A driver refusing the reset keeps the old device.
  ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h, u"Again"));
  // Makes the driver refuse the next DrvResetPDEV, so the failure path can be checked.
  SetResult("DrvResetPDEV", FALSE);
  zwin::gdi::GetHarnessState(h, &before);
  EXPECT_FALSE(zwin::gdi::HarnessReset(h, devmode));
  EXPECT_EQ(zwin::gdi::HarnessLastError(h).call, "DrvResetPDEV");
  zwin::gdi::GetHarnessState(h, &after);
  EXPECT_EQ(after.dhpdev, before.dhpdev);
  zwin::gdi::DeleteHarness(h);
}

TEST_F(HarnessTest, PageStartedByTheDriverUnderEmfSpooling) {
  RecConfig c;
  c.emfSpool = TRUE;
  // A page height of 40 gives bands at 0 and 32.
  c.pageHeight = 40;
  Configure(c);
  Harness* h = zwin::gdi::CreateHarness(JobSetup());
  ASSERT_TRUE(zwin::gdi::HarnessLoad(h) && zwin::gdi::HarnessEnable(h) && zwin::gdi::HarnessStartDoc(h, u"EMF"));
  zwin::test::JournalTake();
  PageSpec page;
  // The driver is left to start the page, which it does after DrvStartBanding, as the journal
  // shows.
  page.startPage = false;
  PageOutcome out;
  ASSERT_TRUE(zwin::gdi::HarnessPage(h, page, &out));
  EXPECT_EQ(zwin::test::JournalTake(), (Journal{"DrvStartBanding", "DrvStartPage by-driver", "DrvNextBand 0,32",
                                                "DrvNextBand -1,-1", "DrvSendPage by-driver"}));
  // The outcome is reused for the next page, so this picture is deleted first.
  EngDeleteSurface(out.picture);
  // When GDI started the page, the driver does not start it again.
  page.startPage = true;
  ASSERT_TRUE(zwin::gdi::HarnessPage(h, page, &out));
  EXPECT_EQ(Calls(zwin::test::JournalTake()),
            (Journal{"DrvStartPage", "DrvStartBanding", "DrvNextBand", "DrvNextBand", "DrvSendPage"}));
  EngDeleteSurface(out.picture);
  zwin::gdi::DeleteHarness(h);
}

TEST_F(HarnessTest, PatternBrushRealisedOnceAcrossBands) {
  Configure(RecConfig{});
  // Rows 20..49 fall in both bands 0 and 32, so the brush is used twice but realised once.
  DrawOp op = FillRect(RECTL{0, 20, 40, 50}, 0);  // bands 0 and 32
  op.brush.kind = zwin::gdi::BrushSpec::Kind::Hatch;
  op.brush.hatch = HS_CROSS;
  JobSpec job;
  // The first member of PageSpec is its list of operations.
  job.pages = {PageSpec{{op}}};
  JobOutcome out;
  ASSERT_TRUE(zwin::gdi::RunJob(JobSetup(), job, &out));
  Journal journal = zwin::test::JournalTake();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "DrvBitBlt"), 2);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "DrvRealizeBrush"), 1);
  DeletePictures(&out);
}

TEST_F(HarnessTest, PageHeightAnExactMultipleOfTheBandHeight) {
  RecConfig c;
  c.pageHeight = 96;
  c.bandHeight = 32;
  Configure(c);
  PageSpec page;
  // Rows 90..95 lie wholly in band 64, the last band inside the page.
  page.ops.push_back(FillRect(RECTL{0, 90, 64, 96}, 0));  // the last rows of the page
  JobSpec job;
  job.pages = {page};
  JobOutcome out;
  ASSERT_TRUE(zwin::gdi::RunJob(JobSetup(), job, &out));
  // Even with 96 = 3 * 32 there is a fourth band, starting at 96, which is the page height.
  ASSERT_EQ(out.pages[0].bands.size(), 4u);
  const LONG tops[] = {0, 32, 64, 96};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out.pages[0].bands[i].y, tops[i]);
  // The band beyond the page is empty: the fill is drawn once.
  EXPECT_EQ(out.pages[0].ops[0].steps.size(), 1u);
  ULONG v = 0;
  SURFOBJ* pic = EngLockSurface(out.pages[0].picture);
  // The last row of the page carries the black fill.
  zwin::gdi::GetSurfacePixel(pic, 3, 95, &v);
  EXPECT_EQ(v, 0u);
  EngUnlockSurface(pic);
  DeletePictures(&out);
}

TEST_F(HarnessTest, RefusedDocumentAndPageCallsStopTheJobAndNameTheCall) {
  struct Case {
    ULONG surface;
    const char* refused;
    bool aborted;  // a document was open, so GDI ended it as aborted
    // The number of DrvStartPage calls expected before the refusal stops the job. It is 0 before
    // the first page, 1 during it, and 2 when DrvEndDoc is refused after both pages.
    long startPages;
  };
  const Case cases[] = {
      {RecBanded, "DrvEnableDriver", false, 0},  {RecBanded, "DrvEnablePDEV", false, 0},
      {RecBanded, "DrvEnableSurface", false, 0}, {RecBanded, "DrvStartDoc", true, 0},
      {RecBanded, "DrvStartPage", true, 1},      {RecBanded, "DrvStartBanding", true, 1},
      {RecBanded, "DrvNextBand", true, 1},       {RecBitmap, "DrvSendPage", true, 1},
      {RecDevice, "DrvSendPage", true, 1},       {RecBanded, "DrvEndDoc", false, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.refused << " on surface " << k.surface);
    Export<PFN_RecReset>("RecReset")();
    RecConfig c;
    c.surface = k.surface;
    // A device surface is given the hook set used by the other device tests, and the other
    // surfaces keep the default hooks.
    c.hooks = k.surface == RecDevice ? 0x24EB : c.hooks;
    Configure(c);
    SetResult(k.refused, FALSE);
    JobSpec job;
    job.pages = {PageSpec{}, PageSpec{}};
    JobOutcome out;
    EXPECT_FALSE(zwin::gdi::RunJob(JobSetup(), job, &out));
    EXPECT_EQ(out.error.call, k.refused);
    Journal journal = zwin::test::JournalTake();
    // An aborted document shows as "DrvEndDoc abort" in the journal.
    bool aborted = std::find(journal.begin(), journal.end(), "DrvEndDoc abort") != journal.end();
    EXPECT_EQ(aborted, k.aborted);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "DrvStartPage"), k.startPages)
        << "no further page after the refusal";
    if (k.aborted) {
      // The spooler's job went with it.
      HANDLE printer;
      OpenPrinterW(const_cast<LPWSTR>(gdi_test::kRecPrinter), &printer, nullptr);
      DWORD needed = 0;
      // A job id that is no longer known makes GetJobW fail with ERROR_INVALID_PARAMETER.
      EXPECT_FALSE(GetJobW(printer, out.jobId, 1, nullptr, 0, &needed));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      ClosePrinter(printer);
    }
    DeletePictures(&out);
  }
}

TEST_F(HarnessTest, EngineVersionAndShortRecordAtDrvEnableDriver) {
  struct Case {
    ULONG version, size;
    DWORD error;
  };
  // The first case offers an engine version that is answered with ERROR_BAD_DRIVER_LEVEL. The
  // second gives a 15-byte enable record and is answered with ERROR_INVALID_PARAMETER.
  const Case cases[] = {{0x0002FFFF, sizeof(DRVENABLEDATA), ERROR_BAD_DRIVER_LEVEL},
                        {DDI_DRIVER_VERSION_NT5_01, 15, ERROR_INVALID_PARAMETER}};
  for (const Case& k : cases) {
    zwin::gdi::HarnessSetup s = JobSetup();
    s.engineVersion = k.version;
    s.enableDataSize = k.size;
    JobOutcome out;
    EXPECT_FALSE(zwin::gdi::RunJob(s, JobSpec{}, &out));
    EXPECT_EQ(out.error.call, "DrvEnableDriver");
    EXPECT_EQ(out.error.error, k.error);
    // After the refused DrvEnableDriver, nothing else is called, not even DrvDisableDriver.
    EXPECT_EQ(zwin::test::JournalTake(), (Journal{"DrvEnableDriver"})) << "not enabled, not disabled";
  }
}

// What GDI does when a hooked drawing call answers FALSE: simpler calls, and
// the engine last; on a device surface the engine reads the area back
// through DrvCopyBits and writes it back.
TEST_F(HarnessTest, DrawingCallAnsweringFalseIsSimplifiedAndDrawnByTheEngine) {
  struct Case {
    const char* refused;
    // The operation that is drawn, expected journal entries, and harness steps for one refused
    // call.
    DrawOp op;
    // The harness's record of the routes tried for the operation, in order.
    std::vector<std::string> steps;
    // The driver-side calls, without the page start and page end.
    Journal journal;
  };
  // The path has a Bézier side, so the first DrvFillPath receives curves and the flattened retry
  // receives only lines.
  DrawOp arch = FillPathOp(gdi_test::ArchPath(10, 10, 40, 40), 0x00FF00);
  DrawOp wide;
  wide.kind = DrawKind::StrokePath;
  wide.path = RectPath(RECTL{10, 10, 40, 30});
  // A geometric pen 3 wide, whose refused stroke is retried as a fill of the widened outline.
  wide.pen.fl = LA_GEOMETRIC;
  wide.pen.width = 3;
  DrawOp both = arch;
  both.kind = DrawKind::StrokeAndFillPath;
  DrawOp blt = FillRect(RECTL{2, 2, 20, 20}, 0xFF0000);
  const Case cases[] = {
      {"DrvFillPath",
       arch,
       {"DrvFillPath", "DrvFillPath flattened", "EngFillPath"},
       {"DrvFillPath beziers", "DrvFillPath lines", "EngFillPath", "DrvCopyBits read", "DrvCopyBits write"}},
      {"DrvStrokePath",
       wide,
       {"DrvStrokePath", "DrvFillPath widened"},
       {"DrvStrokePath lines", "DrvFillPath lines", "EngFillPath"}},
      {"DrvStrokeAndFillPath",
       both,
       {"DrvStrokeAndFillPath", "DrvFillPath", "DrvStrokePath"},
       {"DrvStrokeAndFillPath", "DrvFillPath beziers", "EngFillPath", "DrvStrokePath beziers", "EngStrokePath"}},
      {"DrvBitBlt", blt, {"DrvBitBlt", "EngBitBlt"}, {"DrvBitBlt", "DrvCopyBits read", "DrvCopyBits write"}},
  };
  // Each case starts from a reset driver and a fresh harness, and only the named call is refused.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.refused);
    Export<PFN_RecReset>("RecReset")();
    RecConfig c;
    c.surface = RecDevice;
    c.hooks = 0x24EB;
    Configure(c);
    SetResult(k.refused, FALSE);
    Harness* h = zwin::gdi::CreateHarness(JobSetup());
    ASSERT_TRUE(zwin::gdi::HarnessLoad(h) && zwin::gdi::HarnessEnable(h) && zwin::gdi::HarnessStartDoc(h, u"D"));
    PageSpec page;
    page.ops = {k.op};
    zwin::test::JournalTake();
    PageOutcome out;
    // The page still succeeds, because the refused operation was drawn along another route.
    ASSERT_TRUE(zwin::gdi::HarnessPage(h, page, &out));
    EXPECT_EQ(out.ops[0].steps, k.steps);
    EXPECT_FALSE(out.ops[0].failed);
    Journal journal = zwin::test::JournalTake();
    // Drops the first and last entries so the comparison covers only the drawing calls.
    journal.erase(journal.begin());  // DrvStartPage
    journal.pop_back();              // DrvSendPage
    EXPECT_EQ(journal, k.journal);

    // Whatever route it took, the device holds the reference picture.
    HSURF ref = zwin::gdi::RenderReference(h, page);
    SURFOBJ* refSo = EngLockSurface(ref);
    zwin::gdi::Comparison cmp;
    ASSERT_TRUE(zwin::gdi::ComparePictures(DevicePage(), refSo, page, {}, &cmp));
    EXPECT_TRUE(cmp.same) << cmp.differing << " pixels differ, first at " << cmp.first.x << ", " << cmp.first.y;
    EngUnlockSurface(refSo);
    EngDeleteSurface(ref);
    zwin::gdi::DeleteHarness(h);
  }
}

TEST_F(HarnessTest, DdiErrorFailsTheDrawingCallOnly) {
  RecConfig c;
  c.surface = RecDevice;
  c.hooks = 0x24EB;
  Configure(c);
  // DDI_ERROR is the result given for DrvFillPath here, unlike the FALSE given in the refusal
  // cases above.
  SetResult("DrvFillPath", DDI_ERROR);
  PageSpec page;
  page.ops.push_back(FillPathOp(gdi_test::ArchPath(10, 10, 40, 40), 0));
  page.ops.push_back(FillRect(RECTL{0, 0, 4, 4}, 0));
  JobSpec job;
  job.pages = {page};
  JobOutcome out;
  // The job still finishes even though one drawing call fails.
  ASSERT_TRUE(zwin::gdi::RunJob(JobSetup(), job, &out)) << "the job goes on";
  EXPECT_TRUE(out.pages[0].ops[0].failed);
  EXPECT_EQ(out.pages[0].ops[0].steps, (std::vector<std::string>{"DrvFillPath"})) << "no simplification";
  EXPECT_FALSE(out.pages[0].ops[1].failed);
  Journal journal = Calls(zwin::test::JournalTake());
  // After DDI_ERROR no engine fallback runs, while the next operation's DrvBitBlt still reaches
  // the driver.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "EngFillPath"), 0);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "DrvBitBlt"), 1);
}

TEST_F(HarnessTest, EscapesAndGdisOtherQuestions) {
  RecConfig c;
  c.format = BMF_1BPP;
  c.graphicsCaps = GCAPS_MONO_DITHER;
  c.deviceFonts = 2;
  Configure(c);
  Harness* h = zwin::gdi::CreateHarness(JobSetup());
  ASSERT_TRUE(zwin::gdi::HarnessLoad(h) && zwin::gdi::HarnessEnable(h));
  // Device fonts are asked for; the driver has none to give.
  Journal enabled = zwin::test::JournalTake();
  // With deviceFonts set to 2, the last two calls of enabling ask for faces 1 and 2.
  EXPECT_EQ(Journal(enabled.end() - 2, enabled.end()), (Journal{"DrvQueryFont face=1", "DrvQueryFont face=2"}));
  HarnessState state;
  zwin::gdi::GetHarnessState(h, &state);
  EXPECT_EQ(state.kind, zwin::gdi::SurfaceKind::Banded);
  EXPECT_EQ(state.hooks, static_cast<FLONG>(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT));
  // 100 is the vertical resolution, which matches the default page height.
  EXPECT_EQ(state.gdiinfo.ulVertRes, 100u);
  zwin::test::JournalTake();

  // The printer-interface library hears of the escape before the driver.
  static std::vector<int> events;
  events.clear();
  zwin::gdi::SetHarnessDocumentEvent(h, [](HANDLE, HDC, int iEsc, ULONG, PVOID, ULONG, PVOID) -> int {
    events.push_back(iEsc);
    return 1;
  });
  char in[4] = {'a', 'b', 'c', 'd'}, out[4] = {};
  // The recording driver copies the 4 input bytes into the output and returns 1.
  EXPECT_EQ(ExtEscape(state.hdc, 4122, 4, in, 4, out), 1);
  EXPECT_EQ(std::memcmp(in, out, 4), 0);
  EXPECT_EQ(events, (std::vector<int>{DOCUMENTEVENT_ESCAPE}));
  // An HDC that the harness does not know gets -1.
  EXPECT_EQ(ExtEscape(reinterpret_cast<HDC>(0x1234), 1, 0, nullptr, 0, nullptr), -1);

  DWORD needed = 0, buffer = 0;
  BOOL result = TRUE;
  // A 3-byte buffer is too small. The call itself succeeds but reports FALSE and a needed size of
  // 4 bytes.
  ASSERT_TRUE(zwin::gdi::HarnessQueryDriverInfo(h, DRVQUERY_USERMODE, &buffer, 3, &needed, &result));
  EXPECT_FALSE(result);
  EXPECT_EQ(needed, 4u);
  HANDLE xform = zwin::gdi::HarnessIcmCreateColorTransform(h, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
  EXPECT_NE(xform, nullptr);
  EXPECT_TRUE(zwin::gdi::HarnessIcmDeleteColorTransform(h, xform));

  // A grey on a monochrome device: GDI asks the driver how to dither it.
  ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h, u"Grey"));
  PageSpec page;
  page.ops.push_back(FillRect(RECTL{0, 0, 16, 16}, 0x808080));
  PageOutcome po;
  ASSERT_TRUE(zwin::gdi::HarnessPage(h, page, &po));
  Journal journal = zwin::test::JournalTake();
  // The journal was not emptied after the escape and the driver queries, so their calls come first
  // here.
  EXPECT_EQ(journal[0], "DrvEscape esc=4122");
  EXPECT_EQ(Calls(Journal(journal.begin() + 1, journal.begin() + 4)),
            (Journal{"DrvQueryDriverInfo", "DrvIcmCreateColorTransform", "DrvIcmDeleteColorTransform"}));
  // GDI asks about the colour when it first draws it, and the halftone brush
  // it makes is realised by the driver when the driver asks for it.
  auto at = [&](const char* call) { return std::find(journal.begin(), journal.end(), call) - journal.begin(); };
  EXPECT_LT(at("DrvStartBanding"), at("DrvDitherColor"));
  EXPECT_LT(at("DrvDitherColor"), at("DrvBitBlt"));
  // The brush is realised inside DrvBitBlt, right after that call is logged, when the driver asks
  // for it.
  EXPECT_EQ(at("DrvRealizeBrush"), at("DrvBitBlt") + 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "DrvRealizeBrush"), 1);
  ULONG black = 0, white = 0;
  SURFOBJ* pic = EngLockSurface(po.picture);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      // The value starts at 2, so a pixel that cannot be read counts as white.
      ULONG v = 2;
      zwin::gdi::GetSurfacePixel(pic, x, y, &v);
      (v ? white : black)++;
    }
  // Half of the 16 x 16 = 256 pixels, that is 128, are black.
  EXPECT_EQ(black, 128u) << "half of the pixels of a 50 % grey";
  EngUnlockSurface(pic);
  EngDeleteSurface(po.picture);
  zwin::gdi::DeleteHarness(h);
}

}  // namespace
