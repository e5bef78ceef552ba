// STATIC: text, pictures (SS_BITMAP, SS_ICON by handle) and SS_NOTIFY
// clicks. Without SS_NOTIFY the mouse passes through to the parent.
#include "window/wm.h"

namespace zwin_internal {
namespace {

// image is the picture painted and returned by the STM_GET messages. Replacing it hands the old
// handle back to the caller; nothing here destroys it.
struct StaticState : ControlState {
  HANDLE image = nullptr;
};

}  // namespace

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<StaticState>(w);
  UINT type = w->style & SS_TYPEMASK;
  switch (msg) {
    case WM_NCCREATE: {
      // A picture's title names a resource, not a text.
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      // An SS_ICON title is loaded from the window's instance before WM_CREATE. The state made
      // here is kept, because WM_CREATE creates one only if none exists.
      if (type == SS_ICON && cs && cs->lpszName) {
        auto* st = new StaticState;
        st->image = LoadIconW(w->instance, cs->lpszName);
        w->control = st;
      }
      return DefaultProcedure(w, msg, wp, lp);
    }
    case WM_CREATE:
      if (!s) w->control = new StaticState;
      return 0;
    case WM_NCHITTEST:
      // HTTRANSPARENT lets clicks on a static without SS_NOTIFY reach the window beneath.
      return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
      // Before state exists both messages return 0 and change nothing.
      if (!s) return 0;
      HANDLE old = s->image;
      // STM_SETICON carries the handle in wParam and STM_SETIMAGE in lParam; both return the
      // previous handle.
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : static_cast<WPARAM>(lp));
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return s ? reinterpret_cast<LRESULT>(s->image) : 0;
    case WM_LBUTTONDOWN:
      if (w->style & SS_NOTIFY) NotifyParent(w, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) NotifyParent(w, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // An owner-drawn static without a parent paints the ordinary face instead.
      if (type == SS_OWNERDRAW && w->parent) {
        DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(w->id), 0, ODA_DRAWENTIRE, 0, h, dc,
                           RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}, 0};
        // The parent draws the whole client area with the paint DC as the control's id and handle.
        Send(w->parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      } else {
        PaintStaticFace(w, dc, s ? s->image : nullptr);
      }
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

}  // namespace zwin_internal
