// The standard controls: messages and answers, and a person's actions with
// the notifications they give, in order.
#include "window_fixture.h"
#include "zwin/kernel.h"

namespace zwin_test {
namespace {

using zwin::test::Ui;

class ControlsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    parent_ = MakeWindow(u"parent");
    // The parent's user data "p" matches the "p:" prefix of the log lines that Commands selects.
    SetWindowLongPtrW(parent_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>("p"));
  }
  HWND Make(const char16_t* cls, DWORD style, int id = 10, int cx = 120, int cy = 24) {
    // Each control in its own place, so clicks reach the one meant.
    int y = 5 + (id - 10) * 40;
    HWND h = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, y, cx, cy, parent_,
                             reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    // Cleared so messages caused by creation are not counted as notifications.
    log_.Clear();
    return h;
  }
  // The parent's WM_COMMAND lines, written as "id/notification code".
  std::vector<std::string> Commands() const { return log_.With("p:WM_COMMAND"); }
  HWND parent_ = nullptr;
};

TEST_F(ControlsTest, ButtonsAnswerAndNotify) {
  HWND three = Make(u"BUTTON", BS_AUTO3STATE);
  std::vector<UINT> states;
  for (int i = 0; i < 4; ++i) {
    ui_->Click(three);
    states.push_back(Ui::Checked(three));
  }
  // From unchecked, BS_AUTO3STATE cycles through checked, indeterminate and unchecked.
  EXPECT_EQ(states, (std::vector<UINT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}));
  EXPECT_EQ(Commands().size(), 4u);  // BN_CLICKED each time

  HWND plain = Make(u"BUTTON", BS_CHECKBOX, 11);
  SendMessageW(plain, BM_SETCHECK, BST_INDETERMINATE, 0);
  // BST_INDETERMINATE on a two-state box reads back as checked.
  EXPECT_EQ(Ui::Checked(plain), BST_CHECKED);  // two states only
  ui_->Click(plain);
  EXPECT_EQ(Ui::Checked(plain), BST_CHECKED);  // not automatic: the parent decides
  // 11/0 is BN_CLICKED from id 11, although the check did not change.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"p:WM_COMMAND 11/0"}));

  // The space key clicks; a press released outside does not.
  HWND push = Make(u"BUTTON", BS_PUSHBUTTON, 12);
  SetFocus(push);
  log_.Clear();
  ui_->Key(VK_SPACE);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"p:WM_COMMAND 12/0"}));
  log_.Clear();
  ui_->Press(push);
  // The button shows pushed while the mouse button is held down.
  EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0) & BST_PUSHED, static_cast<LRESULT>(BST_PUSHED));
  ui_->MoveTo(POINT{1000, 700});
  ui_->Release();
  // Released far outside the button, the press gives no BN_CLICKED.
  EXPECT_TRUE(Commands().empty());
  SendMessageW(push, BM_CLICK, 0, 0);
  // BM_CLICK notifies like a person's click.
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(ControlsTest, OwnerDrawnButtonsAreDrawnByTheirParent) {
  HWND b = Make(u"BUTTON", BS_OWNERDRAW);
  UpdateWindow(b);
  // The first paint already asks the parent to draw. The press asks again, to show the pushed
  // look.
  ASSERT_FALSE(log_.With("WM_DRAWITEM").empty());
  log_.Clear();
  ui_->Press(b);
  EXPECT_FALSE(log_.With("WM_DRAWITEM").empty());
  ui_->Release();
}

