// Playing one drawing operation as GDI plays it: the objects built from the
// description in the destination's colour format, the driver's hooked
// function when the surface hooks it, else the engine; FALSE from the driver
// makes GDI simplify (flatten Béziers, widen the pen into a path, split a
// stroke-and-fill) and finally draw with the engine; only DDI_ERROR fails.
#include <algorithm>
#include <cmath>

#include "gdi/colour.h"
#include "gdi/draw.h"
#include "gdi/harness_int.h"
#include "gdi/pixels.h"
#include "gdi/xlate.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/objects.h"

using zwin::gdi::BitmapSpec;
using zwin::gdi::BrushSpec;
using zwin::gdi::DrawKind;
using zwin::gdi::DrawOp;
using zwin::gdi::OpOutcome;
using zwin::gdi::PathSpec;

namespace zwin_gdi {
namespace {

enum class Answer { Done, Declined, Failed };

Answer Judge(BOOL r) {
  // DDI_ERROR is non-zero, so it must be tested before the truth test below, which would take it
  // as success.
  if (r == static_cast<BOOL>(DDI_ERROR)) return Answer::Failed;
  return r ? Answer::Done : Answer::Declined;
}

template <typename F>
F Fn(const PlayTarget& t, ULONG index) {
  // Fn checks no hook bit. PlayText relies on that to find DrvGetGlyphMode, which has no hook
  // flag.
  if (!t.driver || !t.table || index >= kTableSize) return nullptr;
  // The table entry is cast through a plain function pointer type into the wanted signature.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(t.table[index]));
}

bool Hooked(const PlayTarget& t, FLONG hook, ULONG index) {
  // A driver call needs both the surface's hook bit and a non-null table entry.
  return t.driver && (t.hooks & hook) && t.table && t.table[index];
}

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  // out is written even when the result is false; true means a positive area.
  return out->left < out->right && out->top < out->bottom;
}

// Only a zero width or height counts as empty; a rectangle with swapped corners is not empty here.
bool Empty(const RECTL& r) { return r.left == r.right || r.top == r.bottom; }

RECTL Shift(const RECTL& r, POINTL o) { return RECTL{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y}; }
POINTL Shift(POINTL p, POINTL o) { return POINTL{p.x - o.x, p.y - o.y}; }

RECTL Unite(const RECTL& a, const RECTL& b) {
  // An empty or inverted side is ignored, so uniting with {0,0,0,0} gives the other rectangle.
  if (a.left >= a.right || a.top >= a.bottom) return b;
  if (b.left >= b.right || b.top >= b.bottom) return a;
  return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

void Fail(OpOutcome* o) {
  o->failed = true;
  // The error is read at this point, so callers set it before calling Fail.
  o->error = GetLastError();
}

HPALETTE DevicePalette(const PlayTarget& t) {
  Device* d = DeviceOfHandle(t.hdev);
  // This is null until SetEngineDevice has marked the device known.
  return d && d->known ? d->info.hpalDefault : nullptr;
}

// The palette of a bitmap of the description.
HPALETTE PaletteFor(const BitmapSpec& b) {
  ULONG bpp = FormatBits(b.format);
  if (IsIndexed(b.format)) {
    // Given entries are capped at 256. Without entries, a grey ramp of 2^bpp entries is built. For
    // example, at 4 bits per pixel n=16 and entry 1 is 1*255/15 = 17, so 0x111111.
    ULONG n = b.palette.empty() ? (1u << bpp) : static_cast<ULONG>(std::min<size_t>(b.palette.size(), 256));
    std::vector<ULONG> entries(n);
    for (ULONG i = 0; i < n; ++i) {
      ULONG rgb = b.palette.empty() ? (n > 1 ? i * 255 / (n - 1) : 0) * 0x010101u : b.palette[i];
      entries[i] = SwapRedBlue(rgb & 0xFFFFFFu);  // a PALETTEENTRY: red in the low byte
    }
    return EngCreatePalette(PAL_INDEXED, n, entries.data(), 0, 0, 0);
  }
  // 16-bit bitmaps use 5-5-5 masks; every format not handled above gets a BGR palette.
  if (b.format == BMF_16BPP) return EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x7C00, 0x03E0, 0x001F);
  return EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
}

SURFOBJ* MakeBitmap(const BitmapSpec& b, PreparedOp* p, HPALETTE* pal) {
  // The pixel list must hold exactly cx*cy values.
  if (b.cx <= 0 || b.cy <= 0 || b.pixels.size() != static_cast<size_t>(b.cx) * static_cast<size_t>(b.cy)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{b.cx, b.cy}, 0, b.format, BMF_TOPDOWN, nullptr));
  if (!h) return nullptr;
  // Each object is recorded in p as soon as it exists, so ReleaseOp frees partial work on any
  // later failure.
  p->surfaces.push_back(h);
  SURFOBJ* so = EngLockSurface(h);
  if (!so) return nullptr;
  p->locks.push_back(so);
  Bits bits;
  if (!BitsOf(so, &bits)) return nullptr;
  // The pixels are written from the description before the palette is made and attached.
  for (LONG y = 0; y < b.cy; ++y) WriteRow(bits, 0, y, b.cx, b.pixels.data() + static_cast<size_t>(y) * b.cx);
  *pal = PaletteFor(b);
  if (!*pal) return nullptr;
  p->palettes.push_back(*pal);
  zwin::gdi::SetSurfacePalette(h, *pal);
  return so;
}

