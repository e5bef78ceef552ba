// Dialogs from compiled templates, driven as a person would drive them.
#include <cstring>

#include "window_fixture.h"
#include "zwin/commctrl.h"
#include "zwin/kernel.h"
#include "zwin/resource.h"

namespace zwin_test {
namespace {

using zwin::test::Ui;

// What the sample dialog's procedure does: logs, fills its lists, answers
// the owner-drawn questions, and closes on OK and Cancel.
struct Sample {
  static inline MessageLog* log = nullptr;

  // Sets the trackbar range to 0..10 and fills the tab control, tree view and list view, so the
  // listings and the common-controls test have rows to read and pick.
  static void FillCommonControls(HWND dlg) {
    SendDlgItemMessageW(dlg, 1051, TBM_SETRANGE, FALSE, MAKELONG(0, 10));
    // Each tab is inserted at index 9, past the end, so the tabs keep this order: "Paper" is row 0
    // and "Layout" is row 1, which the tab-change test then picks.
    for (const char16_t* t : {u"Paper", u"Layout"}) {
      TCITEMW tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = const_cast<LPWSTR>(t);
      SendDlgItemMessageW(dlg, 1052, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&tab));
    }
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPWSTR>(u"Trays");
    // The handle of the new root item becomes hParent, so the second insert puts "Tray 1" under
    // "Trays"; Ui::Rows later shows it indented by two spaces.
    ins.hParent = reinterpret_cast<HTREEITEM>(SendDlgItemMessageW(dlg, 1053, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    ins.item.pszText = const_cast<LPWSTR>(u"Tray 1");
    SendDlgItemMessageW(dlg, 1053, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 100;
    col.pszText = const_cast<LPWSTR>(u"Form");
    SendDlgItemMessageW(dlg, 1054, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    // Both rows are inserted at item 9, past the end, so "Letter" lands at row 0 and "A4" at row
    // 1; picking "A4" gives sel=1.
    for (const char16_t* t : {u"Letter", u"A4"}) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = 9;
      item.pszText = const_cast<LPWSTR>(t);
      SendDlgItemMessageW(dlg, 1054, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }

  static inline bool answerDirect = false;

  // Dialog procedure shared by most tests: it records messages in the fixture's log and answers
  // the messages the tests compare against.
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // The filter drops the colour, cursor, hit-test and draw messages and message 0x0087, so that
    // exact-order checks of the log hold only the messages the tests name.
    if (log && msg != WM_CTLCOLORDLG && !(msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) &&
        msg != WM_SETCURSOR && msg != WM_NCHITTEST && msg != WM_DRAWITEM && msg != 0x0087)
      log->Add("dlg", msg, wp, lp);
    switch (msg) {
      // Both the owner-drawn list 1031 and combo 1032 get 18-pixel rows; the creation-order test
      // expects this once for the list and twice for the combo.
      case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 18;
        return TRUE;
      // Returning TRUE here lets the dialog manager give focus to the first tab stop, 1001.
      // Checking 1011 starts the Portrait radio as the group's checked button, which is why Tab
      // later lands on 1011.
      case WM_INITDIALOG:
        for (const char16_t* t : {u"Letter", u"Legal", u"A4"}) {
          SendDlgItemMessageW(dlg, 1031, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
          SendDlgItemMessageW(dlg, 1032, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        }
        SendDlgItemMessageW(dlg, 1032, CB_SETCURSEL, 0, 0);
        // The scroll bar range 0..10 sets where End and Home leave it: SB_BOTTOM sets 10, and
        // SB_TOP sets 0.
        SendDlgItemMessageW(dlg, 1041, SBM_SETRANGE, 0, 10);
        CheckDlgButton(dlg, 1011, BST_CHECKED);
        // Stores the creation parameter, which Modeless passes as 5, so the test can read it back
        // through DWLP_USER.
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        FillCommonControls(dlg);
        return TRUE;
      case WM_COMMAND:
        // Ending with the command id makes DialogBoxParamW return IDOK or IDCANCEL. Every other
        // command is still answered TRUE without ending the dialog.
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dlg, LOWORD(wp));
        return TRUE;
      // A plain scroll bar does not move its own thumb, so the procedure moves 1041 itself. For
      // example, SB_LINEDOWN from 0 gives pos=1, as the listing expects.
      case WM_HSCROLL: {
        HWND bar = reinterpret_cast<HWND>(lp);
        if (GetDlgCtrlID(bar) != 1041) return TRUE;  // the trackbar moves itself
        int pos = static_cast<int>(SendMessageW(bar, SBM_GETPOS, 0, 0));
        if (LOWORD(wp) == SB_LINEDOWN) SendMessageW(bar, SBM_SETPOS, static_cast<WPARAM>(pos + 1), TRUE);
        if (LOWORD(wp) == SB_LINEUP) SendMessageW(bar, SBM_SETPOS, static_cast<WPARAM>(pos - 1), TRUE);
        if (LOWORD(wp) == SB_THUMBPOSITION) SendMessageW(bar, SBM_SETPOS, HIWORD(wp), TRUE);
        if (LOWORD(wp) == SB_TOP) SendMessageW(bar, SBM_SETPOS, 0, TRUE);
        if (LOWORD(wp) == SB_BOTTOM) SendMessageW(bar, SBM_SETPOS, 10, TRUE);
        return TRUE;
      }
      // The procedure always stores 42 in DWLP_MSGRESULT. The test then checks that 42, and not
      // the returned 99 or TRUE, is what SendMessageW gets back.
      case WM_USER:
        // DWLP_MSGRESULT against a direct answer.
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 42);
        return answerDirect ? 99 : TRUE;
      // A colour message's return value goes straight back to the sender, so 77 reaches
      // SendMessageW unchanged.
      case WM_CTLCOLORSTATIC:
        return 77;  // a brush answered directly
      default:
        return FALSE;
    }
  }
};

// Fixture that routes Sample's static log to this test's log and builds the sample dialog.
class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Sample's fields are static and outlive a single test. They are pointed at this test's log
    // and reset here so that no state leaks from one test into the next.
    Sample::log = &log_;
    Sample::answerDirect = false;
  }
  void TearDown() override {
    // Clears the pointer before the base teardown, so messages sent while windows are destroyed
    // are not written to a log that no longer exists.
    Sample::log = nullptr;
    WindowTest::TearDown();
  }
  // Builds a modeless dialog with no owner from template id (100 by default) in the Dialogs()
  // module, passing 5 as the WM_INITDIALOG parameter.
  HWND Modeless(int id = 100) {
    HWND d = CreateDialogParamW(reinterpret_cast<HINSTANCE>(Dialogs()), MAKEINTRESOURCEW(id), nullptr, Sample::Proc, 5);
    EXPECT_NE(d, nullptr);
    return d;
  }
};

TEST_F(DialogTest, SampleDialogIsMadeInTheDialogManagersOrder) {
  HWND d = Modeless();
  std::vector<std::string> lines;
  // Keeps only the four message kinds whose order matters here, so other creation traffic does not
  // change the comparison.
  for (const std::string& l : log_.Lines())
    if (l.find("WM_SETFONT") != std::string::npos || l.find("WM_MEASUREITEM") != std::string::npos ||
        l.find("WM_INITDIALOG") != std::string::npos || l.find("WM_SHOWWINDOW") != std::string::npos)
      lines.push_back(l);
  // The dialog's font, the owner-drawn list's row, the combo's field and
  // rows, then WM_INITDIALOG, then showing.
  EXPECT_EQ(lines, (std::vector<std::string>{"dlg:WM_SETFONT", "dlg:WM_MEASUREITEM 1031", "dlg:WM_MEASUREITEM 1032",
                                             "dlg:WM_MEASUREITEM 1032", "dlg:WM_INITDIALOG", "dlg:WM_SHOWWINDOW"}));
  EXPECT_EQ(GetWindowLongPtrW(d, DWLP_USER), 5);
  // WM_INITDIALOG answered TRUE: the first tab stop has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1001));
  // Every control got the dialog's font.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(d, WM_GETFONT, 0, 0));
  EXPECT_NE(font, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageW(d, 1021, WM_GETFONT, 0, 0)), font);
  // Dialog units are 6 x 13 pixels: the check box at 8, 8 du.
  RECT r{};
  GetClientRect(GetDlgItem(d, 1001), &r);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 16);
  RECT du{4, 8, 8, 16};
  // The rect {4, 8, 8, 16} maps to left 6 and top 13: 4 horizontal units become 6 pixels and 8
  // vertical units become 13, which pins the base units at 6 by 13.
  MapDialogRect(d, &du);
  EXPECT_EQ(du.left, 6);
  EXPECT_EQ(du.top, 13);
  // LoadResource gives the template's documented bytes.
  HRSRC res = FindResourceW(Dialogs(), MAKEINTRESOURCEW(100), RT_DIALOG);
  ASSERT_NE(res, nullptr);
  auto* bytes = static_cast<const WORD*>(LockResource(LoadResource(Dialogs(), res)));
  // In an extended dialog template, word 0 is the version (1) and word 1 is the 0xFFFF signature.
  // The item count comes after the help id, extended style and style, at word 8 (byte 16).
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0xFFFF);
  EXPECT_EQ(bytes[8], 21);  // cDlgItems
}

