// Raster jobs of the sample printer through the GDI harness: the device,
// its surface and bands, the drawing entries' checks, and each page read
// back from the captured job compared with the picture the driver drew and
// with the engine's reference rendering.
#include <cstring>

#include "device_fixture.h"
#include "entry/ddi_entries.h"
#include "surface/surface.h"
#include "zelmjob_walk.h"
#include "zwin/errors.h"

namespace gr_device_test {
namespace {

using zwin::gdi::DrawKind;
using zwin::gdi::DrawOp;
using zwin::gdi::PageSpec;

zwin::gdi::BrushSpec Solid(COLORREF c) {
  zwin::gdi::BrushSpec b;
  b.kind = zwin::gdi::BrushSpec::Kind::Solid;
  b.colour = c;
  return b;
}

// rop4 0xF0F0 copies the brush pattern onto the destination.
DrawOp Fill(RECTL r, zwin::gdi::BrushSpec brush) {
  DrawOp op;
  op.kind = DrawKind::Fill;
  op.dest = r;
  op.brush = brush;
  op.rop4 = 0xF0F0;
  return op;
}

// An 8x8 one-bit pattern where pixel i sits at row i/8, column i%8. It is index 0 (black) where
// row plus column is a multiple of 3 and index 1 (white) otherwise, giving diagonal stripes: (0,0)
// and (1,2) are black, (0,1) white.
DrawOp PatternFill(RECTL r) {
  zwin::gdi::BrushSpec b;
  b.kind = zwin::gdi::BrushSpec::Kind::Pattern;
  b.pattern.format = BMF_1BPP;
  b.pattern.cx = b.pattern.cy = 8;
  for (int i = 0; i < 64; i++) b.pattern.pixels.push_back(((i / 8 + i % 8) % 3) == 0 ? 0 : 1);
  b.pattern.palette = {0x000000, 0xFFFFFF};
  return Fill(r, b);
}

// A 4x3 24-bit source whose pixels alternate between two colours, stretched over dest.
DrawOp Stretch(RECTL dest) {
  DrawOp op;
  op.kind = DrawKind::StretchBlt;
  op.dest = dest;
  op.source.format = BMF_24BPP;
  op.source.cx = 4;
  op.source.cy = 3;
  for (int i = 0; i < 12; i++) op.source.pixels.push_back(i % 2 ? 0xFF2000 : 0x00A0FF);
  op.src = {0, 0, 4, 3};
  return op;
}

DrawOp Text(const std::u16string& s, POINTL origin) {
  DrawOp op;
  op.kind = DrawKind::Text;
  op.font.iUniq = 7;
  op.text.text = s;
  op.text.origin = origin;
  op.brush = Solid(0x000000);
  return op;
}

// shift moves the first fill, the grey fill's top, the stretch's top and the text, leaving the
// pattern fill and the wide fill in place, so pages drawn with different shifts differ.
PageSpec DrawnPage(LONG shift) {
  PageSpec page;
  page.ops.push_back(Fill({100 + shift, 100, 900, 400}, Solid(0x000000)));
  page.ops.push_back(Fill({200, 700 + shift, 1400, 1100}, Solid(0x808080)));
  page.ops.push_back(PatternFill({300, 1200, 1000, 1700}));
  page.ops.push_back(Stretch({1500, 600 + shift, 2300, 1200}));
  page.ops.push_back(Text(u"ZELM", {400, 2000 + shift}));
  // Across a band border.
  page.ops.push_back(Fill({50, 500, 4000, 620}, Solid(0x4060C0)));
  return page;
}

// 0x00RRGGBB of one pixel of a 1- or 24-bit surface.
uint32_t PixelAt(const SURFOBJ* so, LONG x, LONG y) {
  // lDelta may be negative for a bottom-up surface; the row offset is widened to ptrdiff_t before
  // it is added.
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
  // One-bit pixels are read most significant bit first, a set bit being white: x = 10 reads byte
  // 1, bit 5.
  if (so->iBitmapFormat == BMF_1BPP) return ((row[x / 8] >> (7 - x % 8)) & 1) ? 0xFFFFFF : 0;
  const BYTE* bgr = row + 3 * x;
  // 24-bit pixels are stored blue, green, red, so the bytes are reordered into 0x00RRGGBB.
  return (uint32_t(bgr[2]) << 16) | (bgr[1] << 8) | bgr[0];
}

// Holds one harness at a time; TearDown deletes it, and a test that makes several deletes each one
// and sets h_ to null.
class RasterJobTest : public DeviceTest {
 protected:
  void TearDown() override {
    if (h_ != nullptr) zwin::gdi::DeleteHarness(h_);
    DeviceTest::TearDown();
  }

