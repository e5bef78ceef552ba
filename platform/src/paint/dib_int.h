// Decoding device-independent bitmaps: shared by LoadBitmapW and the DIB calls.
#pragma once

#include <cstddef>
#include <vector>

#include "zwin/gdi/dib.h"

namespace zwin_internal {

constexpr LONG kMaxDibSide = 32768;

// A DIB decoded: top-down 0x00RRGGBB pixels; `set` marks the pixels the
// data gave (RLE may leave some out, a partial row range leaves the others).
struct DibPixels {
  LONG width = 0;
  LONG height = 0;
  std::vector<ULONG> pixels;
  std::vector<bool> set;
};

// Checks a header: bit count and compression that go together, sides
// 1..32768, a colour table no larger than the bit count allows. The number
// of colour entries and the bytes of one uncompressed row.
bool CheckDibHeader(const BITMAPINFOHEADER& h, size_t* colours, size_t* stride);
// Decodes `count` rows of `bits` (`size` bytes), which are the DIB's scans
// first..first+count-1 (scan 0: the bottom row of a bottom-up DIB), into
// out (made to the header's size when empty). colours: 0x00RRGGBB entries.
bool DecodeDibRows(const BITMAPINFOHEADER& h, const std::vector<ULONG>& colours, const BYTE* bits, size_t size,
                   LONG first, LONG count, DibPixels* out);
// A packed DIB (header, colours, rows) of `size` bytes.
bool DecodePackedDib(const BYTE* data, size_t size, DibPixels* out);
// A 32-bit top-down engine bitmap of the pixels (unset ones black), or null.
HBITMAP EngineBitmapOf(const DibPixels& p);
// The 20 static colours of DEFAULT_PALETTE (COLORREFs).
std::vector<COLORREF> StaticColours();

}  // namespace zwin_internal
