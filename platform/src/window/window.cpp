// The window table, window creation and destruction, the window tree, long
// pointers and window text.
#include <algorithm>
#include <cstring>

#include "internal/alloc.h"
#include "internal/threads.h"
#include "window/wm.h"
#include "zwin/gdi/engine.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/text.h"

namespace zwin_internal {
namespace {

// Handle values: generation << 20 | slot << 2. A slot's generation grows
// with every window it holds, so a dead handle never names a later window.
constexpr unsigned kSlotShift = 2;
// 20 bits hold slot and tag, so the slot field has 18 bits and kMaxSlots is 1 << 18 = 262144; the
// two low bits of a handle stay zero.
constexpr unsigned kGenShift = 20;
constexpr uint32_t kMaxSlots = 1u << (kGenShift - kSlotShift);

// One table entry: the record it holds now (null when free) and how many windows the slot has held
// so far.
struct Slot {
  Window* window = nullptr;
  uint64_t generation = 0;
};

std::vector<Slot>& Slots() {
  // Slot 0 is never used: no null handle. Never freed, like every table here.
  static auto* slots = new std::vector<Slot>(1);
  return *slots;
}
std::vector<uint32_t>& FreeSlots() {
  // Never freed: records stay reachable until the process ends.
  static auto* free = new std::vector<uint32_t>;
  return *free;
}

// Example: slot 3 at generation 2 gives 2 << 20 | 3 << 2 = 0x20000C.
HWND MakeHandle(uint32_t slot, uint64_t generation) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(generation << kGenShift | slot << kSlotShift));
}

// Takes the most recently freed slot first, else appends one; false once the table holds kMaxSlots
// entries. Callers hold WmLock. The generation is raised before the handle is made, so a fresh
// slot's first window gets generation 1 (slot 1 then yields 0x100004).
bool Assign(Window* w) {
  auto& slots = Slots();
  uint32_t slot;
  if (!FreeSlots().empty()) {
    slot = FreeSlots().back();
    FreeSlots().pop_back();
  } else {
    if (slots.size() >= kMaxSlots) return false;
    slot = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  Slot& s = slots[slot];
  ++s.generation;
  s.window = w;
  w->slot = slot;
  w->handle = MakeHandle(slot, s.generation);
  return true;
}

// Frees the control and dialog state and the surface along with the record; only the sweep calls
// it.
void FreeRecord(Window* w) {
  delete w->control;
  delete w->dialog;
  if (w->surface) EngDeleteSurface(reinterpret_cast<HSURF>(w->surface));
  delete w;
}

// Dead records wait here until no procedure call runs on them.
std::vector<Window*>& Graveyard() {
  // Never freed: records stay reachable until the process ends.
  static auto* dead = new std::vector<Window*>;
  return *dead;
}

// A destroyed window's record is freed only from the sweep: code of the
// stand-in that sent to a window may still read its record after the
// window died in that send.
void Bury(Window* w) {
  // Clearing the slot makes PeekWindowRecord fail at once and frees the slot for reuse; the next
  // Assign raises its generation, so the old handle no longer matches.
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  Slots()[w->slot].window = nullptr;
  FreeSlots().push_back(w->slot);
  Graveyard().push_back(w);
}

// Besides leaving its sibling list, every window owned by w loses its owner pointer, so none
// points at a record the sweep will free.
void Unlink(Window* w) {
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  auto& sibs = SiblingsOf(w);
  sibs.erase(std::remove(sibs.begin(), sibs.end(), w), sibs.end());
  for (Slot& s : Slots())
    if (s.window && s.window->owner == w) s.window->owner = nullptr;
}

// Handles are copied because procedures run during the sends may change w->children; each one is
// checked again with PeekWindowRecord before use.
std::vector<HWND> ChildHandles(const Window* w) {
  std::vector<HWND> out;
  for (const Window* c : w->children) out.push_back(c->handle);
  return out;
}

// WM_DESTROY goes parent first, then children. Marking each child destroying makes a DestroyWindow
// on it from inside a procedure return TRUE without starting over.
void SendDestroy(Window* w) {
  Send(w, WM_DESTROY, 0, 0);
  for (HWND h : ChildHandles(w))
    if (Window* c = PeekWindowRecord(h)) {
      c->destroying = true;
      SendDestroy(c);
    }
}

// Runs bottom up: children finish first. The window drops its focus and queued messages, then gets
// WM_NCDESTROY. dead is set only after that send, because Send skips dead records.
void SendNcDestroy(Window* w) {
  for (HWND h : ChildHandles(w))
    if (Window* c = PeekWindowRecord(h)) SendNcDestroy(c);
  ForgetFocusOf(w);
  ForgetWindowMessages(w);
  Send(w, WM_NCDESTROY, 0, 0);
  w->dead = true;
  Unlink(w);
  w->children.clear();
  Bury(w);
}

}  // namespace

