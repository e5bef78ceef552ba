// The download route: glyph bitmaps GDI renders, each sent once per page
// into the printer's glyph cache and referred to by its code afterwards.
#include <cstring>

#include "pdev/pdev_ops.h"
#include "records/encoders.h"
#include "records/glyph_pack.h"
#include "records/text_records.h"
#include "records/trig.h"
#include "text/text.h"
#include "zwin/errors.h"
#include "zwin/gdi/objcalls.h"

namespace {

// The four resident printer fonts, as their names convert in code page 932.
const BYTE kMincho[] = {0x96, 0xBE, 0x92, 0xA9, 0};
// The resident names are compared byte for byte with the converted name, NUL included.
const BYTE kMinchoVertical[] = {0x40, 0x96, 0xBE, 0x92, 0xA9, 0};
const BYTE kGothic[] = {0xBA, 0xDE, 0xBC, 0xAF, 0xB8, 0};
const BYTE kGothicVertical[] = {0x40, 0xBA, 0xDE, 0xBC, 0xAF, 0xB8, 0};
const BYTE* const kResidentNames[] = {kMincho, kMinchoVertical, kGothic, kGothicVertical};

// True when the name equals one of the four entries. The describe step below then sends that font
// as codes instead of glyph bitmaps.
bool Resident(const BYTE* name) {
  for (const BYTE* resident : kResidentNames) {
    if (std::strcmp(reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(resident)) == 0) return true;
  }
  return false;
}

bool NameIs(const BYTE* field, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(field), name) == 0;
}

// The signed 16-bit range of a position entry's step.
bool FitsShort(LONGLONG v) { return v >= -32768 && v <= 32767; }

BYTE GlyphFlags(const STROBJ* text) {
  return (text->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 ? GR_GLYPH_INDICES : GR_GLYPH_UNICODE;
}

// A glyph bitmap ready for a record.
struct Bitmap {
  BYTE* buffer;  // pool memory, null for an empty bitmap
  DWORD padded;  // size rounded up to 4
  DWORD length;  // bytes of data
  BYTE form;     // GR_GLYPH_RAW or GR_GLYPH_PACKED
};

// Callers tell these apart: only kNoMemory leads to ERROR_NOT_ENOUGH_MEMORY, while kTooLarge fails
// with no error code.
enum Prepared { kPrepared, kNoMemory, kTooLarge };

// The bitmap's rows packed when the packing fits, else raw. Without pool
// memory the glyph cache is emptied and, with retry, the allocation tried
// once more.
Prepared PrepareBitmap(GrPdev* device, const GLYPHBITS* bits, bool retry, Bitmap* out) {
  // Zeroing first gives an empty bitmap a null buffer and zero length, which callers test before
  // freeing or emitting.
  std::memset(out, 0, sizeof(*out));
  // Negative sizes count as zero, so such a glyph takes the empty-bitmap path.
  ULONGLONG cx = bits->sizlBitmap.cx > 0 ? static_cast<ULONGLONG>(bits->sizlBitmap.cx) : 0;
  ULONGLONG cy = bits->sizlBitmap.cy > 0 ? static_cast<ULONGLONG>(bits->sizlBitmap.cy) : 0;
  ULONGLONG rowBytes = (cx + 7) / 8;
  ULONGLONG size = rowBytes * cy;
  // Rows take whole bytes, and the total is padded to four. Example: cx 9, cy 3 gives rowBytes 2,
  // size 6, padded 8; cx 16, cy 16 gives 32 for both.
  ULONGLONG padded = (size + 3) & ~3ull;
  // Larger than the biggest glyph record: refused, never cut.
  if (padded > GR_RESERVE_MAX_BYTES - sizeof(GlyphStringRecord) - 3) return kTooLarge;
  if (size == 0) return kPrepared;
  auto* buffer = static_cast<BYTE*>(GrPoolAlloc(device->pool, static_cast<SIZE_T>(padded)));
  if (buffer == nullptr) {
    // Emptying frees every cache entry back to the pool and bumps the generation. Without retry,
    // the caller still gets kNoMemory.
    GrGlyphCacheEmpty(device);
    if (!retry) return kNoMemory;
    buffer = static_cast<BYTE*>(GrPoolAlloc(device->pool, static_cast<SIZE_T>(padded)));
    if (buffer == nullptr) return kNoMemory;
  }
  // A nonzero result is the packed length within padded bytes. Zero means the packing did not fit,
  // so the raw rows are copied instead.
  DWORD packed = GrPackGlyph(bits->aj, buffer, static_cast<DWORD>(padded), static_cast<DWORD>(cy),
                             static_cast<DWORD>(rowBytes));
  if (packed != 0) {
    out->length = packed;
    out->form = GR_GLYPH_PACKED;
  } else {
    std::memcpy(buffer, bits->aj, static_cast<size_t>(size));
    out->length = static_cast<DWORD>(size);
    out->form = GR_GLYPH_RAW;
  }
  out->buffer = buffer;
  out->padded = static_cast<DWORD>(padded);
  return kPrepared;
}

GLYPHBITS* GlyphBits(FONTOBJ* font, HGLYPH handle) {
  GLYPHDATA* data = nullptr;
  // Asks GDI for one glyph's bits. A zero count or null data gives null, which callers leave out
  // of drawing.
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID*>(&data)) == 0 || data == nullptr) {
    return nullptr;
  }
  return data->gdf.pgb;
}

