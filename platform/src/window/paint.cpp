// Update regions (kept as one rectangle each), BeginPaint/EndPaint and
// device-context records. A window's device context has an origin (the
// window's client origin on the screen) and a clip rectangle; the drawing
// state and the calls that draw are in platform/src/paint/dc.cpp.
#include <algorithm>
#include <atomic>
#include <map>

#include "window/wm.h"
#include "zwin/gdi/fonts.h"
#include "zwin/gdi/user.h"

namespace zwin_internal {
namespace {

// Guards the map of device contexts. The pointers FindDc returns stay valid after the lock is
// dropped, since map nodes do not move, until that record is freed.
std::mutex g_dcLock;
std::map<uintptr_t, DeviceContext>& Dcs() {
  // Never freed: records stay reachable until the process ends.
  static auto* dcs = new std::map<uintptr_t, DeviceContext>;
  return *dcs;
}
// Handles count up by 4 from this value (0x1000, 0x1004, ...) and are not reused.
uintptr_t g_nextDc = 0x1000;
std::atomic<bool> g_screenDcFails{false};

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty side is ignored. Otherwise the result is the bounding box, so {0,0,10,10} and
// {20,20,30,30} give {0,0,30,30}, which also covers the gap between them.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not overlap give an all-zero RECT.
  return Empty(r) ? RECT{} : r;
}

// Client rectangle in client coordinates, taken as the whole window size.
RECT ClientOf(const Window* w) { return RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}; }

HDC NewDc(Window* w, bool paint) { return NewDeviceContext(w, paint, false, false); }

void Invalidate(Window* w, const RECT* r, bool erase) {
  // With redraw off nothing accumulates; SetRedraw invalidates the whole client when redraw is
  // turned back on.
  if (!w->redraw) return;
  RECT client = ClientOf(w);
  // Clipped to the client area: {-5,-5,10,10} in a 100 by 100 window adds {0,0,10,10}.
  RECT add = r ? Intersect(*r, client) : client;
  if (Empty(add)) return;
  w->update = Union(w->update, add);
  // The erase stays pending until BeginPaint, ValidateRect or a WM_ERASEBKGND that returns nonzero
  // clears it.
  if (erase) w->erase = true;
}

}  // namespace

HDC NewDeviceContext(Window* w, bool paint, bool memory, bool whole) {
  std::lock_guard<std::mutex> lock(g_dcLock);
  uintptr_t v = g_nextDc;
  g_nextDc += 4;
  DeviceContext dc;
  dc.window = w ? w->handle : nullptr;
  // For a whole-window context the origin is the window's top-left on the screen and the clip
  // covers the whole window. Otherwise the origin is the client's top-left and the clip covers the
  // client; a null window gets origin (0,0) and the desktop rectangle.
  if (w && whole) {
    RECT r = ScreenRect(w);
    dc.origin = POINT{r.left, r.top};
    dc.clip = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  } else {
    dc.origin = w ? ClientOrigin(w) : POINT{};
    dc.clip = w ? ClientOf(w) : DesktopRecord()->rect;
  }
  dc.paint = paint;
  dc.memory = memory;
  dc.whole = whole;
  // Every new context starts with the white brush, the black pen and the system font.
  dc.brush = GetStockObject(WHITE_BRUSH);
  dc.pen = GetStockObject(BLACK_PEN);
  dc.font = GetStockObject(SYSTEM_FONT);
  Dcs()[v] = dc;
  return reinterpret_cast<HDC>(v);
}

bool FreeDeviceContext(HDC hdc, bool memory) {
  std::lock_guard<std::mutex> lock(g_dcLock);
  auto it = Dcs().find(reinterpret_cast<uintptr_t>(hdc));
  // The kind must match, so ReleaseDC cannot free a memory context and the memory path cannot free
  // a window context.
  if (it == Dcs().end() || it->second.memory != memory) return false;
  Dcs().erase(it);
  return true;
}

DeviceContext* FindDc(HDC dc) {
  std::lock_guard<std::mutex> lock(g_dcLock);
  auto it = Dcs().find(reinterpret_cast<uintptr_t>(dc));
  return it == Dcs().end() ? nullptr : &it->second;
}

