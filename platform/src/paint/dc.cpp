// Drawing on device contexts: every top-level window has a 32-bit engine
// surface its DCs draw into at the window's origin (clipped to the window and
// its parents, not to its siblings); a memory DC draws into its bitmap.
// Fills and lines write pixels; blits go through EngBitBlt and
// EngStretchBltROP.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gdi/user_objects.h"
#include "paint/paint_int.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"
#include "zwin/machine.h"

namespace zwin_internal {
namespace {

// A rectangle of zero or negative width or height is empty.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Intersection of a and b: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}. An empty result is always
// the all-zero RECT.
RECT Meet(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return Empty(r) ? RECT{} : r;
}

// Moves a rectangle by a point, for example from DC coordinates to surface coordinates by a
// target's offset.
RECT Shift(RECT r, POINT by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

// r without cut, as up to four rectangles.
void Subtract(const RECT& r, const RECT& cut, std::vector<RECT>* out) {
  // The top and bottom bands span r's full width and the side bands only the cut's rows, so the
  // pieces never overlap: r {0,0,10,10} less {3,3,6,6} gives {0,0,10,3}, {0,6,10,10}, {0,3,3,6}
  // and {6,3,10,6}.
  RECT m = Meet(r, cut);
  if (Empty(m)) {
    out->push_back(r);
    return;
  }
  if (r.top < m.top) out->push_back(RECT{r.left, r.top, r.right, m.top});
  if (m.bottom < r.bottom) out->push_back(RECT{r.left, m.bottom, r.right, r.bottom});
  if (r.left < m.left) out->push_back(RECT{r.left, m.top, m.left, m.bottom});
  if (m.right < r.right) out->push_back(RECT{m.right, m.top, r.right, m.bottom});
}

// Follows parent links to the window that has none.
Window* TopOf(Window* w) {
  while (w->parent) w = w->parent;
  return w;
}

// The top-level window's surface, made or remade to its size.
HBITMAP SurfaceOf(Window* top) {
  // The surface covers the window rectangle plus the frame insets on each side, at least 1 pixel
  // each way.
  RECT in = FrameInsets(top);
  LONG cx = std::max<LONG>(1, top->rect.right - top->rect.left + in.left + in.right);
  LONG cy = std::max<LONG>(1, top->rect.bottom - top->rect.top + in.top + in.bottom);
  // No bigger than the virtual screen: a window sized from outside input must
  // not make a surface of gigabytes; what lies beyond is clipped away.
  zwin::MachineProfile p = zwin::GetMachineProfile();
  // A screen width of 0 in the profile still leaves a width of 1, and the width is never above
  // 32768.
  cx = std::min<LONG>(cx, std::max<LONG>(1, static_cast<LONG>(std::min<DWORD>(p.screenWidth, 32768))));
  cy = std::min<LONG>(cy, std::max<LONG>(1, static_cast<LONG>(std::min<DWORD>(p.screenHeight, 32768))));
  // An existing surface is kept only when both sizes match; otherwise it is deleted and made anew,
  // so a resize loses what was drawn.
  if (top->surface) {
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(top->surface));
    bool same = so && so->sizlBitmap.cx == cx && so->sizlBitmap.cy == cy;
    if (so) EngUnlockSurface(so);
    if (same) return top->surface;
    EngDeleteSurface(reinterpret_cast<HSURF>(top->surface));
    top->surface = nullptr;
  }
  // If creation fails, the window keeps a null surface and null is returned.
  top->surface = EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  return top->surface;
}

// Sets none when the handle is not a brush or has the null style; the colour is still read from
// the record in that case.
ULONG BrushColour(HGDIOBJ brush, bool* none) {
  UserRecord r = ReadUserObject(brush);
  *none = r.kind != UserKind::kBrush || r.brush.lbStyle == BS_NULL;
  return DeviceColour(r.brush.lbColor);
}

// Writes into the first clip piece that holds the point, so a pixel is changed at most once per
// call. Invert flips the low 24 colour bits and keeps the top byte. The row address is computed in
// 64 bits from pvScan0 and the stride.
void PutPixel(Target& t, LONG x, LONG y, ULONG colour, bool invert = false) {
  for (const RECT& c : t.clip) {
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) continue;
    auto* row = reinterpret_cast<ULONG*>(static_cast<BYTE*>(t.so->pvScan0) + LONGLONG{t.so->lDelta} * y);
    row[x] = invert ? (row[x] ^ 0x00FFFFFFu) : colour;
    return;
  }
}

// The defaults draw nothing, which is what a DC whose pen handle is not a pen gets.
struct PenInfo {
  bool none = true;
  int style = PS_SOLID;
  LONG width = 1;
  ULONG colour = 0;
};

PenInfo PenOf(const DeviceContext* dc) {
  UserRecord r = ReadUserObject(dc->pen);
  PenInfo p;
  if (r.kind != UserKind::kPen) return p;
  p.style = static_cast<int>(r.pen.lopnStyle);
  p.none = p.style == PS_NULL;
  // Only the x part of lopnWidth is used, and the width is at least 1.
  p.width = std::max<LONG>(1, r.pen.lopnWidth.x);
  p.colour = DeviceColour(r.pen.lopnColor);
  return p;
}

// A line from a to b (surface coordinates), the end point left out.
void DrawLine(Target& t, POINT a, POINT b, const PenInfo& pen) {
  // Bresenham stepping with dx positive and dy negative. From (0,0) to (3,1): dx 3, dy -1, err 2.
  // This plots (0,0), (1,0) and (2,1), then stops on reaching (3,1) without plotting it.
  if (pen.none || !t.so) return;
  LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  LONG err = dx + dy;
  LONG x = a.x, y = a.y;
  for (unsigned step = 0; x != b.x || y != b.y; ++step) {
    // step restarts at 0 on each call. PS_DOT plots every other step, PS_DASH plots 6 of each 8,
    // and every other style draws solid.
    bool on = pen.style == PS_DOT ? step % 2 == 0 : pen.style == PS_DASH ? step % 8 < 6 : true;
    if (on) {
      if (pen.width == 1) {
        PutPixel(t, x, y, pen.colour);
      } else {
        // A wide pen stamps a width-sided square about the point: width 3 gives h 1, covering x-1
        // to x+1.
        LONG h = pen.width / 2;
        FillPixels(t, RECT{x - h, y - h, x - h + pen.width, y - h + pen.width}, pen.colour);
      }
    }
    LONG e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

// The engine's clip of a target, or null when nothing may be drawn.
CLIPOBJ* ClipObject(const Target& t, const RECT& bounds) {
  // The target's clip pieces met with bounds, as engine rectangles. Null when none is left, which
  // makes Blit draw nothing.
  std::vector<RECTL> rects;
  for (const RECT& c : ClipTo(t.clip, bounds)) rects.push_back(RECTL{c.left, c.top, c.right, c.bottom});
  if (rects.empty()) return nullptr;
  return zwin::gdi::CreateClip(DC_COMPLEX, rects.data(), static_cast<ULONG>(rects.size()));
}

// A rop3 entry depends on the pattern when its P=1 half (high nibble) differs from its P=0 half:
// 0xF0 uses it, 0xCC does not.
bool RopUsesPattern(DWORD rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }
// Compares the S=1 bits (2, 3, 6, 7) with the S=0 bits (0, 1, 4, 5): 0xCC gives 0x33 against 0x00,
// so it reads the source; 0xF0 gives 0x30 against 0x30, so it does not.
bool RopUsesSource(DWORD rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }

// BitBlt, StretchBlt and PatBlt: the engine draws; src null for PatBlt.
BOOL Blit(HDC hdc, RECT dest, HDC hdcSrc, RECT src, DWORD rop, bool stretch) {
  // The ternary code sits in bits 16 to 23 of the raster operation: 0x00CC0020 gives 0xCC.
  DWORD rop3 = (rop >> 16) & 0xFF;
  Target t;
  if (!Acquire(hdc, &t)) return FALSE;
  Target s;
  bool needSource = RopUsesSource(rop3);
  // The source DC is only looked up when the operation reads it, so PatBlt's null source is never
  // touched.
  if (needSource && !Acquire(hdcSrc, &s)) {
    Release(&t);
    return FALSE;
  }
  BOOL ok = TRUE;
  // A target or source with no surface (a gone window, a memory DC without a bitmap) draws
  // nothing, and the call still returns TRUE.
  if (t.so && (!needSource || s.so)) {
    RECT d = Shift(dest, t.offset);
    // Negative extents are put in order: x 10 with width -4 becomes 6 to 10.
    if (d.right < d.left) std::swap(d.left, d.right);
    if (d.bottom < d.top) std::swap(d.top, d.bottom);
    CLIPOBJ* clip = ClipObject(t, d);
    bool none = false;
    ULONG colour = BrushColour(t.dc->brush, &none);
    BRUSHOBJ* brush = RopUsesPattern(rop3) && !none ? zwin::gdi::CreateSolidBrushObj(colour) : nullptr;
    // A pattern operation with a null-style brush draws nothing but returns TRUE.
    if (clip && (brush || !RopUsesPattern(rop3))) {
      RECTL trg{d.left, d.top, d.right, d.bottom};
      // The same rop3 in both bytes makes the ROP4 the same whether or not a mask is present.
      ROP4 rop4 = rop3 | rop3 << 8;
      POINTL origin{0, 0};
      if (!stretch) {
        // s is a default Target when no source is needed, and this point is then not passed to the
        // engine.
        POINTL from{src.left + s.offset.x, src.top + s.offset.y};
        ok = EngBitBlt(t.so, needSource ? s.so : nullptr, nullptr, clip, nullptr, &trg, needSource ? &from : nullptr,
                       nullptr, brush, &origin, rop4);
      } else {
        RECTL from{src.left + s.offset.x, src.top + s.offset.y, src.right + s.offset.x, src.bottom + s.offset.y};
        ok = EngStretchBltROP(t.so, s.so, nullptr, clip, nullptr, nullptr, &origin, &trg, &from, nullptr, COLORONCOLOR,
                              brush, rop4);
      }
    }
    if (brush) zwin::gdi::DeleteBrush(brush);
    if (clip) zwin::gdi::DeleteClip(clip);
  }
  if (needSource) Release(&s);
  Release(&t);
  return ok;
}

}  // namespace

// Keeps, in clip's order, every non-empty intersection of a clip piece with r.
std::vector<RECT> ClipTo(const std::vector<RECT>& clip, const RECT& r) {
  std::vector<RECT> out;
  for (const RECT& c : clip) {
    RECT m = Meet(c, r);
    if (!Empty(m)) out.push_back(m);
  }
  return out;
}

// Fails only for an unknown handle. For a gone window, a missing bitmap or a failed lock, it
// returns true with a null surface and an empty clip, and callers check t.so before drawing. Any
// surface locked here is held until Release.
bool Acquire(HDC hdc, Target* t) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  t->dc = dc;
  RECT base{};
  if (dc->memory) {
    // A memory DC draws on the whole of its selected bitmap; with no bitmap, or when the lock
    // fails, there is no surface.
    if (dc->bitmap) t->so = EngLockSurface(reinterpret_cast<HSURF>(dc->bitmap));
    if (t->so) base = RECT{0, 0, t->so->sizlBitmap.cx, t->so->sizlBitmap.cy};
  } else if (dc->window) {
    // The window-manager lock is held only while window records are read and the surface is made.
    std::lock_guard<std::recursive_mutex> lock(WmLock());
    Window* w = PeekWindowRecord(dc->window);
    if (!w || w->dead) return true;  // the window is gone: nothing to draw on
    Window* top = TopOf(w);
    HBITMAP surface = SurfaceOf(top);
    if (surface) t->so = EngLockSurface(reinterpret_cast<HSURF>(surface));
    if (!t->so) return true;
    // Surface coordinates: the top-level window's frame and caption first.
    RECT in = FrameInsets(top);
    RECT topRect = ScreenRect(top);
    // Surface pixel (0,0) is this screen point, the outer corner of the top-level window's frame.
    POINT topOrigin{topRect.left - in.left, topRect.top - in.top};
    RECT bounds{0, 0, t->so->sizlBitmap.cx, t->so->sizlBitmap.cy};
    // Only a whole-window DC of a top-level window reaches the frame; every other DC is limited to
    // its own clip rectangle, moved into surface coordinates.
    if (dc->whole && w == top) {
      t->offset = POINT{};
      base = bounds;
    } else {
      // Example: top rect at screen (100,50) with insets 4 and 24 gives topOrigin (96,26); a DC
      // origin of (100,50) then gives offset (4,24).
      t->offset = POINT{dc->origin.x - topOrigin.x, dc->origin.y - topOrigin.y};
      base = Meet(Shift(dc->clip, t->offset), bounds);
    }
    // Clipped to each parent's client area.
    for (Window* p = w->parent; p; p = p->parent) {
      POINT o = ClientOrigin(p);
      // Each parent's client rectangle takes its origin from ClientOrigin and its size from the
      // parent's rect, in surface coordinates.
      RECT client{o.x - topOrigin.x, o.y - topOrigin.y, o.x - topOrigin.x + (p->rect.right - p->rect.left),
                  o.y - topOrigin.y + (p->rect.bottom - p->rect.top)};
      base = Meet(base, client);
    }
  }
  // An empty base leaves no clip pieces, so nothing is drawn.
  if (!Empty(base)) t->clip.push_back(base);
  // Excluded rectangles are kept in DC coordinates. Each one is cut from every current piece,
  // which can split one piece into up to four.
  for (const RECT& e : dc->excluded) {
    std::vector<RECT> cut;
    for (const RECT& c : t->clip) Subtract(c, Shift(e, t->offset), &cut);
    t->clip.swap(cut);
  }
  return true;
}

// Clearing so makes a second Release do nothing.
void Release(Target* t) {
  if (t->so) EngUnlockSurface(t->so);
  t->so = nullptr;
}

// Called for single pixels by the icon and text painters: the clip is met
// in place, with no list made per call.
void FillPixels(Target& t, const RECT& r, ULONG colour) {
  // r is in surface coordinates. Since the clip pieces do not overlap, each pixel inside them is
  // written once.
  if (!t.so) return;
  for (const RECT& clip : t.clip) {
    const RECT c = Meet(clip, r);
    if (Empty(c)) continue;
    for (LONG y = c.top; y < c.bottom; ++y) {
      auto* row = reinterpret_cast<ULONG*>(static_cast<BYTE*>(t.so->pvScan0) + LONGLONG{t.so->lDelta} * y);
      std::fill(row + c.left, row + c.right, colour);
    }
  }
}

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI HDC CreateCompatibleDC(HDC hdc) {
  // A null hdc is accepted; a non-null one must be a known DC.
  if (hdc && !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HDC made = NewDeviceContext(nullptr, false, true, false);
  // The new memory DC starts with the default bitmap selected.
  if (DeviceContext* dc = FindDc(made)) dc->bitmap = DefaultBitmap();
  return made;
}

ZWINAPI HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR, LPCWSTR, const void*) {
  static const char16_t kDisplay[] = u"DISPLAY";
  size_t i = 0;
  while (pwszDriver && kDisplay[i] && (pwszDriver[i] == kDisplay[i] || pwszDriver[i] == kDisplay[i] + 32)) ++i;
  if (!pwszDriver || kDisplay[i] || pwszDriver[i]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewDeviceContext(nullptr, false, true, false);
}

ZWINAPI BOOL DeleteDC(HDC hdc) {
  if (!FreeDeviceContext(hdc, true)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

ZWINAPI HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (!hdc || !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Each side must lie between 1 and 32768.
  if (cx <= 0 || cy <= 0 || cx > 32768 || cy > 32768) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP b = EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Registers the engine bitmap in the object table and answers the table's handle.
  return AddUserBitmap(b);
}

ZWINAPI HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  UserKind kind = ReadUserObject(h).kind;
  // Bitmaps can only go into memory DCs, and palettes go through SelectPalette. Any kind other
  // than brush, pen or font lands in the bitmap slot.
  if (!dc || kind == UserKind::kNone || kind == UserKind::kPalette || (kind == UserKind::kBitmap && !dc->memory)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = kind == UserKind::kBrush ? &dc->brush
                  : kind == UserKind::kPen ? &dc->pen
                  : kind == UserKind::kFont ? &dc->font
                                            : &dc->bitmap;
  // Returns what the slot held before, which may be null.
  HGDIOBJ previous = *slot;
  *slot = h;
  return previous;
}

ZWINAPI COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  COLORREF previous = dc->textColour;
  // Only the low 24 bits are stored, so the top byte of the COLORREF is dropped.
  dc->textColour = color & 0xFFFFFFu;
  return previous;
}

ZWINAPI COLORREF SetBkColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  COLORREF previous = dc->backColour;
  dc->backColour = color & 0xFFFFFFu;
  return previous;
}

ZWINAPI COLORREF GetTextColor(HDC hdc) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  return dc->textColour;
}

ZWINAPI COLORREF GetBkColor(HDC hdc) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  return dc->backColour;
}

