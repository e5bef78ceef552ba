// The driver objects GDI hands a graphics driver: paths, clip enumeration,
// brush realisation through the driver, the test font and its strings, and
// transforms.
#include <cstring>
#include <memory>
#include <vector>

#include "gdi_helpers.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/descriptions.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::GdiTest;
using zwin::gdi::FixPoint;
using zwin::gdi::PathElement;
using zwin::gdi::PathFigure;
using zwin::gdi::PathSpec;

// Checks the engine's driver-facing objects one case at a time. Paths are built from a PathSpec
// and walked with PATHOBJ_bEnum. Clips are walked as rectangle batches and filled as outlines.
// Pattern and hatch brushes are realised through a fake DrvRealizeBrush, and the test font's glyph
// bits, outlines, metrics and string objects are checked, along with XFORMOBJ complexity. Path
// helpers take whole pixels, and the objects hold sixteenths, which Enumerate divides back out.
// GdiObjectTest's TearDown calls StopFailingObjectCalls after every test, and that is the only
// place FailClipPath, left on at its test's end, is switched off; RealizeTest logs each fake
// driver call in g_realize, which each SetUp resets.
class GdiObjectTest : public GdiTest {
 protected:
  void TearDown() override {
    zwin::test::StopFailingObjectCalls();
    GdiTest::TearDown();
  }
};

// A straight segment to (x, y): only pt[0] is filled, and the other points and the bezier flag
// keep PathElement's defaults.
PathElement Line(LONG x, LONG y) {
  PathElement e;
  e.pt[0] = FixPoint(x, y);
  return e;
}

// A cubic segment: pt[0] and pt[1] are the control points and pt[2] the end, so the next element
// continues from (x3, y3).
PathElement Bezier(LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3) {
  PathElement e;
  e.bezier = true;
  e.pt[0] = FixPoint(x1, y1);
  e.pt[1] = FixPoint(x2, y2);
  e.pt[2] = FixPoint(x3, y3);
  return e;
}

// One subpath. start is its move-to and the elements follow in order. closed is reported by
// enumeration as PD_CLOSEFIGURE on the figure's last piece. An empty element list makes a lone
// move-to.
PathFigure Figure(LONG x, LONG y, std::vector<PathElement> elements, bool closed) {
  PathFigure f;
  f.start = FixPoint(x, y);
  f.elements = std::move(elements);
  f.closed = closed;
  return f;
}

// One PATHDATA batch as it was returned: its flags and its points converted to whole pixels.
struct Piece {
  FLONG flags;
  std::vector<POINTL> pixels;
};

// Restarts the path's enumeration and collects batches until PATHOBJ_bEnum returns FALSE. Each
// batch's return value is pushed onto more in step with the pieces. more is appended to and never
// cleared, so a second call leaves the first call's entries in front.
std::vector<Piece> Enumerate(PATHOBJ* ppo, std::vector<BOOL>* more) {
  std::vector<Piece> out;
  PATHOBJ_vEnumStart(ppo);
  // Caps the walk at 100 batches, so an enumeration that never reports its end fails the
  // comparison instead of hanging.
  for (int guard = 0; guard < 100; ++guard) {
    PATHDATA pd;
    BOOL m = PATHOBJ_bEnum(ppo, &pd);
    // A final call that yields no points is not recorded as a piece.
    if (pd.count == 0 && !m) break;
    Piece p{pd.flags, {}};
    // Points come in 28.4 fixed point. Dividing by 16 gives pixels and truncates toward zero, so
    // 56 sixteenths (3.5 pixels) reads as 3.
    for (ULONG i = 0; i < pd.count; ++i) p.pixels.push_back(POINTL{pd.pptfx[i].x / 16, pd.pptfx[i].y / 16});
    out.push_back(p);
    more->push_back(m);
    if (!m) break;
  }
  return out;
}

