// What both text routes share: integer sizes from the font transform, the
// font description, the walk over a string's glyphs and the rule for text
// records that cannot be written.
#include <cmath>
#include <cstring>

#include "records/trig.h"
#include "text/charset.h"
#include "text/text.h"
#include "zwin/gdi/objcalls.h"

namespace {

constexpr DWORD kNameUnits = 128;  // units of a name converted at most

ULONGLONG Square(LONG v) {
  ULONGLONG m = v < 0 ? 0ull - static_cast<ULONGLONG>(static_cast<LONGLONG>(v)) : static_cast<ULONGLONG>(v);
  return m * m;
}

DWORD Magnitude(LONG v) { return v < 0 ? 0u - static_cast<DWORD>(v) : static_cast<DWORD>(v); }

const WCHAR kEmptyName[1] = {0};

const WCHAR* IfiName(const IFIMETRICS* ifi, PTRDIFF offset) {
  if (ifi == nullptr || offset <= 0) return kEmptyName;
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset);
}

DWORD NameUnits(const WCHAR* name) {
  DWORD n = 0;
  while (name[n] != 0) n++;
  return n;
}

}  // namespace

DWORD GrCeilHypot(LONG a, LONG b) {
  if (a == 0) return Magnitude(b);
  if (b == 0) return Magnitude(a);
  // Both squares are at most 2^62, so their sum fits.
  ULONGLONG sum = Square(a) + Square(b);
  auto r = static_cast<ULONGLONG>(std::sqrt(static_cast<long double>(sum)));
  while (r * r < sum) r++;
  while (r > 0 && (r - 1) * (r - 1) >= sum) r--;
  return static_cast<DWORD>(r);
}

LONG GrRoundScale(FLOAT m, LONG n) {
  LONGLONG scaled = GrScaleFloat(m, n * 10);
  return static_cast<LONG>((scaled + 5) / 10);
}

int GrTextMetricsOf(const IFIMETRICS* ifi, const XFORML* matrix, GrTextMetrics* metrics) {
  if (ifi == nullptr || matrix == nullptr || metrics == nullptr) return 0;
  LONG units = ifi->fwdUnitsPerEm;
  LONG ascender = ifi->fwdWinAscender;
  LONG descender = ifi->fwdWinDescender;
  LONG average = ifi->fwdAveCharWidth;
  GrTextMetrics m = {};
  m.emWidth = GrCeilHypot(GrRoundScale(matrix->eM11, units), GrRoundScale(matrix->eM12, units));
  m.emHeight = GrCeilHypot(GrRoundScale(matrix->eM22, units), GrRoundScale(matrix->eM21, units));
  m.ascender = GrCeilHypot(GrRoundScale(matrix->eM22, ascender), GrRoundScale(matrix->eM21, ascender));
  m.descender = GrCeilHypot(GrRoundScale(matrix->eM22, descender), GrRoundScale(matrix->eM21, descender));
  m.averageWidth = GrCeilHypot(GrRoundScale(matrix->eM11, average), GrRoundScale(matrix->eM12, average));
  LONGLONG leading = static_cast<LONGLONG>(m.ascender) + m.descender - m.emHeight;
  m.internalLeading = leading > 0 ? static_cast<DWORD>(leading) : 0;
  // The vector keeps its 32 bits: cut to 16 a large font's baseline would
  // turn round.
  LONG angle = GrVectorAngle(GrScaleFloat(matrix->eM11, 5000), GrScaleFloat(matrix->eM12, 5000));
  m.escapement = angle > 0 ? 360 - angle : -angle;
  LONG x = GrScaleFloat(matrix->eM11, 5000);
  LONG y = GrScaleFloat(matrix->eM22, 5000);
  m.mirrored = (x > 0 && y < 0) || (x < 0 && y > 0) ? 1 : 0;
  *metrics = m;
  // Sizes go out in 16-bit fields; a wrapped size would print nonsense.
  return m.emWidth <= 0xFFFF && m.emHeight <= 0xFFFF && m.ascender <= 0xFFFF && m.descender <= 0xFFFF &&
                 m.averageWidth <= 0xFFFF && m.internalLeading <= 0xFFFF
             ? 1
             : 0;
}