bool Cached(GrPdev* device, const GrFontDescription* description, DWORD identity, WORD code) {
  // Both the bucket and the match use the current glyphCounter. After an emptying the counter has
  // moved, so a glyph must be entered anew.
  WORD generation = device->glyphCounter;
  return GrGlyphCacheFind(device, GrGlyphBucket(identity, generation, code), identity, generation, code,
                          description->codeKind) != 0;
}

GrGlyphEntry* Enter(GrPdev* device, const GrFontDescription* description, DWORD identity, WORD code) {
  // Entered under the same generation and bucket that Cached searches, so a later lookup for this
  // code finds it.
  WORD generation = device->glyphCounter;
  return GrGlyphCacheAdd(device, GrGlyphBucket(identity, generation, code), identity, generation, code,
                         description->codeKind);
}

}  // namespace

BOOL GrDescribeDownloadFont(GrPdev* device, STROBJ* text, FONTOBJ* font, CLIPOBJ*, const IFIMETRICS* ifi,
                            const XFORML*, const GrTextMetrics* metrics, GrFontDescription* description) {
  GrFillFontDescription(text, font, ifi, metrics, description);
  description->fontKind = GR_FONT_GLYPHS;
  // Glyph fonts get a font-definition record below, and resident fonts a plain font record.
  if (Resident(description->familyName) || Resident(description->faceName)) description->fontKind = GR_FONT_CODES;
  description->codeKind = (text->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 ? GR_CODES_GLYPH_INDEX : GR_CODES_UNICODE;
  description->fontIdentity = font->iUniq;
  description->glyphGeneration = device->glyphCounter;
  GrAttrCache& cache = device->attrs;
  // Same cache rule as the printer-font route: an unchanged identity and code kind emit nothing,
  // and the key is set only after a successful emission.
  if (cache.fontValid != 0 && cache.fontIdentity == font->iUniq && cache.fontCodeKind == description->codeKind) {
    return TRUE;
  }
  BYTE* record = description->fontKind == GR_FONT_GLYPHS ? GrEmitFontDefinition(&device->stream, description)
                                                          : GrEmitFont(&device->stream, description);
  if (record == nullptr) return FALSE;
  cache.fontIdentity = font->iUniq;
  cache.fontCodeKind = description->codeKind;
  cache.fontValid = 1;
  return TRUE;
}

BOOL GrTextAsGlyphs(GrPdev* device, FONTOBJ* font, STROBJ* text, const GrTextMetrics* metrics, const XFORML*,
                    const GrFontDescription* description) {
  // EUDC names or a mirrored transform make glyphs uncacheable. Escapement or vertical text goes
  // one by one with the cacheable choice kept; only the remaining case uses the positions record.
  int cacheable =
      !NameIs(description->familyName, "EUDC") && !NameIs(description->faceName, "EUDC") && metrics->mirrored == 0;
  if (cacheable == 0 || description->escapement != 0 || (text->flAccel & SO_VERTICAL) != 0) {
    return GrGlyphsOneByOne(device, font, text, metrics->ascender, cacheable, description);
  }
  return GrGlyphsByPositions(device, font, text, metrics->ascender, description);
}

BOOL GrGlyphsOneByOne(GrPdev* device, FONTOBJ* font, STROBJ* text, DWORD ascender, int cacheable,
                      const GrFontDescription* description) {
  BYTE flags = GlyphFlags(text);
  LONGLONG sine = GrSin(description->escapement);
  LONGLONG cosine = GrCos(description->escapement);
  DWORD identity = font->iUniq;
  GrGlyphWalk walk;
  GrGlyphWalkStart(&walk, text);
  while (GLYPHPOS* glyph = GrGlyphWalkNext(&walk)) {
    // The walk's index was already advanced for this glyph, so subtracting one gives its place in
    // the string and in pwszOrg.
    ULONG i = walk.index - 1;
    GLYPHBITS* bits = GlyphBits(font, glyph->hg);
    if (bits == nullptr) continue;  // a glyph the font cannot give is left out
    WORD code = GrGlyphCode(text, i, glyph->hg);
    LONG cx = bits->sizlBitmap.cx, cy = bits->sizlBitmap.cy;
    LONGLONG left = static_cast<LONGLONG>(glyph->ptl.x) + bits->ptlOrigin.x;
    LONGLONG top = static_cast<LONGLONG>(glyph->ptl.y) + bits->ptlOrigin.y;
    // The box is the bitmap's place on the page: the glyph origin plus the bitmap's offset, cx by
    // cy.
    RECT box = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + cx),
                static_cast<LONG>(top + cy)};
    // The reference point moves back by the ascender along the escapement. The trig values carry
    // 14 fraction bits, so with a cosine of 16384 and an ascender of 30, y becomes ptl.y - 30.
    LONG x = static_cast<LONG>(glyph->ptl.x - ((static_cast<LONGLONG>(ascender) * sine) >> 14));
    LONG y = static_cast<LONG>(glyph->ptl.y - ((static_cast<LONGLONG>(ascender) * cosine) >> 14));
    // A cached glyph goes as a reference record: the cached flag and its code, with no bitmap.
    if (cacheable != 0 && Cached(device, description, identity, code)) {
      if (GrEmitGlyphString(&device->stream, 1, &box, static_cast<BYTE>(flags | GR_GLYPH_CACHED), code, x, y,
                            box.left, box.top, cx, cy, nullptr, 0, 0, GR_GLYPH_RAW) == nullptr) {
        return GrTextRecordFailed(device);
      }
      continue;
    }
    Bitmap bitmap;
    Prepared prepared = PrepareBitmap(device, bits, true, &bitmap);
    if (prepared == kNoMemory) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    // An oversized glyph fails the call without an error code and without marking the job failed.
    if (prepared == kTooLarge) return FALSE;
    BYTE* record = GrEmitGlyphString(&device->stream, cacheable, &box, flags, code, x, y, box.left, box.top, cx, cy,
                                     bitmap.buffer, bitmap.padded, bitmap.length, bitmap.form);
    // The buffer is freed before the record result is checked, so neither path keeps it.
    if (bitmap.buffer != nullptr) GrPoolFree(device->pool, bitmap.buffer);
    // A glyph the printer never got is never entered.
    if (record == nullptr) return GrTextRecordFailed(device);
    // A failed entry empties the whole cache. The mirror then never claims a glyph it does not
    // hold, and later glyphs are sent again with their bitmaps.
    if (cacheable != 0 && Enter(device, description, identity, code) == nullptr) GrGlyphCacheEmpty(device);
  }
  return TRUE;
}