TEST_F(GdiObjectTest, PathOfThreeFiguresEnumeratesInPieces) {
  PathSpec spec;
  spec.figures.push_back(Figure(0, 0, {Line(10, 0), Line(10, 8), Line(5, 12), Line(0, 8)}, true));
  spec.figures.push_back(Figure(20, 20, {Line(30, 20), Bezier(32, 24, 34, 28, 30, 30), Line(25, 30)}, false));
  spec.figures.push_back(Figure(40, 40, {}, false));  // a lone move-to
  // With at most three points per batch, the five-point first figure splits 3 + 2. The second
  // figure breaks where the Bézier starts and ends, giving 2, 3 and 1 points.
  spec.chunkPoints = 3;
  PATHOBJ* ppo = zwin::gdi::CreatePath(spec);
  ASSERT_NE(ppo, nullptr);
  // One curve per element plus one for the lone move-to: 4 + 3 + 1. The first figure's closing is
  // not counted.
  EXPECT_EQ(ppo->cCurves, 4u + 3u + 1u);
  // PO_ALL_INTEGERS holds because every point is a whole pixel, and PO_BEZIERS because one element
  // is a Bézier.
  EXPECT_EQ(ppo->fl, PO_BEZIERS | PO_ALL_INTEGERS);

  // Each figure's first piece carries PD_RESETSTYLE along with PD_BEGINSUBPATH. A one-point figure
  // is both begin and end in a single piece.
  const FLONG begin = PD_BEGINSUBPATH | PD_RESETSTYLE;
  const std::vector<Piece> expected = {
      {begin, {{0, 0}, {10, 0}, {10, 8}}}, {PD_ENDSUBPATH | PD_CLOSEFIGURE, {{5, 12}, {0, 8}}},
      {begin, {{20, 20}, {30, 20}}},       {PD_BEZIERS, {{32, 24}, {34, 28}, {30, 30}}},
      {PD_ENDSUBPATH, {{25, 30}}},         {begin | PD_ENDSUBPATH, {{40, 40}}},
  };
  std::vector<BOOL> more;
  std::vector<Piece> got = Enumerate(ppo, &more);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "piece " << i);
    EXPECT_EQ(got[i].flags, expected[i].flags);
    ASSERT_EQ(got[i].pixels.size(), expected[i].pixels.size());
    for (size_t k = 0; k < expected[i].pixels.size(); ++k) {
      EXPECT_EQ(got[i].pixels[k].x, expected[i].pixels[k].x);
      EXPECT_EQ(got[i].pixels[k].y, expected[i].pixels[k].y);
    }
    // bEnum returns TRUE for every piece except the last.
    EXPECT_EQ(more[i], i + 1 < expected.size() ? TRUE : FALSE);
  }
  // Past the end: nothing, and the enumeration starts again on request.
  PATHDATA pd;
  EXPECT_FALSE(PATHOBJ_bEnum(ppo, &pd));
  EXPECT_EQ(pd.count, 0u);
  // Enumerate calls PATHOBJ_vEnumStart, so all six pieces come back. The extra entries it pushes
  // onto more are not checked.
  EXPECT_EQ(Enumerate(ppo, &more).size(), expected.size());

  // The lone move-to at (40, 40) is the largest point on both axes, so it sets right and bottom,
  // given in sixteenths.
  RECTFX bounds;
  PATHOBJ_vGetBounds(ppo, &bounds);
  EXPECT_EQ(bounds.xLeft, 0);
  EXPECT_EQ(bounds.yTop, 0);
  EXPECT_EQ(bounds.xRight, 40 * 16);
  EXPECT_EQ(bounds.yBottom, 40 * 16);
  EngDeletePath(ppo);
  EXPECT_FALSE(PATHOBJ_bEnum(ppo, &pd)) << "a deleted path is no longer an object";
}

// An empty spec still yields an object, whose first bEnum reports FALSE with zero count and zero
// flags.
TEST_F(GdiObjectTest, EmptyPathAndFractionalPoints) {
  PATHOBJ* empty = zwin::gdi::CreatePath(PathSpec{});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->cCurves, 0u);
  PATHOBJ_vEnumStart(empty);
  PATHDATA pd;
  EXPECT_FALSE(PATHOBJ_bEnum(empty, &pd));
  EXPECT_EQ(pd.count, 0u);
  EXPECT_EQ(pd.flags, 0u);
  EngDeletePath(empty);

  PathSpec spec;
  PathFigure f = Figure(0, 0, {Line(3, 3)}, false);
  f.elements[0].pt[0].x += 8;  // half a pixel
  spec.figures.push_back(f);
  PATHOBJ* half = zwin::gdi::CreatePath(spec);
  // The 3.5-pixel x clears PO_ALL_INTEGERS, and no element is a Bézier, so no flag remains.
  EXPECT_EQ(half->fl, 0u);
  EngDeletePath(half);
}