std::recursive_mutex& WmLock() {
  // Never freed: records stay reachable until the process ends.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

// Decodes slot and generation, then rejects zero, handles with the low bits set, slot 0, slots
// past the table, a free slot, a generation mismatch and dead records. Example: 0x100004 gives
// slot 1, generation 1.
Window* PeekWindowRecord(HWND h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  uint32_t slot = static_cast<uint32_t>((v >> kSlotShift) & (kMaxSlots - 1));
  uint64_t generation = v >> kGenShift;
  if (!v || (v & ((1u << kSlotShift) - 1))) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  auto& slots = Slots();
  if (slot == 0 || slot >= slots.size()) return nullptr;
  const Slot& s = slots[slot];
  if (!s.window || s.generation != generation || s.window->dead) return nullptr;
  return s.window;
}

Window* FindWindowRecord(HWND h) {
  Window* w = PeekWindowRecord(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

std::vector<Window*>& TopLevelWindows() {
  // Never freed: records stay reachable until the process ends.
  static auto* top = new std::vector<Window*>;
  return *top;
}

std::vector<Window*>& SiblingsOf(Window* w) { return w->parent ? w->parent->children : TopLevelWindows(); }

// Made once, on first call, after the predefined classes exist so FindClass finds "#32769". It
// keeps thread 0 and no parent and is never put in TopLevelWindows. Its rect is read from the
// machine profile on every call.
Window* DesktopRecord() {
  static Window* desktop = [] {
    RegisterPredefinedClasses();
    auto* d = new Window;
    std::lock_guard<std::recursive_mutex> lock(WmLock());
    Assign(d);
    d->cls = FindClass(u"#32769", nullptr);
    d->proc = DefWindowProcW;
    d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    return d;
  }();
  zwin::MachineProfile p = zwin::GetMachineProfile();
  desktop->rect = RECT{0, 0, static_cast<LONG>(p.screenWidth), static_cast<LONG>(p.screenHeight)};
  return desktop;
}

namespace {
// How deeply the thread is nested in window procedure calls made through CallProc.
thread_local int t_procDepth = 0;
}

bool InsideProcedure() { return t_procDepth > 0; }

// busy is raised under the lock so a sweep skips this record during the call. The lock is not held
// while the procedure runs, so the procedure may create, send to or destroy windows.
LRESULT CallProc(WNDPROC proc, Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  {
    std::lock_guard<std::recursive_mutex> lock(WmLock());
    ++w->busy;
  }
  ++t_procDepth;
  LRESULT r = proc(w->handle, msg, wp, lp);
  --t_procDepth;
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  --w->busy;
  return r;
}

// Does nothing inside any procedure call. Frees only records that no call is running on and that
// belong to the caller or to thread 0; i is not advanced after an erase.
void SweepDeadWindows() {
  if (t_procDepth > 0) return;
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  DWORD me = CurrentThreadId();
  auto& g = Graveyard();
  for (size_t i = 0; i < g.size();) {
    Window* w = g[i];
    if (w->busy == 0 && (w->thread == me || w->thread == 0)) {
      g.erase(g.begin() + static_cast<long>(i));
      FreeRecord(w);
    } else {
      ++i;
    }
  }
}

// A dead or null record gets no call, and the result is 0.
LRESULT Send(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w || w->dead) return 0;
  return CallProc(w->proc, w, msg, wp, lp);
}

// wParam carries the control id in the low word and the notification code in the high word; lParam
// is the control's handle.
void NotifyParent(Window* w, UINT code) {
  if (w->dead || !w->parent) return;
  Send(w->parent, WM_COMMAND, MAKELONG(w->id, code), reinterpret_cast<LPARAM>(w->handle));
}

}  // namespace zwin_internal

using namespace zwin_internal;

// The sweep runs first so records freed by earlier destroys are reclaimed. With no parent or
// HWND_MESSAGE, WS_CHILD is refused. A desktop parent yields a top-level window with no owner. A
// non-child given a parent is owned by the root of that parent's chain.
ZWINAPI HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                             int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                             LPVOID lpParam) {
  SweepDeadWindows();
  Window* desktop = DesktopRecord();
  const WindowClass* cls = FindClass(lpClassName, hInstance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Window* parent = nullptr;
  Window* owner = nullptr;
  if (hWndParent && hWndParent != HWND_MESSAGE) {
    Window* p = FindWindowRecord(hWndParent);
    if (!p) return nullptr;
    if (p != desktop) {
      if (dwStyle & WS_CHILD) parent = p;
      else {
        // The owner of a top-level window is the parent's top-level window.
        while (p->parent) p = p->parent;
        owner = p;
      }
    }
  } else if (dwStyle & WS_CHILD) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (!AllocationAllowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* w = new Window;
  {
    std::lock_guard<std::recursive_mutex> lock(WmLock());
    if (!Assign(w)) {
      delete w;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    w->thread = CurrentThreadId();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    w->parent = parent;
    w->owner = owner;
    w->id = reinterpret_cast<LONG_PTR>(hMenu);
    // Extra bytes start zeroed; a negative class count gives none.
    w->extra.assign(static_cast<size_t>(std::max(0, cls->wndExtra)), 0);
    // Defaults: CW_USEDEFAULT in X puts the window at 0,0, and in nWidth makes it 320 by 240.
    // Negative sizes clamp to 0, so X 10 with width -5 gives left 10, right 10.
    if (X == CW_USEDEFAULT) X = Y = 0;
    if (nWidth == CW_USEDEFAULT) {
      nWidth = 320;
      nHeight = 240;
    }
    w->rect = RECT{X, Y, X + std::max(0, nWidth), Y + std::max(0, nHeight)};
    // The record is in the tree before WM_NCCREATE, so the procedure can already find it among its
    // siblings.
    SiblingsOf(w).push_back(w);
  }
  // Holds the position and size after the defaults above were applied.
  CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                   lpWindowName, lpClassName, dwExStyle};
  HWND h = w->handle;
  // A procedure may destroy the window during either send, so the handle is checked after each.
  // WM_NCCREATE answering 0 or WM_CREATE answering -1 destroys the window and returns null.
  bool ok = Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) != 0;
  if (ok && PeekWindowRecord(h)) ok = Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) != -1;
  if (!PeekWindowRecord(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!ok) {
    DestroyWindow(h);
    return nullptr;
  }
  // A visible window is told it is shown and invalidated. A top-level window is also activated
  // unless it is WS_DISABLED or WS_EX_NOPARENTNOTIFY.
  if (w->style & WS_VISIBLE) {
    Send(w, WM_SHOWWINDOW, TRUE, 0);
    if (!PeekWindowRecord(h)) return nullptr;
    InvalidateRect(h, nullptr, TRUE);
    if (!parent && !(dwExStyle & WS_EX_NOPARENTNOTIFY) && !(dwStyle & WS_DISABLED)) SetActiveWindow(h);
  }
  return PeekWindowRecord(h) ? h : nullptr;
}

// Refuses the desktop and other threads' windows with ERROR_ACCESS_DENIED. The destroying flag
// makes nested calls on the same window return TRUE.
ZWINAPI BOOL DestroyWindow(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w || w == DesktopRecord()) {
    if (w) SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->thread && w->thread != CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned windows go first, as on Windows.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(WmLock());
    for (Window* t : TopLevelWindows())
      if (t->owner == w) owned.push_back(t->handle);
  }
  for (HWND o : owned) DestroyWindow(o);
  // The procedure may destroy the window while handling WM_SHOWWINDOW, hence the dead checks
  // before and after the destroy sends.
  if (w->style & WS_VISIBLE) {
    Send(w, WM_SHOWWINDOW, FALSE, 0);
    if (!w->dead) w->style &= ~WS_VISIBLE;
  }
  if (w->dead) return TRUE;
  ForgetFocusOf(w);
  SendDestroy(w);
  if (!w->dead) SendNcDestroy(w);
  return TRUE;
}

