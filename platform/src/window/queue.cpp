// Message queues, one per thread: posted messages (from any thread), input
// (from the test driver), the quit flag, paint and timers on the test clock.
// Retrieval order: posted, input, quit, WM_PAINT, WM_TIMER.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "internal/threads.h"
#include "window/wm.h"
#include "zwin/kernel.h"

namespace zwin_internal {
namespace {

// A timer; due is in milliseconds on the test clock and moves on each time its WM_TIMER is
// removed.
struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  ULONGLONG due;
  TIMERPROC proc;
};

struct Input {
  UINT message;
  WPARAM wParam;  // key: virtual key; mouse: MK_ state; char: the character
  POINT pt;       // screen
};

struct Queue {
  std::mutex lock;  // posted only: the one list other threads touch
  std::deque<MSG> posted;
  std::deque<Input> input;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  // Nesting of modal loops on this thread, counted by EnterModal and LeaveModal.
  unsigned modalDepth = 0;
  // Idle calls since the script last acted; this count drives the escalation in RunIdle.
  unsigned idlePolls = 0;
  // Set once the script handler reports nothing more to do for the current loop.
  bool exhausted = false;
  // The last message taken, for GetMessagePos and GetMessageTime.
  MSG last{};
  // The last button press, for double clicks.
  HWND downWindow = nullptr;
  UINT downMessage = 0;
  ULONGLONG downTime = 0;
  POINT downPt{};
  // Thread timers get ids counting up from here; the first is 0x8000.
  UINT_PTR nextTimerId = 0x7FFF;
};

std::mutex g_queuesLock;
std::map<DWORD, Queue*>& Queues() {
  // Never freed: records stay reachable until the process ends.
  static auto* queues = new std::map<DWORD, Queue*>;
  return *queues;
}

// A thread's queue is made on first use, or only looked up when make is false; queues are never
// deleted.
Queue* QueueOf(DWORD thread, bool make) {
  std::lock_guard<std::mutex> lock(g_queuesLock);
  auto it = Queues().find(thread);
  if (it != Queues().end()) return it->second;
  if (!make) return nullptr;
  auto* q = new Queue;
  Queues()[thread] = q;
  return q;
}

Queue& Mine() { return *QueueOf(CurrentThreadId(), true); }

zwin::test::IdleHandler g_idle = nullptr;
void* g_idleContext = nullptr;

constexpr ULONGLONG kDoubleClickMs = 500;

// The window filter -1 takes only thread messages (no window). Any other non-null filter takes
// that window and its descendants. A range with lo and hi both zero takes every message number.
bool Matches(HWND msgWindow, HWND filter, UINT msg, UINT lo, UINT hi) {
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (msgWindow) return false;
  } else if (filter && msgWindow != filter && !IsChild(filter, msgWindow)) {
    return false;
  }
  if (lo == 0 && hi == 0) return true;
  return msg >= lo && msg <= hi;
}

bool IsMouse(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

UINT ButtonKey(UINT m) {
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return VK_RBUTTON;
    default:
      return 0;
  }
}