// The size a driver writes for a path (a 28-byte head, 12 bytes per figure,
// 12 per line, 28 per Bézier) never exceeds the 40 bytes per curve plus 40
// it reserves from cCurves.
TEST_F(GdiObjectTest, CurveCountBoundsTheEncodedSize) {
  // Worked sizes: four lone move-tos give 28 + 4 × 12 = 76. The single closed figure gives 28 + 12
  // + 12 + 28 + 12 + 28 = 120. The empty case has cCurves 0, where the added 40 alone covers the
  // 28-byte head.
  const std::vector<std::vector<PathFigure>> cases = {
      {},
      {Figure(1, 1, {}, false)},
      {Figure(1, 1, {}, false), Figure(2, 2, {}, false), Figure(3, 3, {}, false), Figure(4, 4, {}, false)},
      {Figure(0, 0, {Line(5, 5)}, false), Figure(1, 1, {Line(6, 6)}, true), Figure(9, 9, {}, false)},
      {Figure(0, 0, {Bezier(1, 1, 2, 2, 3, 3)}, false), Figure(0, 0, {Bezier(1, 1, 2, 2, 3, 3)}, false)},
      {Figure(0, 0, {Line(1, 0), Bezier(1, 1, 2, 2, 3, 3), Line(0, 3), Bezier(1, 1, 2, 2, 0, 0)}, true)},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    PathSpec spec;
    spec.figures = cases[i];
    PATHOBJ* ppo = zwin::gdi::CreatePath(spec);
    ASSERT_NE(ppo, nullptr);
    ULONG bytes = 28;
    for (const PathFigure& f : cases[i]) {
      bytes += 12;
      for (const PathElement& e : f.elements) bytes += e.bezier ? 28 : 12;
    }
    EXPECT_LE(bytes, 40 * ppo->cCurves + 40) << "case " << i;
    EngDeletePath(ppo);
  }
}

// ---- Clips ------------------------------------------------------------------------------

TEST_F(GdiObjectTest, RegionEnumeratedInBatchesAndAsOutline) {
  // Three rows. y 0–10 holds lefts 0, 20 and 40; y 10–20 holds the full-width band at 0; y 20–30
  // holds lefts 5 and 25. The orders below follow from this layout.
  const RECTL parts[] = {{0, 0, 10, 10},  {20, 0, 30, 10}, {40, 0, 50, 10},
                         {0, 10, 50, 20}, {5, 20, 15, 30}, {25, 20, 35, 30}};
  CLIPOBJ* pco = zwin::gdi::CreateClip(DC_COMPLEX, parts, 6);
  ASSERT_NE(pco, nullptr);
  // A limit of 0 returns the count. A limit below the count returns 0xFFFFFFFF, while a limit
  // equal to it still returns 6.
  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0), 6u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 4), 0xFFFFFFFFu) << "more than the limit";
  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 6), 6u);

  struct Case {
    ULONG direction;
    ULONG perBatch;
    std::vector<LONG> lefts;  // in the order they come
  };
  // Down orders walk rows top to bottom and up orders bottom to top, with right or left setting
  // the order inside a row. So CD_LEFTUP starts at the bottom row's right rectangle, 25.
  const Case cases[] = {
      {CD_RIGHTDOWN, 2, {0, 20, 40, 0, 5, 25}},
      {CD_LEFTDOWN, 4, {40, 20, 0, 0, 25, 5}},
      {CD_RIGHTUP, 5, {5, 25, 0, 0, 20, 40}},
      {CD_LEFTUP, 1, {25, 5, 0, 40, 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "direction " << c.direction);
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, c.direction, 0);
    // Room for the ENUMRECTS count plus exactly perBatch rectangles, so each bEnum fills at most
    // that many.
    std::vector<BYTE> buffer(offsetof(ENUMRECTS, arcl) + c.perBatch * sizeof(RECTL));
    auto* er = reinterpret_cast<ENUMRECTS*>(buffer.data());
    std::vector<LONG> lefts;
    BOOL more;
    int batches = 0;
    do {
      // bEnum returns TRUE while rectangles remain after this batch. The cap of 20 batches stops a
      // broken enumeration from looping forever.
      more = CLIPOBJ_bEnum(pco, static_cast<ULONG>(buffer.size()), reinterpret_cast<ULONG*>(buffer.data()));
      EXPECT_LE(er->c, c.perBatch);
      for (ULONG i = 0; i < er->c; ++i) lefts.push_back(er->arcl[i].left);
      ++batches;
    } while (more && batches < 20);
    EXPECT_EQ(lefts, c.lefts);
    // Batches are 6 divided by perBatch, rounded up: 3 for 2, 2 for 4 and for 5, and 6 for 1.
    EXPECT_EQ(batches, static_cast<int>((6 + c.perBatch - 1) / c.perBatch));
  }

  // The outline, filled either way, covers exactly the region.
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(pco);
  ASSERT_NE(outline, nullptr);
  std::vector<RECTL> rects;
  zwin::gdi::GetClipRects(pco, &rects);
  for (FLONG mode : {FLONG{FP_ALTERNATEMODE}, FLONG{FP_WINDINGMODE}}) {
    // A fresh bitmap for each mode, read as 0 wherever the fill does not reach.
    Bitmap bm(BMF_8BPP, 60, 40);
    BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(7);
    // No clip is passed, so only the outline limits the fill; the mix repeats R2_COPYPEN in both
    // bytes.
    ASSERT_TRUE(EngFillPath(bm.so, outline, nullptr, brush, nullptr, R2_COPYPEN | (R2_COPYPEN << 8), mode));
    for (LONG y = 0; y < 40; ++y) {
      for (LONG x = 0; x < 60; ++x) {
        bool inside = false;
        // Rectangles are half-open. (10, 5) lies outside {0, 0, 10, 10}, {20, 0, 30, 10} and the
        // band starting at y 10, so it must stay 0.
        for (const RECTL& r : rects) inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        ASSERT_EQ(bm.Get(x, y), inside ? 7u : 0u) << "mode " << mode << " at " << x << ", " << y;
      }
    }
    zwin::gdi::DeleteBrush(brush);
  }
  EngDeletePath(outline);

  zwin::test::FailClipPath(true);
  // The outline now fails even for a clip that gave one above.
  EXPECT_EQ(CLIPOBJ_ppoGetPath(pco), nullptr);
  zwin::gdi::DeleteClip(pco);
}

