// The engine's text and path fallbacks: what they draw, the fill rules, the
// cosmetic lines, pens, and the read-back of device surfaces through the
// driver's DrvCopyBits.
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "gdi_helpers.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/descriptions.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::GdiTest;
using zwin::gdi::FixPoint;
using zwin::gdi::PathSpec;

// A MIX keeps the foreground ROP2 in its low byte and the background ROP2 in its high byte. Both
// halves are R2_COPYPEN here, so foreground and background pixels are both drawn opaquely.
constexpr MIX kCopy = R2_COPYPEN | (R2_COPYPEN << 8);

class GdiFallbackTest : public GdiTest {
 protected:
  void SetUp() override {
    // Empties the journal left by machine setup, so later journal checks see only the calls made
    // by the test body.
    GdiTest::SetUp();
    zwin::test::JournalTake();
  }
  void TearDown() override {
    // Clears the object-call failure hooks before the base TearDown clears the Eng-call hooks, so
    // no failure setting carries over into the next test.
    zwin::test::StopFailingObjectCalls();
    GdiTest::TearDown();
  }
};

// Builds a path with a single polyline figure. The caller owns the returned PATHOBJ and releases
// it with EngDeletePath.
PATHOBJ* Polyline(const std::vector<POINTL>& pts, bool closed) {
  PathSpec spec;
  spec.figures.push_back(zwin::gdi::PolylineFigure(pts, closed));
  return zwin::gdi::CreatePath(spec);
}

TEST_F(GdiFallbackTest, TextWithOpaqueRectangleAndExtraRectangles) {
  Bitmap bm(BMF_24BPP, 60, 32);
  bm.Fill(0xFFFFFF);
  zwin::gdi::TestFontSpec spec;  // ascent 16, descent 4, advance 12
  FONTOBJ* pfo = zwin::gdi::CreateTestFont(spec);
  zwin::gdi::TextSpec text;
  text.text = u"AB";
  text.origin = POINTL{5, 20};
  STROBJ* pstro = zwin::gdi::CreateStr(pfo, text);
  BRUSHOBJ* fore = zwin::gdi::CreateSolidBrushObj(0x000000);
  BRUSHOBJ* back = zwin::gdi::CreateSolidBrushObj(0x808080);
  RECTL opaque{2, 2, 40, 28};
  // The list of extra rectangles ends with an all-zero rectangle, which marks its end. The first
  // entry covers row 25 from x 5 to 28.
  RECTL extra[] = {{5, 25, 29, 26}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(bm.so, pstro, pfo, nullptr, extra, &opaque, fore, back, nullptr, kCopy));
  // The journal holds only EngTextOut, so drawing text on an engine bitmap calls nothing else that
  // is logged.
  EXPECT_EQ(zwin::test::JournalTake(), (std::vector<std::string>{"EngTextOut"}));

  // Builds the expected colour of each pixel in drawing order. The pixel starts white, the opaque
  // rectangle turns it grey, and a set glyph bit or the extra rectangle turns it black on top.
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 60; ++x) {
      ULONG expected = 0xFFFFFF;
      if (x >= opaque.left && x < opaque.right && y >= opaque.top && y < opaque.bottom) expected = 0x808080;
      for (int i = 0; i < 2; ++i) {
        zwin::gdi::TestGlyph g;
        zwin::gdi::TestFontGlyph(spec, text.text[i], &g);
        // Glyph i starts at the pen position 5 + 12 * i, using the advance of 12, plus the glyph's
        // own origin offset. For 'B' (i = 1) the pen is at x 17 and at y 20.
        LONG gx = x - (5 + 12 * i + g.origin.x), gy = y - (20 + g.origin.y);
        // Glyph rows are 1 bit per pixel, padded to whole bytes, with the leftmost pixel in the
        // high bit. A 10-pixel-wide glyph therefore uses 2 bytes per row, and gx 9 is bit 6 of the
        // second byte.
        if (gx >= 0 && gy >= 0 && gx < g.size.cx && gy < g.size.cy &&
            ((g.bits[gy * ((g.size.cx + 7) / 8) + gx / 8] >> (7 - gx % 8)) & 1))
          expected = 0;
      }
      if (y == 25 && x >= 5 && x < 29) expected = 0;
      ASSERT_EQ(bm.Get(x, y), expected) << "at " << x << ", " << y;
    }
  }
  zwin::gdi::DeleteBrush(fore);
  zwin::gdi::DeleteBrush(back);
  zwin::gdi::DeleteStr(pstro);
  zwin::gdi::DeleteTestFont(pfo);
}

