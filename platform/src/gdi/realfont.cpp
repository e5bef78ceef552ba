// Real fonts through FreeType. A face file is opened once per process and
// shared by every font object of it; each font object has its own FreeType
// size. FreeType objects are not thread-safe, so every use holds one lock.
#include "gdi/realfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <set>

#include "zwin/errors.h"

namespace zwin_gdi {

// Ties the shared face to this object's own size, plus the transform and scales that turn notional
// units into device pixels.
struct RealFont {
  FT_Face face = nullptr;  // shared, never closed
  FT_Size size = nullptr;  // this font's
  std::string file;
  // Set when the family used is not the one asked for, including when no known family was asked
  // for.
  bool fellBack = false;
  bool synthesised = false;
  bool transformed = false;
  // Identity in 16.16 fixed point.
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};  // FreeType's space: y up
  // Pixels per notional unit: width or em divided by units_per_EM.
  double sx = 1, sy = 1;                      // notional units to pixels
  std::vector<HGLYPH> handles;                // made on first use
};

namespace {

// Used while the font folder is empty.
constexpr const char* kSystemFolder = "/usr/share/fonts/truetype/dejavu";
// The slant of a synthesised italic: x moves this much per unit of height.
constexpr double kSlant = 0.2;

struct Family {
  const char16_t* name;
  const char* file;    // file name stem
  const char* italic;  // the face's name for its italic
  // Pitch bits are ORed in when a font is opened.
  BYTE family;         // FF_* of jWinPitchAndFamily
};

// The first entry is also the fallback family.
const Family kFamilies[] = {
    {u"DejaVu Sans", "DejaVuSans", "Oblique", 0x20},
    {u"DejaVu Sans Mono", "DejaVuSansMono", "Oblique", 0x30},
    {u"DejaVu Serif", "DejaVuSerif", "Italic", 0x10},
};

struct Faces {
  std::mutex lock;
  FT_Library library = nullptr;
  // Keyed by full path.
  std::map<std::string, FT_Face> faces;  // by file
  std::string folder;
};

Faces& All() {
  static auto* all = new Faces;  // lives as long as the process, as its faces
  return *all;
}

// Only ASCII A to Z are folded. The names match only when both end together, so a prefix does not
// match.
bool SameName(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// Builds folder/stem[-Bold][italic].ttf. Bold italic DejaVu Serif gives
// DejaVuSerif-BoldItalic.ttf; regular gives DejaVuSerif.ttf.
std::string FileOf(const Faces& all, const Family& f, bool bold, bool italic) {
  std::string style = bold ? "Bold" : "";
  if (italic) style += f.italic;
  std::string name = std::string(f.file) + (style.empty() ? "" : "-" + style) + ".ttf";
  return (all.folder.empty() ? std::string(kSystemFolder) : all.folder) + "/" + name;
}

// Under the lock. The shared face of a file, or null.
FT_Face FaceOf(Faces& all, const std::string& file) {
  auto it = all.faces.find(file);
  if (it != all.faces.end()) return it->second;
  FT_Face face = nullptr;
  // A face that fails to open, is not scalable, or has no Unicode charmap is not cached, so later
  // calls try the file again.
  if (FT_New_Face(all.library, file.c_str(), 0, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  all.faces[file] = face;
  return face;
}

std::u16string Widen(const char* s) {
  std::u16string out;
  // Each byte becomes one UTF-16 unit of the same value.
  for (; s && *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

// Under the lock: makes this font's size current and its transform the face's.
void Activate(RealFont* rf) {
  // Needed before each load, because every font object of a file shares one FT_Face, whose active
  // size and transform are whatever the last caller set.
  FT_Activate_Size(rf->size);
  FT_Set_Transform(rf->face, rf->transformed ? &rf->matrix : nullptr, nullptr);
}

// 26.6 has 64 units per pixel and 28.4 has 16, hence the division by 4: (128, 64) becomes (32,
// -16).
POINTFIX Fix(double x26, double y26) {
  // 26.6 with y up to 28.4 with y down.
  return POINTFIX{static_cast<FIX>(std::lround(x26 / 4.0)), static_cast<FIX>(std::lround(-y26 / 4.0))};
}

// Carries the output path and the pen position that ConicTo needs.
struct OutlineWalk {
  zwin::gdi::PathSpec* out;
  double x = 0, y = 0;  // the current point, 26.6
};

OutlineWalk* WalkOf(void* user) { return static_cast<OutlineWalk*>(user); }

// Starts a new closed figure. Figures that receive no elements are removed after the walk.
int MoveTo(const FT_Vector* to, void* user) {
  OutlineWalk* w = WalkOf(user);
  zwin::gdi::PathFigure f;
  f.start = Fix(static_cast<double>(to->x), static_cast<double>(to->y));
  f.closed = true;
  w->out->figures.push_back(f);
  w->x = static_cast<double>(to->x);
  w->y = static_cast<double>(to->y);
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  OutlineWalk* w = WalkOf(user);
  // A segment before any move_to stops the decomposition, since a non-zero return ends it.
  if (w->out->figures.empty()) return 1;
  zwin::gdi::PathElement e;
  e.pt[0] = Fix(static_cast<double>(to->x), static_cast<double>(to->y));
  w->out->figures.back().elements.push_back(e);
  w->x = static_cast<double>(to->x);
  w->y = static_cast<double>(to->y);
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  OutlineWalk* w = WalkOf(user);
  if (w->out->figures.empty()) return 1;
  zwin::gdi::PathElement e;
  e.bezier = true;
  e.pt[0] = Fix(static_cast<double>(c1->x), static_cast<double>(c1->y));
  e.pt[1] = Fix(static_cast<double>(c2->x), static_cast<double>(c2->y));
  e.pt[2] = Fix(static_cast<double>(to->x), static_cast<double>(to->y));
  w->out->figures.back().elements.push_back(e);
  w->x = static_cast<double>(to->x);
  w->y = static_cast<double>(to->y);
  return 0;
}

// A quadratic segment raised to the cubic that draws the same curve.
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  OutlineWalk* w = WalkOf(user);
  if (w->out->figures.empty()) return 1;
  double cx = static_cast<double>(c->x), cy = static_cast<double>(c->y);
  double tx = static_cast<double>(to->x), ty = static_cast<double>(to->y);
  zwin::gdi::PathElement e;
  e.bezier = true;
  // Each cubic control point lies two thirds of the way from an end point to the quadratic
  // control. From (0,0) via (30,60) to (60,0), the controls are (20,40) and (40,40).
  e.pt[0] = Fix(w->x + 2.0 / 3.0 * (cx - w->x), w->y + 2.0 / 3.0 * (cy - w->y));
  e.pt[1] = Fix(tx + 2.0 / 3.0 * (cx - tx), ty + 2.0 / 3.0 * (cy - ty));
  e.pt[2] = Fix(tx, ty);
  w->out->figures.back().elements.push_back(e);
  w->x = tx;
  w->y = ty;
  return 0;
}

}  // namespace

RealFont* OpenRealFont(zwin::gdi::TestFontSpec* spec) {
  Faces& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  // The library is made on first open, under the lock. After a failure it is reset, so the next
  // open tries again.
  if (!all.library && FT_Init_FreeType(&all.library) != 0) {
    all.library = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const Family* asked = nullptr;
  // Table names are distinct and SameName compares whole names, so at most one family matches.
  for (const Family& f : kFamilies)
    if (SameName(spec->face, f.name)) asked = &f;
  // Weights of 600 and above ask for the bold file.
  bool bold = spec->weight >= 600;
  // The face asked for, its upright form slanted, then the same of DejaVu Sans.
  const Family* tries[2] = {asked, &kFamilies[0]};
  FT_Face face = nullptr;
  std::string file;
  bool synthesised = false;
  const Family* used = nullptr;
  // An italic request tries each family's italic file, then its upright file with a synthesised
  // slant; a non-italic request tries only the upright file. Both loops stop once a face opens, so
  // used and synthesised describe that attempt.
  for (const Family* f : tries) {
    if (!f || face) continue;
    for (int slanted = 0; slanted < (spec->italic ? 2 : 1) && !face; ++slanted) {
      file = FileOf(all, *f, bold, spec->italic && slanted == 0);
      face = FaceOf(all, file);
      synthesised = spec->italic && slanted == 1;
      used = f;
    }
  }
  if (!face) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* rf = new RealFont;
  rf->face = face;
  rf->file = file;
  rf->fellBack = used != asked;
  rf->synthesised = synthesised;
  LONG em = spec->heightPixels;
  LONG width = spec->widthPixels ? spec->widthPixels : em;
  // Clamps the width to between an eighth and eight times the em, and to at most 32767. With em
  // 16, a width of 200 becomes 128.
  width = std::clamp<LONG>(width, std::max<LONG>(1, em / 8), std::min<LONG>(32767, em * 8));
  if (FT_New_Size(face, &rf->size) != 0) {
    delete rf;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  FT_Activate_Size(rf->size);
  // Sizes are in 26.6 at 72 dpi, so points equal pixels; em 16 is passed as 1024.
  if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(width) * 64, static_cast<FT_F26Dot6>(em) * 64, 72, 72) != 0) {
    FT_Done_Size(rf->size);
    delete rf;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Escapement is in tenths of a degree. % 3600 keeps it within one turn and keeps its sign.
  LONG tenths = spec->escapement % 3600;
  double angle = tenths * std::numbers::pi / 1800.0;
  double c = std::cos(angle), s = std::sin(angle), k = synthesised ? kSlant : 0.0;
  rf->transformed = tenths != 0 || synthesised;
  // Rotation after slant, in FreeType's space (y up).
  rf->matrix.xx = static_cast<FT_Fixed>(std::lround(c * 65536));
  rf->matrix.xy = static_cast<FT_Fixed>(std::lround((c * k - s) * 65536));
  rf->matrix.yx = static_cast<FT_Fixed>(std::lround(s * 65536));
  rf->matrix.yy = static_cast<FT_Fixed>(std::lround((s * k + c) * 65536));

  // The description takes the face's metrics and names.
  spec->widthPixels = width;
  spec->unitsPerEm = static_cast<FWORD>(face->units_per_EM);
  spec->ascender = face->ascender;
  // FreeType's descender is negative; it is stored as a positive depth.
  spec->descender = static_cast<FWORD>(-face->descender);
  spec->maxCharInc = face->max_advance_width;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Without an OS/2 table, the average width falls back to half the widest advance, and the weight
  // to 700 or 400 by the request.
  spec->aveCharWidth = os2 ? os2->xAvgCharWidth : static_cast<FWORD>(face->max_advance_width / 2);
  spec->weight = os2 ? os2->usWeightClass : static_cast<USHORT>(bold ? 700 : 400);
  // usDefaultChar exists only from OS/2 table version 2.
  spec->defaultChar = os2 && os2->version >= 2 ? os2->usDefaultChar : 0;
  spec->fixedPitch = FT_IS_FIXED_WIDTH(face);
  // The FF_* family is ORed with 1 for fixed pitch or 2 for variable pitch.
  spec->pitchAndFamily = static_cast<BYTE>(used->family | (spec->fixedPitch ? 1 : 2));
  USHORT sel = 0;
  if (face->style_flags & FT_STYLE_FLAG_BOLD) sel |= FM_SEL_BOLD;
  if ((face->style_flags & FT_STYLE_FLAG_ITALIC) || synthesised) sel |= FM_SEL_ITALIC;
  spec->fsSelection = sel ? sel : FM_SEL_REGULAR;
  spec->familyName = Widen(face->family_name);
  spec->styleName = Widen(face->style_name);
  // Book and Regular are left out of the face name: DejaVu Sans Book stays DejaVu Sans, while Bold
  // gives DejaVu Sans Bold.
  bool plain = spec->styleName == u"Book" || spec->styleName == u"Regular";
  spec->faceName = spec->familyName + (plain ? u"" : u" " + spec->styleName);
  spec->uniqueName = spec->familyName + u" " + spec->styleName;
  // For example, em 16 on a 2048-unit em gives sy 0.0078125.
  rf->sx = static_cast<double>(width) / face->units_per_EM;
  rf->sy = static_cast<double>(em) / face->units_per_EM;
  return rf;
}

void CloseRealFont(RealFont* rf) {
  if (!rf) return;
  {
    std::lock_guard<std::mutex> hold(All().lock);
    // Only the size is released; the shared face stays open.
    FT_Done_Size(rf->size);
  }
  delete rf;
}

void RealFontInfo(const RealFont* rf, zwin::gdi::FontFaceInfo* info) {
  info->real = true;
  info->file = rf->file;
  info->fellBack = rf->fellBack;
  info->italicSynthesised = rf->synthesised;
}

// Conjugating M by the y flip negates its off-diagonal terms. The result is laid out for XFORML's
// row vectors, x' = x eM11 + y eM21, after notional x is scaled by sx and y by sy. With no
// transform this is diag(sx, sy).
XFORML RealFontXform(const RealFont* rf) {
  // FreeType's matrix M (y up) between the notional scale and the device's y down.
  double xx = rf->matrix.xx / 65536.0, xy = rf->matrix.xy / 65536.0;
  double yx = rf->matrix.yx / 65536.0, yy = rf->matrix.yy / 65536.0;
  return XFORML{static_cast<FLOATL>(xx * rf->sx), static_cast<FLOATL>(-yx * rf->sx),
                static_cast<FLOATL>(-xy * rf->sy), static_cast<FLOATL>(yy * rf->sy), 0.0f, 0.0f};
}

HGLYPH RealGlyphHandle(RealFont* rf, WCHAR c) {
  std::lock_guard<std::mutex> hold(All().lock);
  // FreeType returns 0 when the face has no glyph for the character.
  return FT_Get_Char_Index(rf->face, c);
}

const std::vector<HGLYPH>& RealGlyphHandles(RealFont* rf) {
  std::lock_guard<std::mutex> hold(All().lock);
  if (rf->handles.empty()) {
    // Glyph 0 is always included. The set sorts the indices and merges characters that share a
    // glyph. The list is built once per font object and cached.
    std::set<HGLYPH> all{0};
    FT_UInt index = 0;
    // FreeType signals the end of the charmap with index 0.
    for (FT_ULong c = FT_Get_First_Char(rf->face, &index); index != 0; c = FT_Get_Next_Char(rf->face, c, &index))
      all.insert(index);
    rf->handles.assign(all.begin(), all.end());
  }
  return rf->handles;
}

bool RealGlyphBitmap(RealFont* rf, HGLYPH hg, zwin::gdi::TestGlyph* glyph, LONG* advanceX, LONG* advanceY) {
  std::lock_guard<std::mutex> hold(All().lock);
  // Handles past the face's glyph count fail before anything is loaded.
  if (hg >= static_cast<HGLYPH>(rf->face->num_glyphs)) return false;
  Activate(rf);
  if (FT_Load_Glyph(rf->face, hg, FT_LOAD_TARGET_MONO) != 0) return false;
  FT_GlyphSlot slot = rf->face->glyph;
  // Glyphs already stored as bitmaps skip rendering; outlines are rendered to one bit per pixel.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
  const FT_Bitmap& b = slot->bitmap;
  *advanceX = static_cast<LONG>(slot->advance.x);
  *advanceY = static_cast<LONG>(-slot->advance.y);
  // FreeType's advance is 26.6 with y up; the advance outputs keep those units with y flipped.
  // glyph->advance is the vector's length in pixels, so (640, 0) gives 10.
  glyph->advance = static_cast<LONG>(std::lround(std::hypot(static_cast<double>(slot->advance.x),
                                                            static_cast<double>(slot->advance.y)) / 64.0));
  glyph->bits.clear();
  // An empty bitmap, as for a space, succeeds with zero size but keeps its advance.
  if (b.width == 0 || b.rows == 0) {
    glyph->origin = POINTL{0, 0};
    glyph->size = SIZEL{0, 0};
    return true;
  }
  if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.pitch <= 0 || !b.buffer) return false;
  LONG cx = static_cast<LONG>(b.width), cy = static_cast<LONG>(b.rows);
  // Rows are packed to whole bytes: width 10 takes 2 bytes.
  size_t rowBytes = static_cast<size_t>(cx + 7) / 8;
  // bitmap_top counts up from the baseline, so negating it gives the device's y-down offset.
  glyph->origin = POINTL{slot->bitmap_left, -slot->bitmap_top};
  glyph->size = SIZEL{cx, cy};
  glyph->bits.resize(rowBytes * static_cast<size_t>(cy));
  for (LONG y = 0; y < cy; ++y) {
    const BYTE* row = b.buffer + static_cast<ptrdiff_t>(b.pitch) * y;
    std::copy(row, row + rowBytes, glyph->bits.begin() + static_cast<ptrdiff_t>(rowBytes) * y);
    // Bits beyond the width stay 0 whatever FreeType left there.
    if (cx % 8) glyph->bits[rowBytes * static_cast<size_t>(y) + rowBytes - 1] &= static_cast<BYTE>(0xFF00u >> (cx % 8));
  }
  return true;
}

bool RealGlyphOutline(RealFont* rf, HGLYPH hg, zwin::gdi::PathSpec* outline) {
  std::lock_guard<std::mutex> hold(All().lock);
  outline->figures.clear();
  if (hg >= static_cast<HGLYPH>(rf->face->num_glyphs)) return false;
  Activate(rf);
  // FT_LOAD_NO_BITMAP makes an embedded bitmap strike load the outline instead.
  if (FT_Load_Glyph(rf->face, hg, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = rf->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  OutlineWalk walk{outline};
  // Any callback returning non-zero makes the whole outline fail.
  if (FT_Outline_Decompose(&slot->outline, &funcs, &walk) != 0) return false;
  auto& figs = outline->figures;
  // Removes figures that were only a move_to.
  figs.erase(std::remove_if(figs.begin(), figs.end(), [](const auto& f) { return f.elements.empty(); }), figs.end());
  return true;
}

}  // namespace zwin_gdi

namespace zwin::test {

ZWIN_CXX void SetFontFolder(const std::string& folder) {
  zwin_gdi::Faces& all = zwin_gdi::All();
  std::lock_guard<std::mutex> hold(all.lock);
  // Affects only files opened afterwards; faces already cached by path stay in use.
  all.folder = folder;
}

}  // namespace zwin::test
