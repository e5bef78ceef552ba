// The engine's halftone: an ordered dither with a 16 x 16 threshold matrix,
// phased from a dither origin in page coordinates, to the colours of an
// indexed destination.
#pragma once

#include "gdi/colour.h"

namespace zwin_gdi {

ULONG Threshold(LONG x, LONG y);  // 0-255

struct Ditherer {
  ColourSpace dst;
  bool grey;           // every entry is a grey: dither the grey level between neighbouring greys
  ULONG levels;        // grey: number of distinct levels
  ULONG level[256];    // grey: ascending grey levels
  ULONG levelIndex[256];  // grey: the first index of each level
  LONG spread;         // colour: the amplitude of the per-channel offset
};

// dst must be an indexed space with at least one entry.
void InitDitherer(Ditherer* d, const ColourSpace& dst);
// The index for a colour at (x, y), both measured from the dither origin.
ULONG DitherIndex(const Ditherer& d, ULONG rgb, LONG x, LONG y);

}  // namespace zwin_gdi
