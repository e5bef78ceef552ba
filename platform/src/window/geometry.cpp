// Window rectangles and point mapping, system metrics, the taskbar. Windows
// have no frame or caption here: the client area is the whole window (a
// written difference), so GetClientRect is the window's size.
#include <algorithm>
#include <functional>

#include "internal/threads.h"
#include "window/wm.h"
#include "zwin/machine.h"

namespace zwin_internal {
namespace {

// The rectangle is half-open: {0,0,10,10} contains (9,9) but not (10,0).
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Group boxes and statics without SS_NOTIFY answer HTTRANSPARENT: the mouse
// falls through to what lies below. So does a tab control below its rows of
// tabs, where a property sheet's page lies over it.
bool Transparent(const Window* w, POINT screen) {
  // Only group-box buttons let the mouse through; every other button catches it.
  if (ClassIs(w, u"BUTTON")) return (w->style & BS_TYPEMASK) == BS_GROUPBOX;
  if (ClassIs(w, u"STATIC")) return !(w->style & SS_NOTIFY);
  // The tab control lets the mouse through only below its strip of tabs.
  if (ClassIs(w, u"SysTabControl32")) return screen.y >= ScreenRect(w).top + TabStripHeight(w);
  return false;
}

// Depth-first in child order: the first visible, non-transparent child holding the point wins, and
// then its deepest such child. Earlier children win over later ones that overlap them.
Window* ChildAt(Window* parent, POINT screen) {
  for (Window* c : parent->children) {
    if (c->dead || !(c->style & WS_VISIBLE) || Transparent(c, screen)) continue;
    if (Contains(ScreenRect(c), screen)) {
      Window* deeper = ChildAt(c, screen);
      return deeper ? deeper : c;
    }
  }
  return nullptr;
}

// Part of the screen the taskbar takes.
constexpr LONG kTaskbarThickness = 40;

}  // namespace

// w->rect is relative to the parent's client origin, and a top-level rect is already in screen
// coordinates. The recursion adds each ancestor's origin. Example: a parent at (100,50) and a
// child left of 10 give 110.
RECT ScreenRect(const Window* w) {
  RECT r = w->rect;
  if (w->parent) {
    POINT o = ClientOrigin(w->parent);
    r.left += o.x;
    r.right += o.x;
    r.top += o.y;
    r.bottom += o.y;
  }
  return r;
}

// With no frame, the client origin is the window's own top-left corner on the screen.
POINT ClientOrigin(const Window* w) {
  RECT r = ScreenRect(w);
  return POINT{r.left, r.top};
}

Window* WindowAt(POINT screen) {
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  DWORD me = CurrentThreadId();
  auto& top = TopLevelWindows();
  // Topmost windows (an open menu) first, then the active window, then the
  // newest; a window's owned windows always lie above it (a modal dialog
  // over the sheet that owns it, even while the sheet is the active one).
  std::vector<Window*> ranked;
  // Walking from the back puts later entries of the top-level list first.
  for (auto it = top.rbegin(); it != top.rend(); ++it)
    if ((*it)->exStyle & WS_EX_TOPMOST) ranked.push_back(*it);
  Window* active = PeekWindowRecord(GetActiveWindow());
  if (active && std::find(ranked.begin(), ranked.end(), active) == ranked.end()) ranked.push_back(active);
  for (auto it = top.rbegin(); it != top.rend(); ++it)
    if (std::find(ranked.begin(), ranked.end(), *it) == ranked.end()) ranked.push_back(*it);
  std::vector<Window*> order;
  // place puts each owned window before its owner, recursively, and skips windows already placed.
  // Example: ranked [sheet, dialog] with the dialog owned by the sheet gives the order [dialog,
  // sheet].
  std::function<void(Window*)> place = [&](Window* w) {
    if (std::find(order.begin(), order.end(), w) != order.end()) return;
    for (auto it = top.rbegin(); it != top.rend(); ++it)
      if ((*it)->owner == w && *it != w) place(*it);
    order.push_back(w);
  };
  for (Window* t : ranked) place(t);
  for (Window* t : order) {
    // Windows bound to another thread are skipped; thread 0 (the taskbar) matches every thread.
    if (t->dead || !(t->style & WS_VISIBLE) || (t->thread && t->thread != me)) continue;
    if (!Contains(ScreenRect(t), screen)) continue;
    Window* c = ChildAt(t, screen);
    return c ? c : t;
  }
  return nullptr;
}

void EnsureTaskbar() {
  // The taskbar window is created on the first call only. Its rectangle is set again on every
  // call, so a changed machine profile moves it.
  static HWND tray = [] {
    HWND h = CreateWindowExW(WS_EX_TOOLWINDOW, u"Shell_TrayWnd", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
    if (Window* w = PeekWindowRecord(h)) {
      w->thread = 0;  // no thread: any thread may ask it
      w->style |= WS_VISIBLE;
    }
    return h;
  }();
  Window* w = PeekWindowRecord(tray);
  if (!w) return;
  zwin::MachineProfile p = zwin::GetMachineProfile();
  LONG sw = static_cast<LONG>(p.screenWidth), sh = static_cast<LONG>(p.screenHeight), t = kTaskbarThickness;
  // Edge 0 gives a left strip, 1 a top strip, 2 a right strip, and any other value a bottom strip,
  // each kTaskbarThickness thick.
  switch (p.taskbarEdge) {
    case 0:
      w->rect = RECT{0, 0, t, sh};
      break;
    case 1:
      w->rect = RECT{0, 0, sw, t};
      break;
    case 2:
      w->rect = RECT{sw - t, 0, sw, sh};
      break;
    default:
      w->rect = RECT{0, sh - t, sw, sh};
      break;
  }
}

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  if (!lpRect) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // Asking for the taskbar's rectangle refreshes its placement first.
  if (ClassIs(w, u"Shell_TrayWnd")) EnsureTaskbar();
  *lpRect = w == DesktopRecord() ? DesktopRecord()->rect : ScreenRect(w);
  return TRUE;
}

ZWINAPI BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  if (!lpRect) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *lpRect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

ZWINAPI BOOL SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  if (uFlags & SWP_NOMOVE) {
    X = old.left;
    Y = old.top;
  }
  if (uFlags & SWP_NOSIZE) {
    cx = old.right - old.left;
    cy = old.bottom - old.top;
  }
  // A negative size clamps to zero: cx of -5 becomes 0.
  cx = std::max(0, cx);
  cy = std::max(0, cy);
  w->rect = RECT{X, Y, X + cx, Y + cy};
  // The notification and the repaint happen only on a real move or resize. The show and hide flags
  // are honoured either way.
  bool moved = X != old.left || Y != old.top, sized = cx != old.right - old.left || cy != old.bottom - old.top;
  if (moved || sized) {
    WINDOWPOS pos{hWnd, nullptr, X, Y, cx, cy, uFlags};
    Send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!w->dead && !(uFlags & SWP_NOREDRAW)) {
      InvalidateRect(hWnd, nullptr, TRUE);
      if (w->parent) InvalidateRect(w->parent->handle, nullptr, TRUE);
    }
  }
  // WM_WINDOWPOSCHANGED handlers may have destroyed the window.
  if (!w->dead && (uFlags & SWP_SHOWWINDOW)) ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (!w->dead && (uFlags & SWP_HIDEWINDOW)) ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