ZWINAPI int SetBkMode(HDC hdc, int mode) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Only TRANSPARENT and OPAQUE are accepted; 0 reports a failure.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int previous = dc->backMode;
  dc->backMode = mode;
  return previous;
}

ZWINAPI COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  if (!hdc || !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  // Answers the colour itself except on a palette display (dib.cpp).
  return NearestPaletteColour(hdc, color);
}

ZWINAPI int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Target t;
  if (!Acquire(hdc, &t)) return RGN_ERROR;
  // The rectangle is put in order and kept in DC coordinates until the next Acquire.
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  t.dc->excluded.push_back(r);
  Release(&t);
  Target after;
  // The DC is acquired again to count the clip pieces now left: 0 gives NULLREGION, 1 gives
  // SIMPLEREGION and more gives COMPLEXREGION.
  Acquire(hdc, &after);
  size_t n = after.clip.size();
  Release(&after);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

ZWINAPI int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  // A brush may be a system colour index plus one, as Windows allows.
  auto index = reinterpret_cast<uintptr_t>(hbr);
  // So (HBRUSH)(COLOR_WINDOW + 1) becomes the system brush of COLOR_WINDOW.
  if (index > 0 && index <= COLOR_MENUBAR + 1) hbr = GetSysColorBrush(static_cast<int>(index - 1));
  if (ReadUserObject(hbr).kind != UserKind::kBrush || !lprc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Target t;
  if (!Acquire(hDC, &t)) return 0;
  bool none = false;
  ULONG colour = BrushColour(hbr, &none);
  // A null-style brush fills nothing, and the call still returns 1.
  if (!none) FillPixels(t, Shift(*lprc, t.offset), colour);
  Release(&t);
  return 1;
}

