// DefWindowProcW: text, font, painting, closing, cursor, activation, and the
// context-menu and help requests that pass from a child to its parent.
#include <algorithm>
#include <cstring>

#include "window/wm.h"

namespace zwin_internal {
namespace {

// Gives windows the default answer for messages their own procedure passes on: DefWindowProcW
// looks up the window record and hands it to DefaultProcedure, whose switch stores or returns text
// and font, paints the frame and background, destroys on WM_CLOSE and sets the cursor.
// Right-clicks and F1, Shift+F10 or the Apps key become WM_CONTEXTMENU or WM_HELP sent to the
// window itself; if its procedure defaults those too, a child forwards them to its parent, so they
// climb until a non-child window answers. CopyText fills WM_GETTEXT buffers, truncating to fit and
// terminating when the buffer has room. Unhandled messages return 0.
LRESULT CopyText(const std::u16string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out || size == 0) return 0;
  size_t count = std::min<size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), count * sizeof(WCHAR));
  out[count] = 0;
  return static_cast<LRESULT>(count);
}

// The help item is the focused window, or w when focus is null or unknown; its control id is
// reported only for child windows.
void SendHelp(Window* w) {
  HWND focus = GetFocus();
  Window* item = PeekWindowRecord(focus);
  if (!item) item = w;
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = (item->style & WS_CHILD) ? static_cast<int>(item->id) : 0;
  info.hItemHandle = item->handle;
  info.dwContextId = 0;
  GetCursorPos(&info.MousePos);
  // Sent to w, not the item; the WM_HELP case below passes it up to the parent when w is a child.
  Send(w, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

LRESULT DefaultProcedure(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      // Integer-resource titles are not text and are left out; returning TRUE lets creation
      // continue.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      // A null lParam clears the text; the whole window is invalidated so the new text is
      // repainted.
      w->text = lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string();
      InvalidateRect(w->handle, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT:
      return CopyText(w->text, wp, lp);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wp);
      // The low word of lParam is the redraw flag.
      if (LOWORD(lp)) InvalidateRect(w->handle, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW:
      SetRedraw(w, wp != 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(w->handle);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(w->handle, &ps);
      EndPaint(w->handle, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      EraseBackground(w, reinterpret_cast<HDC>(wp));
      // Returning nonzero reports the background as erased.
      return 1;
    case WM_NCPAINT:
      PaintFrame(w);
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SETCURSOR: {
      // The parent decides first; else the class cursor in the client area.
      if (w->parent && (w->style & WS_CHILD) && Send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
      // The hit-test code is the low word of lParam read as signed; the class cursor is set only
      // for a client-area hit and only if the class has one.
      if (static_cast<SHORT>(LOWORD(lp)) == HTCLIENT && w->cls->cursor) SetCursor(w->cls->cursor);
      return FALSE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !GetFocus()) SetFocus(w->handle);
      return 0;
    case WM_RBUTTONUP: {
      // Client coordinates are signed 16-bit values and are converted to screen coordinates before
      // WM_CONTEXTMENU is sent.
      POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      ClientToScreen(w->handle, &pt);
      Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w->handle), MAKELONG(pt.x, pt.y));
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wp == VK_F1 && !KeyDown(VK_SHIFT) && !KeyDown(VK_CONTROL)) {
        SendHelp(w);
        return 0;
      }
      if ((wp == VK_F10 && KeyDown(VK_SHIFT)) || wp == VK_APPS) {
        // An lParam of -1 marks a keyboard request with no mouse position.
        Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w->handle), -1);
        return 0;
      }
      return 0;
    case WM_CONTEXTMENU:
    case WM_HELP:
      if ((w->style & WS_CHILD) && w->parent) return Send(w->parent, msg, wp, lp);
      // At the top of the chain WM_HELP reports handled and WM_CONTEXTMENU returns 0.
      return msg == WM_HELP ? TRUE : 0;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(DefaultControlColours(msg, reinterpret_cast<HDC>(wp)));
    default:
      return 0;
  }
}

}  // namespace zwin_internal

ZWINAPI LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  zwin_internal::Window* w = zwin_internal::FindWindowRecord(hWnd);
  if (!w) return 0;
  return zwin_internal::DefaultProcedure(w, Msg, wParam, lParam);
}
