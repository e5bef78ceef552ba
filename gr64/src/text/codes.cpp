// Printer fonts: characters as codes (one string record, or one character
// record each) and glyphs as outlines.
#include <cstring>

#include "path/path.h"
#include "records/encoders.h"
#include "records/trig.h"
#include "text/text.h"
#include "zwin/errors.h"
#include "zwin/gdi/objcalls.h"

namespace {

// The range of a signed 16-bit field, which string-record advances must fit.
bool FitsShort(LONGLONG v) { return v >= -32768 && v <= 32767; }

// Positions, codes and advances of a string, from the device pool.
struct Collected {
  // One pool allocation shared by the three arrays; freeing it frees them all.
  BYTE* block;
  POINTL* positions;
  WCHAR* codes;
  SHORT* advances;
  ULONG count;  // glyphs the enumeration gave, at most cGlyphs
};

// Allocates cGlyphs × 12 bytes with positions first, then advances, then codes, e.g. 3 glyphs give
// offsets 0, 24 and 30 in 36 bytes. A failed allocation, including the case of zero glyphs,
// returns false with ERROR_NOT_ENOUGH_MEMORY.
bool Collect(GrPdev* device, STROBJ* text, Collected* out) {
  std::memset(out, 0, sizeof(*out));
  ULONGLONG n = text->cGlyphs;
  ULONGLONG bytes = n * (sizeof(POINTL) + sizeof(WCHAR) + sizeof(SHORT));
  out->block = bytes != 0 ? static_cast<BYTE*>(GrPoolAlloc(device->pool, static_cast<SIZE_T>(bytes))) : nullptr;
  if (out->block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  out->positions = reinterpret_cast<POINTL*>(out->block);
  out->advances = reinterpret_cast<SHORT*>(out->block + n * sizeof(POINTL));
  out->codes = reinterpret_cast<WCHAR*>(out->block + n * (sizeof(POINTL) + sizeof(SHORT)));
  GrGlyphWalk walk;
  GrGlyphWalkStart(&walk, text);
  while (GLYPHPOS* glyph = GrGlyphWalkNext(&walk)) {
    // walk.index counts the glyphs given so far, so i is the zero-based index.
    ULONG i = walk.index - 1;
    out->positions[i] = glyph->ptl;
    out->codes[i] = GrGlyphCode(text, i, glyph->hg);
    out->count = walk.index;
  }
  return true;
}

// One string record with one advance per character, or false when the
// string is irregular (or a value does not fit its field).
bool RegularAdvances(const STROBJ* text, Collected* c) {
  // A partial enumeration, or more glyphs than a 16-bit count holds, is not sent as one string
  // record.
  if (c->count != text->cGlyphs || c->count > 0xFFFF) return false;
  bool vertical = (text->flAccel & SO_VERTICAL) != 0;
  // Horizontal neighbours need equal y and vertical ones equal x; the advance is the difference
  // along the line, e.g. x 100 then 112 gives 12.
  for (ULONG i = 0; i + 1 < c->count; i++) {
    const POINTL& a = c->positions[i];
    const POINTL& b = c->positions[i + 1];
    LONGLONG advance;
    if (!vertical && a.y == b.y) {
      advance = static_cast<LONGLONG>(b.x) - a.x;
    } else if (vertical && a.x == b.x) {
      advance = static_cast<LONGLONG>(b.y) - a.y;
    } else {
      return false;
    }
    // The record's advances are signed 16-bit.
    if (!FitsShort(advance)) return false;
    c->advances[i] = static_cast<SHORT>(advance);
  }
  // The last character has no successor, so its advance is 0; the caller only gets here with at
  // least one glyph.
  c->advances[c->count - 1] = 0;
  return true;
}

}  // namespace

// Moves each position back along the escapement by the ascender; the right shift by 14 treats
// GrSin and GrCos as having 14 fraction bits. With sine 0 and cosine 16384, x stays the same and y
// drops by the ascender.
BOOL GrTextPerChar(GrPdev* device, STROBJ*, const GrTextMetrics* metrics, const GrFontDescription* description,
                   const POINTL* positions, const WCHAR* codes, ULONG count) {
  LONGLONG sine = GrSin(description->escapement);
  LONGLONG cosine = GrCos(description->escapement);
  LONGLONG ascender = metrics->ascender;
  for (ULONG k = 0; k < count; k++) {
    LONG x = static_cast<LONG>(positions[k].x - ((ascender * sine) >> 14));
    LONG y = static_cast<LONG>(positions[k].y - ((ascender * cosine) >> 14));
    RECT box = {x, y, static_cast<LONG>(x + static_cast<LONGLONG>(metrics->emWidth)),
                static_cast<LONG>(y + static_cast<LONGLONG>(metrics->emHeight))};
    // The first failed record ends the loop; records already reserved stay in the stream.
    if (GrEmitChar(&device->stream, &box, x, y, codes[k]) == nullptr) return GrTextRecordFailed(device);
  }
  return TRUE;
}

BOOL GrTextAsCodes(GrPdev* device, FONTOBJ*, STROBJ* text, const GrTextMetrics* metrics,
                   const GrFontDescription* description) {
  // A string without glyphs has nothing to send.
  if (text->cGlyphs == 0) return TRUE;
  RECT background = {text->rclBkGround.left, text->rclBkGround.top, text->rclBkGround.right,
                     text->rclBkGround.bottom};
  // Fixed pitch needs default placement and a non-zero ulCharInc; reversed text steps backwards
  // with a negative advance.
  bool fixedPitch = (text->flAccel & SO_FLAG_DEFAULT_PLACEMENT) != 0 && text->ulCharInc != 0;
  LONGLONG step = text->ulCharInc;
  if ((text->flAccel & SO_REVERSED) != 0) step = -step;
  // The shared advance must fit a signed short and the count 16 bits; a step of 40000 falls back
  // to collecting positions.
  bool fixedFits = fixedPitch && FitsShort(step) && text->cGlyphs <= 0xFFFF;
  if (fixedFits && text->pwszOrg != nullptr) {
    SHORT advance = static_cast<SHORT>(step);
    // The last argument 1 means one advance for all characters, as against c.count advances in the
    // proportional case.
    if (GrEmitString(&device->stream, &background, background.left, background.top, text->pwszOrg, &advance,
                     text->cGlyphs, 1) == nullptr) {
      return GrTextRecordFailed(device);
    }
    return TRUE;
  }
  Collected c;
  if (!Collect(device, text, &c)) return FALSE;
  BOOL result = TRUE;
  if (c.count == 0) {
    // Nothing to draw.
  } else if (fixedFits && c.count == text->cGlyphs) {
    SHORT advance = static_cast<SHORT>(step);
    if (GrEmitString(&device->stream, &background, background.left, background.top, c.codes, &advance, c.count,
                     1) == nullptr) {
      result = GrTextRecordFailed(device);
    }
  } else if (!fixedPitch && description->escapement == 0 &&
             (text->flAccel & (SO_HORIZONTAL | SO_VERTICAL)) != 0 && RegularAdvances(text, &c)) {
    LONG x = c.positions[0].x;
    // The record starts at the first glyph's position, moved up by the ascender.
    LONG y = static_cast<LONG>(c.positions[0].y - static_cast<LONGLONG>(metrics->ascender));
    if (GrEmitString(&device->stream, &background, x, y, c.codes, c.advances, c.count, c.count) == nullptr) {
      result = GrTextRecordFailed(device);
    }
  } else {
    // Anything else, including rotated or irregular text, goes out as one character record per
    // glyph.
    result = GrTextPerChar(device, text, metrics, description, c.positions, c.codes, c.count);
  }
  // Every path after a successful Collect reaches this line, because result carries failures
  // instead of returning early.
  GrPoolFree(device->pool, c.block);
  return result;
}

// Sends each glyph as an outline record: its path comes from the font, and its box comes from the
// path bounds in 28.4 fixed point, moved to the glyph's position.
BOOL GrTextAsOutlines(GrPdev* device, FONTOBJ* font, STROBJ* text, const GrTextMetrics*) {
  bool fixed = (text->flAccel & SO_FLAG_DEFAULT_PLACEMENT) != 0 && text->ulCharInc != 0;
  POINTL first = {0, 0};
  GrGlyphWalk walk;
  GrGlyphWalkStart(&walk, text);
  while (GLYPHPOS* glyph = GrGlyphWalkNext(&walk)) {
    ULONG i = walk.index - 1;
    HGLYPH handle = glyph->hg;
    POINTL at = glyph->ptl;
    if (i == 0) first = at;
    WORD code = GrGlyphCode(text, i, handle);
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &handle, reinterpret_cast<PVOID*>(&data)) == 0 || data == nullptr ||
        data->gdf.ppo == nullptr) {
      return FALSE;
    }
    PATHOBJ* outline = data->gdf.ppo;
    RECTFX bounds = {};
    PATHOBJ_vGetBounds(outline, &bounds);
    LONGLONG px = at.x, py = at.y;
    // With fixed pitch, glyph i sits at the first glyph's position plus ulCharInc × i, e.g.
    // ulCharInc 20 puts glyph 3 at first.x + 60 in horizontal text.
    if (fixed && i > 0) {
      LONGLONG along = static_cast<LONGLONG>(text->ulCharInc) * i;
      px = first.x;
      py = first.y;
      if ((text->flAccel & SO_HORIZONTAL) != 0) {
        px += along;
      } else {
        py += along;
      }
    }
    // Shifting by 4 turns 28.4 fixed point into pixels, e.g. an xLeft of -32 gives -2.
    LONGLONG left = px + (bounds.xLeft >> 4);
    LONGLONG top = py + (bounds.yTop >> 4);
    RECT box = {static_cast<LONG>(left), static_cast<LONG>(top),
                static_cast<LONG>(left + ((static_cast<LONGLONG>(bounds.xRight) - bounds.xLeft) >> 4)),
                static_cast<LONG>(top + ((static_cast<LONGLONG>(bounds.yBottom) - bounds.yTop) >> 4))};
    ULONG curves = outline->cCurves;
    BYTE* body = GrAllocPathBody(device, curves);
    if (body == nullptr) return FALSE;
    // The offsets move the outline so that the bounds' top-left corner is its origin, matching the
    // box corner sent with it.
    DWORD size = GrEncodePathBody(device, outline, nullptr, body, static_cast<DWORD>(GrPathBodyBytes(curves)),
                                  -bounds.xLeft, -bounds.yTop);
    BOOL ok = TRUE;
    if (size == 0) {
      ok = FALSE;  // an outline the body cannot express
    } else if (size > 4 &&
               GrEmitCharOutline(&device->stream, &box, box.left, box.top, code, body, size) == nullptr) {
      ok = GrTextRecordFailed(device);
    }
    // Freed before the result is checked, so a failed record does not keep the body in the pool.
    GrPoolFree(device->pool, body);
    if (!ok) return FALSE;
  }
  return TRUE;
}