TEST_F(DialogTest, APersonDrivesTheSampleDialogAndReadsItBack) {
  HWND d = Modeless();
  Ui& ui = *ui_;
  // The second tick on the three-state button 1002 moves it from checked to mixed. Clicking 1012
  // checks Landscape and unchecks Portrait in the same radio group.
  ui.Tick(GetDlgItem(d, 1001));
  ui.Tick(GetDlgItem(d, 1002));
  ui.Tick(GetDlgItem(d, 1002));  // three states: checked, then mixed
  ui.Click(GetDlgItem(d, 1012));
  ui.Click(GetDlgItem(d, 1021));
  // Clicking 1021 gives the name edit the focus, and Tab then moves it to the next stop, the
  // password edit 1022, which receives "secret".
  ui.Type(u"Alice");
  ui.Tab();
  ui.Type(u"secret");
  // The rows were added as Letter, Legal, A4, so picking "A4" gives sel=2, and picking index 1 of
  // the combo shows "Legal".
  ui.Pick(GetDlgItem(d, 1031), u"A4");
  ui.Pick(GetDlgItem(d, 1032), 1);
  ui.Scroll(GetDlgItem(d, 1041), SB_LINEDOWN);
  EXPECT_EQ(Ui::Listing(d),
            "BUTTON 1001 \"&Duplex\" checked\n"
            "BUTTON 1002 \"&Staple\" mixed\n"
            "BUTTON -1 \"Orientation\"\n"
            "BUTTON 1011 \"&Portrait\"\n"
            "BUTTON 1012 \"&Landscape\" checked\n"
            "BUTTON 1013 \"&Rotated\"\n"
            "STATIC -1 \"&Name:\"\n"
            "EDIT 1021 \"Alice\"\n"
            "EDIT 1022 \"secret\"\n"
            "LISTBOX 1031 \"\" rows=3 sel=2\n"
            "COMBOBOX 1032 \"Legal\" rows=3 sel=1\n"
            "SCROLLBAR 1041 \"\" pos=1 focus\n"
            "EDIT 1042 \"\"\n"
            "BUTTON 1044 \"Off\" disabled\n"
            "BUTTON 1 \"OK\"\n"
            "BUTTON 2 \"Cancel\"\n"
            "msctls_trackbar32 1051 \"\" pos=0\n"
            "SysTabControl32 1052 \"\" rows=2 sel=0\n"
            "SysTreeView32 1053 \"\" rows=2 sel=-\n"
            "SysListView32 1054 \"\" rows=2 sel=-\n");
  EXPECT_EQ(SendDlgItemMessageW(d, 1022, EM_GETPASSWORDCHAR, 0, 0), u'*');
  // The combo told its parent in a person's order.
  std::vector<std::string> combo = log_.With("WM_COMMAND 1032/");
  EXPECT_EQ(combo, (std::vector<std::string>{"dlg:WM_COMMAND 1032/3", "dlg:WM_COMMAND 1032/7", "dlg:WM_COMMAND 1032/9",
                                             "dlg:WM_COMMAND 1032/8", "dlg:WM_COMMAND 1032/1",
                                             "dlg:WM_COMMAND 1032/4"}));
}

