// DrvRealizeBrush: GDI's hatch and pattern brushes as the printer's 32 x 32
// tiles, one bit per pixel with two colours or 24 bits (blue, green, red).
// Pixel (x, y) of a pattern is read at pvScan0 + y * lDelta, so both row
// orders give the same tile, and a pattern of any size is repeated as
// pixel (x mod width, y mod height).
#include <cstddef>
#include <cstring>

#include "color/color_ops.h"
#include "entry/ddi_entries.h"
#include "image/image_paths.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objcalls.h"

namespace {

// GDI's hatch styles, 8 rows of 8 pixels, the most significant bit leftmost.
const BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // 0 HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // 1 HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 2 HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 3 HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // 4 HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 5 HS_DIAGCROSS
};

constexpr int kSide = GR_BRUSH_SIDE;

struct Tile {
  GrRealBrush head;
  BYTE bits[GR_BRUSH_PATTERN_24BPP_BYTES];
};

const BYTE* Row(const SURFOBJ* pattern, LONG y) {
  return static_cast<const BYTE*>(pattern->pvScan0) + static_cast<LONG_PTR>(y) * pattern->lDelta;
}

bool HasTable(const XLATEOBJ* xlate) { return xlate != nullptr && xlate->pulXlate != nullptr; }

// An index at or beyond the table gives 0.
DWORD Translate(const XLATEOBJ* xlate, ULONG index) {
  return index < xlate->cEntries ? xlate->pulXlate[index] : 0;
}

void SetMonoBit(Tile* tile, int x, int y) {
  tile->bits[y * 4 + x / 8] |= static_cast<BYTE>(0x80u >> (x % 8));
}

void PutColour(Tile* tile, int x, int y, DWORD colour) {
  BYTE* at = tile->bits + y * kSide * 3 + x * 3;
  at[0] = static_cast<BYTE>(colour);
  at[1] = static_cast<BYTE>(colour >> 8);
  at[2] = static_cast<BYTE>(colour >> 16);
}

void StartTile(Tile* tile, WORD kind, DWORD foreground, DWORD background) {
  std::memset(tile, 0, sizeof(*tile));
  tile->head.kind = kind;
  tile->head.foreground = foreground;
  tile->head.background = background;
  tile->head.bitsPerPixel = kind == GR_BRUSH_MONO_PATTERN ? 1 : 24;
  tile->head.side = kSide;
}

void HatchTile(Tile* tile, ULONG style, const XLATEOBJ* xlate) {
  // GDI's hatch translation is {background, hatch colour}.
  DWORD foreground = HasTable(xlate) ? Translate(xlate, 1) : 0;
  DWORD background = HasTable(xlate) ? Translate(xlate, 0) : 0xFFFFFF;
  StartTile(tile, GR_BRUSH_MONO_PATTERN, foreground, background);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if ((kHatchRows[style][y / 4] << (x / 4)) & 0x80) SetMonoBit(tile, x, y);
}

// An 8 x 8 pattern is doubled, any other size taken as it is; both repeat.
void MonoPixel(LONG width, LONG height, int x, int y, LONG* sx, LONG* sy) {
  int scale = width == 8 && height == 8 ? 2 : 1;
  *sx = (x / scale) % width;
  *sy = (y / scale) % height;
}

void OneBitTile(Tile* tile, const SURFOBJ* pattern, const XLATEOBJ* xlate) {
  DWORD foreground = HasTable(xlate) ? Translate(xlate, 0) : 0;
  DWORD background = HasTable(xlate) ? Translate(xlate, 1) : 0xFFFFFF;
  StartTile(tile, GR_BRUSH_MONO_PATTERN, foreground, background);
  LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      LONG sx, sy;
      MonoPixel(w, h, x, y, &sx, &sy);
      // A source 0 bit is drawn in the foreground colour.
      if (((Row(pattern, sy)[sx / 8] << (sx % 8)) & 0x80) == 0) SetMonoBit(tile, x, y);
    }
  }
}

DWORD Rgb24(const BYTE* pixel) {
  return static_cast<DWORD>(pixel[2]) << 16 | static_cast<DWORD>(pixel[1]) << 8 | pixel[0];
}

void TwoColourTile(Tile* tile, const SURFOBJ* pattern, const DWORD colours[2]) {
  StartTile(tile, GR_BRUSH_MONO_PATTERN, colours[0], colours[1]);
  DWORD first = Rgb24(Row(pattern, 0));
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      LONG sx, sy;
      MonoPixel(8, 8, x, y, &sx, &sy);
      if (Rgb24(Row(pattern, sy) + sx * 3) == first) SetMonoBit(tile, x, y);
    }
  }
}

// The engine widens 5-bit components so that 31 gives 255.
BYTE Widen5(ULONG c) { return static_cast<BYTE>((c << 3) | (c >> 2)); }

