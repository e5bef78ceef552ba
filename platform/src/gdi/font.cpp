// Font objects, their IFIMETRICS, and string objects. The synthetic test
// font's glyph bitmaps and outlines follow from the code by a fixed rule, so
// tests can predict every pixel without a font file; real fonts take theirs
// from FreeType (gdi/realfont.cpp).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "gdi/drvobj.h"
#include "gdi/realfont.h"
#include "zwin/errors.h"
#include "zwin/gdi/objcalls.h"

namespace zwin_gdi {
namespace {

using zwin::gdi::TestFontSpec;
using zwin::gdi::TestGlyph;

// Pixels per font unit in x and y, ascent and descent in pixels, and base, the fixed-pitch advance
// in pixels.
struct Metrics {
  double sx, sy;
  LONG ascent, descent, base;
};

// With a transform, the scales are the lengths of its rows; otherwise they are height over units
// per em, with width defaulting to height. A height of 16 in 2048 units gives sy = 1/128, so an
// ascender of 1638 gives ascent round(12.8) = 13, and an average width of 1024 gives base 8.
// Ascent is at least 1, descent at least 0 and base at least 2.
Metrics MetricsOf(const TestFontSpec& s) {
  Metrics m{};
  // Units per em of 0 or less fall back to 2048.
  double units = s.unitsPerEm > 0 ? s.unitsPerEm : 2048;
  if (s.useTransform) {
    m.sx = std::hypot(s.transform.eM11, s.transform.eM12);
    m.sy = std::hypot(s.transform.eM21, s.transform.eM22);
  } else {
    m.sy = s.heightPixels / units;
    m.sx = (s.widthPixels ? s.widthPixels : s.heightPixels) / units;
  }
  m.ascent = std::max<LONG>(1, std::lround(s.ascender * m.sy));
  m.descent = std::max<LONG>(0, std::lround(s.descender * m.sy));
  m.base = std::max<LONG>(2, std::lround(s.aveCharWidth * m.sx));
  return m;
}

// Fixed pitch gives base for every glyph. Otherwise the advance is base minus the code modulo 3,
// never under 2: base 8 and 'A' (65, remainder 2) give 6.
LONG Advance(const TestFontSpec& s, const Metrics& m, HGLYPH c) {
  return s.fixedPitch ? m.base : std::max<LONG>(2, m.base - static_cast<LONG>(c % 3));
}

// The space and the spec's listed codes have no bitmap, only an advance.
bool IsEmpty(const TestFontSpec& s, HGLYPH c) {
  return c == 0x20 || std::find(s.emptyGlyphs.begin(), s.emptyGlyphs.end(), c) != s.emptyGlyphs.end();
}

// The glyph's cell becomes a rectangle, plus a closed Bézier arch from one pixel inside the
// bottom-left to the bottom-right, with its control points on row k. An empty glyph gives no
// figures.
zwin::gdi::PathSpec OutlineOf(const TestFontSpec& s, HGLYPH c) {
  using zwin::gdi::FixPoint;
  zwin::gdi::PathSpec spec;
  TestGlyph g;
  zwin::gdi::TestFontGlyph(s, c, &g);
  if (g.size.cx == 0 || g.size.cy == 0) return spec;
  LONG top = g.origin.y, cx = g.size.cx, bottom = g.origin.y + g.size.cy;
  spec.figures.push_back(zwin::gdi::RectangleFigure(RECTL{0, top, cx, bottom}));
  zwin::gdi::PathFigure arch;
  // k lies from top + 1 to top + max(1, -top) and varies with the code: top -13 and code 65 give
  // 65 % 13 = 0, so k = -12.
  LONG k = top + 1 + static_cast<LONG>(c % static_cast<HGLYPH>(std::max<LONG>(1, -top)));
  arch.start = FixPoint(1, bottom - 1);
  zwin::gdi::PathElement e;
  e.bezier = true;
  e.pt[0] = FixPoint(1, k);
  e.pt[1] = FixPoint(cx - 1, k);
  e.pt[2] = FixPoint(cx - 1, bottom - 1);
  arch.elements.push_back(e);
  arch.closed = true;
  spec.figures.push_back(arch);
  return spec;
}

// Appends name as UTF-16 with a terminating zero character and stores its offset from the block's
// start; an empty name is just the terminator.
void PutName(std::vector<BYTE>* block, PTRDIFF* offset, const std::u16string& name) {
  *offset = static_cast<PTRDIFF>(block->size());
  size_t at = block->size();
  block->resize(at + (name.size() + 1) * 2, 0);
  if (!name.empty()) std::memcpy(block->data() + at, name.data(), name.size() * 2);
}

void BuildIfi(const TestFontSpec& s, const Metrics& m, std::vector<BYTE>* block) {
  // The IFIMETRICS header is reserved first and written last, once the offsets of the names that
  // follow it are known.
  block->assign(sizeof(IFIMETRICS), 0);
  PTRDIFF family, style, face, unique;
  PutName(block, &family, s.familyName);
  PutName(block, &style, s.styleName);
  PutName(block, &face, s.faceName);
  PutName(block, &unique, s.uniqueName);
  // The block is padded to a multiple of 4 before cjThis takes its size.
  block->resize((block->size() + 3) & ~size_t{3}, 0);
  IFIMETRICS ifi{};
  ifi.cjThis = static_cast<ULONG>(block->size());
  ifi.dpwszFamilyName = family;
  ifi.dpwszStyleName = style;
  ifi.dpwszFaceName = face;
  ifi.dpwszUniqueName = unique;
  ifi.jWinCharSet = s.charSet;
  ifi.jWinPitchAndFamily = s.pitchAndFamily;
  ifi.usWinWeight = s.weight;
  ifi.fsSelection = s.fsSelection;
  ifi.fsType = s.fsType;
  ifi.fwdUnitsPerEm = s.unitsPerEm;
  ifi.fwdLowestPPEm = 1;
  ifi.fwdWinAscender = ifi.fwdMacAscender = ifi.fwdTypoAscender = s.ascender;
  // The spec's descender is positive: the Windows field keeps it, while the Mac and typographic
  // fields negate it.
  ifi.fwdWinDescender = s.descender;
  ifi.fwdMacDescender = ifi.fwdTypoDescender = static_cast<FWORD>(-s.descender);
  ifi.fwdAveCharWidth = s.aveCharWidth;
  ifi.fwdMaxCharInc = s.maxCharInc;
  // Cap height is 70 % of the ascender and x-height is half of it. Underscore and strikeout
  // thickness is a twentieth of the em, but at least 1.
  ifi.fwdCapHeight = static_cast<FWORD>(s.ascender * 7 / 10);
  ifi.fwdXHeight = static_cast<FWORD>(s.ascender / 2);
  ifi.fwdUnderscoreSize = ifi.fwdStrikeoutSize = static_cast<FWORD>(std::max(1, s.unitsPerEm / 20));
  ifi.fwdUnderscorePosition = static_cast<FWORD>(-s.descender / 2);
  ifi.fwdStrikeoutPosition = static_cast<FWORD>(s.ascender / 3);
  ifi.chFirstChar = 0x20;
  ifi.chLastChar = 0xFF;
  // A default character beyond one byte shows as '?' in the single-byte field.
  ifi.chDefaultChar = static_cast<BYTE>(s.defaultChar < 0x100 ? s.defaultChar : '?');
  ifi.chBreakChar = 0x20;
  ifi.wcFirstChar = 0x20;
  ifi.wcLastChar = 0xFFFF;
  ifi.wcDefaultChar = s.defaultChar;
  ifi.wcBreakChar = 0x20;
  ifi.ptlBaseline = POINTL{1, 0};
  ifi.ptlAspect = POINTL{1, 1};
  ifi.ptlCaret = POINTL{0, 1};
  ifi.rclFontBox = RECTL{0, s.ascender, s.maxCharInc, -s.descender};
  std::memcpy(ifi.achVendId, "ZELM", 4);
  (void)m;
  // Copied after all resizing, so data() is the block's final buffer.
  std::memcpy(block->data(), &ifi, sizeof(ifi));
}

}  // namespace

// Null for any address not registered as a font.
Font* FontOf(const FONTOBJ* fo) { return static_cast<Font*>(RecordOf(fo, ObjKind::Font)); }

bool GlyphFails(const Font* f, HGLYPH hg) {
  const auto& list = f->spec.failingGlyphs;
  return std::find(list.begin(), list.end(), hg) != list.end();
}

// Glyphs listed as failing are refused on every call and never cached. Every other entry is made
// once per handle and held by a unique_ptr, so the returned pointer and def.pgb stay valid as the
// map grows.
GlyphEntry* GlyphOf(Font* f, HGLYPH hg) {
  if (GlyphFails(f, hg)) return nullptr;
  auto it = f->glyphs.find(hg);
  if (it != f->glyphs.end()) return it->second.get();
  auto entry = std::make_unique<GlyphEntry>();
  if (f->real) {
    // Not kept when FreeType fails, so the next glyph still renders.
    if (!RealGlyphBitmap(f->real, hg, &entry->glyph, &entry->advanceX, &entry->advanceY)) return nullptr;
  } else {
    zwin::gdi::TestFontGlyph(f->spec, hg, &entry->glyph);
    // Whole-pixel advance turned into 26.6, like a real font's: 6 pixels is 384.
    entry->advanceX = entry->glyph.advance * 64;
  }
  const TestGlyph& g = entry->glyph;
  size_t rows = g.bits.size();
  // The block is the GLYPHBITS header with the bitmap bytes from aj on, and never smaller than the
  // struct. A 7 x 16 glyph, one byte per row, needs 16 bytes after aj.
  entry->block.assign(std::max(sizeof(GLYPHBITS), offsetof(GLYPHBITS, aj) + rows), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(entry->block.data());
  gb->ptlOrigin = g.origin;
  gb->sizlBitmap = g.size;
  if (rows) std::memcpy(gb->aj, g.bits.data(), rows);
  entry->def.pgb = gb;
  GlyphEntry* raw = entry.get();
  f->glyphs.emplace(hg, std::move(entry));
  return raw;
}

Str* StrOf(const STROBJ* so) { return static_cast<Str*>(RecordOf(so, ObjKind::Str)); }

namespace {

// A string of a real font: handles from the face's map, glyphs placed along
// the baseline by their advances (kept in 26.6 so rounding never adds up),
// and each glyph's cell the advance by the ascent and descent across it.
STROBJ* CreateRealStr(Font* f, const zwin::gdi::TextSpec& spec) {
  Str* s = new Str();
  std::memset(&s->so, 0, sizeof(s->so));
  s->text = spec.text;
  s->font = f;
  s->withPositions = spec.withPositions;
  s->batch = spec.batch;
  s->next = 0;
  // Reversed strings step backwards by negating each advance.
  LONG step = (spec.flAccel & SO_REVERSED) ? -1 : 1;
  // The pen stays in 26.6 and only each glyph's position is rounded. Three advances of 6.5 pixels
  // (416 each) therefore place glyphs at 0, 7 and 13, not 0, 7 and 14.
  long long penX = 0, penY = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
  for (size_t i = 0; i < spec.text.size(); ++i) {
    HGLYPH hg = RealGlyphHandle(f->real, spec.text[i]);
    GlyphEntry* e = GlyphOf(f, hg);
    // A glyph the font cannot give has no advance.
    double ax = e ? e->advanceX * step : 0, ay = e ? e->advanceY * step : 0;
    POINTL p{spec.origin.x + static_cast<LONG>(std::lround(penX / 64.0)),
             spec.origin.y + static_cast<LONG>(std::lround(penY / 64.0))};
    // Explicit positions replace the pen. Default placement with a fixed increment puts glyph i at
    // i increments along x, or along y for vertical strings. In both cases the pen does not move.
    if (!spec.positions.empty()) {
      p = spec.positions[i];
    } else if (spec.charInc && (spec.flAccel & SO_FLAG_DEFAULT_PLACEMENT)) {
      LONG d = static_cast<LONG>(spec.charInc) * static_cast<LONG>(i) * step;
      p = (spec.flAccel & SO_VERTICAL) ? POINTL{spec.origin.x, spec.origin.y + d}
                                       : POINTL{spec.origin.x + d, spec.origin.y};
    } else {
      penX += static_cast<long long>(ax);
      penY += static_cast<long long>(ay);
    }
    GLYPHPOS gp{};
    gp.hg = hg;
    gp.pgdf = e ? &e->def : nullptr;
    gp.ptl = p;
    s->pos.push_back(gp);
    // Unit vector along the advance, +x for a zero advance, used to lay ascent and descent across
    // the direction of writing.
    double length = std::hypot(ax, ay);
    double ux = length > 0 ? ax / length : 1.0, uy = length > 0 ? ay / length : 0.0;
    // The four corners of the cell: start and end of the advance, at ascent above and descent
    // below. All glyphs' corners make the background box; for a horizontal advance, y runs from
    // p.y - ascent to p.y + descent.
    for (int along = 0; along < 2; ++along) {
      for (int across = 0; across < 2; ++across) {
        double d = across ? f->descent : -f->ascent;
        double x = p.x + along * ax / 64.0 - uy * d, y = p.y + along * ay / 64.0 + ux * d;
        bool first = i == 0 && along == 0 && across == 0;
        left = first ? x : std::min(left, x);
        right = first ? x : std::max(right, x);
        top = first ? y : std::min(top, y);
        bottom = first ? y : std::max(bottom, y);
      }
    }
  }
  // The 1e-6 tolerance stops floating-point error from widening the box by a pixel: 13.0000001
  // still rounds up to 13.
  auto low = [](double v) { return static_cast<LONG>(std::floor(v + 1e-6)); };
  auto high = [](double v) { return static_cast<LONG>(std::ceil(v - 1e-6)); };
  // The NUL is appended after placement, so pwszOrg is terminated while cGlyphs counts only the
  // spec's characters.
  s->text.push_back(u'\0');
  s->so.cGlyphs = static_cast<ULONG>(spec.text.size());
  s->so.flAccel = spec.flAccel;
  s->so.ulCharInc = spec.charInc;
  s->so.rclBkGround = spec.text.empty() ? RECTL{0, 0, 0, 0} : RECTL{low(left), low(top), high(right), high(bottom)};
  s->so.pgp = spec.withPositions ? s->pos.data() : nullptr;
  s->so.pwszOrg = spec.withText ? s->text.data() : nullptr;
  // Registered last, so StrOf finds only a complete string.
  Register(&s->so, ObjKind::Str, s);
  return &s->so;
}

}  // namespace

}  // namespace zwin_gdi

using namespace zwin_gdi;

ZWINAPI IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  Font* f = FontOf(pfo);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // noIfimetrics makes the answer null without setting an error.
  return f->spec.noIfimetrics ? nullptr : reinterpret_cast<IFIMETRICS*>(f->ifi.data());
}