// The common controls of the sample: a trackbar drag, a tab change and a
// list-view selection, in the order the dialog hears them, read back.
TEST_F(DialogTest, APersonDrivesTheSamplesCommonControls) {
  HWND d = Modeless();
  Ui& ui = *ui_;
  // The log is cleared so that only messages caused by the three actions below are compared.
  log_.Clear();
  // Sample::Proc returns early for the trackbar's WM_HSCROLL, so pos=7 shows that the trackbar
  // moved itself during the drag.
  ui.Slide(GetDlgItem(d, 1051), 7);
  ui.Pick(GetDlgItem(d, 1052), u"Layout");
  ui.Pick(GetDlgItem(d, 1054), u"A4");
  std::vector<std::string> heard;
  for (const std::string& l : log_.Lines())
    if (l.find("WM_HSCROLL") != std::string::npos || l.find("WM_NOTIFY") != std::string::npos) heard.push_back(l);
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "dlg:WM_HSCROLL 5", "dlg:WM_HSCROLL 4", "dlg:WM_HSCROLL 8",              // the drag
                       "dlg:WM_NOTIFY 1052/-552", "dlg:WM_NOTIFY 1052/-551",                    // tab change
                       "dlg:WM_NOTIFY 1054/-101",                                               // row chosen
                   }));
  EXPECT_EQ(Ui::Describe(GetDlgItem(d, 1051)), "msctls_trackbar32 1051 \"\" pos=7");
  EXPECT_EQ(Ui::Describe(GetDlgItem(d, 1052)), "SysTabControl32 1052 \"\" rows=2 sel=1");
  // The child row comes back indented by two spaces under its parent, matching the tree built in
  // FillCommonControls.
  EXPECT_EQ(Ui::Rows(GetDlgItem(d, 1053)), (std::vector<std::u16string>{u"Trays", u"  Tray 1"}));
  EXPECT_EQ(Ui::Describe(GetDlgItem(d, 1054)), "SysListView32 1054 \"\" rows=2 sel=1");
  EXPECT_EQ(Ui::Focus(), GetDlgItem(d, 1054));
}