// Where the front input goes; false when it is dropped (HTERROR, no window).
bool Route(Queue& q, const Input& in, MSG* out, bool remove) {
  *out = MSG{};
  out->message = in.message;
  out->wParam = in.wParam;
  out->pt = in.pt;
  out->time = static_cast<DWORD>(Now());
  if (in.message == WM_CHAR || in.message == WM_KEYDOWN || in.message == WM_KEYUP || in.message == WM_SYSKEYDOWN ||
      in.message == WM_SYSKEYUP) {
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    out->hwnd = target;
    // Keyboard input has no hit testing: it goes to the focus window, or to the active window when
    // nothing has focus. lParam holds a repeat count of 1, and key releases also set the
    // previous-state and transition bits.
    out->lParam = in.message == WM_KEYUP || in.message == WM_SYSKEYUP ? static_cast<LPARAM>(0xC0000001u) : 1;
    return true;
  }
  // Under capture the capturing window gets every mouse message without hit testing.
  Window* target = PeekWindowRecord(GetCapture());
  bool captured = target != nullptr;
  if (!target) {
    target = WindowAt(in.pt);
    // A disabled window hands the mouse to its parent.
    while (target && !IsEnabledRecord(target) && target->parent) target = target->parent;
    if (!target) return false;
  }
  // Hit testing and WM_SETCURSOR run only when the input is being removed, so peeking sends no
  // messages. Those procedures may destroy the window, so it is looked up again after each one.
  if (!captured && remove) {
    HWND h = target->handle;
    LRESULT hit = Send(target, WM_NCHITTEST, 0, MAKELONG(in.pt.x, in.pt.y));
    if (!PeekWindowRecord(h)) return false;
    // HTERROR drops the input; a press also sets the cursor and beeps first.
    if (hit == HTERROR) {
      if (in.message == WM_LBUTTONDOWN || in.message == WM_RBUTTONDOWN) {
        Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELONG(static_cast<WORD>(hit), in.message));
        MessageBeep(MB_OK);
      }
      return false;
    }
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELONG(static_cast<WORD>(hit), in.message));
    if (!PeekWindowRecord(h)) return false;
  }
  out->hwnd = target->handle;
  POINT origin = ClientOrigin(target);
  LONG x = in.pt.x - origin.x, y = in.pt.y - origin.y;
  // Client coordinates are packed as 16-bit words, so -3 is stored as 0xFFFD and reads back as -3
  // when taken as signed.
  out->lParam = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
  if (remove && (in.message == WM_LBUTTONDOWN || in.message == WM_RBUTTONDOWN)) {
    ULONGLONG now = Now();
    // A second press of the same button on the same window, within 500 ms and 2 pixels, on a class
    // with CS_DBLCLKS, becomes the double-click message: WM_LBUTTONDOWN plus 2 is
    // WM_LBUTTONDBLCLK.
    bool dbl = q.downWindow == out->hwnd && q.downMessage == in.message && now - q.downTime <= kDoubleClickMs &&
               std::abs(q.downPt.x - in.pt.x) <= 2 && std::abs(q.downPt.y - in.pt.y) <= 2 &&
               (target->cls->style & CS_DBLCLKS);
    if (dbl) {
      out->message = in.message + 2;
      // Forgetting the press makes a third quick press a plain press again.
      q.downWindow = nullptr;
    } else {
      q.downWindow = out->hwnd;
      q.downMessage = in.message;
      q.downTime = now;
      q.downPt = in.pt;
    }
  }
  return true;
}

// Applied only when input is removed. Button state follows the routed message, so a double click
// counts as a press, and mouse input also moves the cursor to its point.
void KeepState(const MSG& m, const Input& in) {
  switch (in.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SetKeyDown(static_cast<UINT>(in.wParam), true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKeyDown(static_cast<UINT>(in.wParam), false);
      break;
    default:
      if (UINT vk = ButtonKey(in.message)) SetKeyDown(vk, m.message != WM_LBUTTONUP && m.message != WM_RBUTTONUP);
      if (IsMouse(in.message)) SetCursorPos(in.pt.x, in.pt.y);
      break;
  }
}

// A window of the thread with something to paint, depth first.
Window* FindPaint(const std::vector<Window*>& list, DWORD me, HWND filter) {
  for (Window* w : list) {
    // Hidden windows and windows of other threads are skipped with their whole subtrees; a parent
    // is found before its children.
    if (w->dead || (w->thread != me) || !(w->style & WS_VISIBLE)) continue;
    if (w->update.right > w->update.left && w->update.bottom > w->update.top && IsVisibleRecord(w) &&
        Matches(w->handle, filter, WM_PAINT, WM_PAINT, WM_PAINT))
      return w;
    if (Window* c = FindPaint(w->children, me, filter)) return c;
  }
  return nullptr;
}

}  // namespace

ULONGLONG Now() { return GetTickCount64(); }

// Called for a dying window: its posted messages, its timers and the double-click memory go.
// Queued input is kept, since it is routed by point when it is taken.
void ForgetWindowMessages(Window* w) {
  Queue* q = QueueOf(w->thread, false);
  if (!q) return;
  HWND h = w->handle;
  {
    std::lock_guard<std::mutex> lock(q->lock);
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), [h](const MSG& m) { return m.hwnd == h; }),
                    q->posted.end());
  }
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [h](const Timer& t) { return t.window == h; }),
                  q->timers.end());
  if (q->downWindow == h) q->downWindow = nullptr;
}

void EnterModal() { ++Mine().modalDepth; }

// Leaving a loop restarts the idle count and lets the script act again for the loop that resumes.
void LeaveModal() {
  Queue& q = Mine();
  if (q.modalDepth) --q.modalDepth;
  q.idlePolls = 0;
  q.exhausted = false;
}

