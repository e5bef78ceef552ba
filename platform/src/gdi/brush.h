// Brushes as the engine draws them on its own bitmaps: realised by the engine
// from the brush's pattern bitmap or hatch and its translation, never by the
// driver.
#pragma once

#include <vector>

#include "gdi/xlate.h"

namespace zwin_gdi {

// A brush's pattern in destination values, top row first.
struct Tile {
  LONG w, h;
  std::vector<ULONG> px;
};

// False (last error set) for a brush the engine cannot realise: a pattern
// brush that is not the engine's, a pattern without bits, a translation that
// needs unknown colours.
bool RealizeTile(const BRUSHOBJ* bo, const ColourEnd& dst, Tile* tile);

// The 8 x 8 hatch of style HS_*: one byte per row, most significant bit
// leftmost, a 1 bit the hatch line.
const BYTE* HatchRows(ULONG style);

}  // namespace zwin_gdi
