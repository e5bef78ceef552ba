// Real fonts of the engine: DejaVu faces opened through FreeType once per
// process and shared, a FreeType size per font object, glyphs rendered one
// bit per pixel and outlines in 28.4, both with the font's rotation and slant.
#pragma once

#include <string>
#include <vector>

#include "zwin/gdi/descriptions.h"

namespace zwin_gdi {

struct RealFont;

// Opens the face a description asks for (or DejaVu Sans) and fills the
// description's metrics, names, pitch and weight from it. Null when no face
// file opens or FreeType refuses the size (last error set).
RealFont* OpenRealFont(zwin::gdi::TestFontSpec* spec);
void CloseRealFont(RealFont* rf);
void RealFontInfo(const RealFont* rf, zwin::gdi::FontFaceInfo* info);

// The notional-to-device transform (y down in both).
XFORML RealFontXform(const RealFont* rf);
HGLYPH RealGlyphHandle(RealFont* rf, WCHAR c);
// Every glyph handle the face's Unicode map reaches, plus 0, ascending.
const std::vector<HGLYPH>& RealGlyphHandles(RealFont* rf);
// The glyph's bitmap (origin from the glyph's position, rows padded to whole
// bytes, most significant bit leftmost) and its advance in 26.6 device units
// (y down). False when FreeType cannot give it.
bool RealGlyphBitmap(RealFont* rf, HGLYPH hg, zwin::gdi::TestGlyph* glyph, LONG* advanceX, LONG* advanceY);
// The glyph's outline in 28.4 relative to its position: closed figures of
// lines and cubic Béziers.
bool RealGlyphOutline(RealFont* rf, HGLYPH hg, zwin::gdi::PathSpec* outline);

}  // namespace zwin_gdi
