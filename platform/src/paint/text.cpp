// Text on device contexts with FreeType: every face is DejaVu Sans (weight
// 700 and above its bold), rendered in one bit per pixel so that pixels are
// plain; a character the font lacks shows the font's missing-glyph box.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/user_objects.h"
#include "paint/paint_int.h"

namespace zwin_internal {
namespace {

// The fonts are read from these fixed paths whenever a new (bold, size) face is opened; if a file
// cannot be opened, FaceFor returns null for that weight and the callers report
// ERROR_FILE_NOT_FOUND.
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One character at one size: advance is the pen step in whole pixels, left and top place the
// bitmap from the pen and the baseline (top counts upward), and bits holds rows pitch bytes apart,
// one bit per pixel, high bit leftmost. A glyph with no ink has width and rows of 0.
struct Glyph {
  LONG advance = 0;
  LONG left = 0;
  LONG top = 0;
  LONG width = 0;
  LONG rows = 0;
  LONG pitch = 0;
  std::vector<BYTE> bits;
};

// A FreeType face opened at one pixel size, with its metrics fixed at opening and a glyph cache
// filled on each character's first use; averageWidth is left 0 here and set by MetricsOf.
struct Face {
  FT_Face face = nullptr;
  FaceMetrics metrics;
  std::map<char16_t, Glyph> glyphs;
};

// The mutex guards the library, the map and every Face's glyph cache; once failed is set, FreeType
// is never started again.
struct Faces {
  std::mutex lock;
  FT_Library library = nullptr;
  bool failed = false;
  std::map<std::pair<bool, LONG>, Face*> faces;  // (bold, em pixels)
};

Faces& AllFaces() {
  // Never deleted, so the Face pointers handed out stay valid and faces are never closed.
  static auto* faces = new Faces;  // lives as long as the process
  return *faces;
}

// Under the lock. The face for a LOGFONTW, or null.
Face* FaceFor(Faces& all, const LOGFONTW& lf) {
  // A failed FreeType start is remembered, so every later call returns null at once without
  // retrying.
  if (all.failed) return nullptr;
  if (!all.library && FT_Init_FreeType(&all.library) != 0) {
    all.failed = true;
    return nullptr;
  }
  // Weights from FW_BOLD (700) up use the bold file; any lower weight, including 0, uses the
  // regular one.
  bool bold = lf.lfWeight >= FW_BOLD;
  // DejaVu Sans: 2048 units to the em, a cell of 1901 + 483 units.
  LONG em = lf.lfHeight < 0 ? -lf.lfHeight
            : lf.lfHeight > 0 ? std::max<LONG>(1, static_cast<LONG>(std::lround(lf.lfHeight * 2048.0 / 2384.0)))
                              : 13;
  // A negative height is the em itself; a positive one is a cell height scaled by 2048/2384, e.g.
  // 16 gives lround(13.74) = 14 and never less than 1; 0 gives 13. The em is capped at 1000
  // pixels.
  em = std::min<LONG>(em, 1000);
  auto key = std::make_pair(bold, em);
  // Each (bold, em) pair opens its file once; later requests share the cached Face.
  auto it = all.faces.find(key);
  if (it != all.faces.end()) return it->second;
  FT_Face face = nullptr;
  // An unreadable file returns null without setting failed, so the next call tries to open it
  // again.
  if (FT_New_Face(all.library, bold ? kBold : kRegular, 0, &face) != 0) return nullptr;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* f = new Face;
  f->face = face;
  const FT_Size_Metrics& m = face->size->metrics;
  // Size metrics are 26.6 fixed point, so +63 >> 6 rounds up to whole pixels: 909 (14.2 px) gives
  // 972 >> 6 = 15. The descender is negative and is negated first.
  f->metrics.ascent = static_cast<LONG>((m.ascender + 63) >> 6);
  f->metrics.descent = static_cast<LONG>((-m.descender + 63) >> 6);
  f->metrics.em = em;
  f->metrics.maxWidth = static_cast<LONG>((m.max_advance + 63) >> 6);
  // The map owns the Face, which is never freed.
  all.faces[key] = f;
  return f;
}

// Under the lock.
const Glyph& GlyphOf(Face* f, char16_t c) {
  auto it = f->glyphs.find(c);
  if (it != f->glyphs.end()) return it->second;
  // The entry is made before loading, so a glyph that fails to load stays cached as empty (advance
  // 0, no bits) and is not retried. References into a std::map stay valid as other entries are
  // added, so callers may keep g across later GlyphOf calls.
  Glyph& g = f->glyphs[c];
  FT_UInt index = FT_Get_Char_Index(f->face, c);  // 0: the missing-glyph box
  if (FT_Load_Glyph(f->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return g;
  FT_GlyphSlot slot = f->face->glyph;
  // The advance rounds to the nearest pixel (+32), unlike the face metrics, which round up.
  g.advance = static_cast<LONG>((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<LONG>(slot->bitmap.width);
  g.rows = static_cast<LONG>(slot->bitmap.rows);
  g.pitch = std::abs(slot->bitmap.pitch);
  if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO && slot->bitmap.buffer) {
    // Rows are stored top to bottom at the positive pitch while the source is stepped by its
    // signed pitch.
    g.bits.resize(static_cast<size_t>(g.pitch) * static_cast<size_t>(g.rows));
    for (LONG y = 0; y < g.rows; ++y) {
      const BYTE* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(slot->bitmap.pitch) * y;
      std::copy(row, row + g.pitch, g.bits.begin() + static_cast<ptrdiff_t>(g.pitch) * y);
    }
  } else {
    // Without a one-bit bitmap, e.g. a space, nothing is drawn, but the advance and offsets are
    // kept.
    g.width = g.rows = 0;
  }
  return g;
}

bool FontOf(HGDIOBJ font, LOGFONTW* lf) {
  UserRecord r = ReadUserObject(font);
  // Any handle that is not a font object is refused here, before the lock is taken.
  if (r.kind != UserKind::kFont) return false;
  *lf = r.font;
  return true;
}

// A font object's face, with the faces' lock held for as long as the caller
// uses it. Without one the last error says why: not a font, or no face.
struct LockedFace {
  LOGFONTW lf{};
  // The lock is held after LockFace returns and released when the LockedFace is destroyed, so Face
  // and Glyph references from it are valid only while it lives, including on failure.
  std::unique_lock<std::mutex> guard;
  Face* face = nullptr;
};

bool LockFace(HGDIOBJ font, LockedFace* out) {
  if (!FontOf(font, &out->lf)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  Faces& all = AllFaces();
  // The lock is taken before FaceFor because FaceFor may add to the shared map.
  out->guard = std::unique_lock<std::mutex>(all.lock);
  out->face = FaceFor(all, out->lf);
  if (!out->face) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

// One rectangle of one colour, kept for DrawTurned instead of drawn when the run is turned.
struct Span {
  RECT r;
  ULONG colour;
};

// Spans laid out level, turned counter-clockwise by tenths/10 degrees about
// `origin` (surface coordinates): each pixel of the turned box takes the
// level pixel its centre turns back to.
void DrawTurned(Target& t, const std::vector<Span>& spans, POINT origin, LONG tenths) {
  if (spans.empty()) return;
  RECT box = spans.front().r;
  for (const Span& s : spans) {
    box.left = std::min(box.left, s.r.left), box.top = std::min(box.top, s.r.top);
    box.right = std::max(box.right, s.r.right), box.bottom = std::max(box.bottom, s.r.bottom);
  }
  LONG w = box.right - box.left, h = box.bottom - box.top;
  // Boxes over 2^26 pixels (e.g. 8192 by 8192) are not drawn at all, which bounds the level
  // buffer.
  if (w <= 0 || h <= 0 || static_cast<LONGLONG>(w) * h > (LONGLONG{1} << 26)) return;
  // 0xFFFFFFFF marks pixels no span covers; DeviceColour always clears the top byte, so no real
  // colour matches it.
  std::vector<ULONG> level(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFFFFu);
  for (const Span& s : spans)
    for (LONG y = s.r.top; y < s.r.bottom; ++y)
      for (LONG x = s.r.left; x < s.r.right; ++x)
        level[static_cast<size_t>(y - box.top) * static_cast<size_t>(w) + static_cast<size_t>(x - box.left)] =
            s.colour;
  // For 900 tenths, a is pi/2, c is 0 and n is 1.
  double a = tenths * 3.14159265358979323846 / 1800.0, c = std::cos(a), n = std::sin(a);
  // The turned corners bound the pixels to visit.
  double xs[4], ys[4];
  LONG cx[4] = {box.left, box.right, box.left, box.right}, cy[4] = {box.top, box.top, box.bottom, box.bottom};
  for (int i = 0; i < 4; ++i) {
    // Screen y grows downward, so this turn is counter-clockwise as seen: at 900, a corner 10 to
    // the right of the origin lands 10 above it.
    double u = cx[i] - origin.x, v = cy[i] - origin.y;
    xs[i] = origin.x + u * c + v * n;
    ys[i] = origin.y - u * n + v * c;
  }
  auto lo = [](const double* p) { return static_cast<LONG>(std::floor(std::min(std::min(p[0], p[1]), std::min(p[2], p[3])))); };
  auto hi = [](const double* p) { return static_cast<LONG>(std::ceil(std::max(std::max(p[0], p[1]), std::max(p[2], p[3])))); };
  for (LONG y = lo(ys); y < hi(ys); ++y) {
    for (LONG x = lo(xs); x < hi(xs); ++x) {
      double dx = x + 0.5 - origin.x, dy = y + 0.5 - origin.y;
      // Each target pixel's centre is turned back by the inverse rotation: at 900, the pixel 10
      // above the origin has centre offset (0.5, -9.5) and takes level pixel (origin.x + 9,
      // origin.y).
      auto u = static_cast<LONG>(std::floor(origin.x + dx * c - dy * n)) - box.left;
      auto v = static_cast<LONG>(std::floor(origin.y + dx * n + dy * c)) - box.top;
      if (u < 0 || v < 0 || u >= w || v >= h) continue;
      ULONG colour = level[static_cast<size_t>(v) * static_cast<size_t>(w) + static_cast<size_t>(u)];
      // Pixels are filled one at a time through FillPixels, so the clip still applies to turned
      // text.
      if (colour != 0xFFFFFFFFu) FillPixels(t, RECT{x, y, x + 1, y + 1}, colour);
    }
  }
}

LONG Advance(Face* f, char16_t c, LONG x, LONG tabWidth) {
  // Tabs stop at multiples of tabWidth measured from the run's start: with 56 and x at 30 the tab
  // advances 26; at exactly 56 it advances a full 56.
  if (c == u'\t' && tabWidth > 0) return (x / tabWidth + 1) * tabWidth - x;
  return GlyphOf(f, c).advance;
}

}  // namespace

bool MetricsOf(HGDIOBJ font, FaceMetrics* m) {
  LockedFace locked;
  if (!LockFace(font, &locked)) return false;
  Face* f = locked.face;
  *m = f->metrics;
  // The average width is the advance of 'x'; the lock is released when locked goes out of scope.
  m->averageWidth = GlyphOf(f, u'x').advance;
  return true;
}

LONG TextWidth(HGDIOBJ font, const char16_t* text, size_t n, LONG tabWidth) {
  LOGFONTW lf{};
  // Unlike LockFace, failures here return 0 without setting the last error.
  if (!FontOf(font, &lf)) return 0;
  Faces& all = AllFaces();
  std::lock_guard<std::mutex> guard(all.lock);
  Face* f = FaceFor(all, lf);
  if (!f) return 0;
  LONG x = 0;
  for (size_t i = 0; i < n; ++i) x += Advance(f, text[i], x, tabWidth);
  return x;
}

bool DrawRun(Target& t, int x, int y, const char16_t* text, size_t n, const INT* dx, const RECT* limit,
             LONG tabWidth, int underline) {
  LockedFace locked;
  if (!LockFace(t.dc->font, &locked)) return false;
  Face* f = locked.face;
  const LOGFONTW& lf = locked.lf;
  // A DC without a surface still needs a usable font to succeed, but draws nothing.
  if (!t.so) return true;
  // lfEscapement (tenths of a degree, counter-clockwise): the run is laid out
  // level into spans, then turned about its reference point.
  LONG tenths = lf.lfEscapement % 3600;
  // Escapements are normalised into 0..3599: -900 becomes 2700, and 3600 becomes 0, drawn level.
  if (tenths < 0) tenths += 3600;
  std::vector<Span> spans;
  auto fill = [&](const RECT& r, ULONG c) {
    if (tenths) spans.push_back(Span{r, c});
    else FillPixels(t, r, c);
  };
  std::vector<RECT> saved;
  // The limit is moved into surface coordinates and intersected with the clip; the saved clip is
  // put back before the only later return.
  if (limit) {
    saved = t.clip;
    RECT l{limit->left + t.offset.x, limit->top + t.offset.y, limit->right + t.offset.x, limit->bottom + t.offset.y};
    t.clip = ClipTo(t.clip, l);
  }
  LONG height = f->metrics.ascent + f->metrics.descent;
  LONG width = 0;
  // Given dx, the caller's widths replace every advance, tabs included.
  for (size_t i = 0; i < n; ++i) width += dx ? dx[i] : Advance(f, text[i], width, tabWidth);
  LONG sx = x + t.offset.x, sy = y + t.offset.y;
  // The background spans the cell height (ascent plus descent) and the run's full width.
  if (t.dc->backMode == OPAQUE) fill(RECT{sx, sy, sx + width, sy + height}, DeviceColour(t.dc->backColour));
  ULONG colour = DeviceColour(t.dc->textColour);
  LONG baseline = sy + f->metrics.ascent;
  LONG pen = sx;
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = GlyphOf(f, text[i]);
    // Tab positions are measured from the run's start, sx, matching TextWidth.
    LONG step = dx ? dx[i] : Advance(f, text[i], pen - sx, tabWidth);
    // An expanded tab only moves the pen; no glyph is drawn for it.
    if (!(text[i] == u'\t' && tabWidth > 0)) {
      for (LONG row = 0; row < g.rows; ++row) {
        const BYTE* bits = g.bits.data() + static_cast<ptrdiff_t>(g.pitch) * row;
        LONG py = baseline - g.top + row;
        LONG run = -1;
        // Set bits in a row are joined into one fill; col goes one past the width so a run
        // reaching the last column is still closed. Bits 0111 0000 fill columns 1 to 3 as one
        // rectangle.
        for (LONG col = 0; col <= g.width; ++col) {
          bool on = col < g.width && (bits[col / 8] & (0x80 >> (col % 8)));
          if (on && run < 0) run = col;
          if (!on && run >= 0) {
            fill(RECT{pen + g.left + run, py, pen + g.left + col, py + 1}, colour);
            run = -1;
          }
        }
      }
    }
    // The underline lies one pixel below the baseline across the character's step, for the
    // prefixed character or, with lfUnderline, for every character.
    if (static_cast<int>(i) == underline || lf.lfUnderline)
      fill(RECT{pen, baseline + 1, pen + step, baseline + 2}, colour);
    if (lf.lfStrikeOut) {
      // The strike-out sits a third of the ascent above the baseline: ascent 15 puts it 5 rows up.
      LONG mid = baseline - f->metrics.ascent / 3;
      fill(RECT{pen, mid, pen + step, mid + 1}, colour);
    }
    pen += step;
  }
  // Spans turn about the cell's top-left, so the run pivots on (x, y).
  if (tenths) DrawTurned(t, spans, POINT{sx, sy}, tenths);
  if (limit) t.clip = saved;
  return true;
}

namespace {

// last is the end of the previous segment in 26.6 font units, used as the start of each curve.
struct OutlineWalk {
  std::vector<std::vector<POINT>>* figures;
  double x0, y0;  // pen and baseline (logical)
  FT_Vector last;
};

// 26.6 units are divided by 64 and y is flipped, since outline y grows upward: y 640 with a
// baseline at 20 gives 10.
POINT At(const OutlineWalk* w, double x, double y) {
  return POINT{static_cast<LONG>(std::lround(w->x0 + x / 64.0)), static_cast<LONG>(std::lround(w->y0 - y / 64.0))};
}

int OutlineMove(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  // Each move starts a new figure in the DC's path.
  w->figures->push_back({At(w, to->x, to->y)});
  w->last = *to;
  return 0;
}

int OutlineLine(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  // A segment before any move opens a figure so back() always exists.
  if (w->figures->empty()) w->figures->push_back({});
  w->figures->back().push_back(At(w, to->x, to->y));
  w->last = *to;
  return 0;
}

// Curves flattened into eight lines each.
int OutlineConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  if (w->figures->empty()) w->figures->push_back({});
  // A quadratic Bézier from last through c to to, sampled at k = 1/8 to 1, so its end lands
  // exactly on to.
  for (int i = 1; i <= 8; ++i) {
    double k = i / 8.0, m = 1 - k;
    double x = m * m * w->last.x + 2 * m * k * c->x + k * k * to->x;
    double y = m * m * w->last.y + 2 * m * k * c->y + k * k * to->y;
    w->figures->back().push_back(At(w, x, y));
  }
  w->last = *to;
  return 0;
}

int OutlineCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  if (w->figures->empty()) w->figures->push_back({});
  // The cubic Bézier is sampled the same way, eight points ending on to.
  for (int i = 1; i <= 8; ++i) {
    double k = i / 8.0, m = 1 - k;
    double x = m * m * m * w->last.x + 3 * m * m * k * c1->x + 3 * m * k * k * c2->x + k * k * k * to->x;
    double y = m * m * m * w->last.y + 3 * m * m * k * c1->y + 3 * m * k * k * c2->y + k * k * k * to->y;
    w->figures->back().push_back(At(w, x, y));
  }
  w->last = *to;
  return 0;
}

}  // namespace

// Outlines are added whether or not the DC has a surface, with the pen moving by dx when given.
bool TextOutlines(DeviceContext* dc, int x, int y, const char16_t* text, size_t n, const INT* dx) {
  LockedFace locked;
  if (!LockFace(dc->font, &locked)) return false;
  Face* f = locked.face;
  LONG pen = x;
  for (size_t i = 0; i < n; ++i) {
    // GlyphOf runs before FT_Load_Glyph because it may load into the same glyph slot; loading
    // afterwards leaves the slot holding this character's outline for the walk.
    LONG step = dx ? dx[i] : GlyphOf(f, text[i]).advance;
    FT_UInt index = FT_Get_Char_Index(f->face, text[i]);
    if (FT_Load_Glyph(f->face, index, FT_LOAD_NO_BITMAP) == 0 &&
        f->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      // y0 is the baseline: the cell's top plus the ascent.
      OutlineWalk walk{&dc->path, static_cast<double>(pen), static_cast<double>(y + f->metrics.ascent), {}};
      FT_Outline_Funcs funcs{OutlineMove, OutlineLine, OutlineConic, OutlineCubic, 0, 0};
      // Only figures added for this glyph are closed, each by repeating its first point.
      size_t before = dc->path.size();
      FT_Outline_Decompose(&f->face->glyph->outline, &funcs, &walk);
      // Outlines are closed figures.
      for (size_t k = before; k < dc->path.size(); ++k)
        if (!dc->path[k].empty()) dc->path[k].push_back(dc->path[k].front());
    }
    pen += step;
  }
  return true;
}

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                         const INT* lpDx) {
  // Arguments are checked before Acquire, so nothing needs releasing on this failure.
  if (c && !lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!Acquire(hdc, &t)) return FALSE;
  BOOL ok = TRUE;
  // The opaque rectangle is filled even when c is 0 or a path is open, limited only by the DC's
  // clip.
  if (lprect && (options & ETO_OPAQUE) && t.so) {
    RECT r{lprect->left + t.offset.x, lprect->top + t.offset.y, lprect->right + t.offset.x,
           lprect->bottom + t.offset.y};
    FillPixels(t, r, DeviceColour(t.dc->backColour));
  }
  // Inside a path, the text's outlines are added and lprect's clipping is not applied.
  if (c && t.dc->pathOpen) {
    ok = TextOutlines(t.dc, x, y, reinterpret_cast<const char16_t*>(lpString), c, lpDx) ? TRUE : FALSE;
  } else if (c) {
    // The opaque rectangle is the background: the glyph cells are not filled again.
    int mode = t.dc->backMode;
    // The DC's own mode is swapped for the call and put back below, so the opaque rectangle is not
    // painted twice.
    if (lprect && (options & ETO_OPAQUE)) t.dc->backMode = TRANSPARENT;
    ok = DrawRun(t, x, y, reinterpret_cast<const char16_t*>(lpString), c, lpDx,
                 lprect && (options & ETO_CLIPPED) ? lprect : nullptr, 0, -1);
    t.dc->backMode = mode;
  }
  Release(&t);
  return ok;
}

ZWINAPI BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // A count of 0 still goes through and draws nothing.
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

ZWINAPI BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!psizl || c < 0 || (c && !lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FaceMetrics m;
  if (!MetricsOf(dc->font, &m)) return FALSE;
  // Tabs are not expanded. The height is always one line, whatever the text.
  psizl->cx = TextWidth(dc->font, reinterpret_cast<const char16_t*>(lpString), static_cast<size_t>(c), 0);
  psizl->cy = m.ascent + m.descent;
  return TRUE;
}

ZWINAPI BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FaceMetrics m;
  if (!MetricsOf(dc->font, &m)) return FALSE;
  // The font record is read again for fields the metrics lack, after MetricsOf has released the
  // lock.
  UserRecord r = ReadUserObject(dc->font);
  *lptm = TEXTMETRICW{};
  lptm->tmAscent = m.ascent;
  lptm->tmDescent = m.descent;
  lptm->tmHeight = m.ascent + m.descent;
  // Internal leading is the cell height above the em: ascent 12 plus descent 3 with em 13 gives 2.
  lptm->tmInternalLeading = std::max<LONG>(0, lptm->tmHeight - m.em);
  lptm->tmAveCharWidth = m.averageWidth;
  lptm->tmMaxCharWidth = m.maxWidth;
  // A weight of 0 is reported as FW_NORMAL.
  lptm->tmWeight = r.font.lfWeight ? r.font.lfWeight : FW_NORMAL;
  lptm->tmDigitizedAspectX = 96;
  lptm->tmDigitizedAspectY = 96;
  lptm->tmFirstChar = 0x20;
  lptm->tmLastChar = 0xFFFC;
  lptm->tmDefaultChar = 0x1F;
  lptm->tmBreakChar = 0x20;
  lptm->tmItalic = r.font.lfItalic;
  lptm->tmUnderlined = r.font.lfUnderline;
  lptm->tmStruckOut = r.font.lfStrikeOut;
  lptm->tmPitchAndFamily = 0x27;  // variable pitch, vector, TrueType, Swiss
  lptm->tmCharSet = r.font.lfCharSet;
  return TRUE;
}

namespace {

// underline indexes the line's text; -1 means none.
struct Line {
  std::u16string text;
  int underline = -1;
};

// Splits text into lines as DrawTextW lays them out.
std::vector<Line> LayOut(HGDIOBJ font, const std::u16string& all, UINT format, LONG width, LONG tabWidth) {
  // Prefix characters: "&x" underlines x, "&&" is one '&'.
  std::u16string text;
  int underline = -1;
  for (size_t i = 0; i < all.size(); ++i) {
    // The last "&x" wins as the underline; a trailing '&' is kept as it is. "&File" gives "File"
    // with underline 0, and "a&&b" gives "a&b".
    if (!(format & DT_NOPREFIX) && all[i] == u'&' && i + 1 < all.size()) {
      ++i;
      if (all[i] != u'&') underline = static_cast<int>(text.size());
    }
    text += all[i];
  }
  std::vector<Line> paragraphs;
  // On a single line, CR and LF are dropped and the text joins up.
  if (format & DT_SINGLELINE) {
    Line l;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') l.text += c;
    l.underline = underline;
    paragraphs.push_back(l);
  } else {
    Line l;
    for (size_t i = 0; i < text.size(); ++i) {
      // The underline's index in the whole text is turned into an index within its line.
      if (static_cast<int>(i) == underline) l.underline = static_cast<int>(l.text.size());
      if (text[i] == u'\r' || text[i] == u'\n') {
        // CR LF counts as one break; a trailing break leaves a final empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        paragraphs.push_back(l);
        l = Line{};
      } else {
        l.text += text[i];
      }
    }
    paragraphs.push_back(l);
  }
  // Word breaking applies only to multi-line text.
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;
  std::vector<Line> lines;
  for (const Line& p : paragraphs) {
    size_t start = 0;
    while (true) {
      // The longest run of whole words from start that fits; at least one word.
      size_t end = start, fit = std::u16string::npos;
      while (end < p.text.size()) {
        size_t next = p.text.find(u' ', end);
        if (next == std::u16string::npos) next = p.text.size();
        // The first word is always taken, even if too wide; later words join while the width from
        // start to the next space fits, spaces between included.
        if (fit != std::u16string::npos &&
            TextWidth(font, p.text.data() + start, next - start, tabWidth) > width)
          break;
        fit = next;
        end = next + 1;
      }
      // An empty paragraph skips the loop and still yields one empty line.
      if (fit == std::u16string::npos) fit = p.text.size();
      Line l;
      l.text = p.text.substr(start, fit - start);
      // An underline falling on spaces skipped between lines is dropped.
      if (p.underline >= static_cast<int>(start) && p.underline < static_cast<int>(fit))
        l.underline = p.underline - static_cast<int>(start);
      lines.push_back(l);
      if (fit >= p.text.size()) break;
      start = fit;
      while (start < p.text.size() && p.text[start] == u' ') ++start;
      if (start >= p.text.size()) break;
    }
  }
  return lines;
}

}  // namespace

ZWINAPI int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  Target t;
  // Acquire comes first; every later return releases the target.
  if (!Acquire(hdc, &t)) return 0;
  if (!lprc || (!lpchText && cchText != 0)) {
    Release(&t);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string text;
  const auto* s = reinterpret_cast<const char16_t*>(lpchText);
  if (cchText < 0) {
    // A negative count reads up to the terminating NUL.
    for (size_t i = 0; s[i]; ++i) text += s[i];
  } else {
    text.assign(s, static_cast<size_t>(cchText));
  }
  FaceMetrics m;
  if (!MetricsOf(t.dc->font, &m)) {
    Release(&t);
    return 0;
  }
  HGDIOBJ font = t.dc->font;
  // Tab stops fall every eight average widths: 7 gives 56.
  LONG tabWidth = (format & DT_EXPANDTABS) ? 8 * std::max<LONG>(1, m.averageWidth) : 0;
  LONG width = lprc->right - lprc->left;
  std::vector<Line> lines = LayOut(font, text, format, width, tabWidth);
  if (format & DT_END_ELLIPSIS) {
    for (Line& l : lines) {
      if (TextWidth(font, l.text.data(), l.text.size(), tabWidth) <= width) continue;
      // Characters are dropped from the end until the text plus "..." fits or the text is empty;
      // lines already fitting are left as they are.
      while (!l.text.empty() && TextWidth(font, (l.text + u"...").data(), l.text.size() + 3, tabWidth) > width)
        l.text.pop_back();
      l.text += u"...";
      // An underline on the dots or past them is dropped.
      if (l.underline >= static_cast<int>(l.text.size()) - 3) l.underline = -1;
    }
  }
  LONG lineHeight = m.ascent + m.descent;
  LONG total = lineHeight * static_cast<LONG>(lines.size());
  LONG widest = 0;
  std::vector<LONG> widths;
  for (const Line& l : lines) {
    widths.push_back(TextWidth(font, l.text.data(), l.text.size(), tabWidth));
    widest = std::max(widest, widths.back());
  }
  LONG top = lprc->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = lprc->top + (lprc->bottom - lprc->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = lprc->bottom - lineHeight;
  }
  // With DT_CALCRECT, nothing is drawn; the rect grows to the widest line and all lines, and the
  // height returned leaves out any vertical offset.
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + total;
    Release(&t);
    return total;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    LONG x = lprc->left;
    // Centred lines split the spare width: 100 wide with a 60-pixel line starts 20 in.
    if (format & DT_CENTER) x = lprc->left + (width - widths[i]) / 2;
    else if (format & DT_RIGHT) x = lprc->right - widths[i];
    // lprc is logical; DrawRun moves it into surface coordinates when clipping.
    if (!DrawRun(t, x, top + lineHeight * static_cast<LONG>(i), lines[i].text.data(), lines[i].text.size(), nullptr,
                 (format & DT_NOCLIP) ? nullptr : lprc, tabWidth, lines[i].underline)) {
      Release(&t);
      return 0;
    }
  }
  Release(&t);
  // The result includes the vertical offset: top 12 with one 16-pixel line gives 28.
  return (top - lprc->top) + total;
}

ZWINAPI BOOL GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The bound is 0xFFFF because characters are char16_t; lpABC must hold wLast - wFirst + 1
  // entries.
  if (!lpABC || wLast < wFirst || wLast > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LockedFace locked;
  // The lock is held across the whole range.
  if (!LockFace(dc->font, &locked)) return FALSE;
  Face* f = locked.face;
  for (UINT c = wFirst; c <= wLast; ++c) {
    const Glyph& g = GlyphOf(f, static_cast<char16_t>(c));
    // A glyph without ink still has a B of 1, as Windows gives.
    LONG b = std::max<LONG>(1, g.width);
    // A is the bitmap's left offset and C the rest, so A + B + C is the advance: advance 8, left
    // 1, width 5 gives 1, 5, 2; a space gives 0, 1, advance - 1.
    LONG a = g.width ? g.left : 0;
    lpABC[c - wFirst] = ABC{a, static_cast<UINT>(b), g.advance - a - b};
  }
  return TRUE;
}
