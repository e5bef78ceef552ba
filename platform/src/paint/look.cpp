// The stand-in's one plain look (docs/platform/paint.md): frames and
// captions of top-level windows, backgrounds, and the colours a control asks
// its parent for.
#include <algorithm>
#include <cmath>

#include "gdi/user_objects.h"
#include "paint/paint_int.h"

namespace zwin_internal {

namespace {

// Frame thickness and caption height in pixels, added around the client area of framed top-level
// windows.
constexpr LONG kFrame = 3;
constexpr LONG kCaption = 23;

bool IsBrush(HGDIOBJ h) { return ReadUserObject(h).kind == UserKind::kBrush; }

}  // namespace

// Windows with a parent or WS_CHILD get no insets. WS_CAPTION is two bits and both must be set. A
// captioned, sizable window gets {3, 26, 3, 3}.
RECT FrameInsets(const Window* w) {
  if (w->parent || (w->style & WS_CHILD)) return RECT{};
  bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
  LONG f = (w->style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? kFrame : 0;
  return RECT{f, f + (caption ? kCaption : 0), f, f};
}

void PaintFrame(Window* w) {
  RECT in = FrameInsets(w);
  // With a zero left and top inset there is neither frame nor caption to draw.
  if (in.left == 0 && in.top == 0) return;
  HDC dc = GetWindowDC(w->handle);
  if (!dc) return;
  // The insets are added to w->rect's size: 100x50 with {3, 26, 3, 3} gives 106x79.
  LONG cx = w->rect.right - w->rect.left + in.left + in.right;
  LONG cy = w->rect.bottom - w->rect.top + in.top + in.bottom;
  bool active = GetActiveWindow() == w->handle;
  // The frame: a dark outer line, the border colour inside it; the client
  // area is the window's own.
  ExcludeClipRect(dc, in.left, in.top, cx - in.right, cy - in.bottom);
  RECT all{0, 0, cx, cy};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  // Filling the whole window, then a rect inset by one, leaves a one-pixel outer line in the frame
  // colour.
  RECT inner{1, 1, cx - 1, cy - 1};
  FillRect(dc, &inner, GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    // The bar starts in.left from the top, inside the frame, and ends at in.top: with a 3-pixel
    // frame it spans y 3 to 26.
    RECT bar{in.left, in.left, cx - in.right, in.top};
    FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text{bar.left + 6, bar.top, bar.right - 6, bar.bottom};
    if (w->style & WS_SYSMENU) {
      // The close box: a cross at the caption's right end.
      LONG side = kCaption - 8;
      // The box is 15 pixels square, 4 pixels in from the bar's right and top edges. The caption
      // text then stops 4 pixels before it.
      RECT box{bar.right - side - 4, bar.top + 4, bar.right - 4, bar.top + 4 + side};
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
      HGDIOBJ old = SelectObject(dc, pen);
      // Two passes one pixel apart in x make each diagonal two pixels thick.
      for (LONG d = 0; d < 2; ++d) {
        MoveToEx(dc, box.left + 3 + d, box.top + 3, nullptr);
        LineTo(dc, box.right - 3 + d, box.bottom - 3);
        MoveToEx(dc, box.right - 4 + d, box.top + 3, nullptr);
        LineTo(dc, box.left + 2 + d, box.bottom - 3);
      }
      SelectObject(dc, old);
      DeleteObject(pen);
      text.right = box.left - 4;
    }
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(w->text.c_str()), -1, &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Puts back the font that was selected before the caption was drawn.
    SelectObject(dc, font);
  }
  ReleaseDC(w->handle, dc);
}

// Edits and list boxes get window colours; every other control gets button-face colours. Scroll
// bars get their own brush but keep the button-face text and background colours.
HBRUSH DefaultControlColours(UINT msg, HDC dc) {
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
  if (msg == WM_CTLCOLORSCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

// The font and the default colours go into dc before the parent is asked. The parent's
// WM_CTLCOLOR* handler receives dc and may change them, and its reply can replace the brush.
HBRUSH ControlColours(Window* w, UINT msg, HDC dc) {
  if (w->font) SelectObject(dc, w->font);
  else SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  HBRUSH brush = DefaultControlColours(msg, dc);
  if (w->parent) {
    auto asked = reinterpret_cast<HBRUSH>(Send(w->parent, msg, reinterpret_cast<WPARAM>(dc),
                                               reinterpret_cast<LPARAM>(w->handle)));
    // A system colour index plus one counts as that colour's brush.
    auto index = reinterpret_cast<uintptr_t>(asked);
    // A reply of (HBRUSH)(COLOR_WINDOW + 1) becomes GetSysColorBrush(COLOR_WINDOW). Only values 1
    // to COLOR_MENUBAR + 1 are taken this way.
    if (index > 0 && index <= COLOR_MENUBAR + 1) asked = GetSysColorBrush(static_cast<int>(index - 1));
    // A null reply or one that is not a brush object keeps the default brush.
    if (asked && IsBrush(asked)) brush = asked;
  }
  return brush;
}

// Dialogs ask themselves with WM_CTLCOLORDLG and fall back to button face. Other windows use the
// class background, also accepted as an index plus one. With neither, nothing is erased.
void EraseBackground(Window* w, HDC dc) {
  HBRUSH brush = nullptr;
  if (w->dialog) {
    brush = reinterpret_cast<HBRUSH>(Send(w, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(w->handle)));
    if (!brush || !IsBrush(brush)) brush = GetSysColorBrush(COLOR_BTNFACE);
  } else {
    brush = w->cls ? w->cls->background : nullptr;
    auto index = reinterpret_cast<uintptr_t>(brush);
    if (index > 0 && index <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(static_cast<int>(index - 1));
    if (!brush || !IsBrush(brush)) return;
  }
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  FillRect(dc, &r, brush);
}

// ---- The controls ---------------------------------------------------------------------

namespace {

void Fill(HDC dc, RECT r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

// Two-colour frame: top and left in one, bottom and right in the other.
void Frame3d(HDC dc, RECT r, int topLeft, int bottomRight) {
  Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
  Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
  Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT Inset(RECT r, LONG by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Row by row from cy - radius to cy + radius - 1, each half width taken at the pixel centre. For
// radius 6 the top row has yc -5.5, so half is about 2.40, span 2 and the row 4 pixels wide.
void Disc(HDC dc, LONG cx, LONG cy, LONG radius, int colour) {
  for (LONG y = -radius; y < radius; ++y) {
    double yc = y + 0.5;
    double half = std::sqrt(std::max(0.0, static_cast<double>(radius) * radius - yc * yc));
    auto span = static_cast<LONG>(half + 0.5);
    Fill(dc, RECT{cx - span, cy + y, cx + span, cy + y + 1}, colour);
  }
}

RECT ClientRectOf(const Window* w) { return RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}; }

LPCWSTR Text(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

}  // namespace

// Two nested frames, shadow/highlight outside and dark shadow/light inside: a sunken edge two
// pixels deep.
void PaintSunkenFrame(HDC dc, RECT r) {
  Frame3d(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  Frame3d(dc, Inset(r, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

// Push buttons, group boxes, and all other types drawn as a check box or radio button. check is
// compared with BST_CHECKED and BST_INDETERMINATE.
void PaintButtonFace(Window* w, HDC dc, UINT check, bool pushed, bool focus, bool isDefault) {
  UINT type = w->style & BS_TYPEMASK;
  bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
  bool disabled = !IsEnabledRecord(w);
  // ControlColours sets font, colours and brush first, so the grey text for disabled buttons must
  // come after it.
  HBRUSH brush = ControlColours(w, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, dc);
  RECT r = ClientRectOf(w);
  UINT prefix = 0;
  if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  if (push) {
    Fill(dc, r, COLOR_BTNFACE);
    RECT edge = r;
    // A default button gets an extra dark one-pixel ring, and its bevel moves one pixel inward.
    if (isDefault || type == BS_DEFPUSHBUTTON) {
      Frame3d(dc, r, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW);
      edge = Inset(r, 1);
    }
    if (pushed) {
      Frame3d(dc, edge, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else {
      Frame3d(dc, edge, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
      Frame3d(dc, Inset(edge, 1), COLOR_3DLIGHT, COLOR_BTNSHADOW);
    }
    RECT text = Inset(r, 3);
    // Pushed text is shifted one pixel right and down to look pressed.
    if (pushed) text = RECT{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
    DrawTextW(dc, Text(w->text), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
    if (focus) {
      RECT f = Inset(r, 3);
      DrawFocusRect(dc, &f);
    }
    return;
  }
  if (type == BS_GROUPBOX) {
    // The frame and the caption only: the controls inside the box show
    // through, whichever of them was created first.
    SIZE size{};
    GetTextExtentPoint32W(dc, Text(w->text), static_cast<int>(w->text.size()), &size);
    // The frame's top runs at half the caption's height, so the caption sits across the line.
    LONG line = size.cy / 2;
    RECT box{r.left, r.top + line, r.right, r.bottom};
    Frame3d(dc, box, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    // With the frames before and after it, each edge ends as a shadow line with a highlight line
    // just inside or below it: an etched look.
    Frame3d(dc, RECT{box.left + 1, box.top + 1, box.right, box.bottom}, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT);
    Frame3d(dc, RECT{box.left, box.top, box.right - 1, box.bottom - 1}, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    if (!w->text.empty()) {
      // The label's background is filled with the control brush to break the frame line, 4 pixels
      // wider than the text, and the text starts 2 pixels in.
      RECT label{r.left + 8, r.top, r.left + 8 + size.cx + 4, r.top + size.cy};
      FillRect(dc, &label, brush);
      label.left += 2;
      DrawTextW(dc, Text(w->text), -1, &label, DT_SINGLELINE | DT_NOCLIP);
    }
    return;
  }
  FillRect(dc, &r, brush);
  // Check boxes and radio buttons: the mark at the left, the text after it.
  constexpr LONG kMark = 13;
  // The 13-pixel mark is centred vertically: a client area 20 high gives top 3.
  LONG top = (r.bottom - r.top - kMark) / 2;
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  if (radio) {
    LONG cx = r.left + kMark / 2 + 1, cy = top + kMark / 2 + 1;
    Disc(dc, cx, cy, 6, COLOR_BTNSHADOW);
    Disc(dc, cx, cy, 5, disabled || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
    if (check == BST_CHECKED) Disc(dc, cx, cy, 2, disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  } else {
    RECT box{r.left, top, r.left + kMark, top + kMark};
    Fill(dc, box, COLOR_BTNSHADOW);
    Fill(dc, Inset(box, 1), disabled || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
    int ink = disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
    if (check == BST_CHECKED) {
      // A tick, three pixels thick.
      for (LONG d = 0; d < 3; ++d) {
        LONG x0 = box.left + 3, y0 = box.top + 5 + d;
        for (LONG i = 0; i < 3; ++i) Fill(dc, RECT{x0 + i, y0 + i, x0 + i + 1, y0 + i + 1}, ink);
        for (LONG i = 0; i < 5; ++i) Fill(dc, RECT{x0 + 3 + i, y0 + 1 - i, x0 + 4 + i, y0 + 2 - i}, ink);
      }
    } else if (check == BST_INDETERMINATE) {
      Fill(dc, Inset(box, 3), COLOR_GRAYTEXT);
    }
  }
  RECT text{r.left + kMark + 4, r.top, r.right, r.bottom};
  RECT measured = text;
  // DT_CALCRECT only measures. measured sizes the focus rect to the text and centres it vertically
  // like DT_VCENTER.
  DrawTextW(dc, Text(w->text), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(dc, Text(w->text), -1, &text, DT_VCENTER | DT_SINGLELINE);
  if (focus && !w->text.empty()) {
    LONG h = measured.bottom - measured.top;
    RECT f{text.left - 1, (r.bottom - r.top - h) / 2 - 1, text.left + (measured.right - measured.left) + 1,
           (r.bottom - r.top - h) / 2 + h + 1};
    DrawFocusRect(dc, &f);
  }
}

// The rectangle, frame and etched types draw only their lines and return. The rest fill with the
// brush and then draw a bitmap, an icon or text.
void PaintStaticFace(Window* w, HDC dc, HANDLE image) {
  UINT type = w->style & SS_TYPEMASK;
  HBRUSH brush = ControlColours(w, WM_CTLCOLORSTATIC, dc);
  RECT r = ClientRectOf(w);
  switch (type) {
    case SS_BLACKRECT: Fill(dc, r, COLOR_WINDOWFRAME); return;
    case 0x5: Fill(dc, r, COLOR_BTNSHADOW); return;     // SS_GRAYRECT
    case 0x6: Fill(dc, r, COLOR_BTNHIGHLIGHT); return;  // SS_WHITERECT
    case 0x7: Frame3d(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME); return;
    case 0x8: Frame3d(dc, r, COLOR_BTNSHADOW, COLOR_BTNSHADOW); return;
    case 0x9: Frame3d(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT); return;
    case SS_ETCHEDHORZ:
      Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, COLOR_BTNSHADOW);
      Fill(dc, RECT{r.left, r.top + 1, r.right, r.top + 2}, COLOR_BTNHIGHLIGHT);
      return;
    case 0x11:  // SS_ETCHEDVERT
      Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, COLOR_BTNSHADOW);
      Fill(dc, RECT{r.left + 1, r.top, r.left + 2, r.bottom}, COLOR_BTNHIGHLIGHT);
      return;
    case 0x12:  // SS_ETCHEDFRAME
      Frame3d(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
      return;
    default: break;
  }
  FillRect(dc, &r, brush);
  if (type == SS_BITMAP) {
    BITMAP bm{};
    if (image && GetObjectW(image, sizeof bm, &bm)) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, image);
      // The bitmap is copied unscaled at the top-left and cut off by the control's size.
      BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  } else if (type == SS_ICON) {
    if (image) DrawIcon(dc, 0, 0, static_cast<HICON>(image));
  } else {
    UINT format = (w->style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    // Any other type, SS_LEFTNOWORDWRAP among them, gets single-line text.
    if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFT) format |= DT_WORDBREAK;
    else format |= DT_SINGLELINE;
    // This bit forces a single, vertically centred line even on the wrapping types.
    if (w->style & 0x200) format |= DT_SINGLELINE | DT_VCENTER;  // SS_CENTERIMAGE
    if (!IsEnabledRecord(w)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, Text(w->text), -1, &r, format | DT_EXPANDTABS);
  }
  // The sunken edge goes last, over the text or image.
  if (w->style & SS_SUNKEN) Frame3d(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
}

// lo..hi is the selection as indexes into w->text. A non-zero password char replaces every
// character.
void PaintEditFace(Window* w, HDC dc, size_t lo, size_t hi, WCHAR password, bool focus) {
  bool readOnly = (w->style & ES_READONLY) || !IsEnabledRecord(w);
  HBRUSH brush = ControlColours(w, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
  RECT r = ClientRectOf(w);
  FillRect(dc, &r, brush);
  LONG inset = 1;
  if (w->exStyle & WS_EX_CLIENTEDGE) {
    PaintSunkenFrame(dc, r);
    inset = 3;
  } else if (w->style & WS_BORDER) {
    Frame3d(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    inset = 2;
  }
  if (!IsEnabledRecord(w)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  std::u16string shown = w->text;
  // The replaced copy keeps the text's length, so lo and hi still line up with it.
  if (password) std::fill(shown.begin(), shown.end(), static_cast<char16_t>(password));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  RECT area = Inset(r, inset);
  // Read after ControlColours and the grey override, so unselected parts are drawn in those
  // colours.
  COLORREF ink = GetTextColor(dc), back = GetBkColor(dc);
  // Line by line (CR LF); the selection in the highlight colours while focused.
  size_t start = 0;
  LONG y = area.top;
  // With <= an empty text still takes one pass. A text ending in CR LF takes a last, empty pass
  // before the break.
  while (start <= shown.size()) {
    size_t end = shown.find(u"\r\n", start);
    // Without ES_MULTILINE the whole text is one line, CR LF included.
    if (!(w->style & ES_MULTILINE) || end == std::u16string::npos) end = shown.size();
    LONG x = area.left;
    size_t cuts[4] = {start, std::clamp(lo, start, end), std::clamp(hi, start, end), end};
    for (int part = 0; part < 3; ++part) {
      size_t a = cuts[part], b = cuts[part + 1];
      if (a >= b) continue;
      // Without focus the selection is drawn like the rest of the line.
      bool selected = part == 1 && focus;
      SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
      SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : back);
      ExtTextOutW(dc, x, y, ETO_CLIPPED, &area, Text(shown) + a, static_cast<UINT>(b - a), nullptr);
      SIZE size{};
      GetTextExtentPoint32W(dc, Text(shown) + a, static_cast<int>(b - a), &size);
      // x moves on by the measured width of each part, so the parts join.
      x += size.cx;
    }
    if (end >= shown.size()) break;
    // Skips the CR LF pair to reach the next line.
    start = end + 2;
    y += tm.tmHeight;
  }
}

void PaintListRow(Window* w, HDC dc, const RECT& row, const std::u16string& text, bool selected, bool focus) {
  if (selected) {
    Fill(dc, row, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    SetTextColor(dc, GetSysColor(IsEnabledRecord(w) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
  SetBkMode(dc, TRANSPARENT);
  RECT t{row.left + 2, row.top, row.right, row.bottom};
  DrawTextW(dc, Text(text), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
  // The focus rect covers the whole row, not just the text.
  if (focus) DrawFocusRect(dc, &row);
}

// Direction 1 is the downward arrow.
void PaintDropButton(HDC dc, RECT r, bool enabled) { PaintArrowButton(dc, r, 1, enabled); }

void PaintRaisedBox(HDC dc, RECT r) {
  Fill(dc, r, COLOR_BTNFACE);
  Frame3d(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
}

// Direction 0 points up, 1 down, 2 left, anything else right. Each arrow is a triangle 8 pixels
// across and 4 deep around the centre.
void PaintArrowButton(HDC dc, RECT r, int direction, bool enabled) {
  PaintRaisedBox(dc, r);
  LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  POINT arrow[3];
  switch (direction) {
    case 0: arrow[0] = {cx - 4, cy + 2}, arrow[1] = {cx + 4, cy + 2}, arrow[2] = {cx, cy - 2}; break;
    case 1: arrow[0] = {cx - 4, cy - 2}, arrow[1] = {cx + 4, cy - 2}, arrow[2] = {cx, cy + 2}; break;
    case 2: arrow[0] = {cx + 2, cy - 4}, arrow[1] = {cx + 2, cy + 4}, arrow[2] = {cx - 2, cy}; break;
    default: arrow[0] = {cx - 2, cy - 4}, arrow[1] = {cx - 2, cy + 4}, arrow[2] = {cx + 2, cy}; break;
  }
  // With the null pen only the brush fills the triangle. The old brush and pen are put back
  // afterwards.
  HGDIOBJ brush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, arrow, 3);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
}

}  // namespace zwin_internal
