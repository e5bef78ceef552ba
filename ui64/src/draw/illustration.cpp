// One illustration with its layout row, and the owner-drawn button face.
#include <algorithm>

#include "draw/draw_services.h"
#include "settings/context.h"
#include "settings/resource_libs.h"
#include "zwin/window.h"

// Draws one illustration into a window's client area or a given rectangle, and paints owner-drawn
// button faces. DrvDrawIllustration anchors a point from the picture's layout row and the layout
// flags, takes a DC from GetPageDC, and hands off to a composing call, drawing a companion picture
// first when the row names one. DrawButtonFace fills the face, adds a two-level bevel for style 2,
// draws the caption or a triangle, and adds a focus rectangle. Line and Edge draw the bevel
// strokes. FindIllustrationLayout ignores the context and forwards the picture id to the row
// lookup.
const IllustrationLayoutRow* FindIllustrationLayout(SettingsContext*, WORD pictureId) {
  return FindIllustrationLayoutRow(pictureId);
}

// Returns 0 when there is no work area, no window and no rectangle, or no DC; otherwise returns
// what the composing call returns.
int DrvDrawIllustration(SettingsContext* context, PageRecord* page, ControlRecord* control, HWND window,
                        const RECT* rect, WORD pictureId, DWORD flags, DWORD mode) {
  ContextWorkArea* work = DrawState(context);
  if (!work || (!window && !rect)) return 0;
  COLORREF background = work->backgroundColour;
  RECT target{};
  if (window) {
    GetClientRect(window, &target);
  } else {
    target = *rect;
    // A given rectangle always centres the picture on both axes.
    flags |= kLayoutCentreX | kLayoutCentreY;
  }
  LONG x = 0, y = 0;
  const IllustrationLayoutRow* row = FindIllustrationLayout(context, pictureId);
  if (row) {
    x = row->x, y = row->y;
    flags |= row->flags;
  }
  // The bitmap is loaded only to read its size. The target becomes that size at origin 0,0, so
  // anchoring is relative to the picture. If the load fails, the target is unchanged.
  if (flags & kLayoutBase) {
    HBITMAP b = LoadIllustrationBitmap(context, pictureId);
    BITMAP bm{};
    if (b && GetObjectW(b, sizeof bm, &bm)) target = RECT{0, 0, bm.bmWidth, bm.bmHeight};
    if (b) DeleteObject(b);
  }
  // Right wins over centre on x, and centre wins over bottom on y. Example: a 200 by 100 client
  // area with row offset 10,5 and both centre flags gives x 110, y 55.
  LONG w = target.right - target.left, h = target.bottom - target.top;
  if (flags & kLayoutRightX) x += w;
  else if (flags & kLayoutCentreX) x += w / 2;
  if (flags & kLayoutCentreY) y += h / 2;
  else if (flags & kLayoutBottomY) y += h;
  HDC dc = GetPageDC(context, window);
  if (!dc) return 0;
  if (row && row->backgroundKind == 3) work->backgroundColour = static_cast<COLORREF>(row->backgroundColour);
  DWORD pictureFlags = flags;
  // The companion is drawn first at the same anchor, ANDed when kLayoutCompanion is set and
  // merge-painted otherwise. The picture itself is then ANDed only after a merge-painted
  // companion.
  if (row && row->companionId) {
    bool companionAnd = flags & kLayoutCompanion;
    DrvComposeBitmap(context, page, control, dc, &target, x, y, row->companionId,
                     flags | (companionAnd ? kLayoutAnd : kLayoutMergePaint), mode);
    pictureFlags = flags | (companionAnd ? 0x0001 : kLayoutAnd | 0x0001);
  }
  int done;
  // moduleAdjust is one-shot: the adjusted compose uses it and clears it, so the next picture
  // draws normally.
  if (work->moduleAdjust) {
    done = DrvComposeAdjustedBitmap(context, dc, &target, x, y, pictureId, pictureFlags);
    work->moduleAdjust = 0;
  } else {
    done = DrvComposeBitmap(context, page, control, dc, &target, x, y, pictureId, pictureFlags, mode);
  }
  // Leaves an override DC held, because ReleasePageDC skips it.
  ReleasePageDC(context, window, dc);
  work->backgroundColour = background;
  return done;
}