BRUSHOBJ* MakeBrush(const PlayTarget& t, const BrushSpec& b, PreparedOp* p, bool* ok) {
  BRUSHOBJ* brush = nullptr;
  *ok = true;
  switch (b.kind) {
    // Kind None returns null with ok still true, meaning no brush is needed. Any other kind that
    // yields no brush sets ok false below.
    case BrushSpec::Kind::None:
      return nullptr;
    case BrushSpec::Kind::Solid:
      brush = zwin::gdi::CreateColourBrush(t.so, b.colour);
      break;
    case BrushSpec::Kind::Hatch:
      brush = zwin::gdi::CreateHatchBrushObj(b.hatch, DeviceValue(t.so, b.colour), DeviceValue(t.so, b.backColour));
      break;
    case BrushSpec::Kind::Pattern: {
      HPALETTE pal = nullptr;
      SURFOBJ* pattern = MakeBitmap(b.pattern, p, &pal);
      if (!pattern) break;
      XLATEOBJ* xlo = nullptr;
      if (b.pattern.format == BMF_1BPP) {
        // GDI's convention: a 0 bit is the text colour, a 1 bit the background.
        ULONG table[2] = {DeviceValue(t.so, b.colour), DeviceValue(t.so, b.backColour)};
        xlo = zwin::gdi::CreateTableXlate(table, 2);
      } else if (HPALETTE dev = DevicePalette(t)) {
        xlo = zwin::gdi::CreateXlate(pal, dev);
      }
      if (xlo) p->xlates.push_back(xlo);
      brush = zwin::gdi::CreatePatternBrushObj(pattern->hsurf, xlo);
      break;
    }
  }
  if (!brush) {
    *ok = false;
    return nullptr;
  }
  brush->flColorType = b.flColorType;
  zwin::gdi::BindBrush(brush, t.so);
  return brush;
}

RECTL PathPixels(const PathSpec& spec, LONG reach) {
  RECTL b{0, 0, 0, 0};
  bool any = false;
  auto add = [&](const POINTFIX& pt) {
    // Each point is floored to its pixel and grown to a 2-pixel cell plus reach on each side. For
    // example, (40,-8) in 28.4 gives x0=2 and y0=-1, so {2,-1,4,1} when reach is 0. An empty spec
    // gives {0,0,0,0}.
    LONG x0 = static_cast<LONG>(std::floor(pt.x / 16.0)), y0 = static_cast<LONG>(std::floor(pt.y / 16.0));
    RECTL r{x0 - reach, y0 - reach, x0 + 2 + reach, y0 + 2 + reach};
    b = any ? Unite(b, r) : r;
    any = true;
  };
  for (const auto& f : spec.figures) {
    add(f.start);
    for (const auto& e : f.elements)
      for (int i = 0; i < (e.bezier ? 3 : 1); ++i) add(e.pt[i]);
  }
  return b;
}

PathSpec ShiftPath(const PathSpec& spec, POINTL o) {
  PathSpec out = spec;
  // Pixels become 28.4 by multiplying by 16. For example, an origin of (10,0) takes 160 off every
  // x.
  FIX dx = o.x * 16, dy = o.y * 16;
  for (auto& f : out.figures) {
    f.start.x -= dx;
    f.start.y -= dy;
    for (auto& e : f.elements)
      for (auto& pt : e.pt) {
        pt.x -= dx;
        pt.y -= dy;
      }
  }
  return out;
}

