// The page painter. Each record changes the printer's state or draws with
// the engine's calls into the page bitmap; the model it follows is written
// down in docs/zelm-job-format.md.
#include "zelmjob_paint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "zelmjob_walk.h"
#include "zwin/gdi/descriptions.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/objects.h"

namespace {

using zwin::gdi::PathElement;
using zwin::gdi::PathFigure;
using zwin::gdi::PathSpec;

// Reads a little-endian signed 32-bit value. The top byte is widened to uint32_t before the shift
// by 24 so that a byte of 0x80 or more does not shift into the sign bit of an int.
LONG S32(const unsigned char* p) {
  return static_cast<LONG>((p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24));
}
// Little-endian unsigned 16-bit value; S16 reinterprets the same two bytes as signed, so bytes FF
// FF give 65535 from U16 and -1 from S16.
unsigned U16(const unsigned char* p) { return p[0] | p[1] << 8; }
int S16(const unsigned char* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const unsigned char* p) { return static_cast<uint32_t>(S32(p)); }
// Packs three bytes with the first in bits 16-23, so the bytes 12 34 56 give 0x123456; MakeBrush
// later writes the low byte of this value first into a 24-bit pixel.
uint32_t Rgb(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]; }

// A bitmap of the engine, locked while the object lives.
struct Bitmap {
  // The engine surface owned by this object; Reset deletes it and Release hands it to the caller
  // without deleting it.
  HSURF handle = nullptr;
  // Non-null only while the surface is locked; every pixel access through Row needs it.
  SURFOBJ* so = nullptr;
  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap() { Reset(); }
  void Reset() {
    if (so != nullptr) EngUnlockSurface(so);
    if (handle != nullptr) EngDeleteSurface(handle);
    so = nullptr;
    handle = nullptr;
  }
  // Any earlier surface is freed first, so a failed Make leaves the object empty rather than
  // holding the old bitmap.
  bool Make(LONG cx, LONG cy, ULONG format) {
    Reset();
    handle = reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, 0, format, BMF_TOPDOWN, nullptr));
    so = handle != nullptr ? EngLockSurface(handle) : nullptr;
    return so != nullptr;
  }
  // Unlocks but does not delete, so the returned handle belongs to the caller and the destructor
  // then has nothing left to free.
  HSURF Release() {
    HSURF h = handle;
    if (so != nullptr) EngUnlockSurface(so);
    so = nullptr;
    handle = nullptr;
    return h;
  }
  // Start of row y, found from the scan origin and the signed row stride; the surface must be
  // locked.
  BYTE* Row(LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }
};

struct Glyph {
  LONG width = 0, height = 0;
  // Rows are packed most significant bit first, the way DrawGlyph copies them into a 1-bit mask.
  std::vector<unsigned char> rows;  // (width + 7) / 8 bytes a row
};

// The state of painting one page, shared by every record callback; its printer state carries from
// record to record in stream order.
struct Painter {
  // Records of any other page are skipped by PaintRecord.
  unsigned page;
  // Largest pixel count allowed for the page, an image source or a glyph.
  unsigned long long budget;
  Bitmap picture;
  // begun is set by a 0x60 record and ended by 0x61; records before the first and after the second
  // are ignored.
  bool begun = false, ended = false;
  std::string error;
  size_t errorOffset = 0;
  // The printer's state.
  uint32_t foreground = 0, background = 0xFFFFFF, third = 0;
  bool textColours = false;
  BYTE rop3 = 0xCC;
  // A value of 1, with a 1-bit tile, makes Fill leave the tile's clear bits untouched.
  BYTE backMode = 2;
  Bitmap tile;  // the 0x40 pattern; none: solid
  bool tileMono = false;
  // Kept raw because the tile bitmap is recoloured from it at every use with the colours current
  // then.
  std::vector<BYTE> monoTile;  // the 1-bit tile as sent
  LONG tileSide = 0;
  unsigned dashUnit = 1, lineWidth = 1;
  uint32_t dashPattern = 0xFFFFFFFFu;
  unsigned dashOffset = 0, cap = 0, join = 0;
  FLOATL miter = 10.0f;
  bool clipped = false;
  std::vector<RECTL> clipRects;
  // Counts 0x50 and 0x56 records, so glyphs downloaded before one of them are not found by a 0x55
  // record after it.
  unsigned font = 0;  // font records seen: downloads are kept per font
  std::map<std::pair<unsigned, unsigned>, Glyph> downloads;
  // Unlike downloads, this cache is keyed by code alone and survives font changes.
  std::map<unsigned, Glyph> cached;  // 0x53 glyphs by code

  // Keeps only the first failure, and returns false so that callers can write return p.Fail(...)
  // as their own result.
  bool Fail(size_t at, const std::string& why) {
    if (error.empty()) {
      error = why;
      errorOffset = at;
    }
    return false;
  }
};

// The colour of a drawing: ROP3 0xFF paints black, 0x00 white.
BYTE GdiRop(BYTE rop3) { return rop3 == 0xFF ? 0x00 : rop3 == 0x00 ? 0xFF : rop3; }

// A ROP3 with the source replaced by the pattern: a record without pixels
// draws the brush as both.
BYTE PatternAsSource(BYTE rop3) {
  // For each pattern and destination bit it reads the table entry where source equals pattern and
  // sets it for both source values. For example, 0xCC (source copy) becomes 0xF0 (pattern copy).
  BYTE out = 0;
  for (int p = 0; p < 2; p++)
    for (int s = 0; s < 2; s++)
      for (int d = 0; d < 2; d++)
        if ((rop3 >> (p << 2 | p << 1 | d)) & 1) out |= static_cast<BYTE>(1 << (p << 2 | s << 1 | d));
  return out;
}