TEST_F(ControlsTest, EditTypingLimitsAndNotifications) {
  HWND e = Make(u"EDIT", ES_AUTOHSCROLL);
  SendMessageW(e, EM_LIMITTEXT, 3, 0);
  ui_->Click(e);
  log_.Clear();
  ui_->Type(u"abcd");
  // The codes are decimal: 1024 is EN_UPDATE, 768 EN_CHANGE and 1281 EN_MAXTEXT.
  EXPECT_EQ(Ui::Text(e), u"abc");
  // EN_UPDATE, EN_CHANGE per character; the fourth gives EN_MAXTEXT only.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"p:WM_COMMAND 10/1024", "p:WM_COMMAND 10/768",
                                                  "p:WM_COMMAND 10/1024", "p:WM_COMMAND 10/768",
                                                  "p:WM_COMMAND 10/1024", "p:WM_COMMAND 10/768",
                                                  "p:WM_COMMAND 10/1281"}));
  ui_->Type(u"\b");
  // The backspace removes the last of "abc".
  EXPECT_EQ(Ui::Text(e), u"ab");
  SendMessageW(e, EM_SETSEL, 0, -1);
  DWORD a = 0, b = 0;
  SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  // EM_SETSEL 0, -1 selects everything, so the end is 2, the length of "ab".
  EXPECT_EQ(b, 2u);

  // WM_SETTEXT notifies on a single-line edit, not on a multi-line one.
  log_.Clear();
  SetWindowTextW(e, u"x");
  EXPECT_EQ(Commands().size(), 2u);
  // id 11 puts the multi-line edit below the first one, at y = 45.
  HWND multi = Make(u"EDIT", ES_MULTILINE | ES_WANTRETURN, 11, 120, 60);
  SetWindowTextW(multi, u"one");
  EXPECT_TRUE(Commands().empty());
  ui_->Click(multi);
  SendMessageW(multi, EM_SETSEL, 3, 3);
  ui_->Type(u"\rtwo");
  // With ES_WANTRETURN, Enter inserts CR LF at the caret set after "one".
  EXPECT_EQ(Ui::Text(multi), u"one\r\ntwo");
  EXPECT_EQ(SendMessageW(multi, EM_GETLINECOUNT, 0, 0), 2);

  HWND pw = Make(u"EDIT", ES_PASSWORD, 12);
  EXPECT_EQ(SendMessageW(pw, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SendMessageW(pw, EM_SETPASSWORDCHAR, 0, 0);
  // Setting the password character to 0 also clears ES_PASSWORD.
  EXPECT_EQ(GetWindowLongW(pw, GWL_STYLE) & ES_PASSWORD, 0);
}

// A subclass that counts WM_PASTE before passing it to the edit's own procedure. The procedure has
// no pointer of its own, so its state is static.
struct PasteSpy {
  static inline WNDPROC below = nullptr;
  static inline int pastes = 0;
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PASTE) ++pastes;
    return CallWindowProcW(below, h, msg, wp, lp);
  }
};

TEST_F(ControlsTest, CtrlVSendsWmPasteThroughTheClipboard) {
  HWND e = Make(u"EDIT", 0);
  PasteSpy::below = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PasteSpy::Proc)));
  // Reset because the static count lives on from earlier tests.
  PasteSpy::pastes = 0;
  ui_->Click(e);
  ui_->Paste(u"pasted");
  EXPECT_EQ(PasteSpy::pastes, 1);
  EXPECT_EQ(Ui::Text(e), u"pasted");
  // CF_TEXT is made from the text in the ANSI code page.
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* ansi = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
  EXPECT_STREQ(ansi, "pasted");
  CloseClipboard();
  // A clipboard that will not open: nothing pasted, nothing lost.
  zwin::test::SetClipboardLocked(true);
  // Cleared so the error checked below comes from the failed OpenClipboard.
  SetLastError(0);
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ui_->Key('V', zwin::test::kCtrl);
  EXPECT_EQ(Ui::Text(e), u"pasted");
  zwin::test::SetClipboardLocked(false);
}