namespace {

// Draws the polyline a to b to c with a one-pixel pen, then restores the DC's previous pen.
void Line(HDC dc, COLORREF colour, POINT a, POINT b, POINT c) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
  LineTo(dc, c.x, c.y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// For r {0,0,10,10}, the first colour runs (0,8) to (0,0) to (8,0) and the second runs (0,9) to
// (9,9) to (9,0).
void Edge(HDC dc, RECT r, COLORREF topLeft, COLORREF bottomRight) {
  Line(dc, topLeft, POINT{r.left, r.bottom - 2}, POINT{r.left, r.top}, POINT{r.right - 2, r.top});
  Line(dc, bottomRight, POINT{r.left, r.bottom - 1}, POINT{r.right - 1, r.bottom - 1}, POINT{r.right - 1, r.top});
}

}  // namespace

// Returns the caption's text width in pixels, or 0 when there is no caption, DC or rectangle.
int DrawButtonFace(SettingsContext* context, HWND, const ControlRecord*, HWND caption, HDC dc, const RECT* rect,
                   UINT style, int pressed, int focus) {
  if (!dc || !rect) return 0;
  ContextWorkArea* work = DrawState(context);
  // Kept so the triangle's pen and the text colour after the engraved caption both match the
  // caller's ink.
  COLORREF ink = GetTextColor(dc);
  RECT r = *rect;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldBrush = SelectObject(dc, face);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldBrush);
  DeleteObject(face);
  // With focus, everything after the plain face is drawn one pixel further in on each side.
  if (focus) r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  // Only low-nibble style 2 gets the bevel; pressed swaps the light and dark colours.
  if ((style & 0xF) == 2) {
    if (!pressed) Edge(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    else Edge(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (!pressed) Edge(dc, in, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW));
    else Edge(dc, in, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  int width = 0;
  if (caption) {
    WCHAR text[256] = {};
    // Text id 0 shows "..." (four characters including the terminator), 0xFFFF shows nothing, and
    // any other id loads a string.
    WORD id = work ? work->controlTextId : 0;
    if (id == 0) std::copy_n(u"...", 4, text);
    else if (id != 0xFFFF) DrvLoadString(context, id, text, 256, FALSE);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(caption, WM_GETFONT, 0, 0)));
    SIZE size{};
    MeasureText(dc, text, &size);
    width = size.cx;
    RECT c = r;
    // Trims equal top and bottom margins to centre the text vertically. Example: a 24-pixel height
    // with 16-pixel text gives a spare of 4. Taller text gives 0.
    LONG spare = std::max<LONG>(0, (r.bottom - r.top) - size.cy) / 2;
    c.top += spare, c.bottom -= spare;
    int mode = SetBkMode(dc, TRANSPARENT);
    // Only a caption of that one character counts.
    bool left = text[0] == u'<' && !text[1], right = text[0] == u'>' && !text[1];
    if (left || right) {
      // "<" and ">" alone are triangles.
      c.right -= 1;
      if (focus) c.left -= 1;
      // The triangle fits a square whose side is the caption's width, centred on the button's
      // middle. Example: c.left 0, c.right 19 and middle 12 give a square from 3 to 22.
      LONG side = c.right - c.left, middle = (r.top + r.bottom) / 2;
      RECT sq{c.left, middle - side / 2, c.right, middle - side / 2 + side};
      POINT tri[3];
      if (left) tri[0] = POINT{sq.left, middle}, tri[1] = POINT{sq.right, sq.bottom}, tri[2] = POINT{sq.right, sq.top};
      else tri[0] = POINT{sq.left, sq.top}, tri[1] = POINT{sq.left, sq.bottom}, tri[2] = POINT{sq.right, middle};
      HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
      HPEN pen = CreatePen(PS_SOLID, 1, ink);
      HGDIOBJ ob = SelectObject(dc, fill), op = SelectObject(dc, pen);
      Polygon(dc, tri, 3);
      SelectObject(dc, ob);
      SelectObject(dc, op);
      DeleteObject(fill);
      DeleteObject(pen);
    } else if (!IsWindowEnabled(caption)) {
      // Engraved: white one pixel right and down, grey in place.
      RECT shadow{c.left + 1, c.top + 1, c.right + 1, c.bottom + 1};
      SetTextColor(dc, RGB(255, 255, 255));
      DrawTextW(dc, text, -1, &shadow, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextW(dc, text, -1, &c, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS);
      SetTextColor(dc, ink);
    } else {
      DrawTextW(dc, text, -1, &c, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS);
    }
    // Restores the background mode, and the previous font only if one was replaced.
    SetBkMode(dc, mode);
    if (oldFont) SelectObject(dc, oldFont);
  }
  if (focus) {
    // The focus rectangle sits two pixels inside r, or three inside the original rectangle.
    RECT f{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    DrawFocusRect(dc, &f);
  }
  return width;
}