ZWINAPI BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Target t;
  if (!Acquire(hdc, &t)) return FALSE;
  RECT r = Shift(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)},
                 t.offset);
  PenInfo pen = PenOf(t.dc);
  bool none = false;
  ULONG fill = BrushColour(t.dc->brush, &none);
  if (pen.none) {
    // With no pen, the fill leaves out the right column and the bottom row.
    if (!none) FillPixels(t, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, fill);
  } else {
    LONG w = pen.width;
    // The interior is inset by the pen width on every side: (0,0,10,10) with width 2 fills 2 to 8.
    if (!none) FillPixels(t, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, fill);
    PenInfo solid = pen;
    if (pen.style == PS_SOLID) {
      // A solid border is four bands of pen width, overlapping at the corners.
      FillPixels(t, RECT{r.left, r.top, r.right, r.top + w}, pen.colour);
      FillPixels(t, RECT{r.left, r.bottom - w, r.right, r.bottom}, pen.colour);
      FillPixels(t, RECT{r.left, r.top, r.left + w, r.bottom}, pen.colour);
      FillPixels(t, RECT{r.right - w, r.top, r.right, r.bottom}, pen.colour);
    } else {
      // Other styles trace the outline corner to corner with the pen's style and width. Each line
      // leaves out its end point, which is where the next line starts.
      DrawLine(t, POINT{r.left, r.top}, POINT{r.right - 1, r.top}, solid);
      DrawLine(t, POINT{r.right - 1, r.top}, POINT{r.right - 1, r.bottom - 1}, solid);
      DrawLine(t, POINT{r.right - 1, r.bottom - 1}, POINT{r.left, r.bottom - 1}, solid);
      DrawLine(t, POINT{r.left, r.bottom - 1}, POINT{r.left, r.top}, solid);
    }
  }
  Release(&t);
  return TRUE;
}