unsigned OpenDcCount() {
  std::lock_guard<std::mutex> lock(g_dcLock);
  return static_cast<unsigned>(Dcs().size());
}

void SetRedraw(Window* w, bool on) {
  w->redraw = on;
  if (on) Invalidate(w, nullptr, true);
}

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (!hWnd) {
    std::lock_guard<std::recursive_mutex> lock(WmLock());
    // A null handle invalidates every top-level window, under the window lock; their children are
    // left alone.
    for (Window* t : TopLevelWindows()) Invalidate(t, nullptr, bErase != 0);
    return TRUE;
  }
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  Invalidate(w, lpRect, bErase != 0);
  return TRUE;
}

ZWINAPI BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // One rectangle per window: validating part of it keeps the whole unless
  // the part covers it.
  if (!lpRect || (lpRect->left <= w->update.left && lpRect->top <= w->update.top &&
                  lpRect->right >= w->update.right && lpRect->bottom >= w->update.bottom)) {
    w->update = RECT{};
    w->erase = false;
  }
  return TRUE;
}

ZWINAPI BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  if (lpRect) *lpRect = w->update;
  bool any = !Empty(w->update);
  if (any && bErase && w->erase) {
    HDC dc = GetDC(hWnd);
    // A nonzero reply to WM_ERASEBKGND means the background was erased, so the erase stays pending
    // only when the reply is zero.
    w->erase = Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    ReleaseDC(hWnd, dc);
  }
  return any;
}

ZWINAPI BOOL UpdateWindow(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // WM_PAINT is sent directly, not queued. The update is cleared afterwards in case the procedure
  // painted without BeginPaint, unless the window died meanwhile.
  if (!Empty(w->update) && IsVisibleRecord(w)) {
    Send(w, WM_PAINT, 0, 0);
    if (!w->dead) w->update = RECT{};
  }
  bool painted = false;
  // Children are updated in order, and the walk stops if the parent is destroyed during a child's
  // paint.
  for (size_t i = 0; !w->dead && i < w->children.size(); ++i) {
    painted = painted || !Empty(w->children[i]->update);
    UpdateWindow(w->children[i]->handle);
  }
  // A dropped combo list lies over its later siblings.
  if (painted && !w->dead) PaintDroppedComboLists(w);
  return TRUE;
}

ZWINAPI BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, void*, UINT flags) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) {
    Invalidate(w, lprcUpdate, (flags & RDW_ERASE) != 0);
    // Children get the same flags without RDW_UPDATENOW, so the single UpdateWindow below paints
    // the whole tree once.
    if (flags & RDW_ALLCHILDREN)
      for (Window* c : w->children) RedrawWindow(c->handle, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_UPDATENOW) UpdateWindow(hWnd);
  return TRUE;
}

ZWINAPI HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  if (!lpPaint) {
    SetLastError(ERROR_NOACCESS);
    return nullptr;
  }
  HDC dc = NewDc(w, true);
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = dc;
  lpPaint->rcPaint = w->update;
  // Drawing is clipped to the region being painted.
  if (FindDc(dc) && !Empty(w->update)) FindDc(dc)->clip = w->update;
  bool erase = w->erase;
  // Cleared before WM_ERASEBKGND, so anything invalidated during the erase or the paint is kept
  // for a later WM_PAINT.
  w->update = RECT{};
  w->erase = false;
  // fErase is true when the erase handler returned zero, telling the painter to erase the
  // background itself.
  if (erase) lpPaint->fErase = Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

ZWINAPI BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  // hWnd is not used; the context is freed by its handle.
  ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

ZWINAPI HDC GetDC(HWND hWnd) {
  Window* w = nullptr;
  if (hWnd) {
    w = FindWindowRecord(hWnd);
    if (!w) return nullptr;
  } else if (g_screenDcFails) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return NewDc(w, false);
}

namespace zwin::test {

void SetScreenDcFails(bool fails) { g_screenDcFails = fails; }

}  // namespace zwin::test

ZWINAPI int ReleaseDC(HWND, HDC hDC) { return FreeDeviceContext(hDC, false) ? 1 : 0; }

ZWINAPI HDC GetWindowDC(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  // Origin and clip cover the whole window, including its non-client area.
  return NewDeviceContext(w, false, false, true);
}
