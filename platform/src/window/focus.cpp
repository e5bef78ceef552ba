// Focus, activation, capture, visibility, enabling, key state, cursors,
// icons and beeps. Focus, active window, capture and key state are the
// calling thread's.
#include <atomic>
#include <map>

#include "internal/threads.h"
#include "window/wm.h"
#include "zwin/resource.h"

namespace zwin_internal {
namespace {

// Each of these is read through PeekWindowRecord, so a destroyed window reads as none.
thread_local HWND t_focus = nullptr;
thread_local HWND t_active = nullptr;
thread_local HWND t_capture = nullptr;
// The table is indexed by virtual-key code. Codes of 256 and above are ignored by SetKeyDown and
// always read as up.
thread_local bool t_keys[256] = {};

// Unlike the thread_local state above, the cursor and the beep count are shared by all threads.
std::atomic<HCURSOR> g_cursor{nullptr};
std::atomic<unsigned> g_beeps{0};
POINT g_cursorPos{};
// Guards both g_cursorPos and g_moduleImages.
std::mutex g_cursorLock;

// System cursors and icons: one fixed record each, so a handle stays the same.
struct SystemImage {
  // The handle of a system image is the address of its table entry; ImageSource compares addresses
  // to map it back to id.
  ULONG_PTR id;
  int unused;
};
SystemImage g_systemCursors[] = {{32512, 0}, {32513, 0}, {32514, 0}, {32515, 0}, {32516, 0}, {32642, 0},
                                 {32643, 0}, {32644, 0}, {32645, 0}, {32646, 0}, {32648, 0}, {32649, 0},
                                 {32650, 0}, {32651, 0}};
SystemImage g_systemIcons[] = {{32512, 0}, {32513, 0}, {32514, 0}, {32515, 0}, {32516, 0}, {32517, 0}, {32518, 0}};

// The module of each group resource handed out as an icon or cursor (DrawIcon).
struct ModuleImage {
  HMODULE module;
  ULONG_PTR groupType;
};
// Keyed by the handle LoadImage returned for a module's resource, so ImageSource can find the
// module again.
std::map<HICON, ModuleImage> g_moduleImages;

// True when a is w or lies below w through the parent chain.
bool Inside(Window* a, Window* w) {
  for (Window* x = a; x; x = x->parent)
    if (x == w) return true;
  return false;
}

// Without a module, only an integer name found in the table resolves, to that entry's address.
// Strings and unknown ids fail with ERROR_RESOURCE_NAME_NOT_FOUND.
HICON LoadImage(HINSTANCE instance, LPCWSTR name, SystemImage* table, size_t count, ULONG_PTR groupType) {
  if (!instance) {
    if (IS_INTRESOURCE(name))
      for (size_t i = 0; i < count; ++i)
        if (table[i].id == reinterpret_cast<ULONG_PTR>(name)) return reinterpret_cast<HICON>(&table[i]);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // A module's cursor or icon: its group resource stands for the image.
  HRSRC r = FindResourceW(reinterpret_cast<HMODULE>(instance), name, ZWIN_RT(groupType));
  if (!r) return nullptr;
  // The address of the locked group resource serves as the icon or cursor handle.
  auto icon = reinterpret_cast<HICON>(LockResource(LoadResource(reinterpret_cast<HMODULE>(instance), r)));
  if (icon) {
    std::lock_guard<std::mutex> guard(g_cursorLock);
    g_moduleImages[icon] = ModuleImage{reinterpret_cast<HMODULE>(instance), groupType};
  }
  return icon;
}

}  // namespace

// A system icon or cursor sets systemId, and a module image sets module. Both outputs are cleared
// first and stay cleared when the handle is neither. Icons are checked before cursors.
bool ImageSource(HICON image, HMODULE* module, ULONG_PTR* systemId) {
  *module = nullptr;
  *systemId = 0;
  for (const SystemImage& s : g_systemIcons)
    if (reinterpret_cast<const void*>(&s) == image) return (*systemId = s.id), true;
  for (const SystemImage& s : g_systemCursors)
    if (reinterpret_cast<const void*>(&s) == image) return (*systemId = s.id), true;
  std::lock_guard<std::mutex> guard(g_cursorLock);
  auto it = g_moduleImages.find(image);
  if (it == g_moduleImages.end()) return false;
  *module = it->second.module;
  return true;
}

// Clears focus, active window and capture when they lie in w or below it, and also when they
// already name no window.
void ForgetFocusOf(Window* w) {
  if (Window* f = PeekWindowRecord(t_focus); !f || Inside(f, w)) t_focus = nullptr;
  if (Window* a = PeekWindowRecord(t_active); !a || Inside(a, w)) t_active = nullptr;
  if (Window* c = PeekWindowRecord(t_capture); !c || Inside(c, w)) t_capture = nullptr;
}

// A window counts as visible only if it and every ancestor carry WS_VISIBLE.
bool IsVisibleRecord(const Window* w) {
  for (const Window* x = w; x; x = x->parent)
    if (!(x->style & WS_VISIBLE)) return false;
  return true;
}

// Only the window's own bit is read; a disabled parent does not count.
bool IsEnabledRecord(const Window* w) { return !(w->style & WS_DISABLED); }

void SetKeyDown(UINT vk, bool down) {
  if (vk < 256) t_keys[vk] = down;
}

bool KeyDown(UINT vk) { return vk < 256 && t_keys[vk]; }

// Resets this thread's input state, and also the shared cursor and beep count.
void ForgetThreadInput() {
  t_focus = t_active = t_capture = nullptr;
  for (bool& k : t_keys) k = false;
  g_beeps = 0;
  g_cursor = nullptr;
}

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI HWND SetFocus(HWND hWnd) {
  Window* w = nullptr;
  if (hWnd) {
    w = FindWindowRecord(hWnd);
    if (!w) return nullptr;
    // A window bound to another thread cannot take the focus from this one. Thread 0 means no
    // thread, so any thread may focus it.
    if (w->thread && w->thread != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  // A stale focus handle counts as no previous focus.
  HWND old = PeekWindowRecord(t_focus) ? t_focus : nullptr;
  if (old == hWnd) return old;
  if (w) {
    // The top-level window of the new focus becomes active first.
    Window* top = w;
    while (top->parent) top = top->parent;
    // Activating sends WM_ACTIVATE, whose handlers may destroy the target or move the focus. So
    // the target is checked again and the old focus read again.
    if (top->handle != t_active) {
      SetActiveWindow(top->handle);
      if (!PeekWindowRecord(hWnd)) return nullptr;
      old = PeekWindowRecord(t_focus) ? t_focus : nullptr;
      if (old == hWnd) return old;
    }
  }
  // The focus is recorded before WM_KILLFOCUS, so GetFocus inside the old window's handler already
  // returns the new one.
  t_focus = hWnd;
  if (Window* o = PeekWindowRecord(old)) Send(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // WM_SETFOCUS is skipped when the WM_KILLFOCUS handler destroyed the new window or moved the
  // focus elsewhere.
  if (w && PeekWindowRecord(hWnd) && t_focus == hWnd) Send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

ZWINAPI HWND GetFocus(void) { return PeekWindowRecord(t_focus) ? t_focus : nullptr; }

ZWINAPI HWND GetActiveWindow(void) { return PeekWindowRecord(t_active) ? t_active : nullptr; }

// A child handle activates its top-level ancestor. The call returns the previously active window,
// or null when the handle is unknown.
ZWINAPI HWND SetActiveWindow(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  while (w->parent) w = w->parent;
  HWND old = GetActiveWindow();
  if (old == w->handle) return old;
  t_active = w->handle;
  if (Window* o = PeekWindowRecord(old)) Send(o, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w->handle));
  // Skipped when the WM_INACTIVE handler destroyed w or activated another window.
  if (!w->dead && t_active == w->handle) Send(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return old;
}

ZWINAPI HWND GetForegroundWindow(void) { return GetActiveWindow(); }

ZWINAPI BOOL SetForegroundWindow(HWND hWnd) {
  if (!FindWindowRecord(hWnd)) return FALSE;
  SetActiveWindow(hWnd);
  return TRUE;
}

ZWINAPI HWND SetCapture(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  HWND old = GetCapture();
  t_capture = hWnd;
  // WM_CAPTURECHANGED carries the new holder in lParam. It is not sent when the same window
  // captures again.
  if (Window* o = PeekWindowRecord(old); o && old != hWnd)
    Send(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

ZWINAPI BOOL ReleaseCapture(void) {
  HWND old = GetCapture();
  t_capture = nullptr;
  // lParam is zero because no window holds the capture afterwards.
  if (Window* o = PeekWindowRecord(old)) Send(o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

ZWINAPI HWND GetCapture(void) { return PeekWindowRecord(t_capture) ? t_capture : nullptr; }

ZWINAPI BOOL GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_cursorLock);
  *lpPoint = g_cursorPos;
  return TRUE;
}

ZWINAPI BOOL SetCursorPos(int X, int Y) {
  std::lock_guard<std::mutex> lock(g_cursorLock);
  g_cursorPos = POINT{X, Y};
  return TRUE;
}

// The cursor is process-wide, unlike the focus and capture.
ZWINAPI HCURSOR SetCursor(HCURSOR hCursor) { return g_cursor.exchange(hCursor); }

ZWINAPI HCURSOR GetCursor(void) { return g_cursor.load(); }

ZWINAPI HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  return LoadImage(hInstance, lpCursorName, g_systemCursors, sizeof g_systemCursors / sizeof g_systemCursors[0], 12);
}

ZWINAPI HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  return LoadImage(hInstance, lpIconName, g_systemIcons, sizeof g_systemIcons / sizeof g_systemIcons[0], 14);
}

ZWINAPI BOOL MessageBeep(UINT) {
  // Beeps are only counted; zwin::test::TakeBeeps reads the count and resets it.
  ++g_beeps;
  return TRUE;
}

ZWINAPI SHORT GetKeyState(int nVirtKey) {
  // A down key reports the high and low bits together (0x8001), and an up key reports 0. No toggle
  // state is kept.
  return KeyDown(static_cast<UINT>(nVirtKey)) ? static_cast<SHORT>(0x8000 | 1) : 0;
}

ZWINAPI SHORT GetAsyncKeyState(int vKey) { return GetKeyState(vKey); }

ZWINAPI BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  // Every command except SW_HIDE shows the window.
  bool show = nCmdShow != SW_HIDE;
  if (show != static_cast<bool>(was)) {
    // WM_SHOWWINDOW is sent before the style changes. If its handler destroys the window, the
    // earlier state is returned and nothing else happens.
    Send(w, WM_SHOWWINDOW, show, 0);
    if (w->dead) return was;
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    // Showing repaints the window itself, and hiding repaints the parent where the window was.
    if (show) InvalidateRect(hWnd, nullptr, TRUE);
    else if (w->parent) InvalidateRect(w->parent->handle, nullptr, TRUE);
  }
  // An enabled top-level window shown with an activating command becomes active, even if it was
  // already visible.
  if (show && !w->parent && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWNA && !(w->style & WS_DISABLED))
    SetActiveWindow(hWnd);
  return was;
}

ZWINAPI BOOL IsWindowVisible(HWND hWnd) {
  Window* w = PeekWindowRecord(hWnd);
  return w && IsVisibleRecord(w);
}

ZWINAPI BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // The return value is the previous disabled state, nonzero when the window was disabled.
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (bEnable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    Send(w, WM_ENABLE, TRUE, 0);
  } else if (!bEnable && !wasDisabled) {
    w->style |= WS_DISABLED;
    Window* f = PeekWindowRecord(t_focus);
    // Focus and capture inside the window are dropped before WM_ENABLE(FALSE) is sent.
    if (f && Inside(f, w)) SetFocus(nullptr);
    Window* c = PeekWindowRecord(t_capture);
    if (c && Inside(c, w)) ReleaseCapture();
    // The handlers for the lost focus or capture may have destroyed the window.
    if (!w->dead) Send(w, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

ZWINAPI BOOL IsWindowEnabled(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  return w && IsEnabledRecord(w);
}

namespace zwin::test {

bool IsKeyDown(UINT vk) { return zwin_internal::KeyDown(vk); }
HCURSOR CurrentCursor() { return zwin_internal::g_cursor.load(); }
unsigned TakeBeeps() { return zwin_internal::g_beeps.exchange(0); }

}  // namespace zwin::test