ZWINAPI BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // PatBlt refuses any operation that reads a source.
  if (RopUsesSource((rop >> 16) & 0xFF)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Negative w or h are put in order inside Blit.
  return Blit(hdc, RECT{x, y, x + w, y + h}, nullptr, RECT{}, rop, false);
}

ZWINAPI BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return Blit(hdc, RECT{x, y, x + cx, y + cy}, hdcSrc, RECT{x1, y1, x1 + cx, y1 + cy}, rop, false);
}

ZWINAPI BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                        int wSrc, int hSrc, DWORD rop) {
  // A source-free operation goes to PatBlt, so only stretches that read a source need positive
  // sizes on both sides.
  if (!RopUsesSource((rop >> 16) & 0xFF)) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Blit(hdcDest, RECT{xDest, yDest, xDest + wDest, yDest + hDest}, hdcSrc,
              RECT{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc}, rop, true);
}

ZWINAPI BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The old position is returned before the move.
  if (lppt) *lppt = dc->position;
  dc->position = POINT{x, y};
  // In an open path, each move starts a new figure holding just this point.
  if (dc->pathOpen) dc->path.push_back({POINT{x, y}});
  return TRUE;
}

ZWINAPI BOOL LineTo(HDC hdc, int x, int y) {
  if (DeviceContext* dc = hdc ? FindDc(hdc) : nullptr; dc && dc->pathOpen) {
    // In an open path nothing is drawn. The point joins the last figure, and a figure is begun at
    // the current position if there is none.
    if (dc->path.empty()) dc->path.push_back({dc->position});
    dc->path.back().push_back(POINT{x, y});
    dc->position = POINT{x, y};
    return TRUE;
  }
  Target t;
  if (!Acquire(hdc, &t)) return FALSE;
  POINT from = t.dc->position;
  // The end point is left out, and the position moves even when nothing could be drawn.
  DrawLine(t, POINT{from.x + t.offset.x, from.y + t.offset.y}, POINT{x + t.offset.x, y + t.offset.y}, PenOf(t.dc));
  t.dc->position = POINT{x, y};
  Release(&t);
  return TRUE;
}

