// Windows, classes, the tree, long pointers, text, subclassing, queues,
// focus and timers.
#include <thread>

#include "window_fixture.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace zwin_test {
namespace {

using zwin::test::Ui;

// Stores the pointer, not a copy of the text; passing string literals keeps the name readable for
// the window's whole life.
void Tag(HWND h, const char* name) { SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(name)); }

TEST_F(WindowTest, DeadHandlesNeverNameANewWindow) {
  HWND first = MakeWindow(u"first");
  ASSERT_TRUE(DestroyWindow(first));
  // Destroying a window and creating another must not hand the old handle value to the new window.
  HWND second = MakeWindow(u"second");
  EXPECT_NE(first, second);
  EXPECT_FALSE(IsWindow(first));
  SetLastError(0);
  // A dead handle makes the length query return 0 and set ERROR_INVALID_WINDOW_HANDLE, which tells
  // it apart from an empty title.
  EXPECT_EQ(GetWindowTextLengthW(first), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(IsWindow(second));
}

TEST_F(WindowTest, EveryCallFailsOnANullOrDestroyedWindow) {
  HWND dead = MakeWindow(u"dead");
  DestroyWindow(dead);
  RECT r{};
  POINT p{};
  WCHAR buf[8];
  PAINTSTRUCT ps{};
  struct Case {
    const char* name;
    // Returns true when the call reported failure the way that API does: FALSE, null, zero or an
    // empty buffer.
    std::function<bool(HWND)> fails;
  } cases[] = {
      {"DestroyWindow", [](HWND h) { return !DestroyWindow(h); }},
      {"GetParent", [](HWND h) { return !GetParent(h); }},
      {"GetWindow", [](HWND h) { return !GetWindow(h, GW_CHILD); }},
      {"GetWindowLongPtrW", [](HWND h) { return GetWindowLongPtrW(h, GWL_STYLE) == 0; }},
      {"SetWindowLongPtrW", [](HWND h) { return SetWindowLongPtrW(h, GWLP_USERDATA, 1) == 0; }},
      {"GetWindowTextW", [&](HWND h) { return GetWindowTextW(h, buf, 8) == 0 && buf[0] == 0; }},
      {"SetWindowTextW", [](HWND h) { return !SetWindowTextW(h, u"x"); }},
      {"GetClassNameW", [&](HWND h) { return GetClassNameW(h, buf, 8) == 0; }},
      {"GetDlgCtrlID", [](HWND h) { return GetDlgCtrlID(h) == 0; }},
      {"GetWindowRect", [&](HWND h) { return !GetWindowRect(h, &r); }},
      {"GetClientRect", [&](HWND h) { return !GetClientRect(h, &r); }},
      {"MoveWindow", [](HWND h) { return !MoveWindow(h, 0, 0, 1, 1, TRUE); }},
      {"ScreenToClient", [&](HWND h) { return !ScreenToClient(h, &p); }},
      {"ShowWindow", [](HWND h) { return !ShowWindow(h, SW_SHOW); }},
      {"EnableWindow", [](HWND h) { return !EnableWindow(h, FALSE); }},
      {"IsWindowEnabled", [](HWND h) { return !IsWindowEnabled(h); }},
      {"SendMessageW", [](HWND h) { return SendMessageW(h, WM_USER, 0, 0) == 0; }},
      {"PostMessageW", [](HWND h) { return !h || !PostMessageW(h, WM_USER, 0, 0); }},
      // A null window is fine for PostMessageW (a thread message), SetTimer (a thread timer) and InvalidateRect (all).
      {"SetTimer", [](HWND h) { return !h || SetTimer(h, 1, 100, nullptr) == 0; }},
      {"InvalidateRect", [](HWND h) { return !h || !InvalidateRect(h, nullptr, TRUE); }},
      {"BeginPaint", [&](HWND h) { return BeginPaint(h, &ps) == nullptr; }},
      {"GetDC", [](HWND h) { return h == nullptr || GetDC(h) == nullptr; }},
      {"SetCapture", [](HWND h) { return SetCapture(h) == nullptr && GetCapture() == nullptr; }},
      {"GetDlgItem", [](HWND h) { return GetDlgItem(h, 1) == nullptr; }},
      {"EndDialog", [](HWND h) { return !EndDialog(h, 1); }},
      {"MapDialogRect", [&](HWND h) { return !MapDialogRect(h, &r); }},
      {"IsDialogMessageW", [](HWND h) {
         MSG m{};
         return !IsDialogMessageW(h, &m);
       }},
  };
  // Every case runs twice, first with a null handle and then with the destroyed one.
  for (HWND h : {static_cast<HWND>(nullptr), dead}) {
    for (const Case& c : cases) {
      // Cleared before each call so that the check below sees only the error this call set.
      SetLastError(0);
      EXPECT_TRUE(c.fails(h)) << c.name << (h ? " (destroyed)" : " (null)");
      std::string name = c.name;
      // The four calls that accept a null window need not set an error for it; with the destroyed
      // handle every call must.
      if (h || (name != "GetDC" && name != "SetTimer" && name != "InvalidateRect" && name != "PostMessageW")) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << c.name;
      }
    }
  }
}

