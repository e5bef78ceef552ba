// The common controls: trackbar, tab, tree and list view. Messages and
// answers, and a person's actions with the notifications they give, in order.
#include <cstdio>

#include "canvas.h"
#include "window_fixture.h"
#include "zwin/commctrl.h"

namespace zwin_test {
namespace {

using zwin::test::Ui;

// What the parent heard, with the details of each record.
std::vector<std::string>* g_heard = nullptr;
// The parent's own window procedure, saved when SetUp subclasses the parent. Listener passes every
// message it does not refuse on to it, so default handling still runs.
WNDPROC g_parentProc = nullptr;
bool g_keepTab = false;  // answer TCN_SELCHANGING with TRUE
bool g_destroyOnChange = false;  // destroy the control that tells of a change

// Subclass procedure on the parent. It formats scrolls, list view item changes, tree selection
// changes, tab changes and owner-draw requests into one line for g_heard. It then may refuse a tab
// change or destroy the sending control before forwarding. Other messages leave line empty and are
// not recorded.
LRESULT CALLBACK Listener(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  char line[96];
  line[0] = 0;
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
    // LOWORD is the scroll code and HIWORD the position. For example, "scroll 5 15" is
    // SB_THUMBTRACK at 15 and "scroll 8 0" is SB_ENDSCROLL, which carries no position.
    std::snprintf(line, sizeof line, "scroll %d %d", LOWORD(wp), HIWORD(wp));
  } else if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<const NMLISTVIEW*>(lp);
      // The states are LVIS bit masks: 3 is selected and focused, 2 selected only, 1 focused only.
      std::snprintf(line, sizeof line, "itemchanged %d %u->%u data %lld", nm->iItem, nm->uOldState, nm->uNewState,
                    static_cast<long long>(nm->lParam));
    } else if (hdr->code == TVN_SELCHANGEDW) {
      auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lp);
      std::snprintf(line, sizeof line, "selchanged action %u data %lld", nm->action,
                    static_cast<long long>(nm->itemNew.lParam));
    } else if (hdr->code == TCN_SELCHANGING || hdr->code == TCN_SELCHANGE) {
      // The selection is read back from the control at notification time. "tabchanging" therefore
      // shows the tab being left and "tabchange" the one arrived at.
      std::snprintf(line, sizeof line, "%s %d", hdr->code == TCN_SELCHANGE ? "tabchange" : "tabchanging",
                    static_cast<int>(SendMessageW(hdr->hwndFrom, TCM_GETCURSEL, 0, 0)));
    }
  } else if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    // CtlType 102 in the expected lines is ODT_LISTVIEW, and itemState 1 is ODS_SELECTED.
    std::snprintf(line, sizeof line, "draw type %u row %u state %u data %llu", dis->CtlType, dis->itemID, dis->itemState,
                  static_cast<unsigned long long>(dis->itemData));
  }
  // g_heard is null after TearDown, so messages sent while the fixture's windows are destroyed are
  // not recorded.
  if (line[0] && g_heard) g_heard->push_back(line);
  // Returning TRUE without calling the original procedure is how the parent refuses
  // TCN_SELCHANGING. The notification is still recorded first.
  if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lp)->code == TCN_SELCHANGING && g_keepTab) return TRUE;
  // For WM_NOTIFY the sender is hwndFrom in the header; for a control's WM_HSCROLL it is the
  // lParam. The control is destroyed before the message is forwarded, so the control must cope
  // with its window disappearing mid-notification.
  if (g_destroyOnChange && (msg == WM_NOTIFY || msg == WM_HSCROLL))
    DestroyWindow(msg == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lp)->hwndFrom : reinterpret_cast<HWND>(lp));
  return CallWindowProcW(g_parentProc, h, msg, wp, lp);
}

class CommonControlsTest : public WindowTest {
 protected:
  // The parent is subclassed before any control is created, so every child's notifications reach
  // Listener. The flags are reset because they are globals that outlive each test.
  void SetUp() override {
    WindowTest::SetUp();
    parent_ = MakeWindow(u"parent");
    g_parentProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Listener)));
    g_heard = &heard_;
    g_keepTab = false;
    g_destroyOnChange = false;
  }
  void TearDown() override {
    g_heard = nullptr;
    WindowTest::TearDown();
  }
  // Each control is a visible child with id 10 at (10,10). heard_ is cleared so messages caused by
  // creation do not appear in a test's expectations.
  HWND Make(const char16_t* cls, DWORD style, int cx = 200, int cy = 120) {
    HWND h = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, cx, cy, parent_,
                             reinterpret_cast<HMENU>(static_cast<LONG_PTR>(10)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    heard_.clear();
    return h;
  }
  std::vector<std::string> heard_;
  HWND parent_ = nullptr;
};