// The mix of a ROP3 without source (R2_* of the pattern and destination).
MIX MixOf(BYTE rop3) {
  // t is a 4-bit truth table with the pattern as bit 1 and the destination as bit 0, and the R2
  // code is t + 1. For example, 0xCC becomes 0xF0, giving t = 12 and mix 13 (copy pen) in both the
  // foreground and background bytes.
  rop3 = PatternAsSource(rop3);
  unsigned t = 0;
  for (int p = 0; p < 2; p++)
    for (int d = 0; d < 2; d++)
      if ((rop3 >> (p << 2 | d)) & 1) t |= 1u << (p << 1 | d);
  return static_cast<MIX>(t + 1) | static_cast<MIX>(t + 1) << 8;
}

// Frees the engine brush when the drawing that made it returns, on every path.
struct Brush {
  BRUSHOBJ* bo = nullptr;
  ~Brush() {
    if (bo != nullptr) zwin::gdi::DeleteBrush(bo);
  }
};

// The brush of a fill: the tile, or solid in the colour given.
bool MakeBrush(Painter& p, uint32_t solid, bool useTile, Brush* brush) {
  // Without a tile, or when useTile is false, the brush is solid in the given colour.
  if (useTile && p.tile.so != nullptr) {
    // A 1-bit tile takes the colours current at the drawing.
    if (p.tileMono) {
      for (LONG y = 0; y < p.tileSide; y++) {
        BYTE* row = p.tile.Row(y);
        for (LONG x = 0; x < p.tileSide; x++) {
          // Bit index y * side + x. The side is 16, 32 or 64, so each tile row starts on a byte
          // boundary and x % 8 is the bit within its byte.
          bool set = (p.monoTile[static_cast<size_t>(y * p.tileSide + x) / 8] << (x % 8)) & 0x80;
          uint32_t c = set ? p.foreground : p.background;
          row[3 * x] = static_cast<BYTE>(c);
          row[3 * x + 1] = static_cast<BYTE>(c >> 8);
          row[3 * x + 2] = static_cast<BYTE>(c >> 16);
        }
      }
    }
    brush->bo = zwin::gdi::CreatePatternBrushObj(p.tile.handle, nullptr);
  } else {
    brush->bo = zwin::gdi::CreateSolidBrushObj(solid);
  }
  return brush->bo != nullptr;
}

// Frees the clip object at scope exit; a null co means no clipping.
struct Clip {
  CLIPOBJ* co = nullptr;
  ~Clip() {
    if (co != nullptr) zwin::gdi::DeleteClip(co);
  }
};

// The clip of a drawing; false when it leaves nothing.
bool MakeClip(Painter& p, Clip* clip) {
  // Unclipped: co stays null and the drawing covers the whole page.
  if (!p.clipped) return true;
  // A clip that covers nothing: callers treat false as success with nothing drawn.
  if (p.clipRects.empty()) return false;
  clip->co = zwin::gdi::CreateClip(DC_COMPLEX, p.clipRects.data(), static_cast<ULONG>(p.clipRects.size()));
  return clip->co != nullptr;
}

// A fill of rectangle r with the brush and the ROP (the brush as source too).
bool FillRect(Painter& p, RECTL r, Brush& brush, Clip& clip) {
  // Empty rectangles are a successful no-op.
  if (r.left >= r.right || r.top >= r.bottom) return true;
  BYTE rop = PatternAsSource(GdiRop(p.rop3));
  POINTL origin = {0, 0};
  // The same ROP in both bytes of the ROP4 makes the absent mask irrelevant.
  return EngBitBlt(p.picture.so, nullptr, nullptr, clip.co, nullptr, &r, nullptr, nullptr, brush.bo, &origin,
                   static_cast<ROP4>(rop | rop << 8)) != FALSE;
}

// Pattern fills in transparent mode leave the background bits alone: the
// tile's set bits are the mask.
bool FillTransparent(Painter& p, RECTL r, Clip& clip) {
  // Expects a 1-bit tile and an r already cut to the page, so the modulo below is never negative.
  if (r.left >= r.right || r.top >= r.bottom) return true;
  Bitmap mask;
  LONG w = r.right - r.left, h = r.bottom - r.top;
  if (!mask.Make(w, h, BMF_1BPP)) return false;
  std::memset(mask.so->pvBits, 0, mask.so->cjBits);
  for (LONG y = 0; y < h; y++) {
    BYTE* row = mask.Row(y);
    // The tile phase comes from page coordinates, which keeps it aligned with the brush origin {0,
    // 0} that opaque fills use.
    LONG ty = (r.top + y) % p.tileSide;
    for (LONG x = 0; x < w; x++) {
      LONG tx = (r.left + x) % p.tileSide;
      if ((p.monoTile[static_cast<size_t>(ty * p.tileSide + tx) / 8] << (tx % 8)) & 0x80) row[x / 8] |= 0x80 >> (x % 8);
    }
  }
  Brush brush;
  if (!MakeBrush(p, p.foreground, false, &brush)) return false;
  BYTE rop = PatternAsSource(GdiRop(p.rop3));
  POINTL origin = {0, 0}, maskOrigin = {0, 0};
  // High byte 0xAA keeps the destination where the mask is clear, and the low byte applies the ROP
  // with the foreground where the tile bit is set.
  return EngBitBlt(p.picture.so, nullptr, mask.so, clip.co, nullptr, &r, nullptr, &maskOrigin, brush.bo, &origin,
                   static_cast<ROP4>(0xAA00 | rop)) != FALSE;
}

// r cut to the page, compared without arithmetic that could overflow.
RECTL OnPage(const Painter& p, const RECTL& r) {
  // Uses only max and min, so the result may still be empty. For example, {-5, 10, 3000, 20} on a
  // page 2000 wide becomes {0, 10, 2000, 20}.
  RECTL out{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, p.picture.so->sizlBitmap.cx),
            std::min<LONG>(r.bottom, p.picture.so->sizlBitmap.cy)};
  return out;
}