// The device colour of pattern pixel (x, y), or false for a format the
// printer has no colour tile for.
DWORD ColourAt(const SURFOBJ* pattern, const XLATEOBJ* xlate, LONG x, LONG y) {
  const BYTE* row = Row(pattern, y);
  switch (pattern->iBitmapFormat) {
    case BMF_4BPP: return Translate(xlate, (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
    case BMF_8BPP: return Translate(xlate, row[x]);
    case BMF_16BPP: {
      ULONG v = row[2 * x] | static_cast<ULONG>(row[2 * x + 1]) << 8;
      return static_cast<DWORD>(Widen5((v >> 10) & 0x1F)) << 16 | static_cast<DWORD>(Widen5((v >> 5) & 0x1F)) << 8 |
             Widen5(v & 0x1F);
    }
    case BMF_24BPP: return Rgb24(row + 3 * x);
    case BMF_32BPP: return Rgb24(row + 4 * x);
    default: return 0;
  }
}

void ColourTile(Tile* tile, const SURFOBJ* pattern, const XLATEOBJ* xlate) {
  LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) PutColour(tile, x, y, ColourAt(pattern, xlate, x % w, y % h));
}

bool Realize(GrPdev* device, Tile* tile, SURFOBJ* pattern, XLATEOBJ* xlate, ULONG hatch) {
  if (hatch < 6) {
    HatchTile(tile, hatch, xlate);
    return true;
  }
  if (pattern == nullptr || pattern->pvScan0 == nullptr || pattern->sizlBitmap.cx <= 0 ||
      pattern->sizlBitmap.cy <= 0) {
    return false;
  }
  ULONG format = pattern->iBitmapFormat;
  if (format == BMF_1BPP) {
    OneBitTile(tile, pattern, xlate);
    return true;
  }
  DWORD colours[2] = {0, 0};
  bool eightByEight = pattern->sizlBitmap.cx == 8 && pattern->sizlBitmap.cy == 8;
  if (format == BMF_24BPP && eightByEight &&
      GrTwoColourPattern(static_cast<const BYTE*>(pattern->pvScan0), pattern->lDelta, format, colours)) {
    TwoColourTile(tile, pattern, colours);
    return true;
  }
  // An indexed pattern cannot be read without its table.
  if ((format == BMF_4BPP || format == BMF_8BPP) && !HasTable(xlate)) return false;
  StartTile(tile, GR_BRUSH_COLOR_PATTERN, 0, 0xFFFFFF);
  switch (format) {
    case BMF_8BPP:
      if (!GrStretchPattern(device, pattern, xlate, tile->bits)) ColourTile(tile, pattern, xlate);
      break;
    case BMF_24BPP:
      if (!GrStretchPattern(device, pattern, nullptr, tile->bits)) ColourTile(tile, pattern, xlate);
      break;
    case BMF_4BPP:
    case BMF_16BPP:
    case BMF_32BPP:
      ColourTile(tile, pattern, xlate);
      break;
    default:
      break;  // no colours for it: the tile stays 0
  }
  return true;
}

}  // namespace

int GrTwoColourPattern(const BYTE* scan0, LONG lDelta, ULONG format, DWORD colours[2]) {
  if (scan0 == nullptr || format != BMF_24BPP) return 0;
  // Compared as the bytes stand (blue first); handed back as device colours.
  ULONG seen[2] = {0, 0};
  int distinct = 0;
  colours[0] = colours[1] = 0;
  for (LONG y = 0; y < 8; ++y) {
    const BYTE* row = scan0 + static_cast<LONG_PTR>(y) * lDelta;
    for (LONG x = 0; x < 8; ++x) {
      const BYTE* p = row + 3 * x;
      ULONG value = static_cast<ULONG>(p[0]) << 16 | static_cast<ULONG>(p[1]) << 8 | p[2];
      if (distinct > 0 && value == seen[0]) continue;
      if (distinct > 1 && value == seen[1]) continue;
      if (distinct == 2) return 0;
      seen[distinct] = value;
      colours[distinct] = Rgb24(p);
      ++distinct;
    }
  }
  return 1;
}

int GrStretchPattern(GrPdev* device, SURFOBJ* pattern, XLATEOBJ* xlate, BYTE* tile) {
  LONG width = pattern->sizlBitmap.cx, height = pattern->sizlBitmap.cy;
  if (width == 8 && height == 8) return 0;
  LONG side = width < 3 ? 4 : width < 5 ? 8 : width < 11 ? 16 : 32;
  HBITMAP bitmap = nullptr;
  SURFOBJ* temp = GrCreateTempSurface(device, &bitmap, side, side, BMF_24BPP);
  if (temp == nullptr) return 0;
  RECTL to = {0, 0, side, side};
  RECTL from = {0, 0, width, height};
  int done = 0;
  if (EngStretchBlt(temp, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &to, &from, nullptr, COLORONCOLOR)) {
    for (int y = 0; y < kSide; ++y) {
      const BYTE* row = static_cast<const BYTE*>(temp->pvScan0) + static_cast<LONG_PTR>(y % side) * temp->lDelta;
      for (int x = 0; x < kSide; ++x) std::memcpy(tile + y * kSide * 3 + x * 3, row + (x % side) * 3, 3);
    }
    done = 1;
  }
  GrDeleteTempSurface(temp, bitmap);
  return done;
}

extern "C" BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate,
                                ULONG hatch) {
  GrPdev* device = GrPdevOfSurface(target);
  if (device == nullptr || brush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static_assert(offsetof(Tile, bits) == sizeof(GrRealBrush));
  auto* tile = static_cast<Tile*>(GrPoolAlloc(device->pool, sizeof(Tile)));
  if (tile == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  BOOL ok = FALSE;
  if (Realize(device, tile, pattern, xlate, hatch)) {
    ULONG bytes = tile->head.bitsPerPixel == 1 ? GR_BRUSH_PATTERN_1BPP_BYTES : GR_BRUSH_PATTERN_24BPP_BYTES;
    void* block = BRUSHOBJ_pvAllocRbrush(brush, sizeof(GrRealBrush) + bytes);
    if (block != nullptr) {
      std::memcpy(block, tile, sizeof(GrRealBrush) + bytes);
      brush->pvRbrush = block;
      ok = TRUE;
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  GrPoolFree(device->pool, tile);
  return ok;
}
