// The engine's drawing fallbacks for paths and text. Each enters itself in
// the test journal, so a test sees what a driver handed back to the engine.
#include <algorithm>

#include "gdi/draw.h"
#include "zwin/errors.h"
#include "zwin/gdi/objcalls.h"

using namespace zwin_gdi;

namespace {

// Floor of a 28.4 value in whole pixels, rounding toward minus infinity: 17 gives 1, -1 gives -1,
// -17 gives -2.
LONG FloorPixel(FIX v) { return v >= 0 ? v / 16 : -((-v + 15) / 16); }
// Ceiling by symmetry: 17 gives 2, 16 gives 1.
LONG CeilPixel(FIX v) { return -FloorPixel(-v); }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

RECTL Unite(const RECTL& a, const RECTL& b) {
  // An empty rectangle adds nothing, so a union can start from {0, 0, 0, 0}.
  if (a.left >= a.right || a.top >= a.bottom) return b;
  if (b.left >= b.right || b.top >= b.bottom) return a;
  return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// Pixels whose centres can lie inside the points.
RECTL PixelBounds(const std::vector<Polyline>& polys) {
  // Each point widens the box to the pixels around it, with right and bottom exclusive. With no
  // points the empty box is what DrawOnSurface gets as bounds.
  RECTL b{0, 0, 0, 0};
  bool any = false;
  for (const Polyline& p : polys) {
    for (const POINTFIX& pt : p.pts) {
      RECTL r{FloorPixel(pt.x), FloorPixel(pt.y), CeilPixel(pt.x) + 1, CeilPixel(pt.y) + 1};
      b = any ? Unite(b, r) : r;
      any = true;
    }
  }
  return b;
}

void RectSpans(const RECTL& rect, std::vector<Span>* spans) {
  // Ordering first makes swapped corners paint the same pixels, with one span per row.
  RECTL r = Ordered(rect);
  for (LONG y = r.top; y < r.bottom; ++y)
    if (r.left < r.right) spans->push_back(Span{y, r.left, r.right});
}

BOOL FillFigures(SURFOBJ* pso, const std::vector<Polyline>& polys, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
                 bool winding) {
  return DrawOnSurface(pso, pco, PixelBounds(polys), [&](const DrawTarget& t) -> BOOL {
    Paint paint;
    if (!MakePaint(t, pbo, org, mix, &paint)) return FALSE;
    std::vector<Span> spans;
    // Only the target bitmap's rows are scanned: its row 0 is row t.dy of the call, so the range
    // is [dy, dy + cy).
    ScanFigures(polys, winding, t.dy, t.dy + t.so->sizlBitmap.cy, &spans);
    PaintSpans(t, paint, spans);
    return TRUE;
  });
}

BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix, FLONG flOptions) {
  Path* p = PathOf(ppo);
  // Every argument is checked before flattening, and flOptions must be exactly one of the two fill
  // modes.
  if (!pso || !p || !pbo || (flOptions != FP_ALTERNATEMODE && flOptions != FP_WINDINGMODE) || !InRange(p->figures))
    return Fail(ERROR_INVALID_PARAMETER);
  return FillFigures(pso, Flatten(p->figures), pco, pbo, org, mix, flOptions == FP_WINDINGMODE);
}

BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org, LINEATTRS* la,
                MIX mix) {
  Path* p = PathOf(ppo);
  if (!pso || !p || !pbo || !la || !InRange(p->figures)) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<Polyline> polys = Flatten(p->figures);
  if (la->fl & LA_GEOMETRIC) {
    // A geometric pen is its outline, filled.
    XFORML m;
    zwin::gdi::PathSpec wide;
    // Widening can push points past kMaxFix, so the outline's range is checked again before it is
    // filled with the winding rule.
    if (!ReadXform(pxo, &m) || !WidenFigures(polys, *la, m, &wide) || !InRange(wide.figures))
      return Fail(ERROR_INVALID_PARAMETER);
    return FillFigures(pso, Flatten(wide.figures), pco, pbo, org, mix, true);
  }
  if ((la->fl & (LA_STYLED | LA_ALTERNATE)) || (la->pstyle && la->cstyle)) {
    // Cosmetic styles are not drawn by the stand-in's engine.
    BOOL result;
    // The failure hook may decide the result; otherwise styled cosmetic lines are refused.
    if (StyledStrokeResult(&result)) return result;
    return Fail(ERROR_NOT_SUPPORTED);
  }
  std::vector<POINTL> pixels;
  for (const Polyline& line : polys) {
    size_t n = line.pts.size();
    // A closed line adds the segment back to its first point. The n > 1 test is evaluated first,
    // so an empty or one-point line draws nothing.
    size_t segments = line.closed ? n : n - 1;
    for (size_t i = 0; n > 1 && i < segments; ++i) LinePixels(line.pts[i], line.pts[(i + 1) % n], &pixels);
  }
  std::vector<Span> spans;
  RECTL bounds{0, 0, 0, 0};
  for (const POINTL& px : pixels) {
    // One single-pixel span per line pixel; bounds grows to cover each one.
    spans.push_back(Span{px.y, px.x, px.x + 1});
    bounds = Unite(bounds, RECTL{px.x, px.y, px.x + 1, px.y + 1});
  }
  return DrawOnSurface(pso, pco, bounds, [&](const DrawTarget& t) -> BOOL {
    Paint paint;
    if (!MakePaint(t, pbo, org, mix, &paint)) return FALSE;
    PaintSpans(t, paint, spans);
    return TRUE;
  });
}

}  // namespace

ZWINAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                         FLONG flOptions) {
  // Each entry point journals itself before checking its arguments, so refused calls are recorded
  // too.
  Journal("EngFillPath");
  return FillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

ZWINAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                           LINEATTRS* plineattrs, MIX mix) {
  Journal("EngStrokePath");
  return StrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

ZWINAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                  LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                  FLONG flOptions) {
  Journal("EngStrokeAndFillPath");
  // The fill, then the pen over it.
  if (!FillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  // A failed fill returns before the stroke is tried; the stroke is drawn with mixFill.
  return StrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

ZWINAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                        BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  Journal("EngTextOut");
  Str* s = StrOf(pstro);
  Font* f = FontOf(pfo);
  if (!pso || !s || !f) return Fail(ERROR_INVALID_PARAMETER);
  auto isEmpty = [](const RECTL& r) { return r.left == r.right || r.top == r.bottom; };
  // The opaque rectangle is painted only when both the rectangle and its brush are given and the
  // rectangle is not empty.
  bool opaque = prclOpaque && pboOpaque && !isEmpty(*prclOpaque);
  std::vector<RECTL> extras;
  // prclExtra is read as an array ended by the first empty rectangle, and each rectangle is
  // ordered.
  for (RECTL* r = prclExtra; r && !isEmpty(*r); ++r) extras.push_back(Ordered(*r));
  // A foreground brush is required only when there are glyphs or extra rectangles to draw.
  if ((s->so.cGlyphs || !extras.empty()) && !pboFore) return Fail(ERROR_INVALID_PARAMETER);

  // Glyph bits as spans in call coordinates.
  std::vector<Span> glyphs;
  RECTL bounds = opaque ? Ordered(*prclOpaque) : RECTL{0, 0, 0, 0};
  for (const GLYPHPOS& gp : s->pos) {
    // Bits come from the position's GLYPHDEF when it has them, otherwise from the font's cached
    // glyph.
    const GLYPHBITS* gb = gp.pgdf && gp.pgdf->pgb ? gp.pgdf->pgb : nullptr;
    if (!gb) {
      GlyphEntry* e = GlyphOf(f, gp.hg);
      if (!e) continue;  // a glyph the font cannot give is left out
      gb = e->def.pgb;
    }
    LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy, rowBytes = (cx + 7) / 8;
    LONG x0 = gp.ptl.x + gb->ptlOrigin.x, y0 = gp.ptl.y + gb->ptlOrigin.y;
    if (cx <= 0 || cy <= 0) continue;
    bounds = Unite(bounds, RECTL{x0, y0, x0 + cx, y0 + cy});
    for (LONG y = 0; y < cy; ++y) {
      // Rows hold one bit per pixel, most significant bit first, and each takes (cx + 7) / 8
      // bytes: a 10-pixel row uses 2 bytes. Runs of set bits become spans.
      const BYTE* row = gb->aj + static_cast<size_t>(y * rowBytes);
      for (LONG x = 0; x < cx;) {
        if (!((row[x / 8] >> (7 - x % 8)) & 1u)) {
          ++x;
          continue;
        }
        LONG start = x;
        while (x < cx && ((row[x / 8] >> (7 - x % 8)) & 1u)) ++x;
        glyphs.push_back(Span{y0 + y, x0 + start, x0 + x});
      }
    }
  }
  for (const RECTL& r : extras) bounds = Unite(bounds, r);
  MIX fore = (mix & 0xFFu) | ((mix & 0xFFu) << 8);  // glyph 0 bits are never drawn
  return DrawOnSurface(pso, pco, bounds, [&](const DrawTarget& t) -> BOOL {
    if (opaque) {
      Paint paint;
      // The opaque rectangle is painted first with a plain copy, so glyphs and extra rectangles
      // land over it.
      if (!MakePaint(t, pboOpaque, pptlOrg, R2_COPYPEN | (R2_COPYPEN << 8), &paint)) return FALSE;
      std::vector<Span> spans;
      RectSpans(*prclOpaque, &spans);
      PaintSpans(t, paint, spans);
    }
    if (glyphs.empty() && extras.empty()) return TRUE;
    Paint paint;
    if (!MakePaint(t, pboFore, pptlOrg, fore, &paint)) return FALSE;
    PaintSpans(t, paint, glyphs);
    std::vector<Span> spans;
    for (const RECTL& r : extras) RectSpans(r, &spans);
    PaintSpans(t, paint, spans);
    return TRUE;
  });
}