// Downloads every uncached glyph of the string ahead of a positions record that refers to them by
// code. Any failure returns FALSE and leaves recovery to the caller.
BOOL GrDownloadGlyphs(GrPdev* device, FONTOBJ* font, STROBJ* text, const GrFontDescription* description) {
  BYTE flags = GlyphFlags(text);
  DWORD identity = font->iUniq;
  GrGlyphWalk walk;
  GrGlyphWalkStart(&walk, text);
  while (GLYPHPOS* glyph = GrGlyphWalkNext(&walk)) {
    ULONG i = walk.index - 1;
    GLYPHBITS* bits = GlyphBits(font, glyph->hg);
    if (bits == nullptr) continue;
    WORD code = GrGlyphCode(text, i, glyph->hg);
    // This also skips a code repeated in the same string, since its first occurrence was already
    // entered.
    if (Cached(device, description, identity, code)) continue;
    Bitmap bitmap;
    // No retry here: on missing memory the cache has already been emptied, and the caller falls
    // back to one by one.
    if (PrepareBitmap(device, bits, false, &bitmap) != kPrepared) return FALSE;
    // An empty bitmap needs no record but counts as downloaded.
    if (bitmap.length != 0) {
      // Only a bitmap with data owns a pool buffer, so the free sits inside this branch.
      BYTE* record = GrEmitGlyphDownload(&device->stream, flags, code, bits->sizlBitmap.cx, bits->sizlBitmap.cy,
                                         bitmap.buffer, bitmap.padded, bitmap.length, bitmap.form);
      GrPoolFree(device->pool, bitmap.buffer);
      if (record == nullptr) return GrTextRecordFailed(device);
    }
    // A failed entry fails the download, and the caller then empties the cache.
    if (Enter(device, description, identity, code) == nullptr) return FALSE;
  }
  return TRUE;
}