ZWINAPI BOOL IsWindow(HWND hWnd) { return PeekWindowRecord(hWnd) != nullptr; }

// Walks only w's parent chain: owners do not count, and a window is not its own child.
ZWINAPI BOOL IsChild(HWND hWndParent, HWND hWnd) {
  Window* p = PeekWindowRecord(hWndParent);
  Window* w = PeekWindowRecord(hWnd);
  if (!p || !w) return FALSE;
  for (Window* a = w->parent; a; a = a->parent)
    if (a == p) return TRUE;
  return FALSE;
}

// Children report their parent, popups their owner; any other window reports null.
ZWINAPI HWND GetParent(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent ? w->parent->handle : nullptr;
  if ((w->style & WS_POPUP) && w->owner) return w->owner->handle;
  return nullptr;
}

// For a top-level window GA_PARENT gives the desktop. GA_ROOTOWNER climbs through parents first
// and owners once there is no parent. Asking about the desktop gives null.
ZWINAPI HWND GetAncestor(HWND hwnd, UINT gaFlags) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  Window* desktop = DesktopRecord();
  if (w == desktop) return nullptr;
  switch (gaFlags) {
    case GA_PARENT:
      return w->parent ? w->parent->handle : desktop->handle;
    case GA_ROOT:
      while (w->parent) w = w->parent;
      return w->handle;
    case GA_ROOTOWNER:
      while (w->parent || w->owner) w = w->parent ? w->parent : w->owner;
      return w->handle;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

ZWINAPI HWND GetWindow(HWND hWnd, UINT uCmd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  if (uCmd == GW_CHILD) {
    // The desktop's first child is the first top-level window.
    const auto& kids = w == DesktopRecord() ? TopLevelWindows() : w->children;
    return kids.empty() ? nullptr : kids.front()->handle;
  }
  if (uCmd == GW_OWNER) return w->owner ? w->owner->handle : nullptr;
  if (w == DesktopRecord()) return nullptr;
  auto& sibs = SiblingsOf(w);
  // A live window is always in its sibling list, since Unlink runs only after WM_NCDESTROY, so it
  // is never end().
  auto it = std::find(sibs.begin(), sibs.end(), w);
  switch (uCmd) {
    case GW_HWNDFIRST:
      return sibs.front()->handle;
    case GW_HWNDLAST:
      return sibs.back()->handle;
    case GW_HWNDNEXT:
      return it + 1 < sibs.end() ? (*(it + 1))->handle : nullptr;
    case GW_HWNDPREV:
      return it > sibs.begin() ? (*(it - 1))->handle : nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

ZWINAPI HWND GetDesktopWindow(void) { return DesktopRecord()->handle; }

ZWINAPI HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  // Makes sure the desktop and taskbar exist so a search can find the taskbar.
  DesktopRecord();
  EnsureTaskbar();
  const WindowClass* cls = nullptr;
  if (lpClassName) {
    cls = FindClass(lpClassName, nullptr);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  // First match in list order. A null class matches any class, and titles compare
  // case-insensitively. When nothing matches, the last error becomes ERROR_SUCCESS.
  for (Window* t : TopLevelWindows()) {
    if (t->dead || (cls && t->cls != cls)) continue;
    if (lpWindowName && lstrcmpiW(t->text.c_str(), lpWindowName) != 0) continue;
    return t->handle;
  }
  SetLastError(ERROR_SUCCESS);
  return nullptr;
}

ZWINAPI DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
  // The desktop, with thread 0, reports the calling thread.
  return w->thread ? w->thread : CurrentThreadId();
}

ZWINAPI int GetDlgCtrlID(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  // Only children have a control id here; other windows give 0.
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

ZWINAPI int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string& n = w->cls->name;
  // Truncates to fit the terminator: a 10-character name with nMaxCount 5 copies 4 characters and
  // returns 4.
  int count = std::min(static_cast<int>(n.size()), nMaxCount - 1);
  std::memcpy(lpClassName, n.data(), count * sizeof(WCHAR));
  lpClassName[count] = 0;
  return count;
}

namespace {

// The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 is accepted and
// index 9 is refused.
bool ExtraIndex(Window* w, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= w->extra.size();
}

}  // namespace

ZWINAPI LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  // Dialog slots are tried only for non-negative indexes, ahead of the extra bytes they share
  // offsets with; negative GWL indexes go to the switch below.
  if (w->dialog && nIndex >= 0) {
    switch (nIndex) {
      case DWLP_MSGRESULT:
        return w->dialog->msgResult;
      case DWLP_DLGPROC:
        return reinterpret_cast<LONG_PTR>(w->dialog->proc);
      case DWLP_USER:
        return w->dialog->user;
      default:
        break;
    }
  }
  switch (nIndex) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : w->owner ? w->owner->handle : nullptr);
    case GWLP_USERDATA:
      return w->userData;
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    default:
      break;
  }
  if (ExtraIndex(w, nIndex, sizeof(LONG_PTR))) {
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Only replacing another thread's procedure is refused. The last error is cleared first so a
// caller can tell an old value of 0 from a failure.
ZWINAPI LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  if (w->thread && w->thread != CurrentThreadId() && nIndex == GWLP_WNDPROC) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  LONG_PTR old = 0;
  SetLastError(ERROR_SUCCESS);
  if (w->dialog && nIndex >= 0 && (nIndex == DWLP_MSGRESULT || nIndex == DWLP_DLGPROC || nIndex == DWLP_USER)) {
    // old takes the stored result and the field is then set to the new value.
    if (nIndex == DWLP_MSGRESULT) std::swap(old, w->dialog->msgResult), w->dialog->msgResult = dwNewLong;
    else if (nIndex == DWLP_DLGPROC) {
      old = reinterpret_cast<LONG_PTR>(w->dialog->proc);
      w->dialog->proc = reinterpret_cast<DLGPROC>(dwNewLong);
    } else {
      old = w->dialog->user;
      w->dialog->user = dwNewLong;
    }
    return old;
  }
  switch (nIndex) {
    case GWLP_WNDPROC:
      // A null procedure is refused, so w->proc set here is never null.
      if (!dwNewLong) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = dwNewLong;
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = dwNewLong;
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      // Only the stored bits change; nothing is sent or repainted here.
      w->style = static_cast<DWORD>(dwNewLong);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->exStyle);
      w->exStyle = static_cast<DWORD>(dwNewLong);
      return old;
    default:
      break;
  }
  if (ExtraIndex(w, nIndex, sizeof(LONG_PTR))) {
    std::memcpy(&old, w->extra.data() + nIndex, sizeof old);
    std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Values are truncated to LONG both ways.
ZWINAPI LONG GetWindowLongW(HWND hWnd, int nIndex) { return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex)); }