// Each call first lets the script act. Once the script has nothing left, successive calls escalate
// the way a user would leave the loop.
void RunIdle(HWND loopWindow) {
  Queue& q = Mine();
  if (g_idle && !q.exhausted) {
    if (g_idle(loopWindow, g_idleContext)) {
      q.idlePolls = 0;
      return;
    }
    q.exhausted = true;
  }
  // Nothing more to do: end the loop as a person giving up would.
  ++q.idlePolls;
  // Past kIdleLimit polls the process ends with exit code 3 instead of spinning forever.
  if (q.idlePolls > zwin::test::kIdleLimit) {
    std::fprintf(stderr, "zwin: a message loop of window %p still polls after its script ended\n",
                 static_cast<void*>(loopWindow));
    std::fflush(stderr);
    std::_Exit(3);
  }
  POINT pt{};
  GetCursorPos(&pt);
  // First step: release every held mouse button, and every held key from 8 to 255, at the cursor.
  // If nothing is held, this step is skipped and the next one runs at once.
  if (q.idlePolls == 1) {
    if (KeyDown(VK_LBUTTON)) q.input.push_back(Input{WM_LBUTTONUP, 0, pt});
    if (KeyDown(VK_RBUTTON)) q.input.push_back(Input{WM_RBUTTONUP, 0, pt});
    for (UINT vk = 8; vk < 256; ++vk)
      if (KeyDown(vk)) q.input.push_back(Input{WM_KEYUP, vk, pt});
    if (!q.input.empty()) return;
    ++q.idlePolls;
  }
  Window* w = PeekWindowRecord(loopWindow);
  // Second step presses and releases Escape, the third posts WM_CLOSE to the loop's window, and
  // any later step ends a dialog by force.
  if (q.idlePolls == 2) {
    q.input.push_back(Input{WM_KEYDOWN, VK_ESCAPE, pt});
    q.input.push_back(Input{WM_KEYUP, VK_ESCAPE, pt});
    return;
  }
  if (q.idlePolls == 3 && w) {
    PostMessageW(loopWindow, WM_CLOSE, 0, 0);
    return;
  }
  if (w && w->dialog) ForceEndDialog(w);
}

// One script step with no escalation; true when the script acted.
bool RunScriptStep(HWND loopWindow) {
  Queue& q = Mine();
  if (!g_idle || q.exhausted) return false;
  if (g_idle(loopWindow, g_idleContext)) {
    q.idlePolls = 0;
    return true;
  }
  q.exhausted = true;
  return false;
}

// One message, or false. Never waits.
bool TakeMessage(MSG* msg, HWND filter, UINT lo, UINT hi, UINT flags) {
  Queue& q = Mine();
  bool remove = (flags & PM_REMOVE) != 0;
  {
    std::lock_guard<std::mutex> lock(q.lock);
    // The first posted message that matches is taken, even when earlier ones do not match.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!Matches(it->hwnd, filter, it->message, lo, hi)) continue;
      *msg = *it;
      if (remove) q.posted.erase(it);
      q.last = *msg;
      return true;
    }
  }
  while (!q.input.empty()) {
    Input in = q.input.front();
    MSG m;
    // Input that cannot be routed is discarded, even when only peeking.
    if (!Route(q, in, &m, remove)) {
      q.input.pop_front();
      continue;
    }
    // A routed input outside the filter blocks all input behind it, which keeps input in order.
    if (!Matches(m.hwnd, filter, m.message, lo, hi)) break;
    if (remove) {
      q.input.pop_front();
      KeepState(m, in);
    }
    *msg = m;
    q.last = m;
    return true;
  }
  // The quit flag answers only unfiltered or thread-only requests whose range includes WM_QUIT,
  // and only after posted messages and input.
  if (q.quit && (filter == nullptr || filter == reinterpret_cast<HWND>(-1)) && ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(Now()), {}, 0};
    if (remove) q.quit = false;
    return true;
  }
  DWORD me = CurrentThreadId();
  // WM_PAINT is generated, never removed: it keeps coming until something clears the window's
  // update region.
  if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
    Window* w;
    {
      std::lock_guard<std::recursive_mutex> lock(WmLock());
      w = FindPaint(TopLevelWindows(), me, filter);
    }
    if (w) {
      *msg = MSG{w->handle, WM_PAINT, 0, 0, static_cast<DWORD>(Now()), {}, 0};
      q.last = *msg;
      return true;
    }
  }
  if ((lo == 0 && hi == 0) || (WM_TIMER >= lo && WM_TIMER <= hi)) {
    ULONGLONG now = Now();
    Timer* best = nullptr;
    for (Timer& t : q.timers)
      if (t.due <= now && Matches(t.window, filter, WM_TIMER, WM_TIMER, WM_TIMER) && (!best || t.due < best->due))
        best = &t;
    // The timer due soonest is taken, and lParam carries its procedure for DispatchMessageW. A
    // timer with elapse 100 and due 1000, taken at 1350, is next due at 1450; only one message
    // came for the periods it missed.
    if (best) {
      *msg = MSG{best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now), {}, 0};
      // One WM_TIMER per due timer, never a backlog.
      if (remove) best->due = now + best->elapse;
      q.last = *msg;
      return true;
    }
  }
  return false;
}

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  DWORD thread = CurrentThreadId();
  if (hWnd) {
    Window* w = FindWindowRecord(hWnd);
    if (!w) return FALSE;
    // A post goes to the queue of the window's thread; a window without a thread, or a null
    // handle, uses the caller's queue.
    if (w->thread) thread = w->thread;
  }
  Queue* q = QueueOf(thread, true);
  std::lock_guard<std::mutex> lock(q->lock);
  q->posted.push_back(MSG{hWnd, Msg, wParam, lParam, static_cast<DWORD>(Now()), {}, 0});
  return TRUE;
}