LRESULT CALLBACK SelfDestroying(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) {
    // The procedure destroys its own window while still handling the sent message, and the send
    // must still return this procedure's 7.
    DestroyWindow(h);
    // The record is dead but not freed: reading it fails cleanly.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    return 7;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(WindowTest, DestroysChildrenFirstAndSurvivesAProcedureDestroyingItsWindow) {
  HWND parent = MakeWindow(u"parent");
  Tag(parent, "parent");
  HWND a = MakeWindow(u"a", WS_CHILD | WS_VISIBLE, parent);
  Tag(a, "a");
  HWND b = MakeWindow(u"b", WS_CHILD | WS_VISIBLE, parent);
  Tag(b, "b");
  SetFocus(b);
  SetCapture(a);
  SetTimer(a, 5, 100, nullptr);
  log_.Clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // WM_DESTROY goes to the parent first and then to the children in creation order; WM_NCDESTROY
  // goes to the children first and the parent last.
  std::vector<std::string> expected = {"parent:WM_DESTROY", "a:WM_DESTROY", "b:WM_DESTROY",
                                       "a:WM_NCDESTROY",    "b:WM_NCDESTROY", "parent:WM_NCDESTROY"};
  std::vector<std::string> got;
  // Only destroy messages are compared, so focus, capture and other messages sent during teardown
  // do not affect the check.
  for (const std::string& l : log_.Lines())
    if (l.find("DESTROY") != std::string::npos) got.push_back(l);
  EXPECT_EQ(got, expected);
  // Focus on b, capture on a and a's timer must all be released when those windows go with their
  // parent.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Ui::Timers(a), 0u);

  HWND self = MakeWindow(u"self");
  // Replaces the logging procedure so that WM_USER reaches SelfDestroying.
  SetWindowLongPtrW(self, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SelfDestroying));
  EXPECT_EQ(SendMessageW(self, WM_USER, 0, 0), 7);
  EXPECT_FALSE(IsWindow(self));
}