// zrc's cursor and icon rows give group resources the loaders find.
TEST_F(DialogTest, TheModulesCursorAndIconLoad) {
  HMODULE m = Dialogs();
  EXPECT_NE(LoadCursorW(reinterpret_cast<HINSTANCE>(m), MAKEINTRESOURCEW(700)), nullptr);
  EXPECT_NE(LoadIconW(reinterpret_cast<HINSTANCE>(m), MAKEINTRESOURCEW(701)), nullptr);
  // Id 701 exists only as an icon group, so a cursor lookup for it finds nothing.
  EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(m), MAKEINTRESOURCEW(701)), nullptr);  // an icon, not a cursor
  HRSRC group = FindResourceW(m, MAKEINTRESOURCEW(700), RT_GROUP_CURSOR);
  ASSERT_NE(group, nullptr);
  // The group directory is reserved, type and count, followed by entries. In a cursor entry, word
  // 4 is the height (16 pixels doubled for the mask), and word 9 is the id of the image resource.
  auto* dir = static_cast<const WORD*>(LockResource(LoadResource(m, group)));
  EXPECT_EQ(dir[1], 2);   // cursors
  EXPECT_EQ(dir[2], 1);   // one image
  EXPECT_EQ(dir[4], 32);  // 16 high, doubled
  HRSRC image = FindResourceW(m, MAKEINTRESOURCEW(dir[9]), RT_CURSOR);
  ASSERT_NE(image, nullptr);
  // A cursor image resource starts with its hot spot as two WORDs: x is 3 and y is 5.
  auto* hot = static_cast<const WORD*>(LockResource(LoadResource(m, image)));
  EXPECT_EQ(hot[0], 3);
  EXPECT_EQ(hot[1], 5);
}