bool Fill(Painter& p, const RECTL& whole) {
  RECTL r = OnPage(p, whole);
  if (r.left >= r.right || r.top >= r.bottom) return true;
  Clip clip;
  // The clip is tested before the fill mode, so an empty clip skips both kinds of fill.
  if (!MakeClip(p, &clip)) return true;
  // Transparent mode applies only to 1-bit tiles; colour tiles and solid fills are drawn opaque.
  if (p.tile.so != nullptr && p.tileMono && p.backMode == 1) return FillTransparent(p, r, clip);
  Brush brush;
  return MakeBrush(p, p.foreground, true, &brush) && FillRect(p, r, brush, clip);
}

// Reads left, top, right and bottom as four signed values at bytes 8 to 23.
bool Rect(const unsigned char* d, size_t length, RECTL* r) {
  if (length < 24) return false;
  *r = RECTL{S32(d + 8), S32(d + 12), S32(d + 16), S32(d + 20)};
  return true;
}

// A path body: figures {count; start x, y; elements}.
bool ReadFigures(const unsigned char* d, size_t length, size_t at, PathSpec* spec) {
  // The body must end exactly at length: leftover bytes fewer than a 12-byte figure header fail.
  // The element count is bounded only by these length checks.
  while (at < length) {
    if (length - at < 12) return false;
    uint32_t count = U32(d + at);
    PathFigure figure;
    figure.start = POINTFIX{S32(d + at + 4), S32(d + at + 8)};
    at += 12;
    for (uint32_t i = 0; i < count; i++) {
      if (length - at < 4) return false;
      uint32_t kind = U32(d + at);
      PathElement e;
      // Kind 0 is a line to one point (12 bytes), and kind 1 is a Bezier with three points (28
      // bytes). A figure holding one of each takes 12 + 12 + 28 = 52 bytes.
      if (kind == 0) {
        if (length - at < 12) return false;
        e.pt[0] = POINTFIX{S32(d + at + 4), S32(d + at + 8)};
        at += 12;
      } else if (kind == 1) {
        if (length - at < 28) return false;
        e.bezier = true;
        for (int k = 0; k < 3; k++) e.pt[k] = POINTFIX{S32(d + at + 4 + 8 * k), S32(d + at + 8 + 8 * k)};
        at += 28;
      } else {
        return false;
      }
      figure.elements.push_back(e);
    }
    spec->figures.push_back(figure);
  }
  return true;
}

// Closes every figure of a path drawn closed.
void CloseAll(PathSpec* spec) {
  for (PathFigure& f : spec->figures) f.closed = true;
}

// The clip of a path: the pixels its alternate-rule fill covers, as runs.
bool ClipToPath(Painter& p, const PathSpec& spec, const RECTL& bounds) {
  // Set before any test, so a failure or a path off the page leaves an empty clip and later
  // drawings paint nothing until a 0x37 record.
  p.clipped = true;
  p.clipRects.clear();
  // One pixel round the bounds, cut to the page.
  auto clamp = [](long long v, long long high) { return static_cast<LONG>(std::clamp<long long>(v, 0, high)); };
  const LONG cx = p.picture.so->sizlBitmap.cx, cy = p.picture.so->sizlBitmap.cy;
  // 64-bit arithmetic keeps the one-pixel margin from overflowing at the LONG limits.
  RECTL b{clamp(static_cast<long long>(bounds.left) - 1, cx), clamp(static_cast<long long>(bounds.top) - 1, cy),
          clamp(static_cast<long long>(bounds.right) + 1, cx), clamp(static_cast<long long>(bounds.bottom) + 1, cy)};
  if (b.left >= b.right || b.top >= b.bottom) return true;
  LONG w = b.right - b.left, h = b.bottom - b.top;
  Bitmap scratch;
  if (!scratch.Make(w, h, BMF_24BPP)) return false;
  RECTL whole = {0, 0, w, h};
  EngEraseSurface(scratch.so, &whole, 0xFFFFFF);
  PathSpec shifted = spec;
  // Moves a 28.4 fixed-point coordinate by a whole number of pixels (16 units each), clamped into
  // 32 bits.
  auto shift = [](FIX v, LONG by) {
    return static_cast<FIX>(std::clamp<long long>(static_cast<long long>(v) - by * 16ll, INT32_MIN, INT32_MAX));
  };
  for (PathFigure& f : shifted.figures) {
    f.start.x = shift(f.start.x, b.left);
    f.start.y = shift(f.start.y, b.top);
    for (PathElement& e : f.elements)
      for (POINTFIX& pt : e.pt) {
        pt.x = shift(pt.x, b.left);
        pt.y = shift(pt.y, b.top);
      }
  }
  // Filling needs closed figures whatever the record's closed flag said.
  CloseAll(&shifted);
  PATHOBJ* path = zwin::gdi::CreatePath(shifted);
  BRUSHOBJ* black = zwin::gdi::CreateSolidBrushObj(0);
  POINTL origin = {0, 0};
  bool ok = path != nullptr && black != nullptr &&
            EngFillPath(scratch.so, path, nullptr, black, &origin, 0x0D0D, FP_ALTERNATEMODE) != FALSE;
  if (path != nullptr) EngDeletePath(path);
  if (black != nullptr) zwin::gdi::DeleteBrush(black);
  if (!ok) return false;
  for (LONG y = 0; y < h; y++) {
    const BYTE* row = scratch.Row(y);
    for (LONG x = 0; x < w;) {
      if (row[3 * x] != 0) {
        x++;
        continue;
      }
      LONG end = x;
      while (end < w && row[3 * end] == 0) end++;
      // Each black run becomes a one-row rectangle in page coordinates. Black pixels 3 to 6 of row
      // y give {b.left + 3, b.top + y, b.left + 7, b.top + y + 1}.
      p.clipRects.push_back(RECTL{b.left + x, b.top + y, b.left + end, b.top + y + 1});
      x = end;
    }
  }
  return true;
}

