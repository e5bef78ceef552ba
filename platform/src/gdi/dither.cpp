/*
 * Ordered dithering of colours to an indexed palette, with a 16 x 16 Bayer threshold matrix built
 * once on first use. InitDitherer records whether every entry is grey. A grey palette dithers each
 * colour's luma between its two neighbouring grey levels. Any other palette adds a
 * threshold-dependent offset to each channel and takes the nearest entry. Threshold repeats the
 * matrix every 16 pixels in both directions.
 */
#include "gdi/dither.h"

#include <algorithm>
#include <cmath>

#include "zwin/gdi/objects.h"

namespace zwin_gdi {
namespace {

struct Matrix {
  BYTE v[16][16];
  Matrix() {
    // Bayer's recursive matrix: each step puts four copies of the smaller
    // matrix, times four, behind the offsets 0 2 / 3 1.
    static const BYTE kStep[2][2] = {{0, 2}, {3, 1}};
    ULONG m[16][16] = {{0}};
    // Four doubling steps (n = 1, 2, 4, 8) give a 16 x 16 matrix holding each value from 0 to 255
    // once.
    for (int n = 1; n < 16; n *= 2) {
      ULONG next[16][16];
      for (int y = 0; y < 2 * n; ++y)
        for (int x = 0; x < 2 * n; ++x) next[y][x] = 4 * m[y % n][x % n] + kStep[y / n][x / n];
      for (int y = 0; y < 2 * n; ++y)
        for (int x = 0; x < 2 * n; ++x) m[y][x] = next[y][x];
    }
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) v[y][x] = static_cast<BYTE>(m[y][x]);
  }
};

const Matrix& TheMatrix() {
  static const Matrix m;
  return m;
}

LONG Clamp(LONG v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

ULONG Threshold(LONG x, LONG y) { return TheMatrix().v[y & 15][x & 15]; }

void InitDitherer(Ditherer* d, const ColourSpace& dst) {
  d->dst = dst;
  d->grey = true;
  for (ULONG i = 0; i < dst.count; ++i) {
    ULONG c = dst.colours[i];
    if (((c >> 16) & 0xFF) != (c & 0xFF) || ((c >> 8) & 0xFF) != (c & 0xFF)) d->grey = false;
  }
  d->levels = 0;
  if (d->grey) {
    // Distinct grey levels, ascending, each with the first index that has it.
    for (ULONG i = 0; i < dst.count; ++i) {
      ULONG g = dst.colours[i] & 0xFF;
      bool seen = false;
      for (ULONG k = 0; k < d->levels; ++k) seen = seen || d->level[k] == g;
      if (seen) continue;
      ULONG pos = d->levels++;
      while (pos > 0 && d->level[pos - 1] > g) {
        d->level[pos] = d->level[pos - 1];
        d->levelIndex[pos] = d->levelIndex[pos - 1];
        --pos;
      }
      d->level[pos] = g;
      d->levelIndex[pos] = i;
    }
  }
  // 256 entries give round(cbrt 256) = 6 levels per channel, so spread is 255 / 5 = 51. Fewer than
  // 8 entries still count as 2 levels, giving spread 255.
  LONG perChannel = std::max<LONG>(2, std::lround(std::cbrt(static_cast<double>(dst.count))));
  d->spread = 255 / (perChannel - 1);
}

ULONG DitherIndex(const Ditherer& d, ULONG rgb, LONG x, LONG y) {
  ULONG t = Threshold(x, y);
  if (d.grey) {
    ULONG g = Luma(rgb);
    if (d.levels == 1 || g <= d.level[0]) return d.levelIndex[0];
    if (g >= d.level[d.levels - 1]) return d.levelIndex[d.levels - 1];
    ULONG k = 0;
    while (d.level[k + 1] <= g) ++k;
    ULONG lo = d.level[k], hi = d.level[k + 1];
    // Gives g's place between its two levels on a 0-255 scale; the upper level wins where frac
    // exceeds the threshold. With levels 0 and 255 and g 128, frac is 128, so about half the cells
    // take the upper level.
    ULONG frac = (g - lo) * 256 / (hi - lo);
    return frac > t ? d.levelIndex[k + 1] : d.levelIndex[k];
  }
  // The offset is centred on zero: with spread 51, threshold 0 gives -25 and threshold 255 gives
  // +25.
  LONG offset = (static_cast<LONG>(2 * t + 1) - 256) * d.spread / 512;
  LONG r = Clamp(static_cast<LONG>((rgb >> 16) & 0xFF) + offset);
  LONG g = Clamp(static_cast<LONG>((rgb >> 8) & 0xFF) + offset);
  LONG b = Clamp(static_cast<LONG>(rgb & 0xFF) + offset);
  return NearestIndex(d.dst, (static_cast<ULONG>(r) << 16) | (static_cast<ULONG>(g) << 8) | static_cast<ULONG>(b));
}

}  // namespace zwin_gdi

namespace zwin::gdi {

ZWIN_CXX ULONG DitherThreshold(LONG x, LONG y) { return zwin_gdi::Threshold(x, y); }

}  // namespace zwin::gdi