TEST_F(DialogTest, KeysTabRadioArrowsEnterAndEsc) {
  HWND d = Modeless();
  Ui& ui = *ui_;
  std::vector<int> order;
  // Records the focus before each Tab. Sixteen presses cover the 15 stops and wrap back to 1001,
  // which leaves the focus on 1002 when the loop ends.
  for (int i = 0; i < 16; ++i) {
    order.push_back(GetDlgCtrlID(GetFocus()));
    ui.Tab();
  }
  // Hidden 1043 and disabled 1044 are skipped; the radio group is one stop.
  EXPECT_EQ(order, (std::vector<int>{1001, 1002, 1011, 1021, 1022, 1031, 1032, 1041, 1042, 1, 2, 1051, 1052, 1053,
                                     1054, 1001}));
  // From 1002, two Shift+Tabs go to 1001 and then wrap to the last stop, 1054.
  ui.Tab(true);
  ui.Tab(true);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1054);  // Shift+Tab goes back, round the end
  // Tab into an edit selects its text.
  SetDlgItemTextW(d, 1021, u"abc");
  SetFocus(GetDlgItem(d, 1011));
  ui.Tab();
  // Both outputs start at 9, so reading 0 and 3 proves that EM_GETSEL wrote them. Tabbing from
  // 1011 into 1021 selects all three characters of "abc".
  DWORD a = 9, b = 9;
  SendDlgItemMessageW(d, 1021, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 3u);
  // Arrows move and check within the radio group.
  SetFocus(GetDlgItem(d, 1011));
  ui.Key(VK_DOWN);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1012);
  EXPECT_EQ(IsDlgButtonChecked(d, 1012), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 1011), BST_UNCHECKED);
  // The group is 1011, 1012 and 1013, so two more Downs from 1012 go to 1013 and then wrap to
  // 1011.
  ui.Key(VK_DOWN);
  ui.Key(VK_DOWN);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1011);
  // Home and End on a scroll bar.
  SetFocus(GetDlgItem(d, 1041));
  ui.Key(VK_END);
  EXPECT_EQ(SendDlgItemMessageW(d, 1041, SBM_GETPOS, 0, 0), 10);
  ui.Key(VK_HOME);
  EXPECT_EQ(SendDlgItemMessageW(d, 1041, SBM_GETPOS, 0, 0), 0);
  // Enter is the default button (OK); Esc is IDCANCEL.
  SetFocus(GetDlgItem(d, 1021));
  // Enter in an edit reaches the dialog as a single WM_COMMAND from the default button (id 1),
  // with notification code 0.
  log_.Clear();
  ui.Key(VK_RETURN);
  EXPECT_EQ(log_.With("WM_COMMAND"), (std::vector<std::string>{"dlg:WM_COMMAND 1/0"}));
}