const WCHAR* GrIfiFamilyName(const IFIMETRICS* ifi) {
  return IfiName(ifi, ifi != nullptr ? ifi->dpwszFamilyName : 0);
}

const WCHAR* GrIfiFaceName(const IFIMETRICS* ifi) { return IfiName(ifi, ifi != nullptr ? ifi->dpwszFaceName : 0); }

// Converts at most 128 units of name into field (GR_FACE_NAME_BYTES),
// leaving room bytes free before the NUL; the rest is zero.
void GrConvertFontName(BYTE* field, const WCHAR* name, DWORD room) {
  std::memset(field, 0, GR_FACE_NAME_BYTES);
  DWORD units = NameUnits(name);
  if (units > kNameUnits) units = kNameUnits;
  DWORD capacity = GR_FACE_NAME_BYTES - 1 - room;
  if (capacity > GrCharsetBytesFor(kNameUnits)) capacity = GrCharsetBytesFor(kNameUnits);
  GrWideToCharset(field, capacity, name, units * sizeof(WCHAR), 128);
}

void GrFillFontDescription(const STROBJ* text, const FONTOBJ* font, const IFIMETRICS* ifi,
                           const GrTextMetrics* metrics, GrFontDescription* description) {
  std::memset(description, 0, sizeof(*description));
  description->italicSimulated = (font->flFontType & FO_SIM_ITALIC) != 0 ? 1 : 0;
  description->boldSimulated = (font->flFontType & FO_SIM_BOLD) != 0 ? 1 : 0;
  description->boldSimulatedCopy = description->boldSimulated;
  description->vertical = (text->flAccel & SO_VERTICAL) != 0 ? 1 : 0;
  description->furtherFlag = 0;
  description->charSet = ifi->jWinCharSet;
  description->pitchAndFamily = ifi->jWinPitchAndFamily;
  description->weight = ifi->usWinWeight;
  description->escapement = static_cast<SHORT>(metrics->escapement);
  description->emHeight = static_cast<WORD>(metrics->emHeight);
  description->emWidth = static_cast<WORD>(metrics->emWidth);
  description->averageWidth = static_cast<WORD>(metrics->averageWidth);
  description->internalLeading = static_cast<WORD>(metrics->internalLeading);
  description->defaultChar = ifi->wcDefaultChar;
  GrConvertFontName(description->familyName, GrIfiFamilyName(ifi), 0);
  GrConvertFontName(description->faceName, GrIfiFaceName(ifi), 0);
}

BOOL GrTextRecordFailed(GrPdev* device) {
  device->flags |= GR_PDEV_WRITE_FAILED;
  return FALSE;
}

void GrGlyphWalkStart(GrGlyphWalk* walk, STROBJ* text) {
  std::memset(walk, 0, sizeof(*walk));
  walk->text = text;
  if (text->pgp != nullptr) {
    walk->batch = text->pgp;
    walk->batchCount = text->cGlyphs;
    walk->more = FALSE;
  } else {
    STROBJ_vEnumStart(text);
    walk->more = TRUE;
  }
}

GLYPHPOS* GrGlyphWalkNext(GrGlyphWalk* walk) {
  // Arrays are sized by cGlyphs: a longer enumeration is not followed.
  if (walk->index >= walk->text->cGlyphs) return nullptr;
  while (walk->batchIndex >= walk->batchCount) {
    if (!walk->more) return nullptr;
    ULONG count = 0;
    GLYPHPOS* batch = nullptr;
    walk->more = STROBJ_bEnum(walk->text, &count, &batch);
    walk->batch = batch;
    walk->batchCount = batch != nullptr ? count : 0;
    walk->batchIndex = 0;
    // An empty batch ends the walk, even one claiming more to come.
    if (walk->batchCount == 0) return nullptr;
  }
  walk->index++;
  return &walk->batch[walk->batchIndex++];
}

WORD GrGlyphCode(const STROBJ* text, ULONG index, HGLYPH glyph) {
  if (text->pwszOrg != nullptr && index < text->cGlyphs) return static_cast<WORD>(text->pwszOrg[index]);
  return static_cast<WORD>(glyph);
}