// The line attributes of a stroke: width 1 cosmetic, else geometric; the
// dash pattern times its unit, from the offset.
void LineOf(const Painter& p, LINEATTRS* line, std::vector<FLOAT_LONG>* style) {
  *line = LINEATTRS{};
  // Width 1 stays cosmetic, with an integer width; anything wider is geometric, with a float
  // width.
  bool geometric = p.lineWidth > 1;
  line->fl = geometric ? LA_GEOMETRIC : 0;
  line->iJoin = p.join == 0 ? JOIN_ROUND : p.join == 1 ? JOIN_BEVEL : JOIN_MITER;
  line->iEndCap = p.cap == 0 ? ENDCAP_ROUND : p.cap == 1 ? ENDCAP_BUTT : ENDCAP_SQUARE;
  if (geometric) {
    line->elWidth.e = static_cast<FLOATL>(p.lineWidth);
  } else {
    line->elWidth.l = 1;
  }
  line->eMiterLimit = p.miter;
  // Both the all-ones and the all-zeros patterns leave the line unstyled.
  if (p.dashPattern == 0xFFFFFFFFu || p.dashPattern == 0) return;
  // Runs of the pattern from the offset, ink first (a leading gap is a
  // zero-length dash).
  unsigned start = p.dashOffset % 32;
  // Bits are read from the most significant end, starting at the offset and wrapping past bit 0.
  auto bit = [&](unsigned i) { return (p.dashPattern >> (31 - (start + i) % 32)) & 1; };
  std::vector<unsigned> runs;
  unsigned current = 1, n = 0;
  for (unsigned i = 0; i < 32; i++) {
    if (bit(i) == current) {
      n++;
    } else {
      runs.push_back(n);
      current = bit(i);
      n = 1;
    }
  }
  runs.push_back(n);
  // The list must alternate ink and gap, so an odd count gets a closing zero. With pattern
  // 0xFF00FF00 and offset 4 the runs are 4, 8, 8, 8, 4, then 0; each is multiplied by the dash
  // unit.
  if (runs.size() % 2 != 0) runs.push_back(0);
  for (unsigned r : runs) {
    FLOAT_LONG v;
    if (geometric) {
      v.e = static_cast<FLOATL>(r * p.dashUnit);
    } else {
      v.l = static_cast<LONG>(r * p.dashUnit);
    }
    style->push_back(v);
  }
  line->cstyle = static_cast<ULONG>(style->size());
  // pstyle points into *style, so the vector must outlive every use of line, as it does in Stroke.
  line->pstyle = style->data();
  line->fl |= LA_STYLED;
}

bool Stroke(Painter& p, PATHOBJ* path, Clip& clip, uint32_t colour) {
  Brush brush;
  // Strokes are always solid in the given colour and never use the tile.
  if (!MakeBrush(p, colour, false, &brush)) return false;
  LINEATTRS line;
  std::vector<FLOAT_LONG> style;
  LineOf(p, &line, &style);
  XFORMOBJ* xform = zwin::gdi::CreateXform(zwin::gdi::IdentityXform());
  POINTL origin = {0, 0};
  BOOL ok = EngStrokePath(p.picture.so, path, clip.co, xform, brush.bo, &origin, &line, MixOf(GdiRop(p.rop3)));
  zwin::gdi::DeleteXform(xform);
  return ok != FALSE;
}

bool Path(Painter& p, const ZjRecord& r) {
  const unsigned char* d = r.data;
  if (r.length < 28) return p.Fail(r.offset, "path record too short");
  // Mode 0 strokes in the foreground, 1 and 2 fill with the alternate and winding rules, 3 and 4
  // fill the same way and then stroke in the third colour, and 5 sets the clip.
  BYTE mode = d[2] & 0x07;
  bool closed = (d[2] & 0x08) != 0;
  PathSpec spec;
  // Figures are parsed before the mode is checked, so a record bad in both ways reports its
  // figures.
  if (!ReadFigures(d, r.length, 28, &spec)) return p.Fail(r.offset, "malformed path figures");
  if (mode > 5) return p.Fail(r.offset, "unknown path drawing mode");
  if (closed) CloseAll(&spec);
  RECTL bounds{S32(d + 8), S32(d + 12), S32(d + 16), S32(d + 20)};
  if (mode == 5) {
    if (!ClipToPath(p, spec, bounds)) return p.Fail(r.offset, "the clip path could not be painted");
    return true;
  }
  Clip clip;
  if (!MakeClip(p, &clip)) return true;
  PATHOBJ* path = zwin::gdi::CreatePath(spec);
  if (path == nullptr) return p.Fail(r.offset, "the path could not be made");
  bool ok = true;
  if (mode != 0) {
    // The fill uses a closed copy, while the stroke keeps the figures open unless bit 3 closed
    // them.
    PathSpec filled = spec;
    CloseAll(&filled);
    PATHOBJ* fillPath = zwin::gdi::CreatePath(filled);
    Brush brush;
    POINTL origin = {0, 0};
    FLONG rule = (mode == 2 || mode == 4) ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    ok = fillPath != nullptr && MakeBrush(p, p.foreground, true, &brush) &&
         EngFillPath(p.picture.so, fillPath, clip.co, brush.bo, &origin, MixOf(GdiRop(p.rop3)), rule) != FALSE;
    if (fillPath != nullptr) EngDeletePath(fillPath);
  }
  // Runs only after a successful fill, so a failed fill is not followed by a stroke.
  if (ok && (mode == 0 || mode >= 3)) ok = Stroke(p, path, clip, mode == 0 ? p.foreground : p.third);
  EngDeletePath(path);
  return ok ? true : p.Fail(r.offset, "the engine could not draw the path");
}