ZWINAPI BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A queue is made only for the calling thread; another thread without a queue yet gives
  // ERROR_INVALID_THREAD_ID.
  Queue* q = QueueOf(idThread, idThread == CurrentThreadId());
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(q->lock);
  q->posted.push_back(MSG{nullptr, Msg, wParam, lParam, static_cast<DWORD>(Now()), {}, 0});
  return TRUE;
}

ZWINAPI void PostQuitMessage(int nExitCode) {
  Queue& q = Mine();
  // A second call before the quit is taken only changes the exit code.
  q.quit = true;
  q.quitCode = nExitCode;
}

ZWINAPI LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hWnd);
  if (!w) return 0;
  // Sending to a window of another thread is not supported and returns 0.
  if (w->thread && w->thread != CurrentThreadId()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  return Send(w, Msg, wParam, lParam);
}

ZWINAPI BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !FindWindowRecord(hWnd)) return FALSE;
  if (TakeMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg)) return TRUE;
  // A loop polling inside a window procedure is a nested loop: idle.
  if (InsideProcedure()) {
    // The loop window for idle handling is the filter window, or the active window when there is
    // no window filter.
    HWND loop = hWnd && hWnd != reinterpret_cast<HWND>(-1) ? hWnd : GetActiveWindow();
    RunIdle(loop);
  }
  return FALSE;
}

ZWINAPI BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_NOACCESS);
    return -1;
  }
  if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !FindWindowRecord(hWnd)) return -1;
  // Waiting is idle: nothing else can put a message here (headless).
  while (!TakeMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
    RunIdle(hWnd && hWnd != reinterpret_cast<HWND>(-1) ? hWnd : GetActiveWindow());
  // FALSE for WM_QUIT and TRUE otherwise; if no message ever comes, RunIdle ends the process
  // instead.
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

namespace {

// Gives the character for a key under the current Shift and Control state: 'A' gives 'a', with
// Shift 'A', with Control 1. Digits work only without Control, and keys not listed give 0.
WCHAR CharOfKey(UINT vk) {
  bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<WCHAR>(vk - 'A' + 1);
    return static_cast<WCHAR>(shift ? vk : vk + 32);
  }
  if (vk >= '0' && vk <= '9' && !ctrl) return static_cast<WCHAR>(vk);
  switch (vk) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return u'\r';
    case VK_BACK:
      return 8;
    case VK_TAB:
      return u'\t';
    case VK_ESCAPE:
      return 27;
    default:
      return 0;
  }
}

}  // namespace

ZWINAPI BOOL TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg || lpMsg->message != WM_KEYDOWN) return FALSE;
  WCHAR ch = CharOfKey(static_cast<UINT>(lpMsg->wParam));
  if (!ch) return FALSE;
  Queue& q = Mine();
  std::lock_guard<std::mutex> lock(q.lock);
  // Put at the front of the posted list, so the WM_CHAR is the next message taken, ahead of
  // anything already posted.
  q.posted.push_front(MSG{lpMsg->hwnd, WM_CHAR, ch, lpMsg->lParam, lpMsg->time, lpMsg->pt, 0});
  return TRUE;
}