BOOL GrGlyphsByPositions(GrPdev* device, FONTOBJ* font, STROBJ* text, DWORD ascender,
                         const GrFontDescription* description) {
  // An empty string emits nothing. More than 0xFFFF glyphs go one by one as cacheable.
  if (text->cGlyphs == 0) return TRUE;
  // The record counts its entries in 16 bits.
  if (text->cGlyphs > 0xFFFF) return GrGlyphsOneByOne(device, font, text, ascender, 1, description);
  // After a write failure nothing more is tried. Otherwise, emptying the cache forgets the glyphs
  // downloaded in this pass, and the text goes one by one with caching off.
  if (!GrDownloadGlyphs(device, font, text, description)) {
    if ((device->flags & GR_PDEV_WRITE_FAILED) != 0) return FALSE;
    GrGlyphCacheEmpty(device);
    return GrGlyphsOneByOne(device, font, text, ascender, 0, description);
  }
  auto* entries =
      static_cast<GrGlyphPosition*>(GrPoolAlloc(device->pool, sizeof(GrGlyphPosition) * text->cGlyphs));
  if (entries == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Fixed pitch places glyph i at the first glyph plus i * ulCharInc along the baseline. Example:
  // first glyph at (100, 50), ulCharInc 10, horizontal text puts glyph 3 at (130, 50).
  bool fixed = (text->flAccel & SO_FLAG_DEFAULT_PLACEMENT) != 0 && text->ulCharInc != 0;
  // The start defaults to the background corner and is replaced by the first drawable glyph's
  // bitmap corner.
  LONGLONG startX = text->rclBkGround.left, startY = text->rclBkGround.top;
  LONGLONG previousX = 0, previousY = 0;
  bool havePrevious = false;
  bool fits = true;
  POINTL first = {0, 0};
  ULONG count = 0;
  GrGlyphWalk walk;
  GrGlyphWalkStart(&walk, text);
  while (GLYPHPOS* glyph = GrGlyphWalkNext(&walk)) {
    ULONG i = walk.index - 1;
    count = walk.index;
    if (i == 0) first = glyph->ptl;
    GrGlyphPosition& entry = entries[i];
    entry.code = GrGlyphCode(text, i, glyph->hg);
    GLYPHBITS* bits = GlyphBits(font, glyph->hg);
    // A glyph without bits keeps its code with a zero step. If it is the first glyph, the next
    // step is measured from the background corner.
    if (bits == nullptr) {
      entry.dx = 0;
      entry.dy = 0;
      if (i == 0) {
        previousX = startX;
        previousY = startY;
        havePrevious = true;
      }
      continue;
    }
    LONGLONG px = glyph->ptl.x, py = glyph->ptl.y;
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
    LONGLONG bx = px + bits->ptlOrigin.x;
    LONGLONG by = py + bits->ptlOrigin.y;
    // The first drawable glyph is the start, so its own step is zero.
    if (!havePrevious) {
      startX = bx;
      startY = by;
      entry.dx = 0;
      entry.dy = 0;
    } else {
      // Entries are signed 16-bit: a step that does not fit goes one by one.
      LONGLONG dx = bx - previousX, dy = by - previousY;
      // Breaking leaves later entries unfilled; they go unused because this case goes one by one.
      if (!FitsShort(dx) || !FitsShort(dy)) {
        fits = false;
        break;
      }
      entry.dx = static_cast<SHORT>(dx);
      entry.dy = static_cast<SHORT>(dy);
    }
    previousX = bx;
    previousY = by;
    havePrevious = true;
  }
  BOOL result = TRUE;
  // A start outside 32 bits cannot fit the record's LONG start either.
  if (!fits || startX < INT32_MIN || startX > INT32_MAX || startY < INT32_MIN || startY > INT32_MAX) {
    // The downloaded glyphs are in the cache: one by one they go as references.
    result = GrGlyphsOneByOne(device, font, text, ascender, 1, description);
  } else if (count != 0) {
    // count is the number of glyphs the walk handed out. It falls below cGlyphs when the
    // enumeration ends early, and only those entries are sent.
    RECT background = {text->rclBkGround.left, text->rclBkGround.top, text->rclBkGround.right,
                       text->rclBkGround.bottom};
    if (GrEmitGlyphPositions(&device->stream, &background, GlyphFlags(text), static_cast<LONG>(startX),
                             static_cast<LONG>(startY), entries, count) == nullptr) {
      result = GrTextRecordFailed(device);
    }
  }
  // The entries are freed on every path after their allocation, whichever record was written.
  GrPoolFree(device->pool, entries);
  return result;
}
