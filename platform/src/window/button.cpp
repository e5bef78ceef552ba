// BUTTON: push, default push, check boxes (two and three states, automatic
// or not), radio buttons (automatic ones uncheck their group), group boxes
// and owner-drawn buttons. A click or the space key gives BN_CLICKED.
#include "window/wm.h"

namespace zwin_internal {
namespace {

// Per-button state, attached at WM_CREATE and reached through StateOf. check holds a BST_ value,
// pushed is the pressed look set by BM_SETSTATE, and focus follows WM_SETFOCUS and WM_KILLFOCUS.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focus = false;
};

UINT Type(const Window* w) { return w->style & BS_TYPEMASK; }

bool IsRadio(const Window* w) { return Type(w) == BS_RADIOBUTTON || Type(w) == BS_AUTORADIOBUTTON; }

// Sends WM_DRAWITEM to the parent and waits for it. rcItem is the whole button in its own
// coordinates, so a 75 by 23 button gets 0,0,75,23. With no parent nothing is drawn.
void DrawOwner(Window* w, ButtonState* s, UINT action, HDC dc) {
  if (!w->parent) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(w->id);
  dis.itemID = 0;
  dis.itemAction = action;
  dis.itemState = (s->pushed ? ODS_SELECTED : 0) | (s->focus ? ODS_FOCUS : 0) |
                  ((w->style & WS_DISABLED) ? ODS_DISABLED : 0) | (s->check == BST_CHECKED ? ODS_CHECKED : 0);
  dis.hwndItem = w->handle;
  dis.hDC = dc;
  dis.rcItem = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  Send(w->parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// A change a person sees at once: owner-drawn buttons redraw that part now.
void Redraw(Window* w, ButtonState* s, UINT action) {
  // Hidden owner-drawn buttons, like all other types, are only invalidated without erasing and
  // change at their next WM_PAINT.
  if (Type(w) == BS_OWNERDRAW && IsVisibleRecord(w)) {
    HDC dc = GetDC(w->handle);
    DrawOwner(w, s, action, dc);
    ReleaseDC(w->handle, dc);
  } else {
    InvalidateRect(w->handle, nullptr, FALSE);
  }
}

// Every other automatic radio button of the group (WS_GROUP to WS_GROUP),
// hidden and disabled ones too.
void UncheckGroup(Window* w) {
  if (!w->parent) return;
  // A copy, so BM_SETCHECK handlers that change the parent's children don't disturb the walk.
  std::vector<Window*> kids = w->parent->children;
  size_t at = 0;
  while (at < kids.size() && kids[at] != w) ++at;
  if (at == kids.size()) return;
  size_t first = at;
  while (first > 0 && !(kids[first]->style & WS_GROUP)) --first;
  for (size_t i = first; i < kids.size(); ++i) {
    if (i > first && (kids[i]->style & WS_GROUP)) break;
    Window* o = kids[i];
    if (o != w && !o->dead && ClassIs(o, u"BUTTON") && Type(o) == BS_AUTORADIOBUTTON) Send(o, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void Click(Window* w, ButtonState* s) {
  // The handle is kept because BM_SETCHECK can end in the window's destruction; BN_CLICKED goes
  // out only if PeekWindowRecord still finds it.
  HWND self = w->handle;
  switch (Type(w)) {
    case BS_AUTOCHECKBOX:
      Send(w, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked, checked, indeterminate, then back to unchecked.
      Send(w, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      Send(w, BM_SETCHECK, BST_CHECKED, 0);
      if (!w->dead) UncheckGroup(w);
      break;
    default:
      break;
  }
  if (PeekWindowRecord(self)) NotifyParent(w, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<ButtonState>(w);
  // Until WM_CREATE has attached the state, every other message goes to the default procedure.
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefaultProcedure(w, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      if (!s) w->control = new ButtonState;
      return 0;
    case WM_GETDLGCODE:
      switch (Type(w)) {
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    case BM_GETCHECK:
      return s->check;
    case BM_SETCHECK: {
      // Only the low two bits count, and indeterminate on a two-state button is stored as checked.
      // Push buttons and group boxes ignore the call.
      UINT v = static_cast<UINT>(wp) & 3;
      if (v == BST_INDETERMINATE && Type(w) != BS_3STATE && Type(w) != BS_AUTO3STATE) v = BST_CHECKED;
      if (Type(w) == BS_PUSHBUTTON || Type(w) == BS_DEFPUSHBUTTON || Type(w) == BS_GROUPBOX) return 0;
      if (v != s->check) {
        s->check = v;
        Redraw(w, s, ODA_SELECT);
      }
      // Focus on a radio button makes it a tab stop, as on Windows.
      if (IsRadio(w)) {
        if (v) w->style |= WS_TABSTOP;
        else w->style &= ~WS_TABSTOP;
      }
      return 0;
    }
    case BM_GETSTATE:
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (s->pushed != (wp != 0)) {
        s->pushed = wp != 0;
        Redraw(w, s, ODA_SELECT);
      }
      return 0;
    case BM_SETSTYLE:
      // Replaces the button style in the low word and keeps the window style bits above it. A
      // nonzero LOWORD(lp) repaints with erasing.
      w->style = (w->style & ~0xFFFFu) | static_cast<UINT>(wp & 0xFFFF);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      if (IsEnabledRecord(w) && IsVisibleRecord(w)) Click(w, s);
      return 0;
    case WM_NCHITTEST:
      // A group box lets clicks pass to what lies beneath it.
      return Type(w) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (Type(w) == BS_GROUPBOX) return 0;
      // SetFocus runs focus handlers that may destroy the window, hence the dead check after each
      // call that sends.
      SetFocus(h);
      if (w->dead) return 0;
      SetCapture(h);
      if (!w->dead) Send(w, BM_SETSTATE, TRUE, 0);
      if (!w->dead && msg == WM_LBUTTONDBLCLK && (IsRadio(w) || Type(w) == BS_OWNERDRAW || (w->style & BS_NOTIFY)))
        NotifyParent(w, BN_DOUBLECLICKED);
      return 0;
    case WM_LBUTTONUP: {
      // pushed is read before it is cleared. A click needs a press on this button and a release
      // inside the client area, so releasing at x = 80 on a 75-wide button clicks nothing.
      bool was = s->pushed;
      if (GetCapture() == h) ReleaseCapture();
      if (w->dead) return 0;
      Send(w, BM_SETSTATE, FALSE, 0);
      // Coordinates are signed 16-bit, so a release left of or above the button gives negative
      // values.
      POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      LONG cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
      if (was && !w->dead && pt.x >= 0 && pt.y >= 0 && pt.x < cx && pt.y < cy) Click(w, s);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // lp names the window taking capture; losing capture to any other window drops the pressed
      // look.
      if (s->pushed && reinterpret_cast<HWND>(lp) != h) Send(w, BM_SETSTATE, FALSE, 0);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) Send(w, BM_SETSTATE, TRUE, 0);
      else return DefaultProcedure(w, msg, wp, lp);
      return 0;
    case WM_KEYUP:
      // A key-up without a matching press does nothing. Focus loss clears pushed, so it also
      // cancels a pending click.
      if (wp == VK_SPACE && s->pushed) {
        Send(w, BM_SETSTATE, FALSE, 0);
        if (!w->dead) Click(w, s);
      }
      return 0;
    case WM_CHAR:
      // Characters, the space included, are swallowed here and not passed on.
      return 0;
    case WM_SETFOCUS:
      s->focus = true;
      Redraw(w, s, ODA_FOCUS);
      if (!w->dead && (w->style & BS_NOTIFY)) NotifyParent(w, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      if (s->pushed) Send(w, BM_SETSTATE, FALSE, 0);
      if (!w->dead) Redraw(w, s, ODA_FOCUS);
      if (!w->dead && (w->style & BS_NOTIFY)) NotifyParent(w, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (Type(w) == BS_OWNERDRAW) DrawOwner(w, s, ODA_DRAWENTIRE, dc);
      else PaintButtonFace(w, dc, s->check, s->pushed, s->focus, false);
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

}  // namespace zwin_internal
