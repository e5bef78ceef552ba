// Text in vector mode: the font description, the printer-font route
// (character codes or outlines), the download route (glyph bitmaps) and the
// glyph cache that keeps each bitmap to one crossing per page.
#pragma once

#include "pdev.h"

// Sizes of one text call's font in device pixels, from its transform.
struct GrTextMetrics {
  DWORD emWidth;
  DWORD emHeight;
  DWORD ascender;
  DWORD descender;
  DWORD internalLeading;
  DWORD averageWidth;
  LONG escapement;  // degrees counter-clockwise, 0-359
  int mirrored;     // x and y scales of opposite signs
};

// The smallest r with r * r >= a * a + b * b, exact in 64 bits.
DWORD GrCeilHypot(LONG a, LONG b);
// (T(m, n * 10) + 5) / 10, truncated toward zero.
LONG GrRoundScale(FLOAT m, LONG n);
// Fills metrics from the IFIMETRICS and the font matrix. 0 when a size
// does not fit the 16-bit fields the records give it.
int GrTextMetricsOf(const IFIMETRICS* ifi, const XFORML* matrix, GrTextMetrics* metrics);

// The part of a description both routes fill alike: simulations, vertical,
// weight, escapement, sizes, character set, pitch, default character and
// the two names (at most 128 units each).
void GrFillFontDescription(const STROBJ* text, const FONTOBJ* font, const IFIMETRICS* ifi,
                           const GrTextMetrics* metrics, GrFontDescription* description);
// The family and face names of an IFIMETRICS as NUL-ended UTF-16 (empty
// when absent).
const WCHAR* GrIfiFamilyName(const IFIMETRICS* ifi);
const WCHAR* GrIfiFaceName(const IFIMETRICS* ifi);
// Converts at most 128 units of name into a zero-filled name field, keeping
// room bytes free before the NUL; a double-byte character is never split.
void GrConvertFontName(BYTE* field, const WCHAR* name, DWORD room);

// Marks the job failed when a text record cannot be written: the text would
// otherwise be lost while the call counts as drawn. FALSE.
BOOL GrTextRecordFailed(GrPdev* device);

// One glyph of a string: its handle, bitmap or outline source, position and
// index in the string.
struct GrGlyphWalk {
  STROBJ* text;
  GLYPHPOS* batch;
  ULONG batchCount;
  ULONG batchIndex;
  ULONG index;   // glyphs handed out so far
  BOOL more;     // the enumeration has further batches
};
// Starts a walk over at most cGlyphs glyphs: pgp when the string has it,
// else STROBJ_bEnum batches.
void GrGlyphWalkStart(GrGlyphWalk* walk, STROBJ* text);
// The next glyph, or null when the string (or cGlyphs) is used up.
GLYPHPOS* GrGlyphWalkNext(GrGlyphWalk* walk);
// The code of glyph i: the string's text unit, or the glyph handle when the
// string carries no text.
WORD GrGlyphCode(const STROBJ* text, ULONG index, HGLYPH glyph);

// The printer-font route.
BOOL GrDescribeDeviceFont(GrPdev* device, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, const IFIMETRICS* ifi,
                          const XFORML* matrix, const GrTextMetrics* metrics, GrFontDescription* description);
BOOL GrTextAsCodes(GrPdev* device, FONTOBJ* font, STROBJ* text, const GrTextMetrics* metrics,
                   const GrFontDescription* description);
// count positions (codes from GrGlyphCode) or, without positions, the
// string's own glyphs. TRUE, or FALSE when a record could not be written.
BOOL GrTextPerChar(GrPdev* device, STROBJ* text, const GrTextMetrics* metrics, const GrFontDescription* description,
                   const POINTL* positions, const WCHAR* codes, ULONG count);
BOOL GrTextAsOutlines(GrPdev* device, FONTOBJ* font, STROBJ* text, const GrTextMetrics* metrics);

// The download route.
BOOL GrDescribeDownloadFont(GrPdev* device, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, const IFIMETRICS* ifi,
                            const XFORML* matrix, const GrTextMetrics* metrics, GrFontDescription* description);
BOOL GrTextAsGlyphs(GrPdev* device, FONTOBJ* font, STROBJ* text, const GrTextMetrics* metrics,
                    const XFORML* matrix, const GrFontDescription* description);
BOOL GrGlyphsOneByOne(GrPdev* device, FONTOBJ* font, STROBJ* text, DWORD ascender, int cacheable,
                      const GrFontDescription* description);
BOOL GrDownloadGlyphs(GrPdev* device, FONTOBJ* font, STROBJ* text, const GrFontDescription* description);
BOOL GrGlyphsByPositions(GrPdev* device, FONTOBJ* font, STROBJ* text, DWORD ascender,
                         const GrFontDescription* description);

// Glyph cache (GrGlyphCacheEmpty is in pdev/pdev_ops.h).
DWORD GrGlyphBucket(DWORD fontIdentity, WORD generation, WORD code);
// 1 when an entry with all four equal is in the bucket; 0 (also for a
// bucket above 1023).
int GrGlyphCacheFind(GrPdev* device, DWORD bucket, DWORD fontIdentity, WORD generation, WORD code, BYTE codeKind);
// Appends an entry to the bucket's chain; null for a bucket above 1023 or
// when the pool is exhausted.
GrGlyphEntry* GrGlyphCacheAdd(GrPdev* device, DWORD bucket, DWORD fontIdentity, WORD generation, WORD code,
                              BYTE codeKind);

// DrvTextOut's steps in vector mode, after the common checks.
BOOL GrTextOutVector(GrPdev* device, SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                     RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix);