  // Loads and enables the device for the sample printer.
  bool Enable(const std::vector<BYTE>& devmode = {}) {
    zwin::gdi::HarnessSetup setup = JobSetup();
    setup.devmode = devmode;
    h_ = zwin::gdi::CreateHarness(setup);
    EXPECT_TRUE(zwin::gdi::HarnessLoad(h_)) << zwin::gdi::HarnessLastError(h_).message;
    // The state is read before the enable result is checked, so even a failed enable shows what
    // the harness holds.
    bool enabled = zwin::gdi::HarnessEnable(h_);
    EXPECT_TRUE(zwin::gdi::GetHarnessState(h_, &state_));
    EXPECT_NE(state_.gdiinfo.ulHorzRes, 0u);
    EXPECT_TRUE(enabled) << zwin::gdi::HarnessLastError(h_).call << " " << zwin::gdi::HarnessLastError(h_).message;
    return enabled;
  }

  // Only the public part, asking for colour; dmColor 2 is DMCOLOR_COLOR.
  static std::vector<BYTE> ColourDevmode() {
    DEVMODEW dm = {};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_COLOR;
    dm.dmColor = 2;
    const BYTE* p = reinterpret_cast<const BYTE*>(&dm);
    return std::vector<BYTE>(p, p + sizeof(dm));
  }

  GrPdev* Device() { return reinterpret_cast<GrPdev*>(state_.dhpdev); }

  // Each page assembled from the captured job equals the picture kept.
  void ExpectPagesMatch(const zwin::gdi::JobSpec& job, const zwin::gdi::JobOutcome& outcome, bool mono) {
    std::vector<BYTE> bytes = Captured();
    ZjResult result;
    ZjDecode(bytes.data(), bytes.size(), ZJ_WHOLE_JOB, nullptr, &result);
    // EXPECT, not ASSERT, so the per-page checks still run on a job that decodes with an error.
    EXPECT_EQ(result.ok, 1) << result.error << " at " << result.errorOffset;
    ASSERT_EQ(outcome.pages.size(), job.pages.size());
    for (size_t p = 0; p < job.pages.size(); p++) {
      ZjPicture picture;
      ASSERT_EQ(ZjAssemblePage(bytes.data(), bytes.size(), static_cast<unsigned>(p + 1), &picture), 1) << p;
      SURFOBJ* kept = EngLockSurface(outcome.pages[p].picture);
      ASSERT_NE(kept, nullptr);
      // Each assembled page must have the printable size reported in GDIINFO.
      ASSERT_EQ(picture.width, static_cast<long>(state_.gdiinfo.ulHorzRes));
      ASSERT_EQ(picture.height, static_cast<long>(state_.gdiinfo.ulVertRes));
      ULONG differing = 0;
      for (LONG y = 0; y < picture.height; y++) {
        const uint32_t* row = ZjPictureRow(&picture, y);
        for (LONG x = 0; x < picture.width; x++) {
          if (row[x] != PixelAt(kept, x, y)) differing++;
        }
      }
      EXPECT_EQ(differing, 0u) << "page " << p + 1;
      HSURF reference = zwin::gdi::RenderReference(h_, job.pages[p]);
      SURFOBJ* ref = EngLockSurface(reference);
      zwin::gdi::CompareRules rules;
      rules.stretchesHalftoned = mono;
      zwin::gdi::Comparison comparison;
      EXPECT_TRUE(zwin::gdi::ComparePictures(kept, ref, job.pages[p], rules, &comparison));
      EXPECT_TRUE(comparison.same) << "page " << p + 1 << ": " << comparison.differing << " pixels, first at "
                                   << comparison.first.x << "," << comparison.first.y;
      EngUnlockSurface(ref);
      EngDeleteSurface(reference);
      EngUnlockSurface(kept);
      EngDeleteSurface(outcome.pages[p].picture);
    }
  }

