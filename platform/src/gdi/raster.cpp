/*
 * Carries out one raster call: it checks the RasterCall, splits the ROP4 into a foreground and a
 * background ROP3, and works out whether each reads source, pattern or destination. It then builds
 * the colour path, which is a translator, or a colour reader plus an optional ditherer for
 * halftone. Next it cuts the destination to the bitmap and to the pixels whose samples land inside
 * the source and mask, and precomputes the sample position of each column and row. Last, it walks
 * each clip rectangle row by row: it fills S, P and D buffers, applies the row ROP functions, and
 * writes D back. Every failing check returns before the first write.
 */
#include "gdi/raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdi/brush.h"
#include "gdi/dither.h"
#include "gdi/pixels.h"
#include "gdi/rop.h"
#include "gdi/xlate.h"
#include "zwin/errors.h"

namespace zwin_gdi {
namespace {

// Coordinates beyond this are refused: the sampling arithmetic stays inside
// 64 bits.
constexpr LONG kMaxCoordinate = 1 << 29;

// Sets the thread's last error and returns FALSE, so a failing check fits in one return statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Rounds toward minus infinity, where C++ division truncates toward zero. For -7 / 2, q is -3 and
// r is -1; r and den differ in sign, so q becomes -4. Mirrored rectangles give negative numerators
// or denominators, so Map needs the floor.
LONG FloorDiv(LONGLONG num, LONGLONG den) {
  LONGLONG q = num / den;
  LONGLONG r = num % den;
  if (r != 0 && ((r < 0) != (den < 0))) --q;
  return static_cast<LONG>(q);
}

// Gives a remainder in [0, m) for positive m. Mod(-3, 8) is 5, so brush tiles repeat to the left
// of and above their origin too.
LONG Mod(LONGLONG v, LONG m) {
  LONGLONG r = v % m;
  return static_cast<LONG>(r < 0 ? r + m : r);
}

// Nearest-neighbour sampling along one axis: destination pixel x takes the
// source pixel under its centre, measured in the unclipped rectangles, so
// the result does not depend on the clip or on the band being drawn.
struct Axis {
  // dl and dw are the unclipped destination start and signed extent; sl and sw are the source's.
  // unity marks equal extents, where the mapping is a plain shift.
  LONG dl, dw, sl, sw;
  bool unity;
  LONG Map(LONG x) const {
    if (unity) return sl + (x - dl);
    // Doubling both numerator and denominator keeps the half-pixel centre an integer. With dl 0,
    // dw 2, sl 0 and sw 4, x 0 gives floor(1*4/4) = 1 and x 1 gives floor(3*4/4) = 3. Mirrored
    // with sl 4 and sw -4, the same pixels sample 4-1 = 3 and 4-3 = 1.
    return sl + FloorDiv((2LL * (static_cast<LONGLONG>(x) - dl) + 1) * sw, 2LL * dw);
  }
};

// Each of the four edges is tested on its own, because Map multiplies differences of edges, not
// only the extent.
bool InRange(const RECTL& r) {
  return std::labs(r.left) <= kMaxCoordinate && std::labs(r.right) <= kMaxCoordinate &&
         std::labs(r.top) <= kMaxCoordinate && std::labs(r.bottom) <= kMaxCoordinate;
}

// Writes the overlap even when it is empty. The result is true only for positive width and height,
// so rectangles that share just an edge count as disjoint.
bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  return out->left < out->right && out->top < out->bottom;
}

// Compares the byte ranges spanned by the two bitmaps' rows, whichever way their scans run, so any
// shared memory sends the source through a copy.
bool Overlaps(const Bits& a, const Bits& b) {
  auto span = [](const Bits& x, const BYTE** lo, const BYTE** hi) {
    const BYTE* first = x.scan0;
    // With a negative delta the last row lies below scan0 in memory. lo and hi take the lower and
    // higher row address, and hi adds one row's length past the higher row.
    const BYTE* last = x.scan0 + static_cast<LONGLONG>(x.delta) * (x.cy - 1);
    *lo = std::min(first, last);
    *hi = std::max(first, last) + (x.delta < 0 ? -static_cast<LONGLONG>(x.delta) : x.delta);
  };
  const BYTE *alo, *ahi, *blo, *bhi;
  span(a, &alo, &ahi);
  span(b, &blo, &bhi);
  return alo < bhi && blo < ahi;
}

// The source and mask columns (or rows) a destination range reads, shrunk to
// the destination pixels whose samples lie inside both bitmaps. The samples
// move monotonically, so the pixels that read inside form one run.
bool ValidRun(const Axis& axis, LONG from, LONG to, bool useSrc, LONG srcSize, bool useMask, LONG maskShift,
              LONG maskSize, LONG* first, LONG* last) {
  *first = to;
  *last = from - 1;
  // Tests every coordinate in [from, to) by its sample. If none passes, first stays at to and last
  // at from - 1, so the final comparison returns false.
  for (LONG x = from; x < to; ++x) {
    LONG s = axis.Map(x);
    bool ok = true;
    if (useSrc && (s < 0 || s >= srcSize)) ok = false;
    // The mask is indexed by the source coordinate plus maskShift, the offset from the source
    // rectangle's corner to maskOrg.
    if (useMask && (s + maskShift < 0 || s + maskShift >= maskSize)) ok = false;
    if (ok) {
      if (*first == to) *first = x;
      *last = x;
    }
  }
  return *first <= *last;
}

}  // namespace