TEST_F(WindowTest, TreeClassesAndLongPointers) {
  HWND owner = MakeWindow(u"owner");
  HWND popup = MakeWindow(u"popup", WS_POPUP, owner);
  HWND c1 = CreateWindowExW(0, u"BUTTON", u"one", WS_CHILD, 0, 0, 10, 10, owner,
                            reinterpret_cast<HMENU>(11), nullptr, nullptr);
  HWND c2 = CreateWindowExW(0, u"EDIT", u"two", WS_CHILD, 0, 0, 10, 10, owner, reinterpret_cast<HMENU>(12), nullptr,
                            nullptr);
  // popup was created before c1 yet is not the first child, so an owned popup does not count among
  // owner's children.
  EXPECT_EQ(GetWindow(owner, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
  EXPECT_EQ(GetWindow(c2, GW_HWNDFIRST), c1);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  // GetParent of an owned popup yields its owner, the same window GW_OWNER reports.
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetParent(c1), owner);
  EXPECT_EQ(GetParent(owner), nullptr);
  EXPECT_EQ(GetDlgCtrlID(c2), 12);
  EXPECT_EQ(FindWindowW(u"ZwtWindow", u"popup"), popup);
  WCHAR cls[8];
  // A count of 3 holds two characters plus the terminator and returns 2, so "EDIT" comes back as
  // "ED".
  EXPECT_EQ(GetClassNameW(c2, cls, 3), 2);
  EXPECT_EQ(std::u16string(cls), u"ED");

  // A null instance finds predefined and global classes.
  WNDCLASSW wc{};
  EXPECT_TRUE(GetClassInfoW(nullptr, u"BUTTON", &wc));
  EXPECT_TRUE(wc.style & CS_DBLCLKS);
  WNDCLASSEXW g{};
  g.cbSize = sizeof g;
  // CS_GLOBALCLASS makes the class visible to a null-instance lookup; the same registration
  // without it (ZwtLocal) is found only through its own instance.
  g.style = CS_GLOBALCLASS;
  g.lpfnWndProc = DefWindowProcW;
  g.hInstance = reinterpret_cast<HINSTANCE>(0x10000);
  g.lpszClassName = u"ZwtGlobal";
  ASSERT_NE(RegisterClassExW(&g), 0);
  EXPECT_TRUE(GetClassInfoW(nullptr, u"ZwtGlobal", &wc));
  g.style = 0;
  g.lpszClassName = u"ZwtLocal";
  ASSERT_NE(RegisterClassExW(&g), 0);
  EXPECT_FALSE(GetClassInfoW(nullptr, u"ZwtLocal", &wc));
  EXPECT_TRUE(GetClassInfoW(g.hInstance, u"ZwtLocal", &wc));
  EXPECT_TRUE(UnregisterClassW(u"ZwtLocal", g.hInstance));
  SetLastError(0);
  // Once unregistered, creating a window by that name fails with ERROR_CANNOT_FIND_WND_CLASS.
  EXPECT_EQ(CreateWindowExW(0, u"ZwtLocal", u"", 0, 0, 0, 1, 1, nullptr, nullptr, g.hInstance, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

  // The id was taken from the HMENU argument at creation, and setting it returns the old value,
  // 11.
  EXPECT_EQ(SetWindowLongPtrW(c1, GWLP_ID, 21), 11);
  EXPECT_EQ(GetDlgCtrlID(c1), 21);
  SetLastError(0);
  // Neither 12345 nor -77 names a valid slot; both reads and writes then return 0 with
  // ERROR_INVALID_INDEX.
  EXPECT_EQ(GetWindowLongPtrW(c1, 12345), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(SetWindowLongPtrW(c1, -77, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(WindowTest, TextIsCutTerminatedAndCounted) {
  HWND w = MakeWindow(u"Printer settings");
  WCHAR buf[8];
  // An 8-character buffer holds 7 characters and the terminator, so "Printer settings" is cut to
  // "Printer", and the returned count excludes the terminator; the length call still reports all
  // 16.
  EXPECT_EQ(GetWindowTextW(w, buf, 8), 7);
  EXPECT_EQ(std::u16string(buf), u"Printer");
  EXPECT_EQ(GetWindowTextLengthW(w), 16);
  // A zero count copies nothing and returns 0.
  EXPECT_EQ(GetWindowTextW(w, buf, 0), 0);
  // A null text leaves an empty title rather than failing.
  ASSERT_TRUE(SetWindowTextW(w, nullptr));
  EXPECT_EQ(GetWindowTextLengthW(w), 0);
}

struct Chain {
  // below[N] is the procedure that Proc<N> calls next, taken from SetWindowLongPtrW's return when
  // Proc<N> was installed.
  static inline WNDPROC below[3];
  static inline std::string trace;
  template <int N>
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Each level appends its digit before passing the message on, so the trace lists the levels in
    // the order they ran, outermost first.
    if (msg == WM_USER) trace += static_cast<char>('0' + N);
    return CallWindowProcW(below[N], h, msg, wp, lp);
  }
};

TEST_F(WindowTest, SubclassChainsOfAnyDepth) {
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  WNDPROC classProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
  // Each install returns the procedure it replaced, so below[0] is the class procedure, below[1]
  // is Proc<0> and below[2] is Proc<1>.
  Chain::below[0] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Chain::Proc<0>)));
  Chain::below[1] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Chain::Proc<1>)));
  Chain::below[2] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Chain::Proc<2>)));
  EXPECT_EQ(Chain::below[0], classProc);
  Chain::trace.clear();
  SendMessageW(edit, WM_USER, 0, 0);
  // Proc<2> was installed last, so it runs first, giving "210".
  EXPECT_EQ(Chain::trace, "210");
  // The middle one leaves: the top passes straight to the bottom.
  Chain::below[2] = Chain::below[1];
  Chain::trace.clear();
  SendMessageW(edit, WM_USER, 0, 0);
  EXPECT_EQ(Chain::trace, "20");
  // The class procedure set back gives the plain control.
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc));
  Chain::trace.clear();
  SetWindowTextW(edit, u"plain");
  EXPECT_EQ(Chain::trace, "");
  EXPECT_EQ(Ui::Text(edit), u"plain");
}