ZWINAPI BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  // MoveWindow never activates, and a false bRepaint becomes SWP_NOREDRAW.
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

ZWINAPI BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT o = ClientOrigin(w);
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

ZWINAPI BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT o = ClientOrigin(w);
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

ZWINAPI int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  POINT from{}, to{};
  // A null window on either side stands for screen coordinates.
  if (hWndFrom) {
    Window* w = FindWindowRecord(hWndFrom);
    if (!w) return 0;
    from = ClientOrigin(w);
  }
  if (hWndTo) {
    Window* w = FindWindowRecord(hWndTo);
    if (!w) return 0;
    to = ClientOrigin(w);
  }
  // Example: from a client origin of (100,50) to one of (30,20) gives dx 70 and dy 30. Each point
  // shifts by these, and the return value packs dx low and dy high.
  LONG dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // Clearing the last error lets a zero return, meaning no offset, read as success.
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

ZWINAPI HWND WindowFromPoint(POINT Point) {
  EnsureTaskbar();
  Window* w = WindowAt(Point);
  while (w && !IsEnabledRecord(w) && w->parent) w = w->parent;
  return w ? w->handle : nullptr;
}

ZWINAPI HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  Window* p = FindWindowRecord(hWndParent);
  if (!p) return nullptr;
  // The point is in the parent's client coordinates; a point outside the client area gives null.
  RECT client{0, 0, p->rect.right - p->rect.left, p->rect.bottom - p->rect.top};
  if (!Contains(client, Point)) return nullptr;
  POINT o = ClientOrigin(p);
  POINT screen{Point.x + o.x, Point.y + o.y};
  // Hidden and disabled children count here, as on Windows.
  for (Window* c : p->children)
    if (!c->dead && Contains(ScreenRect(c), screen)) return c->handle;
  // A point inside the client area but on no child gives the parent itself.
  return hWndParent;
}

ZWINAPI int GetSystemMetrics(int nIndex) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return static_cast<int>(p.screenWidth);
    case SM_CYSCREEN:
      return static_cast<int>(p.screenHeight);
    case SM_CYFULLSCREEN:
      return static_cast<int>(p.screenHeight) - kTaskbarThickness - 22;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 17;
    case SM_CYCAPTION:
      return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 20;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    // Unknown indexes give 0.
    default:
      return 0;
  }
}