bool Spans(Painter& p, const ZjRecord& r) {
  const unsigned char* d = r.data;
  if (r.length < 24) return p.Fail(r.offset, "spans record too short");
  // Bit 4 selects 12-byte entries of three signed 32-bit values (y, x0, x1) instead of 6-byte
  // entries of three unsigned 16-bit ones.
  bool wide = (d[2] & 0x10) != 0;
  RECTL target{S32(d + 8), S32(d + 12), S32(d + 16), S32(d + 20)};
  size_t each = wide ? 12 : 6;
  Clip clip;
  if (!MakeClip(p, &clip)) return true;
  Brush brush;
  if (!MakeBrush(p, p.foreground, true, &brush)) return p.Fail(r.offset, "no brush");
  // The byte count at offset 4 is measured from the record's start and capped at its length;
  // entries begin at byte 24.
  size_t bytes = std::min<size_t>(U32(d + 4), r.length);
  for (size_t at = 24; at + each <= bytes; at += each) {
    long long y = wide ? S32(d + at) : static_cast<LONG>(U16(d + at));
    long long x0 = wide ? S32(d + at + 4) : static_cast<LONG>(U16(d + at + 2));
    long long x1 = wide ? S32(d + at + 8) : static_cast<LONG>(U16(d + at + 4));
    if (x1 < x0) continue;
    auto clamp = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    // x1 is inclusive, and the arithmetic is 64-bit so x1 + 1 cannot overflow. A narrow entry 5,
    // 10, 12 gives {10, 5, 13, 6} before the cut to the target and the page.
    RECTL span = OnPage(p, RECTL{std::max<LONG>(clamp(x0), target.left), std::max<LONG>(clamp(y), target.top),
                                 std::min<LONG>(clamp(x1 + 1), target.right), std::min<LONG>(clamp(y + 1), target.bottom)});
    if (!FillRect(p, span, brush, clip)) return p.Fail(r.offset, "the engine could not fill a span");
  }
  return true;
}

// The source pixels of an image record as a 24-bit bitmap: palette blue
// first, indices as grey without one.
bool ImageSource(const ZjImage& image, Bitmap* source) {
  if (!source->Make(image.pixelsPerRow, image.rows, BMF_24BPP)) return false;
  // Low nibble 0 is 1-bit, 1 is 4-bit with the high nibble first, 2 is 8-bit, and anything else
  // copies 3 bytes a pixel as they are.
  unsigned kind = image.format0 & 0xF;
  // Bit 4 of format0 turns the palette off even when one is present.
  bool usePalette = image.palette != nullptr && (image.format0 & 0x10) == 0;
  for (LONG y = 0; y < image.rows; y++) {
    const unsigned char* row = image.bits + static_cast<size_t>(y) * image.rowBytes;
    BYTE* out = source->Row(y);
    for (LONG x = 0; x < image.pixelsPerRow; x++) {
      unsigned index = 0;
      BYTE bgr[3];
      if (kind == 0) {
        index = (row[x / 8] >> (7 - x % 8)) & 1;
      } else if (kind == 1) {
        index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      } else if (kind == 2) {
        index = row[x];
      } else {
        std::memcpy(out + 3 * x, row + 3 * x, 3);
        continue;
      }
      if (usePalette) {
        const unsigned char* entry = image.palette + 3 * index;
        bgr[0] = entry[0];
        bgr[1] = entry[1];
        bgr[2] = entry[2];
      } else {
        // Without a palette, 4-bit indices are scaled by 17, so index 15 becomes 255.
        BYTE g = static_cast<BYTE>(kind == 0 ? (index ? 255 : 0) : kind == 1 ? index * 17 : index);
        bgr[0] = bgr[1] = bgr[2] = g;
      }
      std::memcpy(out + 3 * x, bgr, 3);
    }
  }
  return true;
}

bool Image(Painter& p, const ZjRecord& r) {
  ZjImage image;
  if (!ZjReadImage(&r, &image)) return p.Fail(r.offset, "malformed image record");
  if (image.width == 0 || image.height == 0) return true;
  // The budget limits the source pixels decoded, not the destination area.
  if (static_cast<unsigned long long>(image.pixelsPerRow) * image.rows > p.budget)
    return p.Fail(r.offset, "image above the pixel budget");
  Clip clip;
  if (!MakeClip(p, &clip)) return true;
  Bitmap source;
  if (!ImageSource(image, &source)) return p.Fail(r.offset, "no bitmap for the image");
  // A negative width or height mirrors.
  auto L = [](long v) { return static_cast<LONG>(v); };
  RECTL dest{L(image.x), L(image.y), L(image.x + image.width), L(image.y + image.height)};
  RECTL src{L(image.sourceX), L(image.sourceY), L(image.sourceX + image.pixelsPerRow), L(image.sourceY + image.rows)};
  Brush brush;
  if (!MakeBrush(p, p.foreground, true, &brush)) return p.Fail(r.offset, "no brush");
  BYTE rop = GdiRop(p.rop3);
  POINTL origin = {0, 0};
  BOOL ok;
  // Same size uses a plain blit from the source offset; any other size, including a mirrored one,
  // goes through the stretch call.
  if (image.width == image.pixelsPerRow && image.height == image.rows) {
    POINTL from = {L(image.sourceX), L(image.sourceY)};
    ok = EngBitBlt(p.picture.so, source.so, nullptr, clip.co, nullptr, &dest, &from, nullptr, brush.bo, &origin,
                   static_cast<ROP4>(rop | rop << 8));
  } else {
    ok = EngStretchBltROP(p.picture.so, source.so, nullptr, clip.co, nullptr, nullptr, &origin, &dest, &src, nullptr,
                          COLORONCOLOR, brush.bo, static_cast<ROP4>(rop | rop << 8));
  }
  return ok ? true : p.Fail(r.offset, "the engine could not draw the image");
}