ZWINAPI LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

// For a live window the call goes through CallProc so the record stays busy; for other handles the
// procedure is called directly.
ZWINAPI LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  Window* w = PeekWindowRecord(hWnd);
  if (!w) return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
  return CallProc(lpPrevWndFunc, w, Msg, wParam, lParam);
}

ZWINAPI int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) {
    // Even a bad handle leaves an empty string in a usable buffer.
    if (lpString && nMaxCount > 0) lpString[0] = 0;
    return 0;
  }
  if (!lpString || nMaxCount <= 0) return 0;
  lpString[0] = 0;
  if (w->thread && w->thread != CurrentThreadId()) {
    // Another thread's window: its stored text, as Windows does.
    int count = std::min(static_cast<int>(w->text.size()), nMaxCount - 1);
    std::memcpy(lpString, w->text.data(), count * sizeof(WCHAR));
    lpString[count] = 0;
    return count;
  }
  // The result is whatever the procedure answers to WM_GETTEXT.
  return static_cast<int>(Send(w, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

ZWINAPI int GetWindowTextLengthW(HWND hWnd) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  // Another thread's window gives its stored length without a send.
  if (w->thread && w->thread != CurrentThreadId()) return static_cast<int>(w->text.size());
  return static_cast<int>(Send(w, WM_GETTEXTLENGTH, 0, 0));
}

ZWINAPI BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  // Succeeds when the procedure answers WM_SETTEXT with non-zero.
  return Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0;
}

namespace zwin::test {

// Counts live windows of any depth, children included, leaving out the desktop and the taskbar.
unsigned LiveWindowCount() {
  std::lock_guard<std::recursive_mutex> lock(zwin_internal::WmLock());
  unsigned n = 0;
  for (const auto& s : zwin_internal::Slots())
    // The taskbar, made on first use, is the shell's window, not the program's.
    if (s.window && !s.window->dead && s.window != zwin_internal::DesktopRecord() &&
        !zwin_internal::ClassIs(s.window, u"Shell_TrayWnd"))
      ++n;
  return n;
}

}  // namespace zwin::test

namespace zwin_internal {
// Used by ResetWindows: every top-level window of the calling thread.
std::vector<HWND> ThreadTopLevelWindows() {
  // Returns handles rather than records, so the caller can destroy windows while walking the list.
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  std::vector<HWND> out;
  DWORD me = CurrentThreadId();
  for (Window* t : TopLevelWindows())
    if (t->thread == me) out.push_back(t->handle);
  return out;
}
}  // namespace zwin_internal
