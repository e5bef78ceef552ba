// Run-length packing of glyph bitmaps.
#pragma once

#include "zwin/types.h"

// Packs data into buffer; the packed length, or -1 when the packed form does
// not fit the buffer or is longer than 0xFFFF bytes. 0: all bytes are zero.
LONG GrPackGlyphRle(const BYTE* data, DWORD dataLength, BYTE* buffer, DWORD bufferSize);
// Packs rows * rowBytes bytes; 0 where GrPackGlyphRle says -1 (the caller
// then sends the rows raw).
DWORD GrPackGlyph(const BYTE* bitmap, BYTE* buffer, DWORD bufferSize, DWORD rows, DWORD rowBytes);
