// Geometry and painting behind the engine's text and path fallbacks:
// flattening, the scan conversion of filled figures, cosmetic lines, the
// widening of geometric pens, painting spans with a brush and a mix, and
// drawing on a device surface through a bitmap read back from the driver.
// Everything is computed in the coordinates of the call, so a page drawn band
// by band (every coordinate moved by the band's origin) gives the pixels of
// the page drawn whole.
#pragma once

#include <functional>
#include <vector>

#include "gdi/drvobj.h"

namespace zwin_gdi {

// Coordinates beyond this (28.4) are refused, so that scan conversion stays
// inside 64-bit arithmetic.
constexpr LONG kMaxFix = 1 << 27;

struct Polyline {
  std::vector<POINTFIX> pts;
  bool closed;
};

// Béziers become lines (uniform steps, at most 1/8 pixel from the curve).
std::vector<Polyline> Flatten(const std::vector<zwin::gdi::PathFigure>& figures);
// The same figures with every Bézier replaced by its lines.
zwin::gdi::PathSpec FlattenedSpec(const std::vector<zwin::gdi::PathFigure>& figures);
// False when a point lies beyond kMaxFix.
bool InRange(const std::vector<zwin::gdi::PathFigure>& figures);

struct Span {
  LONG y, x0, x1;  // pixels x0 .. x1 - 1 of row y
};

// Pixel (x, y) is inside when its centre, the point (16x, 16y) in 28.4, is
// inside by the fill rule; a centre on a left or top edge is inside, on a
// right or bottom edge outside. Rows outside [rowFrom, rowTo) are skipped.
void ScanFigures(const std::vector<Polyline>& polys, bool winding, LONG rowFrom, LONG rowTo, std::vector<Span>* spans);
// A cosmetic line: one pixel per column (x-major) or row (y-major), the pixel
// nearest to the line (ties towards +y or +x), the end point left out.
void LinePixels(POINTFIX a, POINTFIX b, std::vector<POINTL>* out);
// The outline of a geometric pen drawn along the figures: closed polygons,
// all turning the same way, to be filled with the winding rule. False for a
// bad transform or style.
bool WidenFigures(const std::vector<Polyline>& polys, const LINEATTRS& la, const XFORML& m, zwin::gdi::PathSpec* out);

// Where a fallback draws: an engine bitmap whose pixel (0, 0) is (dx, dy) of
// the call, and the clip in call coordinates (trivial: no rectangles).
struct DrawTarget {
  SURFOBJ* so;
  LONG dx, dy;
  bool trivial;
  std::vector<RECTL> clip;
};

// A brush and mix ready to paint: the realised tile in the target's values,
// and for hatches which tile pixels are the hatch lines (the background mix
// draws the others).
struct Paint {
  BYTE fg, bg;  // ROP3 of the mix's foreground and background
  LONG w, h;
  std::vector<ULONG> tile;
  std::vector<BYTE> line;  // hatches: 1 where the tile is a hatch line; empty otherwise
  POINTL org;
};
bool MakePaint(const DrawTarget& t, BRUSHOBJ* bo, const POINTL* org, MIX mix, Paint* paint);
void PaintSpans(const DrawTarget& t, const Paint& paint, const std::vector<Span>& spans);

// The clip's rectangles; false for a clip the engine cannot read.
bool ClipRects(const CLIPOBJ* pco, bool* trivial, std::vector<RECTL>* rects);

// Runs draw on the surface (bounds: what the drawing can touch, in call
// coordinates). An engine bitmap is drawn directly. A device surface is
// read back through the driver's DrvCopyBits into a bitmap of the area,
// drawn there, and written back through DrvCopyBits (the surface must hook
// it): draw's answer, then the write's, is the result.
BOOL DrawOnSurface(SURFOBJ* pso, CLIPOBJ* pco, const RECTL& bounds, const std::function<BOOL(const DrawTarget&)>& draw);

}  // namespace zwin_gdi