TEST_F(WindowTest, RetrievalOrderPostedInputPaintTimer) {
  HWND w = MakeWindow(u"main");
  HWND other = MakeWindow(u"other");
  SetFocus(w);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  SetTimer(w, 1, 100, nullptr);
  // Moves the test clock by one full period so that timer 1 is due.
  zwin::test::AdvanceTestClock(100);
  InvalidateRect(w, nullptr, TRUE);
  zwin::test::QueueKey(WM_KEYDOWN, 'A');
  PostMessageW(w, WM_APP, 0, 0);
  PostMessageW(other, WM_PAINT, 0, 0);  // a refresh request: an ordinary posted message
  std::vector<std::string> order;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(MessageName(m.message));
    DispatchMessageW(&m);
  }
  // Posted messages come first (WM_APP, then the posted WM_PAINT), then input, then the paint for
  // the invalidated window, and the timer comes last even though it came due first.
  EXPECT_EQ(order, (std::vector<std::string>{"WM_APP", "WM_PAINT", "WM_KEYDOWN", "WM_PAINT", "WM_TIMER"}));
  // Filters: a range, a window, PM_NOREMOVE.
  PostMessageW(w, WM_USER, 1, 0);
  PostMessageW(w, WM_APP, 2, 0);
  // PM_NOREMOVE returns WM_APP without taking it, so the next PM_REMOVE call gets the same
  // message; the range filter skips the earlier WM_USER.
  EXPECT_TRUE(PeekMessageW(&m, w, WM_APP, WM_APP, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_TRUE(PeekMessageW(&m, w, WM_APP, WM_APP, PM_REMOVE));
  // Unfiltered, the skipped WM_USER is still waiting, and after it the queue is empty.
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, SetFocusSendsKillThenSetBeforeReturning) {
  HWND main = MakeWindow(u"main");
  HWND a = MakeWindow(u"a", WS_CHILD | WS_VISIBLE, main);
  HWND b = MakeWindow(u"b", WS_CHILD | WS_VISIBLE, main);
  Tag(a, "a");
  Tag(b, "b");
  SetFocus(a);
  log_.Clear();
  // SetFocus returns the previous focus window, and both notifications arrive before it returns,
  // the old window's first.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"a:WM_KILLFOCUS", "b:WM_SETFOCUS"}));
  EXPECT_EQ(GetFocus(), b);
  // A disabled window loses the focus.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(b));
  // Returns nonzero because the window was disabled before this call.
  EXPECT_TRUE(EnableWindow(b, TRUE));  // it was disabled
  // Visibility counts every ancestor.
  ShowWindow(main, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(a));
  // Hiding the parent leaves the child's own WS_VISIBLE bit set; IsWindowVisible is false because
  // an ancestor is hidden.
  EXPECT_TRUE(GetWindowLongW(a, GWL_STYLE) & WS_VISIBLE);
}

struct TimerLog {
  // Timer ids in the order WM_TIMER reached the procedure; static so the plain callback can reach
  // it.
  static inline std::vector<UINT_PTR> fired;
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
      fired.push_back(wp);
      // Killing timer 3 from inside its own handler must stop it after exactly one firing.
      if (wp == 3) KillTimer(h, 3);
    }
    return DefWindowProcW(h, msg, wp, lp);
  }
};