ZWINAPI XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  Font* f = FontOf(pfo);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return f->spec.noTransform ? nullptr : f->xform;
}

ZWINAPI ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  Font* f = FontOf(pfo);
  if (!f || !phg || !ppvGlyph || cGlyph == 0 || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *ppvGlyph = nullptr;
  // ppvGlyph was cleared above, so every failure leaves no stale answer. Only the first handle is
  // served, and success always reports one glyph.
  HGLYPH hg = phg[0];
  GlyphEntry* e = GlyphOf(f, hg);
  if (!e) {
    // The font cannot give this glyph.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const TestGlyph& g = e->glyph;
  // The answer lives in the font and is overwritten by its next call.
  GLYPHDATA& d = f->data;
  std::memset(&d, 0, sizeof(d));
  d.hg = hg;
  // For the test font, the advance is in 28.4 along x, the ink spans the cell's width, and top and
  // bottom are the font's ascent and descent.
  d.fxD = g.advance * 16;
  d.fxA = 0;
  d.fxAB = g.size.cx * 16;
  d.fxInkTop = f->ascent * 16;
  d.fxInkBottom = -f->descent * 16;
  d.rclInk = RECTL{g.origin.x, g.origin.y, g.origin.x + g.size.cx, g.origin.y + g.size.cy};
  d.ptqD.x.QuadPart = static_cast<LONGLONG>(g.advance) << 32;
  if (f->real) {
    // The advance to a 28.4 length and a 32.32 vector; the ink as the bitmap.
    d.fxD = static_cast<FIX>(std::lround(std::hypot(static_cast<double>(e->advanceX), e->advanceY) / 4.0));
    d.fxA = g.origin.x * 16;
    d.fxAB = (g.origin.x + g.size.cx) * 16;
    d.fxInkTop = -g.origin.y * 16;
    d.fxInkBottom = -(g.origin.y + g.size.cy) * 16;
    d.ptqD.x.QuadPart = static_cast<LONGLONG>(e->advanceX) * (LONGLONG{1} << 26);
    d.ptqD.y.QuadPart = static_cast<LONGLONG>(e->advanceY) * (LONGLONG{1} << 26);
  }
  if (iMode == FO_GLYPHBITS) {
    d.gdf.pgb = e->def.pgb;
  } else {
    zwin::gdi::PathSpec spec;
    if (f->real && !RealGlyphOutline(f->real, hg, &spec)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    // The new outline is made before the old one is freed, so a failed NewPath keeps the previous
    // path. A success frees the PATHOBJ of the previous answer.
    Path* outline = NewPath(f->real ? spec : OutlineOf(f->spec, hg), PathOwner::Font);
    if (!outline) return 0;
    FreePath(f->outline);
    f->outline = outline;
    d.gdf.ppo = &outline->po;
  }
  *ppvGlyph = &d;
  return 1;
}

ZWINAPI ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  Font* f = FontOf(pfo);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (f->real) {
    const std::vector<HGLYPH>& all = RealGlyphHandles(f->real);
    // A null phg asks only for the count.
    if (phg) std::copy(all.begin(), all.end(), phg);
    return static_cast<ULONG>(all.size());
  }
  // The test font: the codes 0x20..0xFF.
  if (phg)
    for (HGLYPH c = 0x20; c <= 0xFF; ++c) phg[c - 0x20] = c;
  // 224 handles.
  return 0xFF - 0x20 + 1;
}

ZWINAPI void STROBJ_vEnumStart(STROBJ* pstro) {
  if (Str* s = StrOf(pstro)) s->next = 0;
}

ZWINAPI BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  Str* s = StrOf(pstro);
  if (!s || !pc || !ppgpos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    if (pc) *pc = 0;
    return FALSE;
  }
  ULONG total = static_cast<ULONG>(s->pos.size());
  // With positions, or a batch of 0, everything comes in one call. Otherwise it comes in batches:
  // 5 glyphs in batches of 2 give 2 (TRUE), 2 (TRUE), 1 (FALSE), then 0 with a null array.
  ULONG batch = s->withPositions || s->batch == 0 ? total : s->batch;
  // The inner min keeps a next past total from wrapping the subtraction.
  ULONG n = std::min(batch, total - std::min(s->next, total));
  *pc = n;
  *ppgpos = n ? s->pos.data() + s->next : nullptr;
  s->next += n;
  return s->next < total ? TRUE : FALSE;
}