TEST_F(DialogTest, MessageResultAgainstDirectAnswers) {
  HWND d = Modeless();
  EXPECT_EQ(SendMessageW(d, WM_USER, 0, 0), 42);
  Sample::answerDirect = true;
  // For WM_USER, a non-zero answer of 99 still makes SendMessageW return the stored 42 rather than
  // 99.
  EXPECT_EQ(SendMessageW(d, WM_USER, 0, 0), 42);  // any TRUE answer gives DWLP_MSGRESULT
  EXPECT_EQ(SendMessageW(d, WM_CTLCOLORSTATIC, 0, 0), 77);  // answered directly
  EXPECT_EQ(GetWindowLongPtrW(d, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(Sample::Proc));
}

TEST_F(DialogTest, ContextMenuAndHelpReachTheDialogFromAChild) {
  HWND d = Modeless();
  Ui& ui = *ui_;
  log_.Clear();
  // The right click and Shift+F10 each give one WM_CONTEXTMENU, and F1 gives one WM_HELP. Each was
  // sent to the edit and reached the dialog procedure.
  ui.RightClick(GetDlgItem(d, 1021));
  SetFocus(GetDlgItem(d, 1021));
  ui.Key(VK_F10, zwin::test::kShift);
  ui.Key(VK_F1);
  EXPECT_EQ(log_.With("WM_CONTEXTMENU").size(), 2u);
  ASSERT_EQ(log_.With("WM_HELP").size(), 1u);
}

// Wraps Sample::Proc to remember the control id carried by WM_HELP, then lets Sample answer as
// usual.
struct HelpSeen {
  static inline int ctrlId = 0;
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_HELP) ctrlId = reinterpret_cast<HELPINFO*>(lp)->iCtrlId;
    return Sample::Proc(dlg, msg, wp, lp);
  }
};

TEST_F(DialogTest, HelpNamesTheFocusedControl) {
  HWND d = CreateDialogParamW(reinterpret_cast<HINSTANCE>(Dialogs()), MAKEINTRESOURCEW(100), nullptr, HelpSeen::Proc, 0);
  SetFocus(GetDlgItem(d, 1022));
  ui_->Key(VK_F1);
  EXPECT_EQ(HelpSeen::ctrlId, 1022);
}

TEST_F(DialogTest, ModalDisablesItsOwnerAndDispatchesOtherWindows) {
  HWND owner = MakeWindow(u"owner");
  HWND other = MakeWindow(u"other");
  SetWindowLongPtrW(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>("other"));
  bool ownerDisabled = false;
  // The Then steps run inside the modal loop. The first checks that the owner is disabled, and the
  // WM_APP it posts must be dispatched by that loop for the later count of 1.
  ui_->Then([&](Ui&, HWND loop) {
    ownerDisabled = !IsWindowEnabled(owner);
    EXPECT_EQ(Ui::Describe(loop), "#32770 0 \"Question\"");
    PostMessageW(other, WM_APP, 0, 0);
  });
  // The second step clicks OK, which Sample::Proc turns into EndDialog(IDOK) and so ends the loop.
  ui_->Then([&](Ui& ui, HWND loop) {
    ui.Type(u"ok");
    ui.Click(GetDlgItem(loop, IDOK));
  });
  INT_PTR r = DialogBoxParamW(reinterpret_cast<HINSTANCE>(Dialogs()), MAKEINTRESOURCEW(200), owner, Sample::Proc, 0);
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(ownerDisabled);
  // Once the modal loop ends, the owner is enabled again and is the active window once more.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(log_.With("other:WM_APP").size(), 1u);
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(DialogTest, AnExhaustedScriptEndsTheDialogWithoutHanging) {
  // With no scripted steps, the exhausted script presses Esc, which Sample::Proc turns into
  // IDCANCEL; the one loop that ran out is recorded.
  ui_->ExpectExhaustion(true);
  INT_PTR r = DialogBoxParamW(reinterpret_cast<HINSTANCE>(Dialogs()), MAKEINTRESOURCEW(200), nullptr, Sample::Proc, 0);
  EXPECT_EQ(r, IDCANCEL);  // the stand-in pressed Esc
  ASSERT_EQ(ui_->ExhaustedLoops().size(), 1u);
}

// Answers TRUE to WM_COMMAND and WM_CLOSE without calling EndDialog, so neither Esc nor closing
// ends the dialog on its own.
INT_PTR CALLBACK Stubborn(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_COMMAND || msg == WM_CLOSE; }

TEST_F(DialogTest, ADialogThatRefusesToCloseIsEndedAnyway) {
  ui_->ExpectExhaustion(true);
  INT_PTR r = DialogBoxParamW(reinterpret_cast<HINSTANCE>(Dialogs()), MAKEINTRESOURCEW(200), nullptr, Stubborn, 0);
  EXPECT_EQ(r, IDCANCEL);
}

struct Holder {
  static inline int polls = 0;
  // A loop polling while the left button is held, inside a window procedure.
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN) {
      MSG m;
      while (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
        ++polls;
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      }
      return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }
};