TEST_F(GdiObjectTest, RectangleAndTrivialClips) {
  RECTL r{3, 4, 9, 12};
  CLIPOBJ* rect = zwin::gdi::CreateClip(DC_RECT, &r, 1);
  EXPECT_EQ(CLIPOBJ_cEnumStart(rect, TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
  // Room for the ENUMRECTS head, which holds one rectangle, plus 16 bytes more. The single
  // rectangle fits, so bEnum returns FALSE at once.
  BYTE buffer[sizeof(ENUMRECTS) + 16];
  EXPECT_FALSE(CLIPOBJ_bEnum(rect, sizeof(buffer), reinterpret_cast<ULONG*>(buffer)));
  auto* er = reinterpret_cast<ENUMRECTS*>(buffer);
  ASSERT_EQ(er->c, 1u);
  EXPECT_EQ(er->arcl[0].right, 9);
  PATHOBJ* path = CLIPOBJ_ppoGetPath(rect);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->cCurves, 3u);
  EngDeletePath(path);
  // A DC_TRIVIAL clip takes no rectangles and offers neither an outline nor rectangles to
  // enumerate.
  CLIPOBJ* trivial = zwin::gdi::CreateClip(DC_TRIVIAL, nullptr, 0);
  EXPECT_EQ(CLIPOBJ_ppoGetPath(trivial), nullptr) << "a trivial clip has no region";
  EXPECT_EQ(CLIPOBJ_cEnumStart(trivial, TRUE, CT_RECTANGLES, CD_ANY, 0), 0u);
  zwin::gdi::DeleteClip(rect);
  zwin::gdi::DeleteClip(trivial);
}

// ---- Brush realisation through the driver -------------------------------------------------

struct RealizeLog {
  // calls counts every DrvRealizeBrush entry, including entries that fail. The last* fields hold
  // what the latest call was given.
  int calls = 0;
  ULONG lastHatch = 0;
  ULONG lastFormat = 0;
  SIZEL lastSize{};
  // True only when a translation with a pulXlate table came in. xlate0 and xlate1 otherwise keep
  // their values from an earlier call.
  bool xlateHadTable = false;
  ULONG xlate0 = 0, xlate1 = 0;
  BYTE firstRow = 0;
  // Makes the fake return FALSE after recording and before allocating.
  bool refuse = false;
};
// A global, because the driver table holds a bare function pointer with no context to pass along.
RealizeLog g_realize;

// Records its arguments, then allocates 16 bytes through BRUSHOBJ_pvAllocRbrush and marks them
// with the eight characters of "realised", with no terminator, which the tests compare over 8
// bytes. A failed allocation returns FALSE, as refuse does.
BOOL FakeRealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  ++g_realize.calls;
  g_realize.lastHatch = iHatch;
  g_realize.lastFormat = pattern ? pattern->iBitmapFormat : 0;
  g_realize.lastSize = pattern ? pattern->sizlBitmap : SIZEL{};
  g_realize.xlateHadTable = pxlo && pxlo->pulXlate;
  if (g_realize.xlateHadTable) {
    g_realize.xlate0 = pxlo->pulXlate[0];
    // Entry 1 is read only when the table has one.
    g_realize.xlate1 = pxlo->cEntries > 1 ? pxlo->pulXlate[1] : 0;
  }
  if (pattern) g_realize.firstRow = static_cast<BYTE*>(pattern->pvScan0)[0];
  if (g_realize.refuse) return FALSE;
  void* rb = BRUSHOBJ_pvAllocRbrush(pbo, 16);
  if (!rb) return FALSE;
  std::memcpy(rb, "realised", 8);
  pbo->pvRbrush = rb;
  return TRUE;
}