TEST_F(CommonControlsTest, TrackbarMovesItselfAndTellsItsParent) {
  HWND bar = Make(u"msctls_trackbar32", TBS_HORZ, 216, 30);
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 20));
  SendMessageW(bar, TBM_SETPOS, TRUE, 99);
  // 99 lies beyond the range 0..20 and is clamped to the maximum.
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 20);  // clamped
  SendMessageW(bar, TBM_SETPOS, TRUE, 5);
  EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), 20);
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 4);
  // Program calls, including TBM_SETPOS with redraw, add nothing to heard_. Only a person's
  // actions below produce scroll records.
  EXPECT_TRUE(heard_.empty());  // a program's moves never notify

  // A drag of the thumb from 5 to 15: each new position, the last one
  // again when the button comes up, then the end.
  ui_->Slide(bar, 15);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 15);
  ASSERT_EQ(heard_.size(), 3u);
  EXPECT_EQ(heard_[0], "scroll 5 15");
  EXPECT_EQ(heard_[1], "scroll 4 15");
  // After the track at 15 (code 5) and the position on release (code 4) comes SB_ENDSCROLL (8),
  // whose HIWORD is 0.
  EXPECT_EQ(heard_[2], "scroll 8 0");
  // The drag's mouse capture is released when the button comes up.
  EXPECT_EQ(GetCapture(), nullptr);

  // A press beside the thumb moves a page; keys a line, Home and End.
  heard_.clear();
  RECT thumb{};
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // 20 pixels left of the thumb, at its vertical middle, lies on the channel before the thumb, so
  // the press counts as a page back.
  POINT left{thumb.left - 20, (thumb.top + thumb.bottom) / 2};
  ClientToScreen(bar, &left);
  ui_->ClickAt(left);
  SetFocus(bar);
  ui_->Key(VK_RIGHT);
  ui_->Key(VK_END);
  ui_->Key(VK_END);  // already there: only the end
  // Traced: the press gives SB_PAGEUP (2) then end. Right gives SB_LINEDOWN (1) then end. The
  // first End gives SB_BOTTOM (7) then end, reaching 20. The second End, already at 20, gives only
  // end.
  EXPECT_EQ(heard_, (std::vector<std::string>{"scroll 2 0", "scroll 8 0", "scroll 1 0", "scroll 8 0", "scroll 7 0",
                                              "scroll 8 0", "scroll 8 0"}));
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 20);
}

// A trackbar paints a channel along its length and its thumb over the
// channel at the position, in either orientation.
TEST_F(CommonControlsTest, TrackbarPaintsItsChannelAndTheThumbAtThePosition) {
  struct Case {
    DWORD style;
    int pos;
    // For example, position 5 of 0..20 puts the thumb's middle a quarter of the way along the
    // channel.
    int percent;  // of the channel's length, where the thumb's middle lies
  };
  const Case cases[] = {{TBS_HORZ, 0, 0}, {TBS_HORZ, 5, 25}, {TBS_HORZ, 20, 100}, {TBS_VERT, 15, 75}};
  // The unused byte is masked off so the colour compares with what Canvas::At returns.
  const ULONG back = GetSysColor(COLOR_BTNFACE) & kWhite;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " position " << c.pos);
    const bool vertical = c.style == TBS_VERT;
    // length runs along the channel and across through its thickness. A vertical bar swaps cx and
    // cy.
    const LONG length = 160, across = 30;  // inside the parent's client area
    HWND bar = vertical ? Make(u"msctls_trackbar32", c.style, across, length)
                        : Make(u"msctls_trackbar32", c.style, length, across);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 20));
    SendMessageW(bar, TBM_SETPOS, TRUE, c.pos);
    UpdateWindow(bar);
    RECT channel{}, thumb{};
    SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The window's pixels are copied into a memory bitmap so single pixels can be read through
    // Canvas.
    Canvas shot(vertical ? across : length, vertical ? length : across);
    HDC dc = GetDC(bar);
    BitBlt(shot.dc, 0, 0, vertical ? across : length, vertical ? length : across, dc, 0, 0, SRCCOPY);
    ReleaseDC(bar, dc);
    // a runs along the channel and b across it. For a vertical bar x and y are swapped, so one set
    // of loops serves both orientations.
    auto at = [&](LONG a, LONG b) { return vertical ? shot.At(b, a) : shot.At(a, b); };
    const LONG c0 = vertical ? channel.top : channel.left, c1 = vertical ? channel.bottom : channel.right;
    const LONG middle = vertical ? (channel.left + channel.right) / 2 : (channel.top + channel.bottom) / 2;

    // A line beside the channel crosses only the thumb: its two edges.
    LONG first = -1, last = -1;
    for (LONG a = 0; a < length; ++a) {
      if (at(a, 4) == back) continue;
      if (first < 0) first = a;
      last = a;
    }
    ASSERT_GE(first, 0) << "no thumb drawn";
    EXPECT_EQ(first, vertical ? thumb.top : thumb.left);
    EXPECT_EQ(last + 1, vertical ? thumb.bottom : thumb.right);
    // The expected middle for 25% is c0 + (c1 - c0) / 4. The tolerance of one pixel covers integer
    // rounding in both halvings.
    EXPECT_NEAR((first + last + 1) / 2, c0 + (c1 - c0) * c.percent / 100, 1);

    // The channel shows along its whole length beside the thumb.
    int bare = 0;
    for (LONG a = c0; a < c1; ++a)
      if ((a < first || a > last) && at(a, middle) == back) ++bare;
    EXPECT_EQ(bare, 0) << "channel " << c0 << "-" << c1;
    // Each case's bar is destroyed, so the next one is the only control at (10,10).
    DestroyWindow(bar);
  }
}