// The clip of the operation inside the band, in the surface's coordinates;
// null when nothing of it is inside.
CLIPOBJ* MakeClip(const PlayTarget& t, const PreparedOp& p) {
  const DrawOp& op = *p.op;
  // The band is moved into surface coordinates. A trivial clip becomes DC_TRIVIAL only when the
  // operation's bounds lie wholly inside the band; otherwise the band becomes a one-rectangle
  // clip.
  RECTL band = Shift(t.band, t.origin);
  if (op.clip.complexity == DC_TRIVIAL || op.clip.rects.empty()) {
    RECTL inside;
    bool whole = Intersect(p.bounds, t.band, &inside) && inside.left == p.bounds.left && inside.top == p.bounds.top &&
                 inside.right == p.bounds.right && inside.bottom == p.bounds.bottom;
    return zwin::gdi::CreateClip(whole ? DC_TRIVIAL : DC_RECT, &band, 1);
  }
  std::vector<RECTL> rects;
  // Each clip rectangle is ordered, cut to the band and moved. DC_RECT keeps only the first
  // rectangle. A null result tells PlayOp there is nothing to draw.
  for (const RECTL& r : op.clip.rects) {
    RECTL in;
    if (Intersect(Ordered(r), t.band, &in)) rects.push_back(Shift(in, t.origin));
    if (op.clip.complexity == DC_RECT) break;
  }
  if (rects.empty()) return nullptr;
  return zwin::gdi::CreateClip(op.clip.complexity == DC_RECT ? DC_RECT : DC_COMPLEX, rects.data(),
                               static_cast<ULONG>(rects.size()));
}

// The engine's bit-block calls on the target; on a device surface through a
// bitmap read back from the driver. draw gets the surface, the clip and the
// offset to take off every coordinate.
BOOL EngineBlt(const PlayTarget& t, CLIPOBJ* pco, const RECTL& bounds,
               const std::function<BOOL(SURFOBJ*, CLIPOBJ*, POINTL)>& draw) {
  // A surface that is not a device surface is drawn on directly, with no offset.
  if (t.so->iType != STYPE_DEVICE) return draw(t.so, pco, POINTL{0, 0});
  return DrawOnSurface(t.so, pco, bounds, [&](const DrawTarget& dt) -> BOOL {
    POINTL off{dt.dx, dt.dy};
    CLIPOBJ* local = nullptr;
    // The clip is rebuilt in the read-back bitmap's coordinates. A trivial clip stays null.
    if (!dt.trivial) {
      std::vector<RECTL> rects;
      for (const RECTL& r : dt.clip) rects.push_back(Shift(r, off));
      local = zwin::gdi::CreateClip(DC_COMPLEX, rects.data(), static_cast<ULONG>(rects.size()));
      // This counts as success, so an empty clip is not reported as a failure.
      if (!local) return TRUE;  // nothing of the clip is left
    }
    BOOL r = draw(dt.so, local, off);
    zwin::gdi::DeleteClip(local);
    return r;
  });
}

// ---- Path chains -------------------------------------------------------------------------

struct PathCall {
  // The fields bundle what the fill and stroke chains share: target, prepared op, clip,
  // band-shifted brush origin and outcome.
  const PlayTarget& t;
  PreparedOp& p;
  CLIPOBJ* pco;
  POINTL org;
  OpOutcome* out;
};

void FillChain(PathCall& c, PATHOBJ* ppo, const std::vector<zwin::gdi::PathFigure>& figures, BRUSHOBJ* brush,
               ULONG mode, const char* what) {
  const DrawOp& op = *c.p.op;
  // The suffix tags the steps; a widened stroke records "DrvFillPath widened" and "EngFillPath
  // widened".
  std::string suffix = what ? std::string(" ") + what : std::string();
  if (Hooked(c.t, HOOK_FILLPATH, INDEX_DrvFillPath)) {
    auto fill = Fn<PFN_DrvFillPath>(c.t, INDEX_DrvFillPath);
    c.out->steps.push_back("DrvFillPath" + suffix);
    Answer a = Judge(fill(c.t.so, ppo, c.pco, brush, &c.org, op.mix, mode));
    if (a == Answer::Failed) return Fail(c.out);
    if (a == Answer::Done) return;
    // Only when the driver declines a path with Béziers is a flattened copy offered to it, before
    // falling back to the engine. A copy that cannot be made counts as a failure.
    if (ppo->fl & PO_BEZIERS) {
      PATHOBJ* flat = zwin::gdi::CreatePath(FlattenedSpec(figures));
      c.out->steps.push_back("DrvFillPath flattened");
      a = flat ? Judge(fill(c.t.so, flat, c.pco, brush, &c.org, op.mix, mode)) : Answer::Failed;
      EngDeletePath(flat);
      if (a == Answer::Failed) return Fail(c.out);
      if (a == Answer::Done) return;
    }
  }
  c.out->steps.push_back("EngFillPath" + suffix);
  if (!EngFillPath(c.t.so, ppo, c.pco, brush, &c.org, op.mix, mode)) Fail(c.out);
}