  zwin::gdi::Harness* h_ = nullptr;
  zwin::gdi::HarnessState state_ = {};
};

// The default device mode gives a banded 1-bit surface as wide as the page and as tall as
// GrBandHeight picks for that page, at 600 dots, with forced dithering through an 8-pixel 1-bit
// dither.
TEST_F(RasterJobTest, MonochromeA4BandsIntoOneBitBands) {
  ASSERT_TRUE(Enable());
  EXPECT_EQ(state_.kind, zwin::gdi::SurfaceKind::Banded);
  EXPECT_EQ(state_.hooks, static_cast<FLONG>(GR_RASTER_HOOKS));
  EXPECT_EQ(state_.surface->iBitmapFormat, static_cast<ULONG>(BMF_1BPP));
  EXPECT_EQ(state_.surface->sizlBitmap.cx, static_cast<LONG>(state_.gdiinfo.ulHorzRes));
  EXPECT_EQ(state_.surface->sizlBitmap.cy,
            GrBandHeight(static_cast<LONG>(state_.gdiinfo.ulHorzRes), static_cast<LONG>(state_.gdiinfo.ulVertRes)));
  EXPECT_EQ(state_.gdiinfo.ulLogPixelsX, 600u);
  EXPECT_EQ(state_.gdiinfo.ulHTPatternSize, 7u);
  EXPECT_NE(state_.devinfo.flGraphicsCaps & GCAPS_FORCEDITHER, 0u);
  EXPECT_EQ(state_.devinfo.cxDither, 8);
  EXPECT_EQ(state_.devinfo.iDitherFormat, static_cast<ULONG>(BMF_1BPP));
}

TEST_F(RasterJobTest, TwoPageJobsReadBackAsTheDrawnPages) {
  // Runs the same two-page job in monochrome and in colour; capture and harness are reset between
  // runs, so each decode sees one job only. Pages drawn with shifts 0 and 37 would expose the same
  // page being read back twice.
  for (bool mono : {true, false}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    ExportOf<PFN_CapReset>(capture_, "CapReset")();
    ASSERT_TRUE(Enable(mono ? std::vector<BYTE>() : ColourDevmode()));
    EXPECT_EQ(state_.surface->iBitmapFormat, static_cast<ULONG>(mono ? BMF_1BPP : BMF_24BPP));
    zwin::gdi::JobSpec job;
    job.pages = {DrawnPage(0), DrawnPage(37)};
    ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h_, job.documentName));
    zwin::gdi::JobOutcome outcome;
    for (const PageSpec& page : job.pages) {
      zwin::gdi::PageOutcome po;
      ASSERT_TRUE(zwin::gdi::HarnessPage(h_, page, &po)) << zwin::gdi::HarnessLastError(h_).message;
      outcome.pages.push_back(po);
    }
    ASSERT_TRUE(zwin::gdi::HarnessEndDoc(h_));
    // The first output call must be the document start.
    EXPECT_EQ(CapturedCalls().substr(0, 1), "S");
    ExpectPagesMatch(job, outcome, mono);
    zwin::gdi::DeleteHarness(h_);
    h_ = nullptr;
  }
}