TEST_F(CommonControlsTest, TabsChangeOnAClickOrArrowAndTheParentMayRefuse) {
  HWND tab = Make(u"SysTabControl32", 0, 300, 120);
  for (const char16_t* t : {u"General", u"Paper", u"Finishing"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(t);
    // wParam 9 is past the end. The Rows check below shows the tabs keep the order they were
    // inserted in.
    SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(Ui::Rows(tab), (std::vector<std::u16string>{u"General", u"Paper", u"Finishing"}));
  // TCM_SETCURSEL returns the previous selection, 0 for the first tab. An index out of range
  // returns -1 and leaves tab 1 selected, as the later "tabchanging 1" shows.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 1, 0), 0);
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_TRUE(heard_.empty());
  ui_->Pick(tab, u"Finishing");
  SetFocus(tab);
  ui_->Key(VK_LEFT);
  // Picking Finishing moves from 1 to 2, and the Left arrow then moves from 2 back to 1. Each move
  // gives changing then change.
  EXPECT_EQ(heard_, (std::vector<std::string>{"tabchanging 1", "tabchange 2", "tabchanging 2", "tabchange 1"}));
  EXPECT_EQ(Ui::Selection(tab), (std::vector<int>{1}));
  g_keepTab = true;
  heard_.clear();
  ui_->Pick(tab, 0);
  // The refused change is only announced. Tab 1 stays selected and no "tabchange" follows.
  EXPECT_EQ(heard_, (std::vector<std::string>{"tabchanging 1"}));
  EXPECT_EQ(Ui::Selection(tab), (std::vector<int>{1}));
  // The page area and back.
  RECT r{0, 0, 300, 120};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // With FALSE the window rectangle becomes the page area, 22 pixels below the top for the tab row
  // and 2 in for the border. TRUE turns it back, restoring 0 and 300.
  EXPECT_EQ(r.top, 22);
  EXPECT_EQ(r.left, 2);
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 300);
}

TEST_F(CommonControlsTest, TreeItemsNestAndDeleteWithTheirChildren) {
  HWND tree = Make(u"SysTreeView32", TVS_HASLINES);
  // Returns the new item's handle, or null when the parent handle names no item, as the deleted
  // trays shows below.
  auto insert = [&](HTREEITEM parent, HTREEITEM after, const char16_t* text, LPARAM data) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  };
  HTREEITEM printer = insert(TVI_ROOT, TVI_LAST, u"Printer", 1);
  HTREEITEM trays = insert(printer, TVI_LAST, u"Trays", 2);
  insert(trays, TVI_LAST, u"Tray 2", 4);
  // TVI_FIRST puts Tray 1 ahead of Tray 2 although it is inserted later.
  insert(trays, TVI_FIRST, u"Tray 1", 3);
  insert(printer, TVI_LAST, u"Finisher", 5);
  // TVI_SORT places Options before Printer among the root items, by text.
  insert(TVI_ROOT, TVI_SORT, u"Options", 6);
  // Rows indents each level by two spaces, in display order.
  EXPECT_EQ(Ui::Rows(tree), (std::vector<std::u16string>{u"Options", u"Printer", u"  Trays", u"    Tray 1",
                                                         u"    Tray 2", u"  Finisher"}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);
  // A click on a row selects it; selecting it again says nothing.
  POINT row{20, 3 * 16 + 8};
  ClientToScreen(tree, &row);
  ui_->ClickAt(row);
  ui_->ClickAt(row);
  // Action 1 is TVC_BYMOUSE. The second click on the already selected row adds nothing.
  EXPECT_EQ(heard_, (std::vector<std::string>{"selchanged action 1 data 3"}));
  EXPECT_EQ(Ui::Selection(tree), (std::vector<int>{3}));
  // Deleting an item takes its children, the selected one too; a dead
  // handle names nothing afterwards.
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(trays)));
  // Trays goes with Tray 1 and Tray 2, leaving 6 - 3 = 3 items: Options, Printer and Finisher.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_TRUE(Ui::Selection(tree).empty());
  EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(trays)));
  // A deleted item cannot be a parent, so the insert returns null.
  EXPECT_EQ(insert(trays, TVI_LAST, u"Orphan", 9), nullptr);
  // TVI_ROOT as the item deletes the whole tree.
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
}

