// Internal records of the window manager. One table of windows for the
// process; each window belongs to the thread that made it, and only that
// thread sends to it. Records of destroyed windows stay until a sweep that
// runs outside every procedure call, so code that runs after a nested send
// destroyed its window reads a dead record, never freed memory.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "zwin/controls.h"
#include "zwin/gdi/draw.h"
#include "zwin/window.h"

namespace zwin_internal {

struct WindowClass {
  std::u16string name;  // as registered
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  ATOM atom = 0;
  bool predefined = false;
};

// Per-window state of a control class or the dialog manager; freed with the
// window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct DialogState;

struct Window {
  HWND handle = nullptr;
  uint32_t slot = 0;
  bool dead = false;        // WM_NCDESTROY has run; the handle names nothing
  bool destroying = false;  // inside DestroyWindow
  int busy = 0;             // procedure calls running on it
  DWORD thread = 0;
  const WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;  // GWLP_ID; the menu handle of a top-level window
  Window* parent = nullptr;  // null: top level (the desktop's child)
  Window* owner = nullptr;
  std::vector<Window*> children;  // creation order: the tab order
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates (screen for top level)
  HFONT font = nullptr;
  RECT update{};  // client coordinates; empty: nothing to paint
  bool erase = false;
  bool redraw = true;
  std::vector<BYTE> extra;  // cbWndExtra bytes (DLGWINDOWEXTRA on dialogs)
  DialogState* dialog = nullptr;
  ControlState* control = nullptr;
  HBITMAP surface = nullptr;  // top level: the 32-bit picture its DCs draw into
};

// ---- Table (window.cpp) -----------------------------------------------------

std::recursive_mutex& WmLock();
// The live window a handle names, or null with ERROR_INVALID_WINDOW_HANDLE.
Window* FindWindowRecord(HWND h);
// The same without touching the last error.
Window* PeekWindowRecord(HWND h);
// Top-level windows of the process, creation order.
std::vector<Window*>& TopLevelWindows();
// Siblings of w (its parent's children or the top-level list).
std::vector<Window*>& SiblingsOf(Window* w);
Window* DesktopRecord();

// Frees the records of the calling thread's dead windows that no procedure
// runs on; only outside every procedure call (CreateWindowExW, ResetWindows).
void SweepDeadWindows();
// Calls a window procedure with the record kept alive for the call.
LRESULT CallProc(WNDPROC proc, Window* w, UINT msg, WPARAM wp, LPARAM lp);
// Sends to w (same thread), 0 when w is dead.
LRESULT Send(Window* w, UINT msg, WPARAM wp, LPARAM lp);
// WM_COMMAND to the parent of a control.
void NotifyParent(Window* w, UINT code);

// ---- Classes (classes.cpp) ------------------------------------------------------

const WindowClass* FindClass(LPCWSTR name, HINSTANCE instance);
void RegisterPredefinedClasses();
bool ClassIs(const Window* w, const char16_t* name);
// Height of a tab control's row of tabs; below it the control lets the mouse
// through to the pages it shows (sheet/tab.cpp).
constexpr int kTabRowHeight = 20;
// Height of all the rows of a tab control's tabs (sheet/tab.cpp).
LONG TabStripHeight(const Window* w);

// ---- Queue (queue.cpp) -------------------------------------------------------------

// Drops the thread's messages and timers for a window being destroyed.
void ForgetWindowMessages(Window* w);
// The idle step of a modal loop or an inner Peek/Get finding nothing.
// Answers false when the loop must end (the script is exhausted and the
// stand-in has ended it, or no handler).
void RunIdle(HWND loopWindow);
// Whether the calling thread runs inside a window procedure.
bool InsideProcedure();
// The test's next scripted step, when there is one; false when there is no
// handler or the script is exhausted (the caller then ends its loop itself).
bool RunScriptStep(HWND loopWindow);
void EnterModal();
void LeaveModal();
ULONGLONG Now();

// DefWindowProcW on a record.
LRESULT DefaultProcedure(Window* w, UINT msg, WPARAM wp, LPARAM lp);

// ---- Focus and state (focus.cpp) ---------------------------------------------------

void ForgetFocusOf(Window* w);
bool IsVisibleRecord(const Window* w);
bool IsEnabledRecord(const Window* w);
void SetKeyDown(UINT vk, bool down);
bool KeyDown(UINT vk);

// ---- Geometry (geometry.cpp) ---------------------------------------------------------

// Screen rectangle of w.
RECT ScreenRect(const Window* w);
// Screen origin of w's client area.
POINT ClientOrigin(const Window* w);
// The deepest visible window under a screen point, top level included;
// null outside every window.
Window* WindowAt(POINT screen);

// ---- Painting (paint.cpp) -------------------------------------------------------------

// A device context of a window: where its client area lies on the screen
// and what may be drawn. The painting layer adds its drawing state here.
struct DeviceContext {
  HWND window = nullptr;  // null: the screen
  POINT origin{};
  RECT clip{};  // client coordinates
  bool paint = false;  // from BeginPaint
  bool memory = false;  // CreateCompatibleDC / CreateDCW: freed by DeleteDC
  bool whole = false;   // GetWindowDC: origin and clip cover the frame too
  // Drawing state (platform/src/paint/dc.cpp).
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;  // memory DCs
  COLORREF textColour = 0;
  COLORREF backColour = 0xFFFFFFu;
  int backMode = 2;  // OPAQUE
  POINT position{};
  std::vector<RECT> excluded;  // ExcludeClipRect, logical coordinates
  // Palette and path (platform/src/paint/dib.cpp, path.cpp).
  HGDIOBJ palette = nullptr;  // null: DEFAULT_PALETTE
  bool pathOpen = false;      // between BeginPath and EndPath
  bool pathClosed = false;    // EndPath done, not yet stroked
  std::vector<std::vector<POINT>> path;  // figures, logical coordinates
};
DeviceContext* FindDc(HDC dc);
// Where an icon or cursor handle comes from: a module's group resource, or
// a system image (its id); false for no such handle (focus.cpp).
bool ImageSource(HICON image, HMODULE* module, ULONG_PTR* systemId);
// A DC record of its own kind: window (null: the screen), memory.
HDC NewDeviceContext(Window* w, bool paint, bool memory, bool whole);
bool FreeDeviceContext(HDC dc, bool memory);
unsigned OpenDcCount();
void SetRedraw(Window* w, bool on);
// Paints the dropped lists of the window's combo boxes again, over their
// later siblings (platform/src/window/listbox.cpp).
void PaintDroppedComboLists(Window* parent);

// ---- The controls' look (platform/src/paint/look.cpp) ----------------------------------

// Frame and caption of a top-level window around its client area on its
// surface: the insets they take (all 0 without WS_BORDER, WS_DLGFRAME or
// WS_CAPTION, and for children).
RECT FrameInsets(const Window* w);
void PaintFrame(Window* w);
// WM_ERASEBKGND's default: the class brush, a dialog's WM_CTLCOLORDLG brush.
void EraseBackground(Window* w, HDC dc);
// DefWindowProc's WM_CTLCOLOR* answer: system colours set in dc, their brush.
HBRUSH DefaultControlColours(UINT msg, HDC dc);
// Asks w's parent for w's colours (msg a WM_CTLCOLOR*); the default when it
// gives no brush. Selects w's font into dc.
HBRUSH ControlColours(Window* w, UINT msg, HDC dc);
void PaintSunkenFrame(HDC dc, RECT r);
void PaintButtonFace(Window* w, HDC dc, UINT check, bool pushed, bool focus, bool isDefault);
void PaintStaticFace(Window* w, HDC dc, HANDLE image);
void PaintEditFace(Window* w, HDC dc, size_t lo, size_t hi, WCHAR password, bool focus);
void PaintListRow(Window* w, HDC dc, const RECT& row, const std::u16string& text, bool selected, bool focus);
// A combo box's drop button: face, frame and arrow.
void PaintDropButton(HDC dc, RECT r, bool enabled);
// A raised button face with a triangle: direction 0 up, 1 down, 2 left, 3 right.
void PaintArrowButton(HDC dc, RECT r, int direction, bool enabled);
void PaintRaisedBox(HDC dc, RECT r);
void EnsureTaskbar();

// ---- Dialogs (dialog.cpp) ------------------------------------------------------------

struct DialogState {
  DLGPROC proc = nullptr;
  LRESULT msgResult = 0;
  LONG_PTR user = 0;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND focusSaved = nullptr;
  std::u16string faceName;
  WORD pointSize = 0;
};
LRESULT DialogProcedure(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void OffsetRectBy(RECT* r, LONG dx, LONG dy);
// One message from the thread's queue, or false; never waits or idles.
bool TakeMessage(MSG* msg, HWND filter, UINT lo, UINT hi, UINT flags);
// Ends a loop's dialog whatever its procedure says (idle script exhausted).
void ForceEndDialog(Window* w);

// ---- Controls ------------------------------------------------------------------------

LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MenuWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabControlProc(HWND, UINT, WPARAM, LPARAM);  // sheet/tab.cpp
LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);

// The control record of a window of the given type, or null.
template <typename T>
T* StateOf(Window* w) {
  return w ? dynamic_cast<T*>(w->control) : nullptr;
}

}  // namespace zwin_internal
