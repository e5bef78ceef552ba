// The reference renderer against a raster job drawn band by band: every
// kind of operation, crossing band edges, on a monochrome page with GDI's
// halftone and on a colour page.
#include "harness_fixture.h"

namespace {

using gdi_test::HarnessTest;
using gdi_test::Solid;
using zwin::gdi::BitmapSpec;
using zwin::gdi::BrushSpec;
using zwin::gdi::DrawKind;
using zwin::gdi::DrawOp;
using zwin::gdi::PageSpec;

// Builds one page that puts drawing into every 30-row band of the 100-row page, mixing solid,
// pattern and hatch fills, plain, stretched and mirrored blits, a clipped winding-fill path, a
// wide and a curved stroke, and opaqued text.
PageSpec BusyPage() {
  PageSpec page;
  // A grey (halftoned on a monochrome page) across the first band edge.
  page.ops.push_back(gdi_test::FillRect(RECTL{5, 20, 60, 50}, 0x808080));

  DrawOp pattern = gdi_test::FillRect(RECTL{0, 28, 40, 70}, 0);
  pattern.brush.kind = BrushSpec::Kind::Pattern;
  pattern.brush.colour = 0x0000FF;
  pattern.brush.pattern.format = BMF_1BPP;
  pattern.brush.pattern.cx = pattern.brush.pattern.cy = 8;
  // Pixel i is column i % 8 of row i / 8 and is on where column plus row is a multiple of 3,
  // giving diagonal stripes; i = 3 (column 3, row 0) is on and i = 4 is off.
  for (LONG i = 0; i < 64; ++i) pattern.brush.pattern.pixels.push_back(((i / 8 + i % 8) % 3) == 0);
  // A non-zero origin checks that the pattern's phase comes from the brush origin and not from the
  // rectangle's corner.
  pattern.brushOrigin = POINTL{3, 5};
  page.ops.push_back(pattern);

  DrawOp hatch = gdi_test::FillRect(RECTL{30, 60, 64, 100}, 0);
  hatch.brush.kind = BrushSpec::Kind::Hatch;
  hatch.brush.hatch = HS_DIAGCROSS;
  hatch.brush.colour = 0xFF0000;
  hatch.brush.backColour = 0x00FFFF;
  hatch.brushOrigin = POINTL{1, 2};
  page.ops.push_back(hatch);

  BitmapSpec colours;
  colours.format = BMF_24BPP;
  colours.cx = 4;
  colours.cy = 3;
  colours.pixels = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080,
                    0x202020, 0xE0E0E0, 0xFFFF00, 0x00FFFF, 0x400000, 0x004080};
  DrawOp stretch;
  stretch.kind = DrawKind::StretchBlt;
  stretch.source = colours;
  stretch.src = RECTL{0, 0, 4, 3};
  stretch.dest = RECTL{10, 25, 50, 45};
  page.ops.push_back(stretch);
  DrawOp mirrored = stretch;
  // The 30-column mirrored copy reads the same 4 by 3 source, so any error in reversing the source
  // columns shows as a difference.
  mirrored.dest = RECTL{50, 70, 20, 90};  // mirrored in x
  page.ops.push_back(mirrored);

  BitmapSpec indexed;
  indexed.format = BMF_8BPP;
  indexed.cx = indexed.cy = 6;
  indexed.palette = {0x000000, 0xFFFFFF, 0xC00000, 0x00C000};
  // Each pixel cycles through the four palette entries, so only indices 0 to 3 occur.
  for (LONG i = 0; i < 36; ++i) indexed.pixels.push_back(static_cast<ULONG>(i % 4));
  DrawOp blt;
  blt.kind = DrawKind::BitBlt;
  blt.source = indexed;
  blt.src = RECTL{0, 0, 6, 6};
  blt.dest = RECTL{40, 28, 46, 34};
  // The same ROP3 in both bytes makes a source copy with no mask needed.
  blt.rop4 = 0xCCCC;
  page.ops.push_back(blt);