bool Pattern(Painter& p, const ZjRecord& r) {
  const unsigned char* d = r.data;
  if (r.length < 8) return p.Fail(r.offset, "pattern record too short");
  unsigned n = U16(d + 4);
  // Any 0x40 record drops the previous tile before its checks, so a rejected pattern also leaves
  // fills solid.
  p.tile.Reset();
  p.monoTile.clear();
  // A zero byte count selects solid fills.
  if (n == 0) return true;
  if (6u + n > r.length) return p.Fail(r.offset, "pattern data past the record");
  bool colour = (d[1] & 0x01) != 0;
  LONG side = d[2];
  if (side != 16 && side != 32 && side != 64) return p.Fail(r.offset, "pattern side not 16, 32 or 64");
  // For example, a 1-bit tile of side 32 needs 128 bytes and a colour tile of side 16 needs 768
  // bytes.
  if (n != static_cast<unsigned>(colour ? side * side * 3 : side * side / 8))
    return p.Fail(r.offset, "pattern data length does not fit its side");
  // The tile bitmap is always 24-bit; for a 1-bit tile MakeBrush fills it at each use.
  if (!p.tile.Make(side, side, BMF_24BPP)) return p.Fail(r.offset, "no bitmap for the pattern");
  p.tileSide = side;
  p.tileMono = !colour;
  const unsigned char* bits = d + 6;
  if (!colour) p.monoTile.assign(bits, bits + n);
  if (colour) {
    for (LONG y = 0; y < side; y++) std::memcpy(p.tile.Row(y), bits + 3 * y * side, static_cast<size_t>(3 * side));
  }
  return true;
}

// Glyph bitmap data: raw rows, or packed runs (docs/zelm-job-format.md).
bool GlyphRows(const unsigned char* data, size_t length, unsigned form, LONG width, LONG height, Glyph* glyph) {
  glyph->width = width;
  glyph->height = height;
  // Both forms produce whole rows of (width + 7) / 8 bytes, zero-filled first so that bytes the
  // packed form skips stay clear.
  size_t rowBytes = static_cast<size_t>(width + 7) / 8;
  size_t total = rowBytes * static_cast<size_t>(height);
  glyph->rows.assign(total, 0);
  if (form == 0) {
    // Raw form: only the first total bytes are used, and any extra data is ignored.
    if (length < total) return false;
    std::memcpy(glyph->rows.data(), data, total);
    return true;
  }
  if (form != 2) return false;
  size_t at = 0, out = 0;
  // A field at its maximum continues with following bytes, each added in turn, until one is below
  // 255. Zeros field 15 followed by bytes 255 and 3 means 273.
  auto extended = [&](size_t base, size_t* value) {
    *value = base;
    for (;;) {
      if (at >= length) return false;
      BYTE b = data[at++];
      *value += b;
      if (b != 255) return true;
    }
  };
  while (at < length) {
    BYTE head = data[at++];
    // Bit 7 selects a repeat, bits 3-6 count zero bytes to skip, and bits 0-2 give the run. Head
    // 0x92 skips 2 bytes, then writes 4 copies of the next byte.
    size_t zeros = (head >> 3) & 0x0F, v = head & 0x07;
    if (zeros == 15 && !extended(15, &zeros)) return false;
    if (v == 7 && !extended(7, &v)) return false;
    bool repeat = (head & 0x80) != 0;
    size_t run = repeat ? v + 2 : v + 1;
    // out never passes total, so these subtractions cannot wrap, and output longer than the glyph
    // fails.
    if (zeros > total - out) return false;
    out += zeros;
    if (run > total - out) return false;
    if (repeat) {
      if (at >= length) return false;
      std::memset(glyph->rows.data() + out, data[at++], run);
    } else {
      if (run > length - at) return false;
      std::memcpy(glyph->rows.data() + out, data + at, run);
      at += run;
    }
    out += run;
  }
  return true;
}

// A glyph's set bits in the text colour with its top-left at (x, y).
bool DrawGlyph(Painter& p, const Glyph& glyph, long long x, long long y) {
  if (glyph.width <= 0 || glyph.height <= 0) return true;
  // Wholly off the page: nothing to draw (and no coordinate to overflow).
  if (x >= p.picture.so->sizlBitmap.cx || y >= p.picture.so->sizlBitmap.cy || x + glyph.width <= 0 ||
      y + glyph.height <= 0)
    return true;
  Clip clip;
  if (!MakeClip(p, &clip)) return true;
  Bitmap mask;
  if (!mask.Make(glyph.width, glyph.height, BMF_1BPP)) return false;
  size_t rowBytes = static_cast<size_t>(glyph.width + 7) / 8;
  for (LONG row = 0; row < glyph.height; row++)
    std::memcpy(mask.Row(row), glyph.rows.data() + row * rowBytes, rowBytes);
  Brush brush;
  if (!MakeBrush(p, p.foreground, false, &brush)) return false;
  RECTL dest{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + glyph.width),
             static_cast<LONG>(y + glyph.height)};
  POINTL origin = {0, 0}, maskOrigin = {0, 0};
  // ROP4 0xAAF0 copies the solid foreground where mask bits are set and keeps the page elsewhere,
  // ignoring the current ROP and background mode.
  return EngBitBlt(p.picture.so, nullptr, mask.so, clip.co, nullptr, &dest, nullptr, &maskOrigin, brush.bo, &origin,
                   0xAAF0) != FALSE;
}