void StrokeChain(PathCall& c, PATHOBJ* ppo, const std::vector<zwin::gdi::PathFigure>& figures) {
  const DrawOp& op = *c.p.op;
  // lineAttrs is copied, so a driver that changes the attributes leaves p->lineAttrs as it was.
  LINEATTRS la = c.p.lineAttrs;
  if (Hooked(c.t, HOOK_STROKEPATH, INDEX_DrvStrokePath)) {
    auto stroke = Fn<PFN_DrvStrokePath>(c.t, INDEX_DrvStrokePath);
    c.out->steps.push_back("DrvStrokePath");
    Answer a = Judge(stroke(c.t.so, ppo, c.pco, c.p.penXform, c.p.pen, &c.org, &la, op.mix));
    if (a == Answer::Failed) return Fail(c.out);
    if (a == Answer::Done) return;
    if (ppo->fl & PO_BEZIERS) {
      PATHOBJ* flat = zwin::gdi::CreatePath(FlattenedSpec(figures));
      c.out->steps.push_back("DrvStrokePath flattened");
      a = flat ? Judge(stroke(c.t.so, flat, c.pco, c.p.penXform, c.p.pen, &c.org, &la, op.mix)) : Answer::Failed;
      EngDeletePath(flat);
      if (a == Answer::Failed) return Fail(c.out);
      if (a == Answer::Done) return;
    }
    // Widening is tried only after a hooking driver declines. A cosmetic pen, or an unhooked
    // surface, goes straight to EngStrokePath.
    if (la.fl & LA_GEOMETRIC) {
      // The pen becomes the outline it paints, filled.
      PathSpec wide;
      if (!WidenFigures(Flatten(figures), la, op.pen.xform, &wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Fail(c.out);
      }
      PATHOBJ* widePath = zwin::gdi::CreatePath(wide);
      if (!widePath) return Fail(c.out);
      // The outline is filled in winding mode with the pen as brush, so overlapping parts of the
      // outline do not cancel.
      FillChain(c, widePath, wide.figures, c.p.pen, FP_WINDINGMODE, "widened");
      EngDeletePath(widePath);
      return;
    }
  }
  c.out->steps.push_back("EngStrokePath");
  if (!EngStrokePath(c.t.so, ppo, c.pco, c.p.penXform, c.p.pen, &c.org, &la, op.mix)) Fail(c.out);
}

// ---- One operation ---------------------------------------------------------------------------

void PlayBlt(const PlayTarget& t, PreparedOp& p, CLIPOBJ* pco, OpOutcome* out) {
  const DrawOp& op = *p.op;
  POINTL o = t.origin;
  // Stretch destinations keep their corner order because a reversed rectangle mirrors the stretch.
  // Source points and rectangles stay in source bitmap coordinates and are not shifted.
  RECTL dest = op.kind == DrawKind::StretchBlt || op.kind == DrawKind::StretchBltROP ? Shift(op.dest, o)
                                                                                     : Shift(Ordered(op.dest), o);
  RECTL bounds = Shift(p.bounds, o);
  POINTL org = Shift(op.brushOrigin, o);
  POINTL ht = Shift(op.htOrigin, o);
  POINTL srcPt{op.src.left, op.src.top};
  POINTL maskPt = op.maskOrigin;
  RECTL srcRect = op.src;
  const char* name = nullptr;
  FLONG hook = 0;
  ULONG index = 0;
  switch (op.kind) {
    case DrawKind::Fill:
    case DrawKind::BitBlt:
      name = "BitBlt", hook = HOOK_BITBLT, index = INDEX_DrvBitBlt;
      break;
    case DrawKind::StretchBlt:
      name = "StretchBlt", hook = HOOK_STRETCHBLT, index = INDEX_DrvStretchBlt;
      break;
    case DrawKind::StretchBltROP:
      name = "StretchBltROP", hook = HOOK_STRETCHBLTROP, index = INDEX_DrvStretchBltROP;
      break;
    default:
      name = "CopyBits", hook = HOOK_COPYBITS, index = INDEX_DrvCopyBits;
      break;
  }
  // Fill uses the BitBlt entry points with no source and no translation.
  bool fill = op.kind == DrawKind::Fill;
  SURFOBJ* src = fill ? nullptr : p.source;
  XLATEOBJ* xlo = fill ? nullptr : p.sourceXlate;
  SURFOBJ* mask = op.hasMask ? p.mask : nullptr;
  POINTL* pMask = op.hasMask ? &maskPt : nullptr;

  // A declined blt falls straight back to the engine; nothing is simplified first.
  if (Hooked(t, hook, index)) {
    out->steps.push_back(std::string("Drv") + name);
    BOOL r = FALSE;
    switch (op.kind) {
      case DrawKind::Fill:
      case DrawKind::BitBlt:
        r = Fn<PFN_DrvBitBlt>(t, index)(t.so, src, mask, pco, xlo, &dest, fill ? nullptr : &srcPt, pMask, p.brush, &org,
                                        op.rop4);
        break;
      case DrawKind::StretchBlt:
        r = Fn<PFN_DrvStretchBlt>(t, index)(t.so, src, mask, pco, xlo, nullptr, &ht, &dest, &srcRect, pMask,
                                            op.stretchMode);
        break;
      case DrawKind::StretchBltROP:
        r = Fn<PFN_DrvStretchBltROP>(t, index)(t.so, src, mask, pco, xlo, nullptr, &ht, &dest, &srcRect, pMask,
                                               op.stretchMode, p.brush, op.rop4);
        break;
      default:
        r = Fn<PFN_DrvCopyBits>(t, index)(t.so, src, pco, xlo, &dest, &srcPt);
        break;
    }
    Answer a = Judge(r);
    if (a == Answer::Failed) return Fail(out);
    if (a == Answer::Done) return;
  }
  out->steps.push_back(std::string("Eng") + name);
  BOOL r = EngineBlt(t, pco, bounds, [&](SURFOBJ* so, CLIPOBJ* clip, POINTL off) -> BOOL {
    // Destination, brush origin and halftone origin are moved again by the read-back offset;
    // source and mask points are not.
    RECTL d = Shift(dest, off);
    POINTL b = Shift(org, off), h = Shift(ht, off);
    switch (op.kind) {
      case DrawKind::Fill:
      case DrawKind::BitBlt:
        return EngBitBlt(so, src, mask, clip, xlo, &d, fill ? nullptr : &srcPt, pMask, p.brush, &b, op.rop4);
      case DrawKind::StretchBlt:
        return EngStretchBlt(so, src, mask, clip, xlo, nullptr, &h, &d, &srcRect, pMask, op.stretchMode);
      case DrawKind::StretchBltROP:
        return EngStretchBltROP(so, src, mask, clip, xlo, nullptr, &h, &d, &srcRect, pMask, op.stretchMode, p.brush,
                                op.rop4);
      default:
        return EngCopyBits(so, src, clip, xlo, &d, &srcPt);
    }
  });
  if (!r) Fail(out);
}

void PlayPath(const PlayTarget& t, PreparedOp& p, CLIPOBJ* pco, OpOutcome* out) {
  const DrawOp& op = *p.op;
  // The path is built from the band-shifted copy, so the figures passed to the chains match the
  // path's own points.
  PathSpec spec = ShiftPath(op.path, t.origin);
  PATHOBJ* ppo = zwin::gdi::CreatePath(spec);
  if (!ppo) return Fail(out);
  PathCall c{t, p, pco, Shift(op.brushOrigin, t.origin), out};
  switch (op.kind) {
    case DrawKind::FillPath:
      FillChain(c, ppo, spec.figures, p.brush, op.fillMode, nullptr);
      break;
    case DrawKind::StrokePath:
      StrokeChain(c, ppo, spec.figures);
      break;
    default: {
      bool split = false;
      // A driver that hooks only the fill or only the stroke gets a split call, so the part it
      // hooks still reaches it. DDI_ERROR from the combined call fails the operation with no
      // split.
      if (Hooked(t, HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath)) {
        LINEATTRS la = p.lineAttrs;
        out->steps.push_back("DrvStrokeAndFillPath");
        Answer a = Judge(Fn<PFN_DrvStrokeAndFillPath>(t, INDEX_DrvStrokeAndFillPath)(
            t.so, ppo, pco, p.penXform, p.pen, &la, p.brush, &c.org, op.mix, op.fillMode));
        if (a == Answer::Failed) Fail(out);
        split = a == Answer::Declined;
      } else if (Hooked(t, HOOK_FILLPATH, INDEX_DrvFillPath) || Hooked(t, HOOK_STROKEPATH, INDEX_DrvStrokePath)) {
        split = true;
      } else {
        LINEATTRS la = p.lineAttrs;
        out->steps.push_back("EngStrokeAndFillPath");
        if (!EngStrokeAndFillPath(t.so, ppo, pco, p.penXform, p.pen, &la, p.brush, &c.org, op.mix, op.fillMode))
          Fail(out);
      }
      if (split) {
        // A fill, then a stroke, each simplified on its own.
        FillChain(c, ppo, spec.figures, p.brush, op.fillMode, nullptr);
        // The stroke runs only if the fill did not fail.
        if (!out->failed) StrokeChain(c, ppo, spec.figures);
      }
      break;
    }
  }
  EngDeletePath(ppo);
}

void PlayText(const PlayTarget& t, PreparedOp& p, CLIPOBJ* pco, OpOutcome* out) {
  const DrawOp& op = *p.op;
  zwin::gdi::TextSpec text = op.text;
  text.origin = Shift(text.origin, t.origin);
  for (POINTL& pt : text.positions) pt = Shift(pt, t.origin);
  STROBJ* pstro = zwin::gdi::CreateStr(p.font, text);
  if (!pstro) return Fail(out);
  RECTL opaque = Shift(Ordered(op.opaqueRect), t.origin);
  // The opaque rectangle is used only when there is an opaque brush and the rectangle is not
  // empty.
  bool hasOpaque = p.opaque && !Empty(op.opaqueRect);
  std::vector<RECTL> extras;
  for (const RECTL& r : op.extraRects) {
    // The list stops at the first empty rectangle and is then closed by a zero rectangle. The
    // pointer is null when there are no extras.
    if (Empty(r)) break;
    extras.push_back(Shift(Ordered(r), t.origin));
  }
  extras.push_back(RECTL{0, 0, 0, 0});  // the end of the list
  RECTL* pExtra = extras.size() > 1 ? extras.data() : nullptr;
  POINTL org = Shift(op.brushOrigin, t.origin);
  if (auto mode = Fn<PFN_DrvGetGlyphMode>(t, INDEX_DrvGetGlyphMode)) {
    // insert reports true only the first time a font's iUniq is seen, so the driver is asked once
    // per font in the shared set.
    if (t.glyphModes && t.glyphModes->insert(p.font->iUniq).second) {
      out->steps.push_back("DrvGetGlyphMode");
      mode(t.dhpdev, p.font);
    }
  }
  bool done = false;
  if (Hooked(t, HOOK_TEXTOUT, INDEX_DrvTextOut)) {
    out->steps.push_back("DrvTextOut");
    Answer a =
        Judge(Fn<PFN_DrvTextOut>(t, INDEX_DrvTextOut)(t.so, pstro, p.font, pco, pExtra, hasOpaque ? &opaque : nullptr,
                                                      p.brush, hasOpaque ? p.opaque : nullptr, &org, op.mix));
    if (a == Answer::Failed) Fail(out);
    // Both Done and Failed end the operation; only a declined call reaches the engine.
    done = a != Answer::Declined;
  }
  if (!done) {
    out->steps.push_back("EngTextOut");
    if (!EngTextOut(t.so, pstro, p.font, pco, pExtra, hasOpaque ? &opaque : nullptr, p.brush,
                    hasOpaque ? p.opaque : nullptr, &org, op.mix))
      Fail(out);
  }
  zwin::gdi::DeleteStr(pstro);
}

}  // namespace