TEST_F(GdiFallbackTest, TextSkipsAGlyphTheFontCannotGive) {
  Bitmap bm(BMF_8BPP, 40, 24);
  zwin::gdi::TestFontSpec spec;
  spec.failingGlyphs = {u'A'};
  FONTOBJ* pfo = zwin::gdi::CreateTestFont(spec);
  zwin::gdi::TextSpec text;
  text.text = u"AB";
  text.origin = POINTL{0, 16};
  STROBJ* pstro = zwin::gdi::CreateStr(pfo, text);
  BRUSHOBJ* fore = zwin::gdi::CreateSolidBrushObj(9);
  // There is no opaque rectangle and no background brush, so only glyph pixels can change. The
  // bitmap was never filled and reads 0 elsewhere.
  ASSERT_TRUE(EngTextOut(bm.so, pstro, pfo, nullptr, nullptr, nullptr, fore, nullptr, nullptr, kCopy));
  EXPECT_EQ(bm.Get(0, 0), 0u) << "the first glyph is left out";
  // The origin y is 16 and the ascent is 16, so row 0 is the glyph's top row. 'B' still starts at
  // x 12, one advance of 12 past the origin, even though 'A' was skipped.
  EXPECT_EQ(bm.Get(12, 0), 9u) << "the second glyph's frame";
  zwin::gdi::DeleteBrush(fore);
  zwin::gdi::DeleteStr(pstro);
  zwin::gdi::DeleteTestFont(pfo);
}

TEST_F(GdiFallbackTest, AlternateAgainstWindingOfASelfCrossingFigure) {
  // A five-pointed star in one figure: its centre is wound twice.
  const std::vector<POINTL> star = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  // For each probe point, gives the expected result under each fill mode.
  struct Probe {
    LONG x, y;
    bool alternate, winding;
  };
  const Probe probes[] = {
      {20, 20, false, true},   // the inner pentagon
      {20, 8, true, true},     // a point of the star
      {6, 15, true, true},     // another point
      {2, 2, false, false},    // outside
      {20, 34, false, false},  // between two lower points
  };
  // Each mode draws into a fresh bitmap, so one mode's fill cannot leak into the other mode's
  // probes.
  for (FLONG mode : {FLONG{FP_ALTERNATEMODE}, FLONG{FP_WINDINGMODE}}) {
    Bitmap bm(BMF_1BPP, 40, 40);
    PATHOBJ* ppo = Polyline(star, true);
    BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(1);
    ASSERT_TRUE(EngFillPath(bm.so, ppo, nullptr, brush, nullptr, kCopy, mode));
    for (const Probe& p : probes) {
      // The inner pentagon lies inside two crossings. Alternate mode counts it as even and leaves
      // it empty, while winding mode sees a non-zero count and fills it.
      bool expected = mode == FP_WINDINGMODE ? p.winding : p.alternate;
      EXPECT_EQ(bm.Get(p.x, p.y), expected ? 1u : 0u) << "mode " << mode << " at " << p.x << ", " << p.y;
    }
    zwin::gdi::DeleteBrush(brush);
    EngDeletePath(ppo);
  }
}

TEST_F(GdiFallbackTest, FillIncludesLeftAndTopEdgesOnly) {
  // A rectangle from (2, 3) to (6, 5) covers the pixels 2..5 by 3..4.
  Bitmap bm(BMF_8BPP, 10, 10);
  PathSpec spec;
  spec.figures.push_back(zwin::gdi::RectangleFigure(RECTL{2, 3, 6, 5}));
  PATHOBJ* ppo = zwin::gdi::CreatePath(spec);
  BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(5);
  ASSERT_TRUE(EngFillPath(bm.so, ppo, nullptr, brush, nullptr, kCopy, FP_ALTERNATEMODE));
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x)
      EXPECT_EQ(bm.Get(x, y), (x >= 2 && x < 6 && y >= 3 && y < 5) ? 5u : 0u) << x << ", " << y;
  zwin::gdi::DeleteBrush(brush);
  EngDeletePath(ppo);
}