bool GlyphString(Painter& p, const ZjRecord& r) {
  const unsigned char* d = r.data;
  if (r.length < 64) return p.Fail(r.offset, "glyph record too short");
  BYTE flags = d[2];
  LONG refX = S32(d + 24), refY = S32(d + 28);
  LONG originX = S32(d + 36), originY = S32(d + 40);
  LONG width = S32(d + 44), height = S32(d + 48);
  uint32_t dataLength = U32(d + 52);
  unsigned code = U16(d + 60), form = U16(d + 62);
  // Header sizes are checked even when the cached glyph is used, although that glyph is drawn at
  // its own stored size.
  if (width < 0 || height < 0 || width > 0x4000 || height > 0x4000) return p.Fail(r.offset, "glyph size out of range");
  if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > p.budget)
    return p.Fail(r.offset, "glyph above the pixel budget");
  Glyph glyph;
  if ((flags & 0x40) != 0) {
    auto it = p.cached.find(code);
    if (it == p.cached.end()) return p.Fail(r.offset, "glyph " + std::to_string(code) + " used before it was sent");
    glyph = it->second;
  } else {
    if (dataLength > r.length - 64) return p.Fail(r.offset, "glyph data past the record");
    if (!GlyphRows(d + 64, dataLength, form, width, height, &glyph)) return p.Fail(r.offset, "malformed glyph data");
    // Only 0x53 records fill the cache; 0x57 glyphs are drawn once and dropped, and a repeated
    // code replaces the earlier entry.
    if (r.opcode == 0x53) p.cached[code] = glyph;
  }
  // The bitmap origin is on the page already; the reference point only places the pen.
  (void)refX;
  (void)refY;
  return DrawGlyph(p, glyph, originX, originY) ? true
                                                            : p.Fail(r.offset, "the engine could not draw a glyph");
}

bool Download(Painter& p, const ZjRecord& r) {
  const unsigned char* d = r.data;
  if (r.length < 28) return p.Fail(r.offset, "download record too short");
  uint32_t dataLength = U32(d + 8);
  LONG width = S32(d + 12), height = S32(d + 16);
  unsigned code = U16(d + 24), form = U16(d + 26);
  if (width < 0 || height < 0 || width > 0x4000 || height > 0x4000) return p.Fail(r.offset, "glyph size out of range");
  if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > p.budget)
    return p.Fail(r.offset, "glyph above the pixel budget");
  if (dataLength > r.length - 28) return p.Fail(r.offset, "glyph data past the record");
  Glyph glyph;
  if (!GlyphRows(d + 28, dataLength, form, width, height, &glyph)) return p.Fail(r.offset, "malformed glyph data");
  // Stored under the current font count, replacing any glyph sent earlier with the same code in
  // the same font.
  p.downloads[{p.font, code}] = glyph;
  return true;
}

bool Positions(Painter& p, const ZjRecord& r) {
  const unsigned char* d = r.data;
  if (r.length < 36) return p.Fail(r.offset, "positions record too short");
  uint32_t count = U32(d + 32);
  // Compares by division, so a large count cannot overflow 36 + 6 * count.
  if (count > (r.length - 36) / 6) return p.Fail(r.offset, "positions past the record");
  long long x = S32(d + 24), y = S32(d + 28);
  for (uint32_t i = 0; i < count; i++) {
    const unsigned char* e = d + 36 + 6 * i;
    // The pen moves before each glyph, so the first glyph lands at start plus its delta. From
    // (100, 200), the entries (+10, 0) and (+12, 0) place glyphs at (110, 200) and (122, 200).
    x += S16(e);
    y += S16(e + 2);
    unsigned code = U16(e + 4);
    auto it = p.downloads.find({p.font, code});
    if (it == p.downloads.end()) return p.Fail(r.offset, "glyph " + std::to_string(code) + " used before it was sent");
    if (!DrawGlyph(p, it->second, x, y)) return p.Fail(r.offset, "the engine could not draw a glyph");
  }
  return true;
}

// A frame one pixel wide round r in the text colour.
bool Frame(Painter& p, const RECTL& r) {
  if (r.left >= r.right || r.top >= r.bottom) return true;
  Clip clip;
  if (!MakeClip(p, &clip)) return true;
  Brush brush;
  if (!MakeBrush(p, p.foreground, false, &brush)) return false;
  BYTE saved = p.rop3;
  // 0xF0 passes unchanged through both GdiRop and PatternAsSource, so the sides are a plain copy
  // whatever ROP is current; the saved ROP is restored afterwards.
  p.rop3 = 0xF0;
  const RECTL sides[4] = {{r.left, r.top, r.right, r.top + 1},
                          {r.left, r.bottom - 1, r.right, r.bottom},
                          {r.left, r.top, r.left + 1, r.bottom},
                          {r.right - 1, r.top, r.right, r.bottom}};
  bool ok = true;
  for (const RECTL& s : sides) ok = ok && FillRect(p, s, brush, clip);
  p.rop3 = saved;
  return ok;
}

bool Character(Painter& p, const ZjRecord& r) {
  const unsigned char* d = r.data;
  if (r.length < 36) return p.Fail(r.offset, "character record too short");
  RECTL box{S32(d + 8), S32(d + 12), S32(d + 16), S32(d + 20)};
  // Only mode 1 with bytes past the 40-byte header is an outline; anything else draws the box
  // frame.
  if (d[2] == 1 && r.length > 40) {
    // An outline: filled in the text colour.
    PathSpec spec;
    if (!ReadFigures(d, r.length, 40, &spec)) return p.Fail(r.offset, "malformed outline");
    CloseAll(&spec);
    Clip clip;
    if (!MakeClip(p, &clip)) return true;
    PATHOBJ* path = zwin::gdi::CreatePath(spec);
    Brush brush;
    POINTL origin = {0, 0};
    bool ok = path != nullptr && MakeBrush(p, p.foreground, false, &brush) &&
              EngFillPath(p.picture.so, path, clip.co, brush.bo, &origin, 0x0D0D, FP_WINDINGMODE) != FALSE;
    if (path != nullptr) EngDeletePath(path);
    return ok ? true : p.Fail(r.offset, "the engine could not fill the outline");
  }
  return Frame(p, box) ? true : p.Fail(r.offset, "the engine could not draw the box");
}

