// Mixes and raster operations as the printer takes them.
#include "state/state.h"

namespace {

// ROP3 of each binary raster operation, indexed by the mix. The printer's
// own table: R2_BLACK and R2_WHITE are the other way round from GDI's.
const BYTE kMixToRop3[17] = {
    0xCC,  // 0
    0xFF,  // 1 R2_BLACK
    0x11,  // 2 R2_NOTMERGEPEN
    0x22,  // 3 R2_MASKNOTPEN
    0x33,  // 4 R2_NOTCOPYPEN
    0x44,  // 5 R2_MASKPENNOT
    0x55,  // 6 R2_NOT
    0x66,  // 7 R2_XORPEN
    0x77,  // 8 R2_NOTMASKPEN
    0x88,  // 9 R2_MASKPEN
    0x99,  // 10 R2_NOTXORPEN
    0xAA,  // 11 R2_NOP
    0xBB,  // 12 R2_MERGENOTPEN
    0xCC,  // 13 R2_COPYPEN
    0xDD,  // 14 R2_MERGEPENNOT
    0xEE,  // 15 R2_MERGEPEN
    0x00,  // 16 R2_WHITE
};

// The ROP3s that depend on pattern and destination alone, in the order of
// the mixes 1-16 with the same truth table (the pattern as the pen).
constexpr BYTE kPatternRop3OfMix[16] = {
    0x00,  // 1
    0x05,  // 2
    0x0A,  // 3
    0x0F,  // 4
    0x50,  // 5
    0x55,  // 6
    0x5A,  // 7
    0x5F,  // 8
    0xA0,  // 9
    0xA5,  // 10
    0xAA,  // 11
    0xAF,  // 12
    0xF0,  // 13
    0xF5,  // 14
    0xFA,  // 15
    0xFF,  // 16
};

struct Rop3ToMix {
  BYTE mix[256];
};

constexpr Rop3ToMix MakeRop3ToMix() {
  Rop3ToMix table = {};
  for (int m = 0; m < 16; ++m) table.mix[kPatternRop3OfMix[m]] = static_cast<BYTE>(m + 1);
  return table;
}

constexpr Rop3ToMix kRop3ToMix = MakeRop3ToMix();

}  // namespace

BYTE GrMixToRop3(ULONG mix) { return mix <= 16 ? kMixToRop3[mix] : 0xCC; }

ULONG GrMixFromRop4(ULONG rop4) {
  return kRop3ToMix.mix[rop4 & 0xFF] | (static_cast<ULONG>(kRop3ToMix.mix[(rop4 >> 8) & 0xFF]) << 8);
}

BYTE GrRop3OfRop(ULONG rop) { return static_cast<BYTE>(rop >> 16); }

int GrSetMixAttrs(GrPdev*, MIX mix, GrDrawAttrs* attrs, int strokeAndFill) {
  attrs->mix = static_cast<WORD>(mix & 0xFF);
  attrs->backgroundMode = ((mix >> 8) & 0xFF) == R2_NOP ? 1 : 2;
  attrs->strokeAndFill = strokeAndFill == 1 ? 1 : 0;
  return 1;
}

DWORD GrSwapRedBlue(DWORD colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

void GrSwapAttrColours(GrDrawAttrs* attrs) {
  attrs->foreground = GrSwapRedBlue(attrs->foreground);
  attrs->background = GrSwapRedBlue(attrs->background);
  if (attrs->third != 0) attrs->third = GrSwapRedBlue(attrs->third);
}