TEST_F(ControlsTest, ListBoxesAnswerAndSelectAsAPersonDoes) {
  HWND l = Make(u"LISTBOX", LBS_NOTIFY, 10, 120, 80);
  for (const char16_t* t : {u"one", u"two", u"three"}) SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  // The rows run in order, and each answer depends on those before it. After a failed LB_SETCURSEL
  // 7, LB_GETCURSEL gives LB_ERR. "TH" finds "three" (2) as a case-insensitive prefix, while "tw"
  // is not an exact match. LB_GETSELCOUNT fails on a single-selection list. "new" goes in at index
  // 1, making 4 rows.
  struct Row {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT answer;
  } rows[] = {
      {LB_GETCOUNT, 0, 0, 3},
      {LB_GETTEXTLEN, 2, 0, 5},
      {LB_GETTEXTLEN, 3, 0, LB_ERR},
      {LB_SETCURSEL, 1, 0, 1},
      {LB_GETCURSEL, 0, 0, 1},
      {LB_SETCURSEL, 7, 0, LB_ERR},
      {LB_GETCURSEL, 0, 0, LB_ERR},
      {LB_SETITEMDATA, 0, 99, TRUE},
      {LB_GETITEMDATA, 0, 0, 99},
      {LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"TH"), 2},
      {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"tw"), LB_ERR},
      {LB_GETSELCOUNT, 0, 0, LB_ERR},
      {LB_DELETESTRING, 5, 0, LB_ERR},
      {LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"new"), 1},
      {LB_GETCOUNT, 0, 0, 4},
  };
  for (const Row& r : rows)
    EXPECT_EQ(SendMessageW(l, r.msg, r.wp, r.lp), r.answer) << MessageName(r.msg) << " " << r.wp;
  WCHAR buf[8];
  // LB_GETTEXT answers with the text's length, 3.
  EXPECT_EQ(SendMessageW(l, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_EQ(std::u16string(buf), u"new");
  EXPECT_TRUE(Commands().empty());  // programs' selections are silent
  ui_->Pick(l, u"two");
  // "two" is at index 2 because "new" was inserted at 1.
  EXPECT_EQ(Ui::Selection(l), std::vector<int>{2});
  // 10/1 is LBN_SELCHANGE.
  EXPECT_EQ(Commands().back(), "p:WM_COMMAND 10/1");
  // A quick second click on the same row is a double click: wait first.
  ui_->AdvanceClock(600);
  log_.Clear();
  ui_->DoubleClick(l);
  // The double click gives LBN_SELCHANGE (1) and then LBN_DBLCLK (2).
  EXPECT_EQ(Commands(), (std::vector<std::string>{"p:WM_COMMAND 10/1", "p:WM_COMMAND 10/2"}));
}

TEST_F(ControlsTest, ExtendedAndMultiColumnLists) {
  HWND l = Make(u"LISTBOX", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_MULTICOLUMN, 10, 200, 40);
  SendMessageW(l, LB_SETCOLUMNWIDTH, 50, 0);
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"}) SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  // Two rows per 40-pixel column: row 3 is in the second column, below.
  RECT r{};
  SendMessageW(l, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 50);
  // Rows are 16 pixels high, so a 40-pixel column holds two. Index 3 is in the second column (left
  // 50) and its second row (top 16).
  EXPECT_EQ(r.top, 16);
  ui_->Pick(l, 3);
  ui_->Pick(l, 0, zwin::test::kCtrl);  // a Ctrl-click adds a row
  EXPECT_EQ(Ui::Selection(l), (std::vector<int>{0, 3}));
  ui_->Pick(l, 2, zwin::test::kShift);  // Shift: from the anchor (0) to 2
  EXPECT_EQ(Ui::Selection(l), (std::vector<int>{0, 1, 2}));
  // LB_SETSEL FALSE with -1 clears every row and answers 0.
  EXPECT_EQ(SendMessageW(l, LB_SETSEL, FALSE, -1), 0);
  EXPECT_EQ(SendMessageW(l, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(l, LB_SETCURSEL, 0, 0), LB_ERR);  // not for a multiple selection
}

TEST_F(ControlsTest, ComboPickNotifiesButSetCurSelDoesNot) {
  HWND c = Make(u"COMBOBOX", CBS_DROPDOWNLIST, 10, 120, 100);
  for (const char16_t* t : {u"one", u"two"}) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(Ui::Text(c), u"two");
  EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_TRUE(Commands().empty());
  ui_->Pick(c, u"one");
  EXPECT_EQ(Ui::Text(c), u"one");
  // Traced: CBN_SETFOCUS (3), CBN_DROPDOWN (7), CBN_SELENDOK (9), CBN_CLOSEUP (8) and then
  // CBN_SELCHANGE (1).
  std::vector<std::string> notes = Commands();
  EXPECT_EQ(notes, (std::vector<std::string>{"p:WM_COMMAND 10/3", "p:WM_COMMAND 10/7", "p:WM_COMMAND 10/9",
                                             "p:WM_COMMAND 10/8", "p:WM_COMMAND 10/1"}));
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  RECT dropped{}, field{};
  SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  GetWindowRect(c, &field);
  EXPECT_EQ(dropped.top, field.top);
  // The dropped rectangle starts at the field's top and spans the whole 100-pixel height given at
  // creation.
  EXPECT_EQ(dropped.bottom - dropped.top, 100);
}

TEST_F(ControlsTest, ScrollBarsTrackPressesOnTheClock) {
  HWND bar = Make(u"SCROLLBAR", SBS_HORZ, 10, 200, 17);
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  // SBM_SETPOS answers with the previous position, 0, and the new one is clamped.
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 150, FALSE), 0);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 100);  // clamped
  SendMessageW(bar, SBM_SETPOS, 50, FALSE);
  // The right arrow held over three 200 ms steps: the press, then the
  // repeat timer (400 ms first, then every 100 ms).
  ui_->Scroll(bar, SB_LINEDOWN, 600);
  // Over 600 ms: the press at 0, the timer at 400, then 500 and 600 give four SB_LINEDOWN (1), and
  // the release gives SB_ENDSCROLL (8).
  std::vector<std::string> scrolls = log_.With("WM_HSCROLL");
  EXPECT_EQ(scrolls, (std::vector<std::string>{"p:WM_HSCROLL 1", "p:WM_HSCROLL 1", "p:WM_HSCROLL 1",
                                               "p:WM_HSCROLL 1", "p:WM_HSCROLL 8"}));
  // A scroll bar control does not move itself on an arrow press; it only reports it.
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 50);  // the bar stays put
  EXPECT_EQ(GetCapture(), nullptr);
  // The repeat timer is killed on release.
  EXPECT_EQ(Ui::Timers(bar), 0u);
  // A thumb drag: SB_THUMBTRACK while moving, then SB_THUMBPOSITION.
  log_.Clear();
  ui_->DragThumb(bar, 40);
  scrolls = log_.With("WM_HSCROLL");
  ASSERT_GE(scrolls.size(), 3u);
  // 5 is SB_THUMBTRACK, 4 SB_THUMBPOSITION and 8 SB_ENDSCROLL.
  EXPECT_EQ(scrolls.front(), "p:WM_HSCROLL 5");
  EXPECT_EQ(scrolls[scrolls.size() - 2], "p:WM_HSCROLL 4");
  EXPECT_EQ(scrolls.back(), "p:WM_HSCROLL 8");
  // Disabled arrows do nothing.
  EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
  log_.Clear();
  ui_->Scroll(bar, SB_LINEUP);
  EXPECT_TRUE(log_.With("WM_HSCROLL").empty());
  // One step of the scripted press is still queued, so the press on a disabled arrow ended without
  // waiting for it.
  EXPECT_EQ(ui_->StepsLeft(), 1u);  // the release step never ran: no loop
}

TEST_F(ControlsTest, StaticsPassTheMouseUnlessNotify) {
  HWND plain = Make(u"STATIC", SS_LEFT, 10);
  ui_->Click(plain);
  // Without SS_NOTIFY the click gives the parent no command.
  EXPECT_TRUE(Commands().empty());
  DestroyWindow(plain);
  HWND notify = Make(u"STATIC", SS_NOTIFY, 11);
  ui_->Click(notify);
  // 11/0 is STN_CLICKED from id 11.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"p:WM_COMMAND 11/0"}));
}

}  // namespace
}  // namespace zwin_test