TEST_F(RasterJobTest, APageStartedByBandingItself) {
  ASSERT_TRUE(Enable());
  ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h_, u"EMF"));
  PageSpec page = DrawnPage(0);
  // The page is not started before banding, so banding opens page 1 itself and pageStartedByGdi
  // stays 0; the job must still decode to a page.
  page.startPage = false;
  zwin::gdi::PageOutcome po;
  ASSERT_TRUE(zwin::gdi::HarnessPage(h_, page, &po)) << zwin::gdi::HarnessLastError(h_).message;
  EXPECT_EQ(Device()->pageNumber, 1u);
  EXPECT_EQ(Device()->pageStartedByGdi, 0);
  ASSERT_TRUE(zwin::gdi::HarnessEndDoc(h_));
  std::vector<BYTE> bytes = Captured();
  ZjPicture picture;
  EXPECT_EQ(ZjAssemblePage(bytes.data(), bytes.size(), 1, &picture), 1);
  EngDeleteSurface(po.picture);
}

TEST_F(RasterJobTest, AWriteFailingAfterSomeBytesFailsThePageAndTheJob) {
  ASSERT_TRUE(Enable());
  // A refused write keeps nothing, so at most 5000 bytes reach the capture and the page fails.
  FailWritesAfter(5000);
  ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h_, u"Short"));
  zwin::gdi::PageOutcome po;
  EXPECT_FALSE(zwin::gdi::HarnessPage(h_, DrawnPage(0), &po));
  EXPECT_LE(Captured().size(), 5000u);
  if (po.picture != nullptr) EngDeleteSurface(po.picture);
}

TEST_F(RasterJobTest, ResetCarriesTheJob) {
  ASSERT_TRUE(Enable());
  // Without a document nothing is carried.
  ASSERT_TRUE(zwin::gdi::HarnessReset(h_, {}));
  ASSERT_TRUE(zwin::gdi::GetHarnessState(h_, &state_));
  EXPECT_EQ(Device()->flags & GR_PDEV_DOC_OPEN, 0u);

  ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h_, u"Reset"));
  zwin::gdi::PageOutcome po;
  ASSERT_TRUE(zwin::gdi::HarnessPage(h_, DrawnPage(0), &po));
  EngDeleteSurface(po.picture);
  GrPdev* before = Device();
  HMODULE output = before->stream.outputModule;
  WORD counter = before->glyphCounter;
  // Set by hand, so the next reset can show the failure carried over.
  before->flags |= GR_PDEV_WRITE_FAILED;
  // The reset must carry the job into a new device record: the same page number and output module,
  // a glyph counter one higher, the document still open, and the failure flag, so the next page
  // fails.
  ASSERT_TRUE(zwin::gdi::HarnessReset(h_, {}));
  ASSERT_TRUE(zwin::gdi::GetHarnessState(h_, &state_));
  GrPdev* after = Device();
  ASSERT_NE(after, before);
  EXPECT_EQ(after->pageNumber, 1u);
  EXPECT_EQ(after->stream.outputModule, output);
  EXPECT_EQ(after->glyphCounter, static_cast<WORD>(counter + 1));
  EXPECT_NE(after->flags & GR_PDEV_DOC_OPEN, 0u);
  EXPECT_NE(after->flags & GR_PDEV_WRITE_FAILED, 0u);
  zwin::gdi::PageOutcome again;
  EXPECT_FALSE(zwin::gdi::HarnessPage(h_, DrawnPage(0), &again));
  if (again.picture != nullptr) EngDeleteSurface(again.picture);
}

