// The printer-font route's description: which fonts go as character codes
// (kind 2) and which as outlines (kind 4), and the font record.
#include <cstdio>
#include <cstring>

#include "records/encoders.h"
#include "records/trig.h"
#include "text/charset.h"
#include "text/text.h"

namespace {

// Exact, case-sensitive match of the whole NUL-ended field, so "EUDC" matches only a field that
// holds nothing else.
bool NameIs(const BYTE* field, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(field), name) == 0;
}

// Plain substring search over UTF-16 units. Example: in ".x.tmp" the part ".tmp" fails at the
// first dot and matches at the second. An empty text is never searched, so it gives false even for
// an empty part.
bool Contains(const WCHAR* text, const char16_t* part) {
  size_t n = 0;
  while (part[n] != 0) n++;
  for (const WCHAR* p = text; *p != 0; p++) {
    size_t i = 0;
    while (i < n && p[i] != 0 && p[i] == part[i]) i++;
    if (i == n) return true;
  }
  return false;
}

// An empty name does not count as digits: "1234" gives true, "12a" false.
bool OnlyDigits(const WCHAR* text) {
  if (text[0] == 0) return false;
  for (const WCHAR* p = text; *p != 0; p++) {
    if (*p < u'0' || *p > u'9') return false;
  }
  return true;
}

// Only these two spellings count, so ".Tmp" does not.
bool TempName(const WCHAR* name) { return Contains(name, u".tmp") || Contains(name, u".TMP"); }

// Steps 3 to 5 of the kind rule, on one name.
BYTE NameSteps(GrPdev* device, BYTE kind, const BYTE* converted, const WCHAR* wide) {
  // With hiddenFunc15 set, the name forces outlines. Without it, an outline choice made so far
  // falls back to codes, which later steps may still overturn.
  if (NameIs(converted, "EUDC")) {
    if (device->hiddenFunc15 != 0) {
      kind = GR_FONT_OUTLINES;
    } else if (kind == GR_FONT_OUTLINES) {
      kind = GR_FONT_CODES;
    }
  }
  // The full-width letters D, F, G in code page 932.
  static const BYTE kFullWidthDfg[6] = {0x82, 0x63, 0x82, 0x65, 0x82, 0x66};
  // Only the first six bytes are compared, so any name that starts with them matches. The field is
  // zero-filled past its name.
  if (kind != GR_FONT_OUTLINES && std::memcmp(converted, kFullWidthDfg, sizeof(kFullWidthDfg)) == 0) {
    kind = GR_FONT_OUTLINES;
  }
  // Searched in the wide name, and only while hiddenFunc15 is set.
  if (device->hiddenFunc15 != 0 && Contains(wide, u"\u5916\u5B57")) kind = GR_FONT_OUTLINES;
  return kind;
}

// True when any of the first cGlyphs text units lies in the Unicode private-use range U+E000 to
// U+F8FF. No text gives false.
bool PrivateUseText(const STROBJ* text) {
  if (text->pwszOrg == nullptr) return false;
  for (ULONG i = 0; i < text->cGlyphs; i++) {
    WCHAR c = text->pwszOrg[i];
    if (c >= 0xE000 && c <= 0xF8FF) return true;
  }
  return false;
}

// Appends "_" and the identity in lower-case hexadecimal to a name field,
// cutting the name where a character ends so that both and the NUL fit.
void AppendIdentity(BYTE* field, const WCHAR* wide, DWORD identity) {
  char suffix[16];
  // Example: identity 0x2a gives "_2a" with n = 3. The name is converted with 3 bytes kept free,
  // and the suffix is copied after it without its NUL; the zero fill supplies that NUL.
  int n = std::snprintf(suffix, sizeof(suffix), "_%x", identity);
  if (n <= 0) return;
  GrConvertFontName(field, wide, static_cast<DWORD>(n));
  size_t at = std::strlen(reinterpret_cast<const char*>(field));
  std::memcpy(field + at, suffix, static_cast<size_t>(n));
}

}  // namespace

