// Colours: palettes, what a raw pixel value means, and the way back from a
// colour to a raw value. Colours are 0x00RRGGBB throughout the engine.
#pragma once

#include "gdi/records.h"

namespace zwin_gdi {

// The colours of one bitmap format for one call.
struct ColourSpace {
  ULONG mode;  // PAL_INDEXED, PAL_BGR, PAL_RGB, PAL_BITFIELDS; 0: unknown (an indexed bitmap without palette)
  ULONG count;  // PAL_INDEXED: usable entries (no more than the format's indices)
  ULONG colours[256];
  ULONG masks[3];
  BYTE shifts[3];
  BYTE bits[3];
};

// Checks and converts EngCreatePalette's arguments; false for a bad mode,
// count or mask.
bool MakePalette(ULONG mode, ULONG count, const ULONG* colours, FLONG red, FLONG green, FLONG blue, Palette* out);

// A palette's colours for a bitmap format; false when the palette does not
// describe that format (an indexed palette for a direct format, masks wider
// than the pixel).
bool SpaceFromPalette(const Palette& pal, ULONG format, ColourSpace* cs);
// What a format means without a palette: 16 bits 5-5-5, 24 and 32 bits
// 0x00RRGGBB; indexed formats are unknown.
void DefaultSpace(ULONG format, ColourSpace* cs);
// The colours of a surface: its own palette, else its device's, else the
// format's default.
void SurfaceSpace(const SURFOBJ* so, ColourSpace* cs);

ULONG DecodeColour(const ColourSpace& cs, ULONG raw);
// A direct space's raw value of a colour.
ULONG EncodeDirect(const ColourSpace& cs, ULONG rgb);
// The first index of an exactly matching entry, or of the nearest one
// (squared distance in red, green and blue).
ULONG NearestIndex(const ColourSpace& cs, ULONG rgb);
bool ExactIndex(const ColourSpace& cs, ULONG rgb, ULONG* index);
// The raw value of a colour in any known space (the nearest index when indexed).
ULONG EncodeColour(const ColourSpace& cs, ULONG rgb);

inline ULONG SwapRedBlue(ULONG c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
// Grey level 0-255 of a colour.
inline ULONG Luma(ULONG rgb) {
  ULONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

}  // namespace zwin_gdi