class ListViewTest : public CommonControlsTest {
 protected:
  HWND MakeList(DWORD style) {
    // LVS_OWNERDRAWFIXED makes the parent draw each row through WM_DRAWITEM, which Listener
    // records.
    HWND lv = Make(u"SysListView32", LVS_REPORT | LVS_OWNERDRAWFIXED | style, 200, 120);
    const char16_t* heads[] = {u"Form", u"Size"};
    for (int c = 0; c < 2; ++c) {
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.cx = 80 + c * 20;
      col.pszText = const_cast<LPWSTR>(heads[c]);
      // LVM_INSERTCOLUMNW answers with the new column's index.
      EXPECT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)), c);
    }
    const char16_t* rows[][2] = {{u"Letter", u"8.5 x 11"}, {u"Legal", u"8.5 x 14"}, {u"A4", u"210 x 297"}};
    for (int r = 0; r < 3; ++r) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = r;
      item.pszText = const_cast<LPWSTR>(rows[r][0]);
      // lParam 100 + r identifies the row in the notifications: 100 is Letter, 101 Legal, 102 A4.
      item.lParam = 100 + r;
      EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), r);
      item.iSubItem = 1;
      item.pszText = const_cast<LPWSTR>(rows[r][1]);
      SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
    }
    heard_.clear();
    return lv;
  }
};