class RealizeTest : public GdiObjectTest {
 protected:
  // The target is a 16×16 24bpp bitmap on a device whose only driver function is FakeRealizeBrush,
  // so brushes bound to it realise through the fake.
  void SetUp() override {
    GdiObjectTest::SetUp();
    g_realize = RealizeLog{};
    hdev_ = zwin::gdi::CreateEngineDevice();
    DRVFN table[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&FakeRealizeBrush))}};
    zwin::gdi::SetDeviceDriver(hdev_, table, 1);
    target_ = std::make_unique<Bitmap>(BMF_24BPP, 16, 16, BMF_TOPDOWN, hdev_);
  }
  void TearDown() override {
    // The target is released first, while its device and driver table still exist. The table is
    // then cleared before the device is deleted.
    target_.reset();
    zwin::gdi::SetDeviceDriver(hdev_, nullptr, 0);
    zwin::gdi::DeleteEngineDevice(hdev_);
    GdiObjectTest::TearDown();
  }
  HDEV hdev_ = nullptr;
  std::unique_ptr<Bitmap> target_;
};

TEST_F(RealizeTest, PatternBrushRealisedOnceForTwoUses) {
  Bitmap pattern(BMF_1BPP, 8, 8);
  // Pixel (0, 0) is the top bit of the first byte, so the driver sees 0x80 as firstRow.
  pattern.Set(0, 0, 1);
  ULONG colours[2] = {0x112233, 0xFFFFFF};  // a 0 bit is the text colour
  XLATEOBJ* xlo = zwin::gdi::CreateTableXlate(colours, 2);
  BRUSHOBJ* brush = zwin::gdi::CreatePatternBrushObj(pattern.h, xlo);
  ASSERT_TRUE(zwin::gdi::BindBrush(brush, target_->so));

  // The second call returns the pointer cached by the first, and the driver runs only once.
  void* first = BRUSHOBJ_pvGetRbrush(brush);
  void* second = BRUSHOBJ_pvGetRbrush(brush);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::memcmp(first, "realised", 8), 0);
  EXPECT_EQ(g_realize.calls, 1);
  EXPECT_EQ(zwin::gdi::BrushRealizeCount(brush), 1u);
  EXPECT_EQ(g_realize.lastFormat, static_cast<ULONG>(BMF_1BPP));
  // A pattern brush arrives with an iHatch of HS_DDI_MAX or above.
  EXPECT_GE(g_realize.lastHatch, static_cast<ULONG>(HS_DDI_MAX)) << "not a hatch";
  EXPECT_EQ(g_realize.firstRow, 0x80);
  EXPECT_EQ(g_realize.xlate0, 0x112233u);
  zwin::gdi::ReleaseBrush(brush);
  zwin::gdi::DeleteXlate(xlo);
}