TEST_F(WindowTest, TimersRunOnTheTestClockWithoutBacklog) {
  HWND w = MakeWindow(u"timers");
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TimerLog::Proc));
  TimerLog::fired.clear();
  SetTimer(w, 1, 100, nullptr);
  SetTimer(w, 2, 1000, nullptr);
  SetTimer(w, 3, 250, nullptr);  // kills itself in its first WM_TIMER
  ui_->AdvanceClock(1000, 250);
  int ones = 0, twos = 0, threes = 0;
  // Any id other than 1 or 2 is counted as a three.
  for (UINT_PTR id : TimerLog::fired) (id == 1 ? ones : id == 2 ? twos : threes)++;
  EXPECT_EQ(ones, 4);  // one per step, never a backlog
  EXPECT_EQ(twos, 1);
  EXPECT_EQ(threes, 1);
  EXPECT_EQ(Ui::Timers(w), 2u);
  // Killing a live timer succeeds once; a second kill of the same id fails because the timer is
  // gone.
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
}

TEST_F(WindowTest, OtherThreadsPostButCannotSend) {
  HWND w = MakeWindow(u"main");
  Tag(w, "main");
  LRESULT sent = 1;
  DWORD error = 0;
  BOOL posted = FALSE;
  // From a second thread, the send is refused with a 0 result and ERROR_NOT_SUPPORTED, while the
  // post succeeds and lands in the window's queue on this thread.
  std::thread t([&] {
    sent = SendMessageW(w, WM_USER, 0, 0);
    error = GetLastError();
    posted = PostMessageW(w, WM_APP, 5, 0);
  });
  // Joined before checking, so the captured values are final.
  t.join();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(posted);
  MSG m;
  // Filtering on the window and WM_APP picks out the message posted from the other thread.
  ASSERT_TRUE(PeekMessageW(&m, w, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(m.wParam, 5u);
}

TEST_F(WindowTest, ScreenTaskbarAndMetricsFollowTheProfile) {
  // The default profile gives a 1024x768 screen and a 17-pixel horizontal scroll bar.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), 17);
  HWND tray = FindWindowW(u"Shell_TrayWnd", nullptr);
  ASSERT_NE(tray, nullptr);
  RECT r{};
  GetWindowRect(tray, &r);
  // With the default profile the tray reaches the screen's bottom and right edges.
  EXPECT_EQ(r.bottom, 768);
  EXPECT_EQ(r.right, 1024);
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.screenWidth = 1280;
  p.screenHeight = 1024;
  p.taskbarEdge = 1;  // top
  // The new profile applies to later queries and moves the existing tray window; taskbarEdge 1
  // places it along the top, so it starts at 0 and ends above 100.
  zwin::SetMachineProfile(p);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  GetWindowRect(tray, &r);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1280);
  EXPECT_LT(r.bottom, 100);
}

TEST_F(WindowTest, GeometryMapsPoints) {
  HWND main = MakeWindow(u"main");  // at 100, 100
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 20, 50, 30, main, nullptr,
                               nullptr, nullptr);
  POINT p{0, 0};
  // The test expects the child's origin (10, 20) to be offset by main's position (100, 100),
  // giving 110 and 120.
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 120);
  POINT q{5, 5};
  // The return value packs the added offset as MAKELONG(dx, dy), here (10, 20), so q.x goes from 5
  // to 15.
  EXPECT_EQ(MapWindowPoints(child, main, &q, 1), MAKELONG(10, 20));
  EXPECT_EQ(q.x, 15);
  // Screen point (115, 125) is (15, 25) relative to main, inside the child's span of 10 to 60
  // across and 20 to 50 down.
  EXPECT_EQ(WindowFromPoint(POINT{115, 125}), child);
  EXPECT_EQ(ChildWindowFromPoint(main, POINT{15, 25}), child);
  // A point inside main but outside every child returns main itself.
  EXPECT_EQ(ChildWindowFromPoint(main, POINT{200, 150}), main);
  MoveWindow(child, 0, 0, 5, 5, TRUE);
  RECT r{};
  // The client rectangle follows the new 5x5 size.
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 5);
}

}  // namespace
}  // namespace zwin_test