// The pixels of a cosmetic line by the rule: one per step along the major
// axis, the nearest minor pixel (halves towards +), the end left out.
std::vector<std::pair<LONG, LONG>> ExpectedLine(LONG x0, LONG y0, LONG dx, LONG dy) {
  std::vector<std::pair<LONG, LONG>> out;
  // The step count is the length along the major axis. A zero-length line gives 0 steps and an
  // empty vector.
  LONG n = std::max(std::abs(dx), std::abs(dy));
  // Stopping at n - 1 leaves the end point out.
  for (LONG i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / n;
    double x = x0 + dx * t, y = y0 + dy * t;
    // Rounding uses floor(v + 0.5), so a half goes towards +. For d = (16, 5) at i = 8, t is 0.5
    // and y is 22.5, which gives 23.
    out.emplace_back(static_cast<LONG>(std::floor(x + 0.5)), static_cast<LONG>(std::floor(y + 0.5)));
  }
  return out;
}

TEST_F(GdiFallbackTest, CosmeticLineAtEveryOctant) {
  // One direction per octant, each with a major length of 16 and a minor length of 5.
  const POINTL ends[] = {{16, 5}, {5, 16}, {-5, 16}, {-16, 5}, {-16, -5}, {-5, -16}, {5, -16}, {16, -5}};
  for (const POINTL& d : ends) {
    SCOPED_TRACE(::testing::Message() << "direction " << d.x << ", " << d.y);
    Bitmap bm(BMF_8BPP, 41, 41);
    PATHOBJ* ppo = Polyline({{20, 20}, {20 + d.x, 20 + d.y}}, false);
    BRUSHOBJ* pen = zwin::gdi::CreateSolidBrushObj(3);
    // A zeroed LINEATTRS has neither LA_GEOMETRIC nor LA_STYLED set, so this is a solid cosmetic
    // line.
    LINEATTRS la{};
    ASSERT_TRUE(EngStrokePath(bm.so, ppo, nullptr, nullptr, pen, nullptr, &la, kCopy));
    std::set<std::pair<LONG, LONG>> expected;
    for (auto p : ExpectedLine(20, 20, d.x, d.y)) expected.insert(p);
    // Every step moves one pixel along the major axis, so 16 steps give 16 distinct pixels.
    EXPECT_EQ(expected.size(), 16u);
    for (LONG y = 0; y < 41; ++y)
      for (LONG x = 0; x < 41; ++x)
        ASSERT_EQ(bm.Get(x, y), expected.count({x, y}) ? 3u : 0u) << "at " << x << ", " << y;
    EXPECT_EQ(bm.Get(20 + d.x, 20 + d.y), 0u) << "the end point is left out";
    zwin::gdi::DeleteBrush(pen);
    EngDeletePath(ppo);
  }
}

TEST_F(GdiFallbackTest, CosmeticXorPolylineDrawsEachJointOnce) {
  Bitmap bm(BMF_8BPP, 20, 20);
  PATHOBJ* ppo = Polyline({{2, 2}, {10, 2}, {10, 10}, {2, 10}}, true);
  BRUSHOBJ* pen = zwin::gdi::CreateSolidBrushObj(0xFF);
  LINEATTRS la{};
  // XOR draws both foreground and background. A corner drawn twice would return to 0, so reading
  // 0xFF at a corner shows it was drawn exactly once.
  ASSERT_TRUE(EngStrokePath(bm.so, ppo, nullptr, nullptr, pen, nullptr, &la, R2_XORPEN | (R2_XORPEN << 8)));
  for (POINTL corner : {POINTL{2, 2}, POINTL{10, 2}, POINTL{10, 10}, POINTL{2, 10}})
    EXPECT_EQ(bm.Get(corner.x, corner.y), 0xFFu) << corner.x << ", " << corner.y;
  // This point inside the square is never touched, because only the outline is stroked.
  EXPECT_EQ(bm.Get(6, 6), 0u);
  zwin::gdi::DeleteBrush(pen);
  EngDeletePath(ppo);
}