TEST_F(DialogTest, APeekMessageLoopWithAButtonHeldEndsWhenTheScriptDoes) {
  HWND w = MakeWindow(u"holder");
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Holder::Proc));
  ui_->ExpectExhaustion(true);
  // The single step advances the clock while the button is held. When the script runs out, the
  // button is released, which ends the polling loop.
  ui_->Then([](Ui& ui, HWND) { ui.AdvanceClock(100); });
  Holder::polls = 0;
  ui_->Press(w);
  EXPECT_FALSE(zwin::test::IsKeyDown(VK_LBUTTON));
  EXPECT_GT(Holder::polls, 1);
  EXPECT_EQ(ui_->ExhaustedLoops().size(), 1u);
}

TEST_F(DialogTest, MissingAndDamagedTemplatesFail) {
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(Dialogs());
  unsigned windows = zwin::test::LiveWindowCount();
  SetLastError(0);
  // A missing template id fails with -1 and a resource-not-found error.
  EXPECT_EQ(DialogBoxParamW(inst, MAKEINTRESOURCEW(999), nullptr, Sample::Proc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // Unknown control class.
  EXPECT_EQ(DialogBoxParamW(inst, MAKEINTRESOURCEW(300), nullptr, Sample::Proc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // The window count is unchanged, so the dialog that failed on an unknown control class left no
  // windows behind.
  EXPECT_EQ(zwin::test::LiveWindowCount(), windows);  // nothing left behind

  HRSRC res = FindResourceW(Dialogs(), MAKEINTRESOURCEW(200), RT_DIALOG);
  DWORD size = SizeofResource(Dialogs(), res);
  std::vector<BYTE> good(size);
  std::memcpy(good.data(), LockResource(LoadResource(Dialogs(), res)), size);
  struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> damage;
  } cases[] = {
      {"cut in the header", [](std::vector<BYTE>& t) { t.resize(20); }},
      {"cut in the last item", [](std::vector<BYTE>& t) { t.resize(t.size() - 6); }},
      {"more items than data", [](std::vector<BYTE>& t) { t[16] = 9; }},
      {"not an extended template", [](std::vector<BYTE>& t) { t[2] = 0; }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy of the good template, so the cases do not add up.
    std::vector<BYTE> t = good;
    c.damage(t);
    // The indirect call reads as far as the template says: give it a block
    // exactly the damaged size, so a read past it would be caught.
    auto* block = static_cast<BYTE*>(GlobalLock(GlobalAlloc(GMEM_FIXED, t.size())));
    std::memcpy(block, t.data(), t.size());
    HWND h = nullptr;
    (void)h;
    SetLastError(0);
    EXPECT_EQ(DialogBoxIndirectParamW(inst, block, nullptr, Sample::Proc, 0), -1) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.name;
    // A GMEM_FIXED block's pointer maps back to its handle through GlobalHandle, so the block can
    // be freed.
    GlobalFree(GlobalHandle(block));
  }
}

}  // namespace
}  // namespace zwin_test