TEST_F(RealizeTest, HatchesAndIndexedPatternsComeWithATable) {
  // HS_CROSS reaches the driver as an 8-pixel-wide 1bpp pattern. Its table maps bit 0 to the
  // background 0xFFFFFF and bit 1 to the hatch colour.
  BRUSHOBJ* hatch = zwin::gdi::CreateHatchBrushObj(HS_CROSS, 0x0000FF, 0xFFFFFF);
  zwin::gdi::BindBrush(hatch, target_->so);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
  EXPECT_EQ(g_realize.lastHatch, static_cast<ULONG>(HS_CROSS));
  EXPECT_EQ(g_realize.lastFormat, static_cast<ULONG>(BMF_1BPP));
  EXPECT_EQ(g_realize.lastSize.cx, 8);
  EXPECT_EQ(g_realize.firstRow, 0x08) << "HS_CROSS row 0";
  EXPECT_EQ(g_realize.xlate1, 0x0000FFu) << "bit 1 of a hatch is the hatch colour";
  EXPECT_EQ(g_realize.xlate0, 0xFFFFFFu);
  zwin::gdi::ReleaseBrush(hatch);

  // An indexed pattern given without a translation still gets a table.
  Bitmap indexed(BMF_8BPP, 8, 8);
  BRUSHOBJ* plain = zwin::gdi::CreatePatternBrushObj(indexed.h, nullptr);
  zwin::gdi::BindBrush(plain, target_->so);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(plain), nullptr);
  EXPECT_TRUE(g_realize.xlateHadTable);
  EXPECT_EQ(g_realize.xlate1, 1u) << "the identity";
  zwin::gdi::ReleaseBrush(plain);
}

TEST_F(RealizeTest, RefusalsAndAllocationFailure) {
  Bitmap pattern(BMF_24BPP, 8, 8);
  BRUSHOBJ* brush = zwin::gdi::CreatePatternBrushObj(pattern.h, nullptr);
  // The unbound call never reaches the driver. The three counted calls below are the failed
  // allocation, the refusal and the success; the solid brush adds none.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr) << "not bound to a surface";
  zwin::gdi::BindBrush(brush, target_->so);

  // With allocations failing, the fake is called but its allocation returns null, so it returns
  // FALSE. A direct allocation fails the same way.
  zwin::test::FailAllocRbrush(true);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(brush, 8), nullptr);
  zwin::test::FailAllocRbrush(false);
  g_realize.refuse = true;
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  g_realize.refuse = false;
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(brush), nullptr) << "a refused brush is asked again";
  EXPECT_EQ(g_realize.calls, 3);

  BRUSHOBJ* solid = zwin::gdi::CreateSolidBrushObj(0x123456);
  zwin::gdi::BindBrush(solid, target_->so);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid), nullptr) << "solid colours need no realisation";
  EXPECT_EQ(g_realize.calls, 3);
  zwin::gdi::ReleaseBrush(solid);
  zwin::gdi::ReleaseBrush(brush);
}

// ---- The test font ------------------------------------------------------------------------

TEST_F(GdiObjectTest, TestFontGlyphBitsAndOutlines) {
  zwin::gdi::TestFontSpec spec;  // 20 pixels: ascent 16, descent 4, advance 12
  spec.failingGlyphs = {u'F'};
  FONTOBJ* pfo = zwin::gdi::CreateTestFont(spec);
  ASSERT_NE(pfo, nullptr);

  // A glyph handle is the character's code.
  HGLYPH hg = u'A';
  GLYPHDATA* gd = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
  const GLYPHBITS* gb = gd->gdf.pgb;
  EXPECT_EQ(gd->hg, hg);
  // The advance of 12 pixels, in sixteenths.
  EXPECT_EQ(gd->fxD, 12 * 16);
  EXPECT_EQ(gb->ptlOrigin.x, 0);
  // The origin sits 16 rows above the baseline (the ascent). The bitmap is ascent plus descent, 20
  // rows.
  EXPECT_EQ(gb->ptlOrigin.y, -16);
  EXPECT_EQ(gb->sizlBitmap.cx, 11);
  EXPECT_EQ(gb->sizlBitmap.cy, 20);
  // Rows of two bytes, the frame plus bit (x + 2y) mod 16 of the code 0x41.
  const BYTE expectedRows[][2] = {{0xFF, 0xE0}, {0x88, 0x20}, {0xA0, 0x20}, {0x80, 0x20}};
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(gb->aj[y * 2], expectedRows[y][0]) << "row " << y;
    EXPECT_EQ(gb->aj[y * 2 + 1], expectedRows[y][1]) << "row " << y;
  }
  EXPECT_EQ(gb->aj[19 * 2], 0xFF) << "bottom frame";

  // FO_PATHOBJ overwrites gd with the outline. Its bounds run from the ascent above the baseline
  // (-16 px) to the descent below (4 px), in sixteenths.
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
  PATHOBJ* outline = gd->gdf.ppo;
  EXPECT_EQ(outline->cCurves, 4u) << "a rectangle of three lines and one arch";
  EXPECT_TRUE(outline->fl & PO_BEZIERS);
  RECTFX bounds;
  PATHOBJ_vGetBounds(outline, &bounds);
  EXPECT_EQ(bounds.xLeft, 0);
  EXPECT_EQ(bounds.yTop, -16 * 16);
  EXPECT_EQ(bounds.xRight, 11 * 16);
  EXPECT_EQ(bounds.yBottom, 4 * 16);

  // The space still counts as one glyph returned, with a zero-width bitmap and an empty path.
  HGLYPH space = u' ';
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &space, reinterpret_cast<PVOID*>(&gd)), 1u);
  EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cx, 0) << "an empty glyph";
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &space, reinterpret_cast<PVOID*>(&gd)), 1u);
  EXPECT_EQ(gd->gdf.ppo->cCurves, 0u);

  HGLYPH failing = u'F';
  // Cleared first, so the check below sees only an error set by the failing call.
  SetLastError(0);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &failing, reinterpret_cast<PVOID*>(&gd)), 0u);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &failing, reinterpret_cast<PVOID*>(&gd)), 0u);
  zwin::gdi::DeleteTestFont(pfo);
}