ULONG DeviceValue(const SURFOBJ* so, COLORREF colour) {
  ColourEnd end;
  EndOfSurface(so, &end);
  ULONG bits = FormatBits(end.format);
  ULONG mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // A colour end with mode 0 gives 0.
  if (end.cs.mode == 0) return 0;
  // The COLORREF's red and blue are swapped to give 0x00RRGGBB, which is encoded for the surface
  // and cut to the format's bits.
  return EncodeColour(end.cs, SwapRedBlue(colour & 0xFFFFFFu)) & mask;
}

RECTL OperationBounds(const DrawOp& op) {
  RECTL bounds{0, 0, 0, 0};
  switch (op.kind) {
    case DrawKind::Fill:
    case DrawKind::BitBlt:
    case DrawKind::StretchBlt:
    case DrawKind::StretchBltROP:
    case DrawKind::CopyBits:
      bounds = Ordered(op.dest);
      break;
    case DrawKind::FillPath:
      bounds = PathPixels(op.path, 0);
      break;
    case DrawKind::StrokePath:
    case DrawKind::StrokeAndFillPath: {
      // A cosmetic pen reaches 1 pixel.
      LONG reach = 1;
      if (op.pen.fl & LA_GEOMETRIC) {
        const XFORML& m = op.pen.xform;
        double scale =
            std::sqrt(std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21));
        double half = std::max(1.0, op.pen.width * scale) / 2.0;
        // For example, width 10 under an identity transform with miter limit 10 gives half 5, then
        // ceil(5*10) + 2 = 52.
        reach = static_cast<LONG>(std::ceil(half * std::max(2.0, static_cast<double>(op.pen.miterLimit)))) + 2;
      }
      bounds = PathPixels(op.path, reach);
      break;
    }
    case DrawKind::Text: {
      // The glyph cells, the opaque rectangle and the extra rectangles.
      FONTOBJ* font = zwin::gdi::CreateTestFont(op.font);
      STROBJ* str = font ? zwin::gdi::CreateStr(font, op.text) : nullptr;
      if (str) bounds = str->rclBkGround;
      zwin::gdi::DeleteStr(str);
      zwin::gdi::DeleteTestFont(font);
      if (!Empty(op.opaqueRect)) bounds = Unite(bounds, Ordered(op.opaqueRect));
      for (const RECTL& r : op.extraRects) {
        if (Empty(r)) break;
        bounds = Unite(bounds, Ordered(r));
      }
      break;
    }
  }
  // DC_RECT uses only the first rectangle, while DC_COMPLEX unites them all. No overlap gives
  // {0,0,0,0}, which PlayOp skips.
  if (op.clip.complexity != DC_TRIVIAL && !op.clip.rects.empty()) {
    RECTL c = Ordered(op.clip.rects[0]);
    if (op.clip.complexity == DC_COMPLEX)
      for (const RECTL& r : op.clip.rects) c = Unite(c, Ordered(r));
    RECTL in;
    bounds = Intersect(bounds, c, &in) ? in : RECTL{0, 0, 0, 0};
  }
  return bounds;
}

