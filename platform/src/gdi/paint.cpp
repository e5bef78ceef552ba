// Painting spans with a brush and a mix, and drawing on device surfaces
// through a bitmap read back from the driver.
#include <algorithm>

#include "gdi/brush.h"
#include "gdi/draw.h"
#include "gdi/pixels.h"
#include "gdi/rop.h"
#include "gdi/xlate.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"

namespace zwin_gdi {
namespace {

// Turns a brush and a mix into a Paint, a tile of device values with foreground and background
// ROP3s, and applies it to horizontal spans clipped to the rectangles that ClipRects takes from a
// CLIPOBJ. DrawOnSurface gives drawing code a DrawTarget: bitmap surfaces are drawn in place,
// while device surfaces are read with the driver's DrvCopyBits into a temporary bitmap of the same
// format, drawn there through an offset, and copied back through the clip.
LONG Mod(LONGLONG v, LONG m) {
  LONGLONG r = v % m;
  return static_cast<LONG>(r < 0 ? r + m : r);
}

// Writes the overlap even when it is empty; only a positive area returns true, so rectangles that
// merely touch count as disjoint.
bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  return out->left < out->right && out->top < out->bottom;
}

}  // namespace

// Only DC_RECT (its bounds) and DC_COMPLEX fill rects; a null or trivial clip leaves them empty
// with *trivial set, and any other complexity returns false.
bool ClipRects(const CLIPOBJ* pco, bool* trivial, std::vector<RECTL>* rects) {
  rects->clear();
  *trivial = !pco || pco->iDComplexity == DC_TRIVIAL;
  if (*trivial) return true;
  if (pco->iDComplexity == DC_RECT) {
    rects->push_back(pco->rclBounds);
    return true;
  }
  if (pco->iDComplexity != DC_COMPLEX) return false;
  return zwin::gdi::GetClipRects(pco, rects);
}

