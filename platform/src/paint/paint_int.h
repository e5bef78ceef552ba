// Shared by the drawing calls and the text calls: where a DC's pixels are.
#pragma once

#include <vector>

#include "window/wm.h"
#include "zwin/gdi/draw.h"

namespace zwin_internal {

// The surface a DC draws on, locked, with logical (0, 0) at `offset` and the
// pixels it may change (surface coordinates). The screen's DC has no surface:
// its calls succeed and draw nothing.
struct Target {
  DeviceContext* dc = nullptr;
  SURFOBJ* so = nullptr;
  POINT offset{};
  std::vector<RECT> clip;
};

// False (ERROR_INVALID_HANDLE) for no DC.
bool Acquire(HDC hdc, Target* t);
void Release(Target* t);

// 0x00RRGGBB of a COLORREF.
inline ULONG DeviceColour(COLORREF c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// Fills r (surface coordinates) within the clip.
void FillPixels(Target& t, const RECT& r, ULONG colour);
// The clip cut to r (surface coordinates).
std::vector<RECT> ClipTo(const std::vector<RECT>& clip, const RECT& r);

// GetNearestColor: on a palette display (machine profile screenBits 8) the
// nearest entry of the DC's palette, else the colour (dib.cpp).
COLORREF NearestPaletteColour(HDC hdc, COLORREF colour);

// ---- Text (text.cpp) -------------------------------------------------------------------

struct FaceMetrics {
  LONG ascent = 0;
  LONG descent = 0;
  LONG em = 0;
  LONG averageWidth = 0;
  LONG maxWidth = 0;
};
// The metrics of the font selected into a DC; false when the font files are
// missing (ERROR_FILE_NOT_FOUND).
bool MetricsOf(HGDIOBJ font, FaceMetrics* m);
// Advance of text; tabs go to the next multiple of tabWidth when it is not 0.
LONG TextWidth(HGDIOBJ font, const char16_t* text, size_t n, LONG tabWidth);
// Draws text with its cell's top-left at (x, y) (logical), in the DC's text
// colour, its background first when the mode is OPAQUE; within `limit`
// (logical) when given; an underline under character `underline` (-1: none).
// Inside a path: the glyphs' outlines as closed figures of the DC's path,
// the cell's top-left at (x, y) (logical).
bool TextOutlines(DeviceContext* dc, int x, int y, const char16_t* text, size_t n, const INT* dx);
bool DrawRun(Target& t, int x, int y, const char16_t* text, size_t n, const INT* dx, const RECT* limit,
             LONG tabWidth, int underline);

}  // namespace zwin_internal