namespace zwin::gdi {

ZWIN_CXX void TestFontExtent(const TestFontSpec& spec, LONG* ascent, LONG* descent) {
  TestFontSpec face = spec;
  // Same height limits as CreateTestFont. OpenRealFont is handed the copy, MetricsOf then reads
  // that copy, and the font is closed at once.
  if (!spec.face.empty() && spec.heightPixels > 0 && spec.heightPixels <= 32767) {
    // A real font's extent follows from its face's metrics.
    face.useTransform = false;
    CloseRealFont(OpenRealFont(&face));
  }
  Metrics m = MetricsOf(face);
  if (ascent) *ascent = m.ascent;
  if (descent) *descent = m.descent;
}

ZWIN_CXX bool TestFontGlyph(const TestFontSpec& spec, HGLYPH c, TestGlyph* glyph) {
  if (!glyph) return false;
  Metrics m = MetricsOf(spec);
  // The advance is set even for empty glyphs.
  glyph->advance = Advance(spec, m, c);
  glyph->bits.clear();
  if (IsEmpty(spec, c)) {
    glyph->origin = POINTL{0, 0};
    glyph->size = SIZEL{0, 0};
    return true;
  }
  // The cell is one pixel narrower than the advance (at least 1) and ascent + descent tall, with
  // its origin ascent pixels above the baseline.
  LONG cx = std::max<LONG>(1, glyph->advance - 1), cy = m.ascent + m.descent;
  glyph->origin = POINTL{0, -m.ascent};
  glyph->size = SIZEL{cx, cy};
  LONG rowBytes = (cx + 7) / 8;
  glyph->bits.assign(static_cast<size_t>(rowBytes * cy), 0);
  for (LONG y = 0; y < cy; ++y) {
    for (LONG x = 0; x < cx; ++x) {
      bool frame = x == 0 || y == 0 || x == cx - 1 || y == cy - 1;
      // A one-pixel frame is always on. Inside it, pixel (x, y) shows bit (x + 2y) % 16 of the
      // code: for 'A' (0x41) at (1, 1) that is bit 3, which is off.
      bool on = frame || ((c >> ((x + 2 * y) % 16)) & 1u);
      if (on) glyph->bits[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<BYTE>(0x80u >> (x % 8));
    }
  }
  return true;
}

ZWIN_CXX FONTOBJ* CreateTestFont(const TestFontSpec& spec) {
  bool real = !spec.face.empty();
  // Sizes beyond 32,767 pixels never reach a rasteriser.
  bool badHeight = (!spec.useTransform || real) && (spec.heightPixels <= 0 || spec.heightPixels > 32767);
  if (spec.unitsPerEm <= 0 || badHeight || spec.widthPixels < 0 || spec.widthPixels > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!MayAllocate()) return nullptr;
  Font* f = new Font();
  std::memset(&f->fo, 0, sizeof(f->fo));
  std::memset(&f->data, 0, sizeof(f->data));
  f->spec = spec;
  f->outline = nullptr;
  f->xform = nullptr;
  if (real) {
    f->spec.useTransform = false;
    f->real = OpenRealFont(&f->spec);
    if (!f->real) {
      delete f;
      return nullptr;
    }
  }
  Metrics m = MetricsOf(f->spec);
  f->ascent = m.ascent;
  f->descent = m.descent;
  BuildIfi(f->spec, m, &f->ifi);
  // Real fonts take the face's transform. Test fonts take the spec's transform or a scale by sx
  // and sy.
  XFORML x = real               ? RealFontXform(f->real)
             : spec.useTransform ? spec.transform
                                 : XFORML{static_cast<FLOATL>(m.sx), 0.0f, 0.0f, static_cast<FLOATL>(m.sy), 0.0f, 0.0f};
  f->xform = CreateXform(x);
  if (!f->xform) {
    CloseRealFont(f->real);
    delete f;
    return nullptr;
  }
  // Fonts without their own iUniq draw from a shared counter, which is atomic so concurrent
  // creations get different values.
  static std::atomic<ULONG> s_uniq{0x7000};
  f->fo.iUniq = spec.iUniq ? spec.iUniq : ++s_uniq;
  f->fo.iFace = spec.iFace;
  // Real fonts scale the spec's maximum increment; test fonts use the fixed-pitch advance.
  f->fo.cxMax = static_cast<ULONG>(real ? std::lround(f->spec.maxCharInc * m.sx) : m.base);
  f->fo.flFontType = spec.flFontType;
  f->fo.iTTUniq = f->fo.iUniq;
  f->fo.iFile = 0;
  f->fo.sizLogResPpi = spec.logResPpi;
  // Registered only once complete, so FontOf never finds a failed creation.
  Register(&f->fo, ObjKind::Font, f);
  return &f->fo;
}

ZWIN_CXX void DeleteTestFont(FONTOBJ* pfo) {
  Font* f = FontOf(pfo);
  if (!f) return;
  // Unregistered first, then the last outline answer, the transform and the face are released.
  Unregister(&f->fo);
  FreePath(f->outline);
  DeleteXform(f->xform);
  CloseRealFont(f->real);
  delete f;
}

ZWIN_CXX bool GetFontFaceInfo(FONTOBJ* pfo, FontFaceInfo* info) {
  Font* f = FontOf(pfo);
  if (!f || !info) return false;
  *info = FontFaceInfo{};
  // A test font reports a default-initialised FontFaceInfo.
  if (f->real) RealFontInfo(f->real, info);
  return true;
}

ZWIN_CXX HGLYPH FontGlyphHandle(FONTOBJ* pfo, WCHAR c) {
  Font* f = FontOf(pfo);
  if (!f) return 0;
  // A test font's handle is the character code itself.
  return f->real ? RealGlyphHandle(f->real, c) : c;
}

ZWIN_CXX STROBJ* CreateStr(FONTOBJ* pfo, const TextSpec& spec) {
  Font* f = FontOf(pfo);
  // Positions, when given, need one per character.
  if (!f || (!spec.positions.empty() && spec.positions.size() != spec.text.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!MayAllocate()) return nullptr;
  if (f->real) return CreateRealStr(f, spec);
  Str* s = new Str();
  std::memset(&s->so, 0, sizeof(s->so));
  s->text = spec.text;
  s->font = f;
  s->withPositions = spec.withPositions;
  s->batch = spec.batch;
  s->next = 0;
  Metrics m = MetricsOf(f->spec);
  LONG step = (spec.flAccel & SO_REVERSED) ? -1 : 1;
  POINTL at = spec.origin;
  RECTL bk{0, 0, 0, 0};
  for (size_t i = 0; i < spec.text.size(); ++i) {
    HGLYPH hg = spec.text[i];
    LONG advance = Advance(f->spec, m, hg);
    POINTL p = at;
    if (!spec.positions.empty()) {
      p = spec.positions[i];
    } else if (spec.charInc && (spec.flAccel & SO_FLAG_DEFAULT_PLACEMENT)) {
      LONG d = static_cast<LONG>(spec.charInc) * static_cast<LONG>(i) * step;
      p = (spec.flAccel & SO_VERTICAL) ? POINTL{spec.origin.x, spec.origin.y + d}
                                       : POINTL{spec.origin.x + d, spec.origin.y};
    } else {
      // The pen moves only in the default branch, by the whole-pixel advance times step.
      at.x += advance * step;
    }
    GLYPHPOS gp{};
    gp.hg = hg;
    GlyphEntry* e = GlyphOf(f, hg);
    // A failing glyph gets no GLYPHDEF; EngTextOut asks the font again and skips it.
    gp.pgdf = e ? &e->def : nullptr;
    gp.ptl = p;
    s->pos.push_back(gp);
    // The cell spans the advance (to the left of p for reversed strings) from ascent above to
    // descent below. For example, p (10, 20), advance 6, ascent 13 and descent 3 give {10, 7, 16,
    // 23}.
    RECTL cell{std::min(p.x, p.x + advance * step), p.y - m.ascent, std::max(p.x, p.x + advance * step),
               p.y + m.descent};
    if (i == 0) {
      bk = cell;
    } else {
      bk.left = std::min(bk.left, cell.left);
      bk.top = std::min(bk.top, cell.top);
      bk.right = std::max(bk.right, cell.right);
      bk.bottom = std::max(bk.bottom, cell.bottom);
    }
  }
  s->text.push_back(u'\0');
  s->so.cGlyphs = static_cast<ULONG>(spec.text.size());
  s->so.flAccel = spec.flAccel;
  s->so.ulCharInc = spec.charInc;
  s->so.rclBkGround = bk;
  s->so.pgp = spec.withPositions ? s->pos.data() : nullptr;
  s->so.pwszOrg = spec.withText ? s->text.data() : nullptr;
  Register(&s->so, ObjKind::Str, s);
  return &s->so;
}

ZWIN_CXX void DeleteStr(STROBJ* pstro) {
  Str* s = StrOf(pstro);
  if (!s) return;
  // Unregistered before deletion, so StrOf never returns a deleted record.
  Unregister(&s->so);
  delete s;
}

}  // namespace zwin::gdi