ZWINAPI BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!Acquire(hDC, &t)) return FALSE;
  if (t.so) {
    // Every other pixel of the frame inverted: drawing it twice takes it away.
    RECT r = Shift(*lprc, t.offset);
    for (LONG x = r.left; x < r.right; ++x) {
      // Pixels whose x+y is even are inverted, so drawing the frame twice restores it. A one-row
      // frame skips the bottom row, so no pixel is flipped twice.
      if ((x + r.top) % 2 == 0) PutPixel(t, x, r.top, 0, true);
      if (r.bottom - 1 > r.top && (x + r.bottom - 1) % 2 == 0) PutPixel(t, x, r.bottom - 1, 0, true);
    }
    // The side loops skip the top and bottom rows, which the first loop already covered.
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
      if ((r.left + y) % 2 == 0) PutPixel(t, r.left, y, 0, true);
      if (r.right - 1 > r.left && (r.right - 1 + y) % 2 == 0) PutPixel(t, r.right - 1, y, 0, true);
    }
  }
  Release(&t);
  return TRUE;
}

ZWINAPI BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (DeviceContext* dc = hdc ? FindDc(hdc) : nullptr; dc && dc->pathOpen) {
    // A path figure is closed by repeating the first point.
    dc->path.emplace_back(apt, apt + cpt);
    dc->path.back().push_back(apt[0]);
    return TRUE;
  }
  Target t;
  if (!Acquire(hdc, &t)) return FALSE;
  if (t.so) {
    std::vector<POINT> p(apt, apt + cpt);
    for (POINT& q : p) q = POINT{q.x + t.offset.x, q.y + t.offset.y};
    bool none = false;
    ULONG fill = BrushColour(t.dc->brush, &none);
    if (!none) {
      // Alternate fill, sampled at pixel centres.
      LONG top = INT32_MAX, bottom = INT32_MIN;
      for (const POINT& q : p) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
      // Rows top to bottom-1 are sampled at y+0.5. An edge counts only when its ends lie on
      // opposite sides, so horizontal edges never count. Triangle (0,0),(10,0),(0,10) at row 0
      // crosses at 9.5 and 0, filling x 0 to 10.
      for (LONG y = top; y < bottom; ++y) {
        double cy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < p.size(); ++i) {
          POINT a = p[i], b = p[(i + 1) % p.size()];
          if ((a.y <= cy) == (b.y <= cy)) continue;
          xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
          // Crossings are paired after sorting and rounded to the nearest pixel.
          auto l = static_cast<LONG>(xs[i] + 0.5), r = static_cast<LONG>(xs[i + 1] + 0.5);
          FillPixels(t, RECT{l, y, r, y + 1}, fill);
        }
      }
    }
    PenInfo pen = PenOf(t.dc);
    // The outline is drawn after the fill, with the last edge returning to the first point.
    for (size_t i = 0; i < p.size(); ++i) DrawLine(t, p[i], p[(i + 1) % p.size()], pen);
  }
  Release(&t);
  return TRUE;
}