  DrawOp star = gdi_test::FillPathOp(zwin::gdi::PathSpec{}, 0x000000, FP_WINDINGMODE);
  // The five points trace a pentagram; under winding fill its inner pentagon is filled too, which
  // alternate fill would leave empty.
  star.path.figures.push_back(zwin::gdi::PolylineFigure({{20, 52}, {31, 86}, {2, 64}, {38, 64}, {9, 86}}, true));
  star.clip.complexity = DC_COMPLEX;
  // The two clip rectangles cover different rows (50 to 75 and 75 to 90), so the star is cut on
  // both sides of the band edge at row 60.
  star.clip.rects = {RECTL{0, 50, 25, 75}, RECTL{10, 75, 40, 90}};
  page.ops.push_back(star);

  DrawOp wide;
  wide.kind = DrawKind::StrokePath;
  wide.path.figures.push_back(zwin::gdi::PolylineFigure({{4, 4}, {60, 40}, {30, 95}}, false));
  wide.pen.fl = LA_GEOMETRIC;
  wide.pen.width = 3;
  wide.pen.join = JOIN_MITER;
  wide.pen.endCap = ENDCAP_SQUARE;
  wide.pen.colour = 0x00FF00;
  page.ops.push_back(wide);

  DrawOp curve;
  curve.kind = DrawKind::StrokePath;
  curve.path = gdi_test::ArchPath(5, 10, 60, 90);
  curve.pen.colour = 0x0000FF;
  page.ops.push_back(curve);

  DrawOp text = gdi_test::TextOp(u"Hi!", POINTL{2, 40}, 0);
  // The opaque rectangle spans rows 22 to 46 and so crosses the band edge at row 30.
  text.opaqueRect = RECTL{1, 22, 40, 46};
  text.opaque = Solid(0xC0C0C0);
  text.extraRects = {RECTL{2, 42, 30, 43}};
  page.ops.push_back(text);
  return page;
}

class ReferenceTest : public HarnessTest {
 protected:
  // Plays the page as a one-page raster job; returns its picture.
  // Bands of 30 rows, which no pattern or dither period divides, so a phase
  // taken from the band instead of the page shows.
  HSURF RasterPage(RecConfig c, const PageSpec& page, zwin::gdi::Harness** keep) {
    // With 100 rows this gives bands of 30, 30, 30 and 10 rows, which the check for four bands
    // below relies on.
    c.bandHeight = 30;
    Configure(c);
    zwin::gdi::Harness* h = zwin::gdi::CreateHarness(JobSetup());
    EXPECT_TRUE(zwin::gdi::HarnessLoad(h) && zwin::gdi::HarnessEnable(h) && zwin::gdi::HarnessStartDoc(h, u"R"));
    zwin::gdi::PageOutcome out;
    EXPECT_TRUE(zwin::gdi::HarnessPage(h, page, &out)) << zwin::gdi::HarnessLastError(h).call;
    // A failed operation would leave its area blank in both pictures, so each one is checked
    // before the pictures are compared.
    for (size_t i = 0; i < out.ops.size(); ++i) EXPECT_FALSE(out.ops[i].failed) << "operation " << i;
    EXPECT_EQ(out.bands.size(), 4u);
    *keep = h;
    return out.picture;
  }

  void ExpectSame(HSURF picture, HSURF reference, const PageSpec& page, const zwin::gdi::CompareRules& rules,
                  const std::string& name, zwin::gdi::Comparison* result) {
    SURFOBJ* a = EngLockSurface(picture);
    SURFOBJ* b = EngLockSurface(reference);
    ASSERT_TRUE(zwin::gdi::ComparePictures(a, b, page, rules, result));
    EXPECT_TRUE(result->same) << result->differing << " pixels differ, first at " << result->first.x << ", "
                              << result->first.y << "; pictures " << zwin_test::SaveSurfacePicture(a, name + "-bands")
                              << " and " << zwin_test::SaveSurfacePicture(b, name + "-reference");
    EngUnlockSurface(a);
    EngUnlockSurface(b);
  }
};

