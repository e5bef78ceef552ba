// Ternary raster operations over rows. Bit i of a ROP3 is the result for
// pattern = bit 2 of i, source = bit 1, destination = bit 0; the operation is
// applied to every bit of the 32-bit raw values.
#pragma once

#include "zwin/types.h"

namespace zwin_gdi {

// d[i] = rop(p[i], s[i], d[i]) for n pixels. p and s are read only when the
// operation uses them.
typedef void (*RopRowFn)(const ULONG* p, const ULONG* s, ULONG* d, LONG n);
RopRowFn RopRow(BYTE rop3);

constexpr bool RopUsesPattern(BYTE r) { return ((r >> 4) & 0x0F) != (r & 0x0F); }
constexpr bool RopUsesSource(BYTE r) { return ((r >> 2) & 0x33) != (r & 0x33); }
constexpr bool RopUsesDest(BYTE r) { return ((r >> 1) & 0x55) != (r & 0x55); }

// One pixel, for tests of the tables above and for odd single values.
ULONG Rop3(BYTE rop3, ULONG p, ULONG s, ULONG d);

}  // namespace zwin_gdi