namespace {

// Like FindDc, but sets ERROR_INVALID_HANDLE on failure for the path functions.
DeviceContext* PathDc(HDC hdc) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// The arc's points, counter-clockwise on the screen from the ray through s
// to the ray through e.
std::vector<POINT> ArcPoints(RECT box, POINT s, POINT e) {
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
  // Angles are taken with the radii swapped in, so a ray gives the parameter of the ellipse point
  // x = cx + rx cos a, y = cy - ry sin a. y is negated because screen y grows downward.
  double from = std::atan2(-(s.y - cy) * rx, (s.x - cx) * ry);
  double to = std::atan2(-(e.y - cy) * rx, (e.x - cx) * ry);
  // The end angle is made larger than the start, so equal rays give a full ellipse.
  if (to <= from) to += 2 * 3.14159265358979323846;
  // About half the approximate arc length in steps, between 8 and 4096: box (0,0,100,100) in full
  // gives 100 x 2π / 2, so 314 steps and 315 points.
  int steps = std::max(8, static_cast<int>((std::abs(rx) + std::abs(ry)) * (to - from) / 2));
  steps = std::min(steps, 4096);
  std::vector<POINT> p;
  for (int i = 0; i <= steps; ++i) {
    double a = from + (to - from) * i / steps;
    p.push_back(POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                      static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
  }
  return p;
}

}  // namespace

ZWINAPI BOOL BeginPath(HDC hdc) {
  DeviceContext* dc = PathDc(hdc);
  if (!dc) return FALSE;
  // Any earlier path is discarded.
  dc->path.clear();
  dc->pathOpen = true;
  dc->pathClosed = false;
  return TRUE;
}

ZWINAPI BOOL EndPath(HDC hdc) {
  DeviceContext* dc = PathDc(hdc);
  if (!dc) return FALSE;
  if (!dc->pathOpen) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  dc->pathOpen = false;
  // Only a path closed by EndPath can be stroked.
  dc->pathClosed = true;
  return TRUE;
}

ZWINAPI BOOL AbortPath(HDC hdc) {
  DeviceContext* dc = PathDc(hdc);
  if (!dc) return FALSE;
  dc->path.clear();
  dc->pathOpen = dc->pathClosed = false;
  return TRUE;
}

ZWINAPI BOOL StrokePath(HDC hdc) {
  DeviceContext* dc = PathDc(hdc);
  if (!dc) return FALSE;
  if (!dc->pathClosed) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  Target t;
  if (!Acquire(hdc, &t)) return FALSE;
  PenInfo pen = PenOf(t.dc);
  for (const std::vector<POINT>& figure : t.dc->path) {
    for (size_t i = 0; i + 1 < figure.size(); ++i) {
      POINT a{figure[i].x + t.offset.x, figure[i].y + t.offset.y};
      POINT b{figure[i + 1].x + t.offset.x, figure[i + 1].y + t.offset.y};
      DrawLine(t, a, b, pen);
    }
    // The end point a line leaves out is drawn once at the figure's end.
    if (!figure.empty() && !pen.none && pen.width == 1)
      PutPixel(t, figure.back().x + t.offset.x, figure.back().y + t.offset.y, pen.colour);
  }
  // Stroking consumes the path, so a second StrokePath fails until a new path is ended.
  t.dc->path.clear();
  t.dc->pathClosed = false;
  Release(&t);
  return TRUE;
}

ZWINAPI BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DeviceContext* dc = PathDc(hdc);
  if (!dc) return FALSE;
  // The points are computed even inside a path, where each arc becomes its own figure.
  std::vector<POINT> p = ArcPoints(RECT{x1, y1, x2, y2}, POINT{x3, y3}, POINT{x4, y4});
  if (dc->pathOpen) {
    dc->path.push_back(p);
    return TRUE;
  }
  Target t;
  if (!Acquire(hdc, &t)) return FALSE;
  PenInfo pen = PenOf(t.dc);
  // Drawn segment by segment; the arc's last point is left out like any line end.
  for (size_t i = 0; i + 1 < p.size(); ++i)
    DrawLine(t, POINT{p[i].x + t.offset.x, p[i].y + t.offset.y}, POINT{p[i + 1].x + t.offset.x, p[i + 1].y + t.offset.y},
             pen);
  Release(&t);
  return TRUE;
}

namespace zwin::test {

unsigned OpenDcCount() { return zwin_internal::OpenDcCount(); }

// The surface may be remade to the window's current size, and the caller must unlock what is
// returned.
SURFOBJ* LockWindowSurface(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  Window* w = hwnd ? PeekWindowRecord(hwnd) : nullptr;
  if (!w || w->dead) return nullptr;
  HBITMAP surface = SurfaceOf(TopOf(w));
  return surface ? EngLockSurface(reinterpret_cast<HSURF>(surface)) : nullptr;
}

bool PaintWindowTree(HWND hwnd) {
  HWND top = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WmLock());
    Window* w = hwnd ? PeekWindowRecord(hwnd) : nullptr;
    if (!w || w->dead) return false;
    // The lock is released before the redraw.
    top = TopOf(w)->handle;
  }
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The frame is painted after the client tree with WM_NCPAINT and a wParam of 1.
  if (Window* t = PeekWindowRecord(top)) Send(t, WM_NCPAINT, 1, 0);
  return true;
}

}  // namespace zwin::test