TEST_F(GdiFallbackTest, GeometricPenIsFilledAndCosmeticStylesFailLoudly) {
  Bitmap bm(BMF_8BPP, 40, 40);
  PATHOBJ* ppo = Polyline({{10, 20}, {30, 20}}, false);
  BRUSHOBJ* pen = zwin::gdi::CreateSolidBrushObj(4);
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iEndCap = ENDCAP_BUTT;
  la.iJoin = JOIN_MITER;
  la.elWidth.e = 2.0f;
  la.eMiterLimit = 10.0f;
  // The transform scales by 2. The checks show that the path stays between x 10 and 30 while the
  // pen width of 2 becomes 4 pixels.
  XFORML scale2{2, 0, 0, 2, 0, 0};
  XFORMOBJ* pxo = zwin::gdi::CreateXform(scale2);
  ASSERT_TRUE(EngStrokePath(bm.so, ppo, nullptr, pxo, pen, nullptr, &la, kCopy));
  // A butt cap stops at the ends, and a width of 4 centred on y 20 covers rows 18..21.
  for (LONG y = 15; y < 25; ++y)
    for (LONG x = 5; x < 35; ++x)
      EXPECT_EQ(bm.Get(x, y), (x >= 10 && x < 30 && y >= 18 && y < 22) ? 4u : 0u) << x << ", " << y;

  // A square cap reaches half the width beyond the ends.
  la.iEndCap = ENDCAP_SQUARE;
  // The same path is stroked with square caps, which add half of the width of 4, that is 2 pixels,
  // at each end. The stroke then covers x 8..31.
  Bitmap capped(BMF_8BPP, 40, 40);
  ASSERT_TRUE(EngStrokePath(capped.so, ppo, nullptr, pxo, pen, nullptr, &la, kCopy));
  EXPECT_EQ(capped.Get(8, 20), 4u);
  EXPECT_EQ(capped.Get(31, 20), 4u);
  EXPECT_EQ(capped.Get(32, 20), 0u);

  LINEATTRS styled{};
  // A style array of two entries of 2, each read through the integer member.
  FLOAT_LONG style[2];
  style[0].l = 2;
  style[1].l = 2;
  styled.fl = LA_STYLED;
  styled.cstyle = 2;
  styled.pstyle = style;
  SetLastError(0);
  // A styled cosmetic line is reported as failed rather than drawn another way.
  EXPECT_FALSE(EngStrokePath(bm.so, ppo, nullptr, nullptr, pen, nullptr, &styled, kCopy));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // Once this hook is set, the same styled call returns TRUE.
  zwin::test::SetStyledStrokeResult(true, TRUE);
  EXPECT_TRUE(EngStrokePath(bm.so, ppo, nullptr, nullptr, pen, nullptr, &styled, kCopy));
  std::vector<std::string> journal = zwin::test::JournalTake();
  // There are four entries, one for each EngStrokePath call in this test, counting the one that
  // failed.
  EXPECT_EQ(journal.size(), 4u);
  zwin::gdi::DeleteXform(pxo);
  zwin::gdi::DeleteBrush(pen);
  EngDeletePath(ppo);
}

TEST_F(GdiFallbackTest, HatchFillKeepsTheBackgroundUnderATransparentMix) {
  Bitmap bm(BMF_8BPP, 16, 16);
  bm.Fill(7);
  PathSpec spec;
  spec.figures.push_back(zwin::gdi::RectangleFigure(RECTL{0, 0, 16, 16}));
  PATHOBJ* ppo = zwin::gdi::CreatePath(spec);
  // A horizontal hatch, which the checks below show is drawn with 1 on the hatch lines and 2
  // between them.
  BRUSHOBJ* hatch = zwin::gdi::CreateHatchBrushObj(HS_HORIZONTAL, 1, 2);
  // With R2_NOP as the background mix, pixels between hatch lines keep the 7 that filled the
  // bitmap.
  ASSERT_TRUE(EngFillPath(bm.so, ppo, nullptr, hatch, nullptr, R2_COPYPEN | (R2_NOP << 8), FP_ALTERNATEMODE));
  EXPECT_EQ(bm.Get(3, 4), 1u) << "a hatch line";
  EXPECT_EQ(bm.Get(3, 5), 7u) << "the background stays";
  ASSERT_TRUE(EngFillPath(bm.so, ppo, nullptr, hatch, nullptr, kCopy, FP_ALTERNATEMODE));
  EXPECT_EQ(bm.Get(3, 5), 2u) << "an opaque mix draws the background colour";
  zwin::gdi::DeleteBrush(hatch);
  EngDeletePath(ppo);
}