BOOL GrDescribeDeviceFont(GrPdev* device, STROBJ* text, FONTOBJ* font, CLIPOBJ*, const IFIMETRICS* ifi,
                          const XFORML* matrix, const GrTextMetrics* metrics, GrFontDescription* description) {
  GrFillFontDescription(text, font, ifi, metrics, description);
  const WCHAR* family = GrIfiFamilyName(ifi);
  const WCHAR* face = GrIfiFaceName(ifi);
  bool vista = device->osVersion.dwMajorVersion >= 6;

  BYTE kind;
  if (vista) {
    // From major version 6, only the read-only embedding bit forces outlines; earlier versions
    // also take the editable bit.
    kind = (ifi->fsType & FM_READONLY_EMBED) != 0 ? GR_FONT_OUTLINES : GR_FONT_CODES;
  } else {
    kind = (ifi->fsType & (FM_READONLY_EMBED | FM_EDITABLE_EMBED)) != 0 ? GR_FONT_OUTLINES : GR_FONT_CODES;
  }
  LONG x = GrScaleFloat(matrix->eM11, 5000);
  LONG y = GrScaleFloat(matrix->eM22, 5000);
  // Opposite signs on the two axes mean a mirrored transform. A zero scale on either axis does not
  // count.
  if ((x > 0 && y < 0) || (x < 0 && y > 0)) kind = GR_FONT_OUTLINES;
  kind = NameSteps(device, kind, description->familyName, family);
  if (kind != GR_FONT_OUTLINES) {
    if (vista) {
      if (TempName(family) || Contains(family, u"___") || OnlyDigits(family)) kind = GR_FONT_OUTLINES;
    } else if (TempName(family)) {
      kind = GR_FONT_OUTLINES;
    }
  }
  // The face steps run after the family checks and can undo them. Example: a ".tmp" family gives
  // outlines, then a face named "EUDC" with hiddenFunc15 zero turns that back into codes.
  kind = NameSteps(device, kind, description->faceName, face);
  if ((device->printMethod == 5 || device->apiUse != 0 || device->devmodeBlock != 0) && kind != GR_FONT_OUTLINES &&
      TempName(face)) {
    kind = GR_FONT_OUTLINES;
  }
  // Glyph-index text always goes as outlines. This comes after the name steps, so none of them can
  // turn it back.
  if ((text->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0) {
    kind = GR_FONT_OUTLINES;
    description->codeKind = GR_CODES_GLYPH_INDEX;
  } else {
    description->codeKind = GR_CODES_UNICODE;
  }
  bool eudcText = false;
  if (device->hiddenFunc15 != 0) {
    if (PrivateUseText(text)) {
      kind = GR_FONT_OUTLINES;
      eudcText = true;
    }
    // A name alone marks the text as EUDC but leaves the kind as it is. If the kind is not
    // outlines, the call takes the cached path below.
    if (NameIs(description->familyName, "EUDC") || NameIs(description->faceName, "EUDC")) eudcText = true;
  }
  description->fontKind = kind;

  GrAttrCache& cache = device->attrs;
  if (eudcText && kind == GR_FONT_OUTLINES) {
    // Each EUDC font is its own on the printer: the names carry the
    // identity, and the next call announces its font again.
    AppendIdentity(description->familyName, family, font->iUniq);
    AppendIdentity(description->faceName, face, font->iUniq);
    if (GrEmitFont(&device->stream, description) == nullptr) return FALSE;
    // Clearing fontValid makes the next call emit its font record again, whatever its identity.
    cache.fontValid = 0;
    return TRUE;
  }
  // The cache key is the font identity plus the code kind. A hit emits nothing.
  if (cache.fontValid != 0 && cache.fontIdentity == font->iUniq && cache.fontCodeKind == description->codeKind) {
    return TRUE;
  }
  if (GrEmitFont(&device->stream, description) == nullptr) return FALSE;
  // The key is set only after a successful emission, so a failed write never marks this font as
  // sent.
  cache.fontIdentity = font->iUniq;
  cache.fontCodeKind = description->codeKind;
  cache.fontValid = 1;
  return TRUE;
}
