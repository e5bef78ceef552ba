// Colour adjustment of illustrations, preview colours and the key colour.
#include <algorithm>
#include <cstring>

#include "draw/draw_services.h"
#include "settings/context.h"

namespace {

// The value at which an adjustment changes nothing. AdjustPaletteColor returns its input untouched
// while all six adjustments hold it.
constexpr int kNeutral = 50;

// Out-of-range channel results saturate at 0 or 255 rather than wrap.
int Limit(LONG v) { return static_cast<int>(std::clamp<LONG>(v, 0, 255)); }

}  // namespace

ContextWorkArea* DrawState(SettingsContext* context) {
  ContextWorkArea* work = context ? context->workArea : nullptr;
  // The first call for a work area resets the six adjustments. Later calls leave any values set
  // since then alone.
  if (work && !work->drawReady) {
    std::fill(work->adjustValues, work->adjustValues + 6, kNeutral);
    // Binding gives a sheet's context its background colour, which a
    // caller may have changed for this very drawing; only a context drawn
    // without a sheet takes the button face here.
    if (!work->tablesBound) work->backgroundColour = GetSysColor(COLOR_BTNFACE);
    work->drawReady = 1;
  }
  return work;
}

COLORREF AdjustPaletteColor(SettingsContext* context, COLORREF colour, int grey) {
  ContextWorkArea* work = DrawState(context);
  if (!work) return colour;
  const LONG* a = work->adjustValues;
  LONG brightness = a[0], contrast = a[1], saturation = a[2];
  if (std::all_of(a, a + 6, [](LONG v) { return v == kNeutral; })) return colour;
  LONG r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  // Luma weights sum to 100, so pure red (255) gives y = 76.
  LONG y = (30 * r + 59 * g + 11 * b) / 100;
  if (brightness != kNeutral || saturation != kNeutral) {
    LONG dr = r - y, db = b - y;
    // k runs from -75 at 0 to +75 at 100. For example, with a value of 60 and y = 100, k = 15 and
    // y becomes 143*100/128 = 111.
    LONG k = 3 * (brightness - kNeutral) / 2;
    y = y > 128 ? ((128 - k) * y + 255 * k) / 128 : (k + 128) * y / 128;
    k = 3 * (saturation - kNeutral) / 2;
    auto stretch = [k](LONG d) { return d > 128 ? ((128 - k) * d + 255 * k) / 128 : (k + 128) * d / 128; };
    dr = stretch(dr);
    db = stretch(db);
    r = std::max<LONG>(0, y + dr);
    // Green comes from luma and the two differences with the same weights, since 30dr + 59dg +
    // 11db = 0.
    g = std::max<LONG>(0, y - 30 * dr / 59 - 11 * db / 59);
    b = std::max<LONG>(0, y + db);
  }
  // Grey output takes the adjusted luma and skips the per-channel offsets a[3..5].
  if (grey) {
    r = g = b = y;
  } else {
    r += a[3] - kNeutral;
    g += a[4] - kNeutral;
    b += a[5] - kNeutral;
  }
  if (contrast != kNeutral) {
    LONG c = contrast + 50;
    // At contrast 50 the slope is 256/256 with offset 0. At 75, c = 125, so 200 becomes
    // 306*200/256 - 25 = 214.
    auto apply = [c](LONG x) { return (2 * c + 56) * x / 256 + 100 - c; };
    r = apply(r), g = apply(g), b = apply(b);
  }
  return RGB(Limit(r), Limit(g), Limit(b));
}

int DensityComponent(LONG density, LONG scale) {
  // A non-positive scale gives 0 before MulDiv divides. Density 64 over scale 256 gives 191.
  if (scale <= 0) return 0;
  return Limit(MulDiv(255, scale - density, scale));
}

COLORREF PreviewColour(LONG code, int component) {
  int r = component, g = component, b = component;
  switch (code) {
    case 1: r = 255; break;
    case 2: g = 255; break;
    case 3: b = 255; break;
    case 4: g = b = 255; break;
    case 5: r = b = 255; break;
    case 6: r = g = 255; break;
    default: break;
  }
  return RGB(r, g, b);
}

COLORREF IllustrationKeyColour(const BYTE* dib, size_t size) {
  BITMAPINFOHEADER h;
  if (!dib || size < sizeof h) return kIllustrationKeyColour;
  std::memcpy(&h, dib, sizeof h);
  if (h.biBitCount != 4 || h.biSize < sizeof h || h.biSize > size) return kIllustrationKeyColour;
  // A palette count of 0 or above 16 means 16 entries. The pixels follow the header and 4-byte
  // entries.
  DWORD colours = h.biClrUsed && h.biClrUsed <= 16 ? h.biClrUsed : 16;
  size_t rows = size_t{h.biSize} + colours * 4;
  if (rows >= size) return kIllustrationKeyColour;
  BYTE index = 0;
  if (h.biCompression == BI_RLE4) {
    // The bottom-left pixel: the first run of the first scan.
    if (rows + 1 >= size) return kIllustrationKeyColour;
    BYTE n = dib[rows], c = dib[rows + 1];
    // A nonzero first byte is a run whose high nibble is its pixel. A zero byte with code 3 or
    // more starts absolute pixels; codes 0..2 keep index 0.
    if (n) index = c >> 4;
    else if (c >= 3 && rows + 2 < size) index = dib[rows + 2] >> 4;
  } else if (h.biCompression == BI_RGB) {
    // The first pixel stored (the bottom-left one of a bottom-up picture).
    index = dib[rows] >> 4;
  } else {
    return kIllustrationKeyColour;
  }
  if (index >= colours) return kIllustrationKeyColour;
  const BYTE* q = dib + h.biSize + 4 * index;
  // Palette entries are stored blue, green, red.
  return RGB(q[2], q[1], q[0]);
}