bool MakePaint(const DrawTarget& t, BRUSHOBJ* bo, const POINTL* org, MIX mix, Paint* paint) {
  if (!bo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  ColourEnd dst;
  EndOfSurface(t.so, &dst);
  Tile tile{0, 0, {}};
  if (!RealizeTile(bo, dst, &tile)) return false;
  paint->w = tile.w;
  paint->h = tile.h;
  paint->tile = std::move(tile.px);
  // The low byte is the foreground mix and the next byte the background; a zero background byte
  // reuses the foreground ROP.
  ULONG fgMix = mix & 0xFFu, bgMix = (mix >> 8) & 0xFFu;
  paint->fg = zwin::gdi::Rop3OfMix(fgMix);
  paint->bg = bgMix ? zwin::gdi::Rop3OfMix(bgMix) : paint->fg;
  paint->line.clear();
  Brush* b = BrushOf(bo);
  // With two different ROPs, a hatch is unpacked most significant bit first into an 8x8 table
  // where 1 marks pixels taking the foreground result; otherwise line stays empty and one ROP is
  // used.
  if (b && b->kind == BrushKind::Hatch && paint->bg != paint->fg) {
    const BYTE* rows = HatchRows(b->hatch);
    paint->line.resize(64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) paint->line[static_cast<size_t>(y * 8 + x)] = (rows[y] >> (7 - x)) & 1u;
  }
  paint->org = org ? *org : POINTL{0, 0};
  return true;
}

void PaintSpans(const DrawTarget& t, const Paint& paint, const std::vector<Span>& spans) {
  Bits bits;
  if (!BitsOf(t.so, &bits)) return;
  RopRowFn fgRow = RopRow(paint.fg), bgRow = RopRow(paint.bg);
  std::vector<ULONG> P, S, D, T;
  auto run = [&](LONG y, LONG x0, LONG x1) {
    // Call coordinates to the bitmap's.
    LONG sy = y - t.dy;
    // t.dx and t.dy are the bitmap's origin in call coordinates; for example x0=10, x1=30, dx=20
    // and cx=5 give sx0=0 and sx1=5.
    LONG sx0 = std::max(x0 - t.dx, LONG{0}), sx1 = std::min(x1 - t.dx, bits.cx);
    if (sy < 0 || sy >= bits.cy || sx0 >= sx1) return;
    LONG n = sx1 - sx0;
    P.resize(static_cast<size_t>(n));
    // The source operand is all zeros, since spans have no source bitmap.
    S.assign(static_cast<size_t>(n), 0);
    D.resize(static_cast<size_t>(n));
    // Mod keeps tile indices in range left of or above the origin: y=-3, org.y=0, h=8 gives row 5.
    LONG ty = Mod(static_cast<LONGLONG>(y) - paint.org.y, paint.h);
    // Using the call x of sx0 keeps the pattern aligned even when the run was trimmed at the
    // bitmap's left edge.
    LONG tx = Mod(static_cast<LONGLONG>(sx0) + t.dx - paint.org.x, paint.w);
    const ULONG* row = paint.tile.data() + static_cast<size_t>(ty) * static_cast<size_t>(paint.w);
    LONG lx = tx;
    for (LONG i = 0; i < n; ++i) {
      P[static_cast<size_t>(i)] = row[lx];
      if (++lx == paint.w) lx = 0;
    }
    ReadRow(bits, sx0, sy, n, D.data());
    if (paint.line.empty()) {
      fgRow(P.data(), S.data(), D.data(), n);
    } else {
      // Both ROPs start from the same original destination; T holds the background result, which
      // pixels with hatch bit 0 take.
      T = D;
      fgRow(P.data(), S.data(), D.data(), n);
      bgRow(P.data(), S.data(), T.data(), n);
      const BYTE* line = paint.line.data() + static_cast<size_t>(ty % 8) * 8;
      for (LONG i = 0; i < n; ++i)
        if (!line[(tx + i) % 8]) D[static_cast<size_t>(i)] = T[static_cast<size_t>(i)];
    }
    WriteRow(bits, sx0, sy, n, D.data());
  };
  for (const Span& s : spans) {
    if (t.trivial) {
      run(s.y, s.x0, s.x1);
      continue;
    }
    for (const RECTL& r : t.clip) {
      if (s.y < r.top || s.y >= r.bottom) continue;
      LONG a = std::max(s.x0, r.left), b = std::min(s.x1, r.right);
      if (a < b) run(s.y, a, b);
    }
  }
  // Marked once after all spans, whether or not any pixel changed.
  Touched(t.so);
}

BOOL DrawOnSurface(SURFOBJ* pso, CLIPOBJ* pco, const RECTL& bounds,
                   const std::function<BOOL(const DrawTarget&)>& draw) {
  bool trivial;
  std::vector<RECTL> clip;
  if (!pso || !ClipRects(pco, &trivial, &clip)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Non-device surfaces must expose their bits and are drawn in place with zero offsets.
  if (pso->iType != STYPE_DEVICE) {
    Bits bits;
    if (!BitsOf(pso, &bits)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return draw(DrawTarget{pso, 0, 0, trivial, clip});
  }
  Surface* s = SurfaceOf(pso);
  // DrvCopyBits is needed both ways: to read the device's pixels and to write them back.
  auto copy = DriverFunction<PFN_DrvCopyBits>(pso->hdev, INDEX_DrvCopyBits);
  if (!s || !copy || !(s->hooks & HOOK_COPYBITS)) {
    // Only the driver can read and write its own surface.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  RECTL area;
  // When nothing of the bounds lies on the surface or inside the clip bounds, the call succeeds
  // without drawing.
  if (!Intersect(bounds, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy}, &area)) return TRUE;
  if (!trivial && !Intersect(area, pco->rclBounds, &area)) return TRUE;
  SIZEL size{area.right - area.left, area.bottom - area.top};
  // The temporary covers just the area; for area (100,50)-(164,82) it is 64x32 and draw gets
  // dx=100, dy=50.
  HSURF temp = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, pso->iBitmapFormat, BMF_TOPDOWN, nullptr));
  if (!temp) return FALSE;
  SURFOBJ* tso = nullptr;
  // The short-circuit leaves tso null when association fails, so only a locked surface is unlocked
  // below.
  BOOL ok = EngAssociateSurface(temp, pso->hdev, 0) && (tso = EngLockSurface(temp)) != nullptr;
  if (ok) {
    RECTL read{0, 0, size.cx, size.cy};
    POINTL from{area.left, area.top};
    // Read without a clip, so ROPs that use the destination see the device's current pixels.
    ok = copy(tso, pso, nullptr, nullptr, &read, &from);
  }
  if (ok) ok = draw(DrawTarget{tso, area.left, area.top, trivial, clip});
  if (ok) {
    RECTL write = area;
    POINTL from{0, 0};
    // Writing back through the caller's clip changes only clipped pixels of the area on the
    // device.
    ok = copy(pso, tso, pco, nullptr, &write, &from);
  }
  if (tso) EngUnlockSurface(tso);
  // Reached on every path after creation; ok carries the first failure.
  EngDeleteSurface(temp);
  return ok;
}

}  // namespace zwin_gdi