TEST_F(GdiObjectTest, FontMetricsNamesAndMissingParts) {
  zwin::gdi::TestFontSpec spec;
  spec.iUniq = 0x2A;
  spec.familyName = u"Family";
  spec.faceName = u"Face Name";
  spec.fsType = FM_READONLY_EMBED;
  spec.charSet = 128;
  FONTOBJ* pfo = zwin::gdi::CreateTestFont(spec);
  ASSERT_NE(pfo, nullptr);
  EXPECT_EQ(pfo->iUniq, 0x2Au);
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  ASSERT_NE(ifi, nullptr);
  // IFIMETRICS names are byte offsets from the structure's start to null-terminated UTF-16
  // strings.
  auto name = [ifi](PTRDIFF offset) {
    return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset));
  };
  EXPECT_EQ(name(ifi->dpwszFamilyName), u"Family");
  EXPECT_EQ(name(ifi->dpwszFaceName), u"Face Name");
  // A style name the spec never sets comes back as Regular.
  EXPECT_EQ(name(ifi->dpwszStyleName), u"Regular");
  // Only the unique name's offset is checked: it must fall within the structure's cjThis bytes.
  EXPECT_LE(static_cast<ULONG>(ifi->dpwszUniqueName), ifi->cjThis);
  EXPECT_EQ(ifi->fsType, FM_READONLY_EMBED);
  EXPECT_EQ(ifi->jWinCharSet, 128);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  XFORML m;
  // A pure scale: eM22 = 20 / 2048 maps 2048 font units per em to the 20-pixel height.
  ASSERT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &m), static_cast<ULONG>(GX_SCALE));
  EXPECT_FLOAT_EQ(m.eM22, 20.0f / 2048.0f);
  zwin::gdi::DeleteTestFont(pfo);

  // spec is reused, so this font keeps the names and values above and drops only the metrics and
  // the transform.
  spec.noIfimetrics = true;
  spec.noTransform = true;
  pfo = zwin::gdi::CreateTestFont(spec);
  EXPECT_EQ(FONTOBJ_pifi(pfo), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(pfo), nullptr);
  zwin::gdi::DeleteTestFont(pfo);
}