BOOL RunRaster(const RasterCall& c) {
  Bits dst;
  // A device surface as destination is reported as unsupported; any other failure to get its bits
  // is an invalid parameter.
  if (!BitsOf(c.dst, &dst)) return Fail(c.dst && c.dst->iType == STYPE_DEVICE ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
  if (c.mode < BLACKONWHITE || c.mode > HALFTONE) return Fail(ERROR_INVALID_PARAMETER);
  if (!InRange(c.dstRect) || !InRange(c.srcRect)) return Fail(ERROR_INVALID_PARAMETER);

  // The low byte of the ROP4 is the foreground ROP3 and the next byte is the background one. When
  // they are equal, the mask could not change any pixel, so needMask is false.
  BYTE fg = static_cast<BYTE>(c.rop4 & 0xFF);
  BYTE bg = static_cast<BYTE>((c.rop4 >> 8) & 0xFF);
  bool needMask = fg != bg;
  bool usesS = RopUsesSource(fg) || (needMask && RopUsesSource(bg));
  bool usesP = RopUsesPattern(fg) || (needMask && RopUsesPattern(bg));
  // The destination is always read when a mask selects, because each row keeps two ROP results
  // built from the same D.
  bool usesD = needMask || RopUsesDest(fg);

  ColourEnd dstEnd;
  EndOfSurface(c.dst, &dstEnd);

  Bits src{}, mask{};
  std::vector<BYTE> srcCopy;
  if (usesS && !BitsOf(c.src, &src)) return Fail(ERROR_INVALID_PARAMETER);
  if (needMask) {
    // A ROP4 without a mask would take the brush's own mask, which the
    // engine's brushes do not have.
    if (!BitsOf(c.mask, &mask) || mask.bpp != 1) return Fail(ERROR_INVALID_PARAMETER);
  }
  LONG dw = c.dstRect.right - c.dstRect.left, dh = c.dstRect.bottom - c.dstRect.top;
  LONG sw = c.srcRect.right - c.srcRect.left, sh = c.srcRect.bottom - c.srcRect.top;
  // An empty destination draws nothing and succeeds. This test comes after the bitmap checks, so a
  // bad source or mask still fails.
  if (dw == 0 || dh == 0) return TRUE;
  // A zero source extent leaves no source pixel to map onto. It is rejected only when source or
  // mask is sampled.
  if ((usesS || needMask) && (sw == 0 || sh == 0)) return Fail(ERROR_INVALID_PARAMETER);

  Tile tile{0, 0, {}};
  // Pattern pixels are realised in the destination's format. A failing RealizeTile returns FALSE
  // with no further SetLastError here.
  if (usesP && !RealizeTile(c.brush, dstEnd, &tile)) return FALSE;

  // Halftone applies only when the source is read, so a pattern-only call in HALFTONE mode takes
  // the plain path.
  bool halftone = usesS && c.mode == HALFTONE;
  Translator xlate;
  xlate.kind = Translator::Kind::Convert;
  ColourReader reader;
  Ditherer ditherer;
  bool dither = false;
  if (usesS) {
    ColourEnd srcEnd;
    EndOfSurface(c.src, &srcEnd);
    // Halftone reads source pixels as colours. An indexed destination then needs a non-empty
    // indexed palette for the ditherer; a direct destination encodes each colour instead.
    if (halftone) {
      if (!BuildColourReader(srcEnd, dstEnd, c.xlo, &reader)) return FALSE;
      if (IsIndexed(dstEnd.format)) {
        if (dstEnd.cs.mode != PAL_INDEXED || dstEnd.cs.count == 0) return Fail(ERROR_INVALID_PARAMETER);
        InitDitherer(&ditherer, dstEnd.cs);
        dither = true;
      }
    } else if (!BuildTranslator(srcEnd, dstEnd, c.xlo, &xlate)) {
      return FALSE;
    }
  }

  // The destination pixels inside the bitmap, then inside the source and mask.
  LONG ax0 = std::max(std::min(c.dstRect.left, c.dstRect.right), LONG{0});
  // Swaps mirrored edges, then cuts to the bitmap. For example, left 10 and right -5 on a 100-wide
  // bitmap gives columns 0 up to 10.
  LONG ax1 = std::min(std::max(c.dstRect.left, c.dstRect.right), dst.cx);
  LONG ay0 = std::max(std::min(c.dstRect.top, c.dstRect.bottom), LONG{0});
  LONG ay1 = std::min(std::max(c.dstRect.top, c.dstRect.bottom), dst.cy);
  // The Axis keeps the signed, unclipped rectangles, so a mirrored rectangle maps its left column
  // to the source's far end.
  Axis ax{c.dstRect.left, dw, c.srcRect.left, sw, dw == sw};
  Axis ay{c.dstRect.top, dh, c.srcRect.top, sh, dh == sh};
  LONG sLeft = std::min(c.srcRect.left, c.srcRect.right), sTop = std::min(c.srcRect.top, c.srcRect.bottom);
  // Shifts a source coordinate to the mask's. With maskOrg.x 0 and the source starting at 20,
  // source column 25 reads mask column 5.
  LONG maskDx = c.maskOrg.x - sLeft, maskDy = c.maskOrg.y - sTop;

  // The clip's rectangles.
  std::vector<RECTL> rects;
  RECTL area{ax0, ay0, ax1, ay1};
  // A null clip counts as DC_TRIVIAL and draws the whole area.
  BYTE complexity = c.clip ? c.clip->iDComplexity : DC_TRIVIAL;
  if (complexity == DC_TRIVIAL) {
    rects.push_back(area);
  } else if (complexity == DC_RECT) {
    // Each clip rectangle is later intersected with area, so the bounds need not lie inside the
    // bitmap.
    rects.push_back(c.clip->rclBounds);
  } else if (complexity == DC_COMPLEX) {
    Clip* region = ClipOf(c.clip);
    if (!region) return Fail(ERROR_INVALID_PARAMETER);
    rects.assign(region->rects, region->rects + region->count);
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Tested only after the clip is decoded, so an unknown complexity fails even when nothing would
  // be drawn.
  if (ax0 >= ax1 || ay0 >= ay1) return TRUE;

  if (usesS || needMask) {
    LONG first, last;
    // Trims the columns, then the rows, to those whose source and mask samples lie in range. If
    // none do, nothing is drawn and the call succeeds.
    if (!ValidRun(ax, ax0, ax1, usesS, src.cx, needMask, maskDx, mask.cx, &first, &last)) return TRUE;
    ax0 = first;
    ax1 = last + 1;
    if (!ValidRun(ay, ay0, ay1, usesS, src.cy, needMask, maskDy, mask.cy, &first, &last)) return TRUE;
    ay0 = first;
    ay1 = last + 1;
    area = RECTL{ax0, ay0, ax1, ay1};
  }
  LONG width = ax1 - ax0, height = ay1 - ay0;

  // Sample positions of every destination column and row.
  std::vector<LONG> mapX, mapY;
  if (usesS || needMask) {
    mapX.resize(static_cast<size_t>(width));
    mapY.resize(static_cast<size_t>(height));
    // mapX and mapY are indexed from the trimmed ax0 and ay0. The mask uses the same positions
    // plus maskDx and maskDy.
    for (LONG i = 0; i < width; ++i) mapX[i] = ax.Map(ax0 + i);
    for (LONG i = 0; i < height; ++i) mapY[i] = ay.Map(ay0 + i);
  }

  // BLACKONWHITE and WHITEONBLACK keep what a shrink drops: every source pixel
  // between two samples is combined into the first (AND, OR).
  bool combine = usesS && (c.mode == BLACKONWHITE || c.mode == WHITEONBLACK) &&
                 (std::labs(sw) > std::labs(dw) || std::labs(sh) > std::labs(dh));
  std::vector<LONG> colLo, colHi, rowLo, rowHi;
  if (combine) {
    // Gives each destination pixel the source span from its own sample up to just before the next
    // pixel's sample, clamped to the bitmap. Samples 1 then 3 give the first pixel 1 to 2.
    // Mirrored, 3 then 1 gives 2 to 3. Enlarging gives single pixels.
    auto cells = [](const Axis& a, LONG from, LONG n, LONG size, std::vector<LONG>* lo, std::vector<LONG>* hi) {
      lo->resize(static_cast<size_t>(n));
      hi->resize(static_cast<size_t>(n));
      for (LONG i = 0; i < n; ++i) {
        LONG s = a.Map(from + i), next = a.Map(from + i + 1);
        LONG l = s, h = s;
        if (next > s + 1) h = next - 1;
        if (next < s - 1) l = next + 1;
        (*lo)[i] = std::max(l, LONG{0});
        (*hi)[i] = std::min(h, size - 1);
      }
    };
    cells(ax, ax0, width, src.cx, &colLo, &colHi);
    cells(ay, ay0, height, src.cy, &rowLo, &rowHi);
  }

  // Reading and writing the same bits: read from a copy.
  if (usesS && Overlaps(src, dst)) {
    size_t rowBytes = static_cast<size_t>(src.delta < 0 ? -static_cast<LONGLONG>(src.delta) : src.delta);
    srcCopy.resize(rowBytes * static_cast<size_t>(src.cy));
    for (LONG y = 0; y < src.cy; ++y)
      std::memcpy(srcCopy.data() + rowBytes * y, src.scan0 + static_cast<LONGLONG>(src.delta) * y, rowBytes);
    src.scan0 = srcCopy.data();
    src.delta = static_cast<LONG>(rowBytes);
  }

  RopRowFn fgRow = RopRow(fg), bgRow = RopRow(bg);
  ULONG dstMask = dst.valueMask;
  std::vector<ULONG> S(width), P(width), D(width), T(width), M(width), raw(width), rgb(width);
  // Holds a whole span read from either the source or the mask, so it is sized for the wider one,
  // and at least 1.
  std::vector<ULONG> line(static_cast<size_t>(std::max<LONG>(std::max(src.cx, mask.cx), 1)));
  // A 1 x 1 tile is one colour, so P is filled once here and never refilled per row.
  bool solidP = usesP && tile.w == 1 && tile.h == 1;
  if (solidP) std::fill(P.begin(), P.end(), tile.px[0]);

  // Rows that need no per-pixel work.
  bool fill = !needMask && !usesS && !RopUsesDest(fg) && (!usesP || solidP);
  // With no source, mask or destination read, and a solid or absent pattern, the ROP gives the
  // same value for every pixel. It is computed once and cut to the destination's bits.
  ULONG fillValue = fill ? Rop3(fg, usesP ? tile.px[0] : 0, 0, 0) & dstMask : 0;
  // A plain SRCCOPY (0xCC) at 1:1, with identity translation and the same format, copies bits
  // directly.
  bool copy = !needMask && fg == 0xCC && ax.unity && ay.unity && !halftone &&
              xlate.kind == Translator::Kind::Identity && c.src && c.src->iBitmapFormat == c.dst->iBitmapFormat;

  for (const RECTL& clipRect : rects) {
    RECTL r;
    if (!Intersect(clipRect, area, &r)) continue;
    LONG n = r.right - r.left;
    // xo is this clip rectangle's offset into mapX, colLo and the other per-column arrays.
    LONG xo = r.left - ax0;
    // Reset for each clip rectangle, since S then holds a different set of columns.
    LONG lastSy = -1;
    for (LONG y = r.top; y < r.bottom; ++y) {
      LONG yi = y - ay0;
      if (fill) {
        FillRow(dst, r.left, y, n, fillValue);
        continue;
      }
      if (copy) {
        CopyRow(dst, r.left, y, src, mapX[xo], mapY[yi], n);
        continue;
      }
      if (usesS) {
        LONG sy = mapY[yi];
        // An enlarged row repeats the one above: keep its translation.
        bool same = sy == lastSy && !halftone && !combine;
        lastSy = sy;
        if (!same) {
          if (combine) {
            bool andMode = c.mode == BLACKONWHITE;
            // The span read must cover the cells at both ends. On a mirrored axis the first
            // pixel's cell lies to the right, hence the min and max.
            LONG lo = std::min(colLo[xo], colLo[xo + n - 1]);
            LONG hi = std::max(colHi[xo], colHi[xo + n - 1]);
            // Each source row of the cell is first combined across each pixel's columns, then with
            // the rows before it. AND keeps any 0 and OR keeps any 1, so a single such pixel
            // survives the shrink.
            for (LONG row = rowLo[yi]; row <= rowHi[yi]; ++row) {
              ReadRow(src, lo, row, hi - lo + 1, line.data());
              for (LONG i = 0; i < n; ++i) {
                ULONG v = line[colLo[xo + i] - lo];
                for (LONG k = colLo[xo + i] + 1; k <= colHi[xo + i]; ++k) v = andMode ? (v & line[k - lo]) : (v | line[k - lo]);
                raw[i] = row == rowLo[yi] ? v : (andMode ? (raw[i] & v) : (raw[i] | v));
              }
            }
          } else if (ax.unity) {
            ReadRow(src, mapX[xo], sy, n, raw.data());
          } else {
            // Reads the whole span once, then picks each sample from it. ValidRun kept every
            // sample inside the source, so the span fits line.
            LONG lo = std::min(mapX[xo], mapX[xo + n - 1]);
            LONG hi = std::max(mapX[xo], mapX[xo + n - 1]);
            ReadRow(src, lo, sy, hi - lo + 1, line.data());
            for (LONG i = 0; i < n; ++i) raw[i] = line[mapX[xo + i] - lo];
          }
          if (halftone) {
            ReadColours(reader, raw.data(), rgb.data(), n);
            if (dither) {
              // The dither position is the pixel's offset from htOrg, so the pattern stays tied to
              // htOrg across bands. The sums are done in LONGLONG before narrowing.
              for (LONG i = 0; i < n; ++i)
                S[i] = DitherIndex(ditherer, rgb[i], static_cast<LONG>(static_cast<LONGLONG>(r.left) + i - c.htOrg.x),
                                   static_cast<LONG>(static_cast<LONGLONG>(y) - c.htOrg.y));
            } else {
              for (LONG i = 0; i < n; ++i) S[i] = EncodeDirect(dstEnd.cs, rgb[i]) & dstMask;
            }
          } else {
            Translate(xlate, raw.data(), S.data(), n);
          }
        }
      }
      if (usesP && !solidP) {
        // The tile row and start column come from the pixel's offset to brushOrg, wrapped by Mod.
        // With brushOrg.x 3, an 8-wide tile and r.left 0, the row starts at tile column 5.
        const ULONG* trow = tile.px.data() + static_cast<size_t>(Mod(static_cast<LONGLONG>(y) - c.brushOrg.y, tile.h)) * tile.w;
        LONG tx = Mod(static_cast<LONGLONG>(r.left) - c.brushOrg.x, tile.w);
        for (LONG i = 0; i < n; ++i) {
          P[i] = trow[tx];
          if (++tx == tile.w) tx = 0;
        }
      }
      if (usesD) ReadRow(dst, r.left, y, n, D.data());
      if (!needMask) {
        fgRow(P.data(), S.data(), D.data(), n);
      } else {
        LONG my = mapY[yi] + maskDy;
        if (ax.unity) {
          // Mask rows and columns use the source samples shifted by maskDx and maskDy.
          ReadRow(mask, mapX[xo] + maskDx, my, n, M.data());
        } else {
          LONG lo = std::min(mapX[xo], mapX[xo + n - 1]) + maskDx;
          LONG hi = std::max(mapX[xo], mapX[xo + n - 1]) + maskDx;
          ReadRow(mask, lo, my, hi - lo + 1, line.data());
          for (LONG i = 0; i < n; ++i) M[i] = line[mapX[xo + i] + maskDx - lo];
        }
        // T starts as a copy of the original D, so the background ROP never sees the foreground's
        // result.
        std::copy(D.begin(), D.begin() + n, T.begin());
        fgRow(P.data(), S.data(), D.data(), n);
        bgRow(P.data(), S.data(), T.data(), n);
        // A mask bit of 1 keeps the foreground result; a 0 takes the background one.
        for (LONG i = 0; i < n; ++i)
          if (!M[i]) D[i] = T[i];
      }
      WriteRow(dst, r.left, y, n, D.data());
    }
  }
  Touched(c.dst);
  return TRUE;
}

}  // namespace zwin_gdi