ZWINAPI LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  // A timer with a procedure calls that procedure directly instead of the window procedure.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, static_cast<UINT_PTR>(lpMsg->wParam),
                                               lpMsg->time);
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  Window* w = FindWindowRecord(lpMsg->hwnd);
  if (!w) return 0;
  if (w->thread && w->thread != CurrentThreadId()) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  LRESULT r = Send(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  // A WM_PAINT that left its region alone is not asked again and again.
  if (lpMsg->message == WM_PAINT && PeekWindowRecord(lpMsg->hwnd)) w->update = RECT{};
  return r;
}

ZWINAPI DWORD GetMessagePos(void) {
  const MSG& m = Mine().last;
  return static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
}

ZWINAPI LONG GetMessageTime(void) { return static_cast<LONG>(Mine().last.time); }

ZWINAPI UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  Window* w = nullptr;
  if (hWnd) {
    w = FindWindowRecord(hWnd);
    if (!w) return 0;
    if (w->thread && w->thread != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  Queue& q = Mine();
  // Elapse is kept within 10 to 0x7FFFFFFF ms, so 0 becomes 10.
  uElapse = std::clamp<UINT>(uElapse, 10, 0x7FFFFFFF);
  // Thread timers ignore nIDEvent and get a new id on every call.
  if (!hWnd) nIDEvent = ++q.nextTimerId;
  ULONGLONG due = Now() + uElapse;
  // Setting an existing window and id pair again replaces that timer and restarts its period.
  for (Timer& t : q.timers)
    if (t.window == hWnd && t.id == nIDEvent) {
      t = Timer{hWnd, nIDEvent, uElapse, due, lpTimerFunc};
      // Window timers return 1; thread timers return their id.
      return hWnd ? 1 : nIDEvent;
    }
  q.timers.push_back(Timer{hWnd, nIDEvent, uElapse, due, lpTimerFunc});
  return hWnd ? 1 : nIDEvent;
}

ZWINAPI BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  Queue& q = Mine();
  for (auto it = q.timers.begin(); it != q.timers.end(); ++it)
    if (it->window == hWnd && it->id == uIDEvent) {
      q.timers.erase(it);
      return TRUE;
    }
  // A missing timer gives ERROR_INVALID_WINDOW_HANDLE when its window is gone, and
  // ERROR_INVALID_PARAMETER otherwise.
  SetLastError(hWnd && !IsWindow(hWnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
  return FALSE;
}

namespace zwin::test {

// Also restarts the idle escalation for this thread.
void SetIdleHandler(IdleHandler handler, void* context) {
  g_idle = handler;
  g_idleContext = context;
  Queue& q = Mine();
  q.exhausted = false;
  q.idlePolls = 0;
}

void QueueMouse(UINT message, POINT pt, WPARAM keys) { Mine().input.push_back(Input{message, keys, pt}); }
void QueueKey(UINT message, UINT vk) {
  POINT pt{};
  GetCursorPos(&pt);
  Mine().input.push_back(Input{message, vk, pt});
}
void QueueChar(WCHAR ch) {
  POINT pt{};
  GetCursorPos(&pt);
  Mine().input.push_back(Input{WM_CHAR, ch, pt});
}

bool MessageDue() {
  MSG m;
  // Peeking still discards input that cannot be routed.
  return TakeMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
}

// Counts only the calling thread's timers; a null window counts its thread timers.
unsigned TimerCount(HWND window) {
  unsigned n = 0;
  for (const Timer& t : Mine().timers)
    if (t.window == window) ++n;
  return n;
}

unsigned ModalDepth() { return Mine().modalDepth; }

}  // namespace zwin::test

namespace zwin_internal {

std::vector<HWND> ThreadTopLevelWindows();
void ForgetThreadInput();

// The quit code, the next timer id and the last message are kept.
void ResetThreadQueue() {
  Queue& q = Mine();
  {
    std::lock_guard<std::mutex> lock(q.lock);
    q.posted.clear();
  }
  q.input.clear();
  q.timers.clear();
  q.quit = false;
  q.modalDepth = 0;
  q.idlePolls = 0;
  q.exhausted = false;
  q.downWindow = nullptr;
}

}  // namespace zwin_internal

namespace zwin::test {

void ResetWindows() {
  // Windows are destroyed first, so anything they post while dying is cleared by the queue reset
  // that follows.
  for (HWND h : zwin_internal::ThreadTopLevelWindows())
    if (h != zwin_internal::DesktopRecord()->handle) DestroyWindow(h);
  zwin_internal::ResetThreadQueue();
  zwin_internal::ForgetThreadInput();
  zwin_internal::SweepDeadWindows();
  SetIdleHandler(nullptr, nullptr);
}

}  // namespace zwin::test