TEST_F(RasterJobTest, DrawingChecksAndGdiQuestions) {
  ASSERT_TRUE(Enable());
  SURFOBJ band = *state_.surface;
  RECTL rect = {0, 0, 8, 8};
  BRUSHOBJ brush = {0, nullptr, 0};
  struct Case {
    const char* name;
    bool valid;
    DWORD hidden18;
    DWORD writeFailed;
    BOOL answer;
    DWORD error;
  };
  // A record that is not the device fails with ERROR_INVALID_PARAMETER, hiddenFunc18 set answers
  // TRUE, and a write failure answers FALSE without an error. In no case may DrvBitBlt or
  // DrvStretchBlt fall back to EngBitBlt or EngStretchBlt.
  const Case cases[] = {{"invalid device", false, 0, 0, FALSE, ERROR_INVALID_PARAMETER},
                        {"item 367", true, 1, 0, TRUE, 0},
                        {"write failed", true, 0, GR_PDEV_WRITE_FAILED, FALSE, 0}};
  GrPdev* device = Device();
  for (const Case& c : cases) {
    SURFOBJ so = band;
    // A zeroed record, which the entries must reject as not a device.
    GrPdev fake = {};
    so.dhpdev = c.valid ? state_.dhpdev : reinterpret_cast<DHPDEV>(&fake);
    device->hiddenFunc18 = c.hidden18;
    // Clears or sets only the write-failed bit, keeping the device's other flags.
    device->flags = (device->flags & ~GR_PDEV_WRITE_FAILED) | c.writeFailed;
    zwin::test::StopFailingEngCalls();
    SetLastError(0);
    EXPECT_EQ(DrvBitBlt(&so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, nullptr, 0xF0F0),
              c.answer)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    RECTL src = {0, 0, 8, 8};
    EXPECT_EQ(DrvStretchBlt(&so, &band, nullptr, nullptr, nullptr, nullptr, nullptr, &rect, &src, nullptr,
                            COLORONCOLOR),
              c.answer)
        << c.name;
    EXPECT_EQ(zwin::test::EngCallCount(zwin::test::EngCall::BitBlt), 0u) << c.name;
    EXPECT_EQ(zwin::test::EngCallCount(zwin::test::EngCall::StretchBlt), 0u) << c.name;
  }
  // Restores the device so the questions below see a normal one.
  device->hiddenFunc18 = 0;
  device->flags &= ~GR_PDEV_WRITE_FAILED;

  EXPECT_EQ(DrvDitherColor(state_.dhpdev, DM_DEFAULT, 0x808080, nullptr), static_cast<ULONG>(DCR_HALFTONE));
  EXPECT_EQ(DrvGetGlyphMode(state_.dhpdev, nullptr), static_cast<ULONG>(FO_GLYPHBITS));
  ULONG_PTR id = 99;
  // No device font is given and the id is cleared to 0.
  EXPECT_EQ(DrvQueryFont(state_.dhpdev, 0, 1, &id), nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Kerning pairs come back as a list whose first entry is already the zero end, glyph sets as
  // null with no error set, and ligatures fail with ERROR_INVALID_PARAMETER.
  auto* pairs = static_cast<FD_KERNINGPAIR*>(DrvQueryFontTree(state_.dhpdev, 0, 1, QFT_KERNPAIRS, &id));
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs->wcFirst, 0);
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontTree(state_.dhpdev, 0, 1, QFT_GLYPHSET, &id), nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(DrvQueryFontTree(state_.dhpdev, 0, 1, QFT_LIGATURES, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(static_cast<ULONG>(DrvQueryFontData(state_.dhpdev, nullptr, 1, 0, nullptr, nullptr, 0)), FD_ERROR);
  // Widths are given only for zero glyphs: 3 glyphs with null buffers fail, and so does mode 7.
  EXPECT_TRUE(DrvQueryAdvanceWidths(state_.dhpdev, nullptr, QAW_GETWIDTHS, nullptr, nullptr, 0));
  EXPECT_FALSE(DrvQueryAdvanceWidths(state_.dhpdev, nullptr, QAW_GETWIDTHS, nullptr, nullptr, 3));
  EXPECT_FALSE(DrvQueryAdvanceWidths(state_.dhpdev, nullptr, 7, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace gr_device_test