// Record callback for ZjWalk. It returns 1 to go on and 0 on failure, and the first message
// recorded by Fail is the one ZjPaintPage reports.
int PaintRecord(void* context, const ZjRecord* record) {
  auto* p = static_cast<Painter*>(context);
  if (record->page != p->page || p->ended) return 1;
  const ZjRecord& r = *record;
  const unsigned char* d = r.data;
  if (r.opcode == 0x60) {
    if (r.length < 16) return p->Fail(r.offset, "page-begin record too short");
    LONG width = S32(d + 4), height = S32(d + 8);
    if (width <= 0 || height <= 0 || width > kZjPageSideDotsMax || height > kZjPageSideDotsMax)
      return p->Fail(r.offset, "page size out of range");
    if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > p->budget)
      return p->Fail(r.offset, "page of " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels above the budget");
    // A second 0x60 for the same page before its end replaces the bitmap with a fresh white one.
    if (!p->picture.Make(width, height, BMF_24BPP)) return p->Fail(r.offset, "no bitmap for the page");
    RECTL whole{0, 0, width, height};
    EngEraseSurface(p->picture.so, &whole, 0xFFFFFF);
    p->begun = true;
    return 1;
  }
  if (!p->begun) return 1;
  switch (r.opcode) {
    case 0x61: p->ended = true; return 1;
    case 0x30: {
      // d[1] is checked against the record's length before it bounds the optional background and
      // third colours.
      if (r.length < 8 || d[1] > r.length) return p->Fail(r.offset, "colour record too short");
      p->foreground = Rgb(d + 4);
      size_t at = 7;
      if ((d[2] & 0x08) != 0 && at + 3 <= d[1]) {
        p->background = Rgb(d + at);
        at += 3;
      }
      if ((d[2] & 0x10) != 0 && at + 3 <= d[1]) p->third = Rgb(d + at);
      // Bit 3 marks a background colour and bit 4 a third colour, each present only if it fits
      // within d[1] bytes.
      p->textColours = (d[2] & 0x40) != 0;
      return 1;
    }
    case 0x31: p->rop3 = d[1]; return 1;
    case 0x32: p->backMode = d[1]; return 1;
    case 0x33:
      if (r.length < 8) return p->Fail(r.offset, "line style record too short");
      p->dashUnit = std::max<unsigned>(d[1], 1);
      p->lineWidth = std::max<unsigned>(U16(d + 2), 1);
      p->dashPattern = U32(d + 4);
      return 1;
    case 0x34: p->dashOffset = d[1]; return 1;
    case 0x35: p->cap = d[1]; return 1;
    case 0x36:
      if (r.length < 8) return p->Fail(r.offset, "line join record too short");
      p->join = d[1];
      // The miter limit has 8 fractional bits: 2560 gives 10.0, the default.
      p->miter = static_cast<FLOATL>(U32(d + 4)) / 256.0f;
      return 1;
    case 0x37:
      p->clipped = false;
      p->clipRects.clear();
      return 1;
    case 0x10: {
      RECTL rect;
      if (!Rect(d, r.length, &rect)) return p->Fail(r.offset, "rectangle record too short");
      // Mode 5 replaces the clip with this rectangle; an empty one leaves a clip that draws
      // nothing.
      if (d[2] == 5) {
        p->clipped = true;
        p->clipRects.assign(1, rect);
        if (rect.left >= rect.right || rect.top >= rect.bottom) p->clipRects.clear();
        return 1;
      }
      return Fill(*p, rect) ? 1 : p->Fail(r.offset, "the engine could not fill the rectangle");
    }
    case 0x11:
    case 0x12: return Path(*p, r) ? 1 : 0;
    case 0x13: return Spans(*p, r) ? 1 : 0;
    case 0x20: return Image(*p, r) ? 1 : 0;
    case 0x40: return Pattern(*p, r) ? 1 : 0;
    case 0x50:
    case 0x56: p->font++; return 1;
    case 0x51: return Character(*p, r) ? 1 : 0;
    case 0x52: {
      RECTL box;
      if (!Rect(d, r.length, &box)) return p->Fail(r.offset, "string record too short");
      return Frame(*p, box) ? 1 : p->Fail(r.offset, "the engine could not draw the box");
    }
    case 0x53:
    case 0x57: return GlyphString(*p, r) ? 1 : 0;
    case 0x54: return Download(*p, r) ? 1 : 0;
    case 0x55: return Positions(*p, r) ? 1 : 0;
    // Any other opcode inside the page fails it.
    default: return p->Fail(r.offset, "unknown record");
  }
}

// Block callback that accepts every block; all the work is done per record.
int KeepBlocks(void*, const ZjBlock*) { return 1; }

}  // namespace

int ZjPaintPage(const unsigned char* job, size_t size, unsigned page, unsigned long long pixelBudget,
                HSURF* picture, std::string* error) {
  // Without both outputs, nothing is written and painting fails.
  if (picture == nullptr || error == nullptr) return 0;
  *picture = nullptr;
  error->clear();
  Painter p;
  p.page = page;
  p.budget = pixelBudget;
  ZjWalker walker = {&p, KeepBlocks, PaintRecord};
  int walked = ZjWalk(job, size, &walker);
  // A painter error is reported first, with its record offset, even when the walk also failed.
  if (!p.error.empty()) {
    *error = "record at " + std::to_string(p.errorOffset) + " of page " + std::to_string(page) + ": " + p.error;
    return 0;
  }
  if (!walked) {
    *error = "malformed job";
    return 0;
  }
  // Failing pages drop the bitmap in the Painter's destructor, so *picture stays null; a page
  // without an end record still succeeds.
  if (!p.begun) {
    *error = "no page " + std::to_string(page);
    return 0;
  }
  *picture = p.picture.Release();
  return 1;
}