TEST_F(GdiObjectTest, StringsEnumerateInBatchesWithoutPositions) {
  zwin::gdi::TestFontSpec spec;
  spec.fixedPitch = false;  // advances 12 - code mod 3
  spec.failingGlyphs = {u'C'};
  FONTOBJ* pfo = zwin::gdi::CreateTestFont(spec);
  zwin::gdi::TextSpec text;
  text.text = u"ABCD";
  text.origin = POINTL{10, 30};
  text.withPositions = false;
  // Without positions, each STROBJ_bEnum returns at most 3 glyphs, so four glyphs come as 3 then
  // 1.
  text.batch = 3;
  STROBJ* pstro = zwin::gdi::CreateStr(pfo, text);
  ASSERT_NE(pstro, nullptr);
  EXPECT_EQ(pstro->pgp, nullptr);
  EXPECT_EQ(pstro->cGlyphs, 4u);
  EXPECT_EQ(std::u16string(pstro->pwszOrg), u"ABCD");
  // 'A' 0x41: 12 - 2; 'B': 12 - 0; 'C': 12 - 1.
  const LONG xs[] = {10, 20, 32, 43};
  std::vector<GLYPHPOS> all;
  std::vector<ULONG> batches;
  STROBJ_vEnumStart(pstro);
  BOOL more;
  do {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(pstro, &c, &gp);
    batches.push_back(c);
    all.insert(all.end(), gp, gp + c);
  } while (more);
  EXPECT_EQ(batches, (std::vector<ULONG>{3, 1}));
  ASSERT_EQ(all.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(all[i].ptl.x, xs[i]);
    EXPECT_EQ(all[i].ptl.y, 30);
    EXPECT_EQ(all[i].hg, static_cast<HGLYPH>(text.text[i]));
  }
  // A failing glyph still gets a position and a handle; only its pgdf is null.
  EXPECT_EQ(all[2].pgdf, nullptr) << "the failing glyph has no bits";
  ASSERT_NE(all[0].pgdf, nullptr);
  // 9 is one less than 'A's advance of 10, as the fixed-pitch 'A' was 11 wide against 12.
  EXPECT_EQ(all[0].pgdf->pgb->sizlBitmap.cx, 9);
  EXPECT_EQ(pstro->rclBkGround.left, 10);
  EXPECT_EQ(pstro->rclBkGround.right, 53);
  // The background spans the ascent above baseline y 30 and the descent below it.
  EXPECT_EQ(pstro->rclBkGround.top, 30 - 16);
  EXPECT_EQ(pstro->rclBkGround.bottom, 30 + 4);
  zwin::gdi::DeleteStr(pstro);

  // With positions, batch is ignored: one bEnum hands back pgp itself with all four glyphs and
  // returns FALSE.
  text.withPositions = true;
  pstro = zwin::gdi::CreateStr(pfo, text);
  ASSERT_NE(pstro->pgp, nullptr);
  ULONG c = 0;
  GLYPHPOS* gp = nullptr;
  EXPECT_FALSE(STROBJ_bEnum(pstro, &c, &gp));
  EXPECT_EQ(c, 4u) << "with pgp set, one batch";
  EXPECT_EQ(gp, pstro->pgp);
  zwin::gdi::DeleteStr(pstro);
  zwin::gdi::DeleteTestFont(pfo);
}

// ---- Transforms ------------------------------------------------------------------------------

TEST_F(GdiObjectTest, TransformComplexity) {
  struct Case {
    XFORML m;
    bool failing;
    ULONG expected;
  };
  // XFORML lists eM11, eM12, eM21, eM22, eDx, eDy. A scale with an offset, {2, 0, 0, 1, 3, 4},
  // still reports GX_SCALE. Here a nonzero eM12 or eM21, as in the rotation and the shear, gives
  // GX_GENERAL.
  const Case cases[] = {
      {{1, 0, 0, 1, 0, 0}, false, GX_IDENTITY}, {{1, 0, 0, 1, 5, 0}, false, GX_OFFSET},
      {{2, 0, 0, 2, 0, 0}, false, GX_SCALE},    {{2, 0, 0, 1, 3, 4}, false, GX_SCALE},
      {{0, 1, -1, 0, 0, 0}, false, GX_GENERAL}, {{1, 0.5f, 0, 1, 0, 0}, false, GX_GENERAL},
      {{1, 0, 0, 1, 0, 0}, true, DDI_ERROR},
  };
  for (const Case& c : cases) {
    // failing builds a transform whose query returns DDI_ERROR even for the identity.
    XFORMOBJ* pxo = zwin::gdi::CreateXform(c.m, c.failing);
    XFORML out{};
    EXPECT_EQ(XFORMOBJ_iGetXform(pxo, &out), c.expected) << c.m.eM11 << " " << c.m.eM12 << " " << c.m.eDx;
    // Only successful queries are checked for copying the matrix back.
    if (!c.failing) {
      EXPECT_EQ(out.eM12, c.m.eM12);
      EXPECT_EQ(out.eDy, c.m.eDy);
    }
    zwin::gdi::DeleteXform(pxo);
  }
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), DDI_ERROR);
}

}  // namespace