TEST_F(ReferenceTest, ReferenceMatchesTheEngineDrawingBandByBand) {
  struct Case {
    const char* name;
    ULONG format;
    FLONG caps;
  };
  // The mono case gives the driver dither caps so that GDI halftones the colours; the colour case
  // asks for none.
  const Case cases[] = {{"mono", BMF_1BPP, GCAPS_MONO_DITHER | GCAPS_COLOR_DITHER}, {"colour", BMF_24BPP, 0}};
  PageSpec page = BusyPage();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RecConfig c;
    c.format = k.format;
    c.graphicsCaps = k.caps;
    zwin::gdi::Harness* h = nullptr;
    HSURF picture = RasterPage(c, page, &h);
    ASSERT_NE(picture, nullptr);
    HSURF reference = zwin::gdi::RenderReference(h, page);
    ASSERT_NE(reference, nullptr);
    zwin::gdi::Comparison cmp;
    ExpectSame(picture, reference, page, {}, std::string("reference-") + k.name, &cmp);
    // Strict rules leave no operation out of the comparison, so the whole page is compared.
    EXPECT_TRUE(cmp.notCompared.empty());

    // Every band has drawing in it, so none can pass by being blank.
    SURFOBJ* so = EngLockSurface(reference);
    // On the 1-bit page index 1 is white, from the driver's palette {black, white}.
    ULONG white = k.format == BMF_1BPP ? 1u : 0xFFFFFFu;
    for (LONG band = 0; band < 4; ++band) {
      int inked = 0;
      // The last band holds only rows 90 to 99, so its end is clamped to the page height of 100.
      for (LONG y = band * 30; y < std::min<LONG>(band * 30 + 30, 100); ++y)
        for (LONG x = 0; x < 64; ++x) {
          // v starts at white so a pixel that cannot be read counts as blank and not as ink.
          ULONG v = white;
          zwin::gdi::GetSurfacePixel(so, x, y, &v);
          inked += v != white;
        }
      EXPECT_GT(inked, 20) << "band " << band;
    }
    EngUnlockSurface(so);
    EngDeleteSurface(reference);
    EngDeleteSurface(picture);
    zwin::gdi::DeleteHarness(h);
  }
}

TEST_F(ReferenceTest, ComparisonLeavesOutWhatTheDriverSubstitutes) {
  // A driver that forces a halftone on monochrome stretches: its picture
  // differs from the reference only where the stretch lands.
  PageSpec asked = BusyPage();
  // Only the stretch mode of the StretchBlt operations changes, and the reference is still drawn
  // from the unchanged page.
  PageSpec forced = asked;
  for (DrawOp& op : forced.ops)
    if (op.kind == DrawKind::StretchBlt) op.stretchMode = HALFTONE;
  RecConfig c;
  c.format = BMF_1BPP;
  c.graphicsCaps = GCAPS_MONO_DITHER;
  zwin::gdi::Harness* h = nullptr;
  HSURF picture = RasterPage(c, forced, &h);
  HSURF reference = zwin::gdi::RenderReference(h, asked);
  SURFOBJ* a = EngLockSurface(picture);
  SURFOBJ* b = EngLockSurface(reference);
  zwin::gdi::Comparison strict;
  ASSERT_TRUE(zwin::gdi::ComparePictures(a, b, asked, {}, &strict));
  EXPECT_FALSE(strict.same) << "a halftone is not the nearest colour";
  EngUnlockSurface(a);
  EngUnlockSurface(b);
  zwin::gdi::CompareRules rules;
  rules.stretchesHalftoned = true;
  zwin::gdi::Comparison loose;
  ExpectSame(picture, reference, asked, rules, "substituted", &loose);
  // Both the plain and the mirrored stretch are left out, and nothing else is.
  EXPECT_EQ(loose.notCompared.size(), 2u) << "the two stretches";
  EngDeleteSurface(reference);
  EngDeleteSurface(picture);
  zwin::gdi::DeleteHarness(h);
}

}  // namespace