TEST_F(ListViewTest, MessagesAndAnswers) {
  HWND lv = MakeList(LVS_SINGLESEL);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 1, 0), 100);
  EXPECT_TRUE(SendMessageW(lv, LVM_SETCOLUMNWIDTH, 1, 60));
  EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 1, 0), 60);
  EXPECT_EQ(Ui::Cells(lv, 2), (std::vector<std::u16string>{u"A4", u"210 x 297"}));
  // Text cut to the caller's room, terminated, its length returned.
  WCHAR small[4];
  LVITEMW get{};
  get.iSubItem = 1;
  get.pszText = small;
  get.cchTextMax = 4;
  // get.iItem is 0 from the zero-initialisation. "8.5 x 11" is cut to 3 characters plus the
  // terminator for a 4-character buffer, and 3 is returned.
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&get)), 3);
  EXPECT_EQ(std::u16string(small), u"8.5");
  get.mask = LVIF_PARAM;
  get.iItem = 1;
  EXPECT_TRUE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(get.lParam, 101);
  get.iItem = 3;
  // Rows are 0..2, so row 3 does not exist and the call fails.
  EXPECT_FALSE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
  // A start of -1 searches from the first row. Nothing is selected yet.
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_ALL), 0);
  // No row follows the last one, row 2.
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, 2, LVNI_ALL), -1);

  // A program's state change notifies too; single selection moves it.
  LVITEMW state{};
  state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(lv, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  SendMessageW(lv, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
  SendMessageW(lv, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));  // no change: nothing
  // Traced: row 0 gains state 3. Selecting row 2 in a single-selection list first clears row 0
  // (3->0) and then gives row 2 state 3. The repeat on row 2 changes nothing and is silent.
  EXPECT_EQ(heard_, (std::vector<std::string>{"itemchanged 0 0->3 data 100", "itemchanged 0 3->0 data 100",
                                              "itemchanged 2 0->3 data 102"}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 2, LVIS_SELECTED), static_cast<LRESULT>(LVIS_SELECTED));

  // Owner-drawn rows: the parent draws each, selected as it is.
  heard_.clear();
  InvalidateRect(lv, nullptr, TRUE);
  UpdateWindow(lv);
  // Each row is drawn once, in order. Only row 2 carries state 1, ODS_SELECTED.
  EXPECT_EQ(heard_, (std::vector<std::string>{"draw type 102 row 0 state 0 data 100", "draw type 102 row 1 state 0 data 101",
                                              "draw type 102 row 2 state 1 data 102"}));
  EXPECT_TRUE(SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, APersonSelectsRowsAndEveryChangeIsTold) {
  HWND lv = MakeList(0);
  // Keeps only the item-change records, dropping other lines such as the owner-draw requests a
  // repaint adds.
  auto changes = [&] {
    std::vector<std::string> out;
    for (const std::string& l : heard_)
      if (l.rfind("itemchanged", 0) == 0) out.push_back(l);
    return out;
  };
  ui_->Pick(lv, u"Legal");
  EXPECT_EQ(changes(), (std::vector<std::string>{"itemchanged 1 0->3 data 101"}));
  // Another row: the old one loses its selection, then its focus, and the
  // new one gains both.
  heard_.clear();
  ui_->Pick(lv, 2);
  // Row 1 loses its selection but keeps focus (3->1), then loses focus (1->0). Only then does row
  // 2 gain both.
  EXPECT_EQ(changes(), (std::vector<std::string>{"itemchanged 1 3->1 data 101", "itemchanged 1 1->0 data 101",
                                              "itemchanged 2 0->3 data 102"}));
  // Ctrl+click adds a second row.
  heard_.clear();
  ui_->Pick(lv, 0, zwin::test::kCtrl);
  // Focus leaves row 2, which stays selected (3->2). Row 0 gains selection and focus.
  EXPECT_EQ(changes(), (std::vector<std::string>{"itemchanged 2 3->2 data 102", "itemchanged 0 0->3 data 100"}));
  EXPECT_EQ(Ui::Selection(lv), (std::vector<int>{0, 2}));
  // Rows joins each row's cells with a tab.
  EXPECT_EQ(Ui::Rows(lv), (std::vector<std::u16string>{u"Letter\t8.5 x 11", u"Legal\t8.5 x 14", u"A4\t210 x 297"}));
  // Down moves the single selection.
  heard_.clear();
  ui_->Key(VK_DOWN);
  EXPECT_EQ(Ui::Selection(lv), (std::vector<int>{1}));
  // Down from the focused row 0: row 0 drops its selection (3->1), row 2 drops its own (2->0), and
  // row 0 drops focus. Row 1 gains both and is left as the only selection.
  EXPECT_EQ(changes(), (std::vector<std::string>{"itemchanged 0 3->1 data 100", "itemchanged 2 2->0 data 102",
                                                "itemchanged 0 1->0 data 100", "itemchanged 1 0->3 data 101"}));
}

// A parent that destroys the control inside its notification: the control
// stops there, nothing reads freed memory, the handle is dead.
TEST_F(ListViewTest, AControlDestroyedInsideItsNotificationStops) {
  HWND lv = MakeList(0);
  LVITEMW all{};
  all.state = all.stateMask = LVIS_SELECTED;
  // An item of -1 applies the state to every row, so all three start selected.
  SendMessageW(lv, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
  heard_.clear();
  g_destroyOnChange = true;
  // Picking row 2 has to clear rows 0 and 1. The first notification destroys the list, and only
  // that one is heard.
  ui_->Pick(lv, 2);
  EXPECT_FALSE(IsWindow(lv));
  EXPECT_EQ(heard_.size(), 1u);
  // A message to the dead handle returns 0 and sets the last error.
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

  HWND bar = Make(u"msctls_trackbar32", TBS_HORZ, 216, 30);
  SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELONG(0, 20));
  // The first WM_HSCROLL of the drag destroys the bar. The mouse capture must not remain with the
  // dead window.
  ui_->Slide(bar, 10);
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
}  // namespace zwin_test
