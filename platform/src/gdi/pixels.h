// Row access to the bits of an engine bitmap. Pixels are handled as 32-bit
// raw values: an index for 1, 4 and 8 bits per pixel, the packed colour for
// 16, 24 (blue, green, red in memory: 0x00RRGGBB) and 32.
#pragma once

#include "zwin/gdi/ddi.h"

namespace zwin_gdi {

struct Bits {
  BYTE* scan0;  // top row
  LONG delta;   // bytes to the row below
  LONG cx, cy;
  ULONG format;
  ULONG bpp;
  ULONG valueMask;  // the bits a pixel holds
};

// Bits per pixel of a BMF_ format 1-6, else 0.
ULONG FormatBits(ULONG format);
// Bytes of one row of width pixels, rounded up to whole bytes.
ULONGLONG RowBytes(ULONG format, LONG width);
inline bool IsIndexed(ULONG format) { return format >= BMF_1BPP && format <= BMF_8BPP; }

// The bits of a surface that has them (an engine bitmap, or a driver's
// SURFOBJ describing a bitmap); false for a device surface or a bad record.
bool BitsOf(const SURFOBJ* so, Bits* bits);

// Rows are read and written from x for n pixels; the caller keeps them inside
// the bitmap.
void ReadRow(const Bits& b, LONG x, LONG y, LONG n, ULONG* out);
void WriteRow(const Bits& b, LONG x, LONG y, LONG n, const ULONG* in);
void FillRow(const Bits& b, LONG x, LONG y, LONG n, ULONG value);
// Copies n pixels of a row between two bitmaps of the same format.
void CopyRow(const Bits& dst, LONG dx, LONG dy, const Bits& src, LONG sx, LONG sy, LONG n);

}  // namespace zwin_gdi