TEST_F(GdiFallbackTest, BadInputFailsCleanly) {
  Bitmap bm(BMF_8BPP, 8, 8);
  BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(1);
  PathSpec far;
  // The second point lies 1 << 24 (16777216) pixels to the right of the first.
  far.figures.push_back(zwin::gdi::PolylineFigure({{0, 0}, {1 << 24, 3}}, true));
  PATHOBJ* farPath = zwin::gdi::CreatePath(far);
  PATHOBJ* line = Polyline({{1, 1}, {5, 5}}, false);
  // A path object that the engine did not create through CreatePath.
  PATHOBJ foreign{0, 1};
  LINEATTRS huge{};
  huge.fl = LA_GEOMETRIC;
  huge.elWidth.e = 1e30f;
  LINEATTRS cosmetic{};
  struct Case {
    const char* what;
    BOOL result;
  };
  // Every call runs in order while the array is built. The results are only checked afterwards, at
  // the loop below.
  const Case cases[] = {
      {"far points", EngFillPath(bm.so, farPath, nullptr, brush, nullptr, kCopy, FP_ALTERNATEMODE)},
      {"a driver's own path", EngFillPath(bm.so, &foreign, nullptr, brush, nullptr, kCopy, FP_ALTERNATEMODE)},
      {"no brush", EngFillPath(bm.so, line, nullptr, nullptr, nullptr, kCopy, FP_ALTERNATEMODE)},
      {"a bad fill mode", EngFillPath(bm.so, line, nullptr, brush, nullptr, kCopy, 7)},
      {"a huge pen", EngStrokePath(bm.so, line, nullptr, nullptr, brush, nullptr, &huge, kCopy)},
      {"no line attributes", EngStrokePath(bm.so, line, nullptr, nullptr, brush, nullptr, nullptr, kCopy)},
      {"no string", EngTextOut(bm.so, nullptr, nullptr, nullptr, nullptr, nullptr, brush, nullptr, nullptr, kCopy)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.what;
  // A cosmetic line from (1, 1) to (5, 5) sets the diagonal pixels 1..4 and leaves the end point
  // out.
  EXPECT_TRUE(EngStrokePath(bm.so, line, nullptr, nullptr, brush, nullptr, &cosmetic, kCopy));
  // Only the good line reached the bitmap.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(bm.Get(x, y), (x == y && x >= 1 && x <= 4) ? 1u : 0u) << x << ", " << y;
  zwin::gdi::DeleteBrush(brush);
  EngDeletePath(farPath);
  EngDeletePath(line);
}

// ---- Device surfaces ---------------------------------------------------------------------

struct DeviceLog {
  // Tags "read" or "write" in the order the driver was called.
  std::vector<std::string> calls;
  // The rectangle passed with each call, in the same order as the tags.
  std::vector<RECTL> rects;
  Bitmap* memory = nullptr;  // what the "device" holds
  // The value returned by the device read, which a test sets to FALSE to refuse the read.
  BOOL readResult = TRUE;
};
// FakeCopyBits is installed as a plain function pointer, so it reads its state and settings from
// this global.
DeviceLog g_device;

// Stands in for the driver's DrvCopyBits. A read (the source is the device) fills the destination
// bitmap with green and returns readResult. A write copies the engine's bitmap into the memory
// that stands for the device.
BOOL FakeCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ*, RECTL* prcl, POINTL* pptl) {
  // The rectangle is recorded before the direction is decided, so both reads and writes log
  // theirs.
  g_device.rects.push_back(*prcl);
  if (src->iType == STYPE_DEVICE) {
    g_device.calls.push_back("read");
    // The device answers with a colour of its own.
    RECTL all{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy};
    EngEraseSurface(dst, &all, 0x00FF00);
    return g_device.readResult;
  }
  g_device.calls.push_back("write");
  // Passes no colour translation, because both bitmaps are 24 bits per pixel.
  return EngCopyBits(g_device.memory->so, src, pco, nullptr, prcl, pptl);
}

TEST_F(GdiFallbackTest, EngineCallOnDeviceSurfaceGoesThroughDrvCopyBitsBothWays) {
  // Resets the global log and read result left by any earlier run.
  g_device = DeviceLog{};
  Bitmap memory(BMF_24BPP, 50, 40);
  memory.Fill(0xFFFFFF);
  g_device.memory = &memory;
  HDEV hdev = zwin::gdi::CreateEngineDevice();
  // A one-entry driver table. The cast goes through void (*)() to turn the function pointer into a
  // PFN.
  DRVFN table[] = {{INDEX_DrvCopyBits, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&FakeCopyBits))}};
  zwin::gdi::SetDeviceDriver(hdev, table, 1);
  HSURF dev = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x99), SIZEL{50, 40}, BMF_24BPP);
  // DrvFillPath is not hooked, so the engine fills. It can reach the device only through the
  // hooked DrvCopyBits.
  ASSERT_TRUE(EngAssociateSurface(dev, hdev, HOOK_COPYBITS | HOOK_BITBLT));
  SURFOBJ* so = EngLockSurface(dev);

  PathSpec spec;
  spec.figures.push_back(zwin::gdi::RectangleFigure(RECTL{10, 10, 20, 15}));
  PATHOBJ* ppo = zwin::gdi::CreatePath(spec);
  BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(0x0000FF);
  // Clips away every column left of x 12.
  RECTL clipRect{12, 0, 50, 40};
  CLIPOBJ* clip = zwin::gdi::CreateClip(DC_RECT, &clipRect, 1);
  ASSERT_TRUE(EngFillPath(so, ppo, clip, brush, nullptr, kCopy, FP_ALTERNATEMODE));
  EXPECT_EQ(g_device.calls, (std::vector<std::string>{"read", "write"}));
  ASSERT_EQ(g_device.rects.size(), 2u);
  EXPECT_EQ(g_device.rects[0].left, 0);  // the read fills a bitmap of the area
  // The write covers the fill rectangle {10, 10, 20, 15} cut by the clip {12, 0, 50, 40}, which is
  // {12, 10, 20, 15}.
  EXPECT_EQ(g_device.rects[1].left, 12);
  EXPECT_EQ(g_device.rects[1].top, 10);
  EXPECT_EQ(memory.Get(12, 10), 0x0000FFu) << "the fill reached the device";
  EXPECT_EQ(memory.Get(11, 10), 0xFFFFFFu) << "clipped away";
  // Row 16 lies below the fill's bottom edge at 15, so the write never covered it.
  EXPECT_EQ(memory.Get(12, 16), 0xFFFFFFu) << "beyond the area the device keeps its own";

  // A refused read-back fails the call; a surface without HOOK_COPYBITS
  // cannot be read at all.
  g_device.calls.clear();
  g_device.readResult = FALSE;
  // After a refused read, no write follows and the fill reports failure.
  EXPECT_FALSE(EngFillPath(so, ppo, nullptr, brush, nullptr, kCopy, FP_ALTERNATEMODE));
  EXPECT_EQ(g_device.calls, (std::vector<std::string>{"read"}));
  // The association is replaced by one without HOOK_COPYBITS, which leaves the engine no way to
  // read the device.
  ASSERT_TRUE(EngAssociateSurface(dev, hdev, HOOK_BITBLT));
  SetLastError(0);
  EXPECT_FALSE(EngFillPath(so, ppo, nullptr, brush, nullptr, kCopy, FP_ALTERNATEMODE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  zwin::gdi::DeleteClip(clip);
  zwin::gdi::DeleteBrush(brush);
  EngDeletePath(ppo);
  // The surface is unlocked before it is deleted, and the driver table is cleared before the
  // device is deleted.
  EngUnlockSurface(so);
  EngDeleteSurface(dev);
  zwin::gdi::SetDeviceDriver(hdev, nullptr, 0);
  zwin::gdi::DeleteEngineDevice(hdev);
}

}  // namespace
