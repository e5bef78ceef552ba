// The rotated text box of the watermark and copy-guard previews, and the
// watermark's font height and image size.
#include <algorithm>
#include <vector>

#include "draw/draw_services.h"

namespace {

#include "draw/trig_tables.inc"

// An angle reduced to 0..359 with a true modulo: a device mode may carry
// any angle, and a negative table index would read outside the table.
int Degrees(LONG angle) {
  LONG d = angle % 360;
  return static_cast<int>(d < 0 ? d + 360 : d);
}

POINT Turn(POINT p, int t) {
  return POINT{(kCosTable[t] * p.x - kSinTable[t] * p.y) / 100, (kSinTable[t] * p.x + kCosTable[t] * p.y) / 100};
}

}  // namespace

int TableSin(int degrees) { return kSinTable[Degrees(degrees)]; }
int TableCos(int degrees) { return kCosTable[Degrees(degrees)]; }

RotatedBox TurnTextBox(LONG cx, LONG cy, POINT origin, LONG angle) {
  int t = Degrees(360 - Degrees(angle));
  RotatedBox box{};
  POINT p[5] = {{0, 0}, {0, cy}, {cx, cy}, {cx, 0}, origin};
  LONG minX = 0, minY = 0;
  for (int i = 0; i < 5; ++i) {
    box.p[i] = i == 0 ? p[0] : Turn(p[i], t);
    minX = std::min(minX, box.p[i].x);
    minY = std::min(minY, box.p[i].y);
  }
  for (POINT& q : box.p) {
    q.x -= minX, q.y -= minY;
    box.width = std::max(box.width, q.x);
    box.height = std::max(box.height, q.y);
  }
  return box;
}

SIZE CorrectedTextExtent(HDC dc, const WCHAR* text, int length) {
  SIZE size{};
  if (!text || length <= 0 || !GetTextExtentPoint32W(dc, text, length, &size)) return size;
  std::vector<ABC> widths(static_cast<size_t>(length));
  LONG sum = 0;
  for (int i = 0; i < length; ++i) {
    if (!GetCharABCWidthsW(dc, text[i], text[i], &widths[static_cast<size_t>(i)])) return size;
    const ABC& w = widths[static_cast<size_t>(i)];
    sum += w.abcA + static_cast<LONG>(w.abcB) + w.abcC;
  }
  if (widths.front().abcA < 0) sum -= widths.front().abcA;
  if (length >= 2 && widths.back().abcC < 0) sum -= widths.back().abcC;
  size.cx = std::max(size.cx, sum);
  return size;
}

LONG WatermarkFontHeight(LONG points, LONG longerSide, LONG resolution, LONG angle) {
  // The paper's inches divide the height: a side or resolution of 0 gives no
  // preview, and a paper under an inch counts as one inch.
  if (longerSide <= 0 || resolution <= 0) return 0;
  LONG inches = std::max<LONG>(1, longerSide / resolution);
  LONG height = MulDiv(points, 50, 72) / inches;
  if (Degrees(angle) != 0) return height <= 2 ? 3 : height;
  return height <= 1 ? 2 : height;
}

LONG WatermarkImageSide(LONG side, LONG scale, LONG resolution, LONG longerSide) {
  if (longerSide <= 0 || side <= 0) return 0;
  LONGLONG v = LONGLONG{side} * scale / 100;
  v = v * (resolution / 100);
  v = v * 50 / longerSide;
  return static_cast<LONG>(std::clamp<LONGLONG>(v, 1, 32767));
}