bool PrepareOp(const PlayTarget& t, const DrawOp& op, PreparedOp* p, OpOutcome* outcome) {
  p->op = &op;
  p->ok = false;
  // Each later step is gated on ok, so preparation stops at the first failure, which is recorded
  // once under "prepare". Whatever was made stays in p for ReleaseOp.
  bool ok = true;
  p->bounds = OperationBounds(op);
  // Brushes and bitmaps in the destination's colours.
  if (op.kind != DrawKind::StrokePath) p->brush = MakeBrush(t, op.brush, p, &ok);
  if (ok && op.kind == DrawKind::Text) p->opaque = MakeBrush(t, op.opaque, p, &ok);
  // Fill is not a blt here, so it gets no source bitmap.
  bool blt = op.kind == DrawKind::BitBlt || op.kind == DrawKind::StretchBlt || op.kind == DrawKind::StretchBltROP ||
             op.kind == DrawKind::CopyBits;
  if (ok && blt) {
    HPALETTE pal = nullptr;
    p->source = MakeBitmap(op.source, p, &pal);
    ok = p->source != nullptr;
    if (ok) {
      if (HPALETTE dev = DevicePalette(t)) {
        p->sourceXlate = zwin::gdi::CreateXlate(pal, dev, op.xlateFlags);
        if (p->sourceXlate) p->xlates.push_back(p->sourceXlate);
      }
    }
    if (ok && op.hasMask) {
      HPALETTE maskPal = nullptr;
      p->mask = MakeBitmap(op.mask, p, &maskPal);
      // A mask that is not 1 bit per pixel fails preparation.
      ok = p->mask != nullptr && op.mask.format == BMF_1BPP;
    }
  }
  if (ok && (op.kind == DrawKind::StrokePath || op.kind == DrawKind::StrokeAndFillPath)) {
    BrushSpec pen;
    pen.kind = BrushSpec::Kind::Solid;
    pen.colour = op.pen.colour;
    p->pen = MakeBrush(t, pen, p, &ok);
    p->penXform = ok ? zwin::gdi::CreateXform(op.pen.xform) : nullptr;
    ok = ok && p->penXform;
    LINEATTRS& la = p->lineAttrs;
    la = LINEATTRS{};
    la.fl = op.pen.fl;
    la.iJoin = op.pen.join;
    la.iEndCap = op.pen.endCap;
    bool geometric = (op.pen.fl & LA_GEOMETRIC) != 0;
    // A geometric pen keeps its width and style as floats. A cosmetic pen gets width 1 and style
    // entries cut to whole LONGs.
    if (geometric)
      la.elWidth.e = op.pen.width;
    else
      la.elWidth.l = 1;
    la.eMiterLimit = op.pen.miterLimit;
    for (FLOATL s : op.pen.style) {
      FLOAT_LONG v;
      if (geometric)
        v.e = s;
      else
        v.l = static_cast<LONG>(s);
      p->style.push_back(v);
    }
    la.cstyle = static_cast<ULONG>(p->style.size());
    // pstyle points into p->style, so that vector must not change while lineAttrs is in use.
    la.pstyle = p->style.empty() ? nullptr : p->style.data();
  }
  if (ok && op.kind == DrawKind::Text) {
    ULONG uniq = op.font.iUniq;
    auto it = uniq && t.fonts ? t.fonts->find(uniq) : std::map<ULONG, FONTOBJ*>::iterator();
    if (uniq && t.fonts && it != t.fonts->end()) {
      p->font = it->second;
    } else {
      p->font = zwin::gdi::CreateTestFont(op.font);
      // A font placed in the shared cache belongs to the cache. Only an uncached font, with iUniq
      // 0 or no cache, is deleted by ReleaseOp.
      if (p->font && uniq && t.fonts)
        (*t.fonts)[uniq] = p->font;
      else
        p->ownFont = p->font != nullptr;
    }
    ok = p->font != nullptr;
  }
  if (!ok) {
    outcome->failed = true;
    outcome->error = GetLastError();
    outcome->steps.push_back("prepare");
  }
  p->ok = ok;
  return ok;
}

void ReleaseOp(PreparedOp* p) {
  for (BRUSHOBJ* b : {p->brush, p->opaque, p->pen})
    if (b) zwin::gdi::ReleaseBrush(b);
  p->brush = p->opaque = p->pen = nullptr;
  // Surfaces are unlocked before they are deleted. Palettes go last, after the surfaces and
  // translations that were built with them.
  for (SURFOBJ* so : p->locks) EngUnlockSurface(so);
  for (HSURF h : p->surfaces) EngDeleteSurface(h);
  for (XLATEOBJ* x : p->xlates) zwin::gdi::DeleteXlate(x);
  for (HPALETTE pal : p->palettes) EngDeletePalette(pal);
  if (p->penXform) zwin::gdi::DeleteXform(p->penXform);
  if (p->ownFont) zwin::gdi::DeleteTestFont(p->font);
  p->locks.clear();
  p->surfaces.clear();
  p->xlates.clear();
  p->palettes.clear();
  p->penXform = nullptr;
  p->font = nullptr;
}

void PlayOp(const PlayTarget& t, PreparedOp& p, OpOutcome* outcome) {
  // Unprepared operations, those outside the band and those whose clip leaves nothing all return
  // here with no step and no failure.
  if (!p.ok) return;
  RECTL inside;
  if (!Intersect(p.bounds, t.band, &inside)) return;
  CLIPOBJ* pco = MakeClip(t, p);
  if (!pco) return;
  switch (p.op->kind) {
    case DrawKind::Fill:
    case DrawKind::BitBlt:
    case DrawKind::StretchBlt:
    case DrawKind::StretchBltROP:
    case DrawKind::CopyBits:
      PlayBlt(t, p, pco, outcome);
      break;
    case DrawKind::FillPath:
    case DrawKind::StrokePath:
    case DrawKind::StrokeAndFillPath:
      PlayPath(t, p, pco, outcome);
      break;
    case DrawKind::Text:
      PlayText(t, p, pco, outcome);
      break;
  }
  zwin::gdi::DeleteClip(pco);
}

}  // namespace zwin_gdi
