/*
 * Drives windows from tests by script: Ui registers itself as the idle handler, so each time a
 * loop waits with nothing to do, the next queued Step runs. Input methods queue mouse and key
 * messages through QueueMouse and QueueKey, then pump them at once outside a step, or leave them
 * to the waiting loop inside one. Steps must be queued with Then before the action that enters a
 * loop, because that loop is what runs them. Rows, Selection, Describe and Listing turn controls
 * into strings for assertions and failure messages.
 */
#include "support/ui_driver.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "zwin/commctrl.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

namespace zwin::test {

// Keeps ASCII and writes '?' for each other UTF-16 unit, so a surrogate pair gives two '?'.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

Ui::Ui() {
  MachineProfile p = GetMachineProfile();
  // A zero tick count is replaced by 1000000 and saved; a nonzero one set by the test is kept.
  if (!p.tickCount) {
    p.tickCount = 1000000;
    SetMachineProfile(p);
  }
  // Both handlers get this Ui as their context pointer, so the Ui must outlive any loop run while
  // they are set; the destructor clears them.
  SetIdleHandler(&Ui::OnIdle, this);
  SetUnansweredBoxHandler(&Ui::OnUnansweredBox, this);
}

Ui::~Ui() {
  // Windows are reset first, while the handlers are still set; only then are the handlers cleared.
  ResetWindows();
  SetIdleHandler(nullptr, nullptr);
  SetUnansweredBoxHandler(nullptr, nullptr);
}

// Steps run first in, first out, one per idle call of a waiting loop.
void Ui::Then(Step step) { steps_.push_back(std::move(step)); }

// Answers true when a step ran and false otherwise, including when a step is already running.
bool Ui::OnIdle(HWND loopWindow, void* self) {
  auto* ui = static_cast<Ui*>(self);
  // A loop entered from inside a step, such as a dialog opened by a click in that step, gets no
  // further step until the running one returns, so steps never nest.
  if (ui->inStep_) return false;
  if (ui->steps_.empty()) {
    // Each loop that found the script empty is recorded, so the test can see where it was left
    // waiting.
    ui->exhausted_.push_back(loopWindow);
    // A message box reports itself, with its text (OnUnansweredBox).
    if (loopWindow && loopWindow == OpenMessageBox()) return false;
    if (ui->failOnExhaustion_) ADD_FAILURE() << "the script ended while a loop waited: " << Describe(loopWindow);
    return false;
  }
  // The step is popped before it runs, so a step that calls Then appends behind the steps still
  // queued.
  Step step = std::move(ui->steps_.front());
  ui->steps_.pop_front();
  ui->inStep_ = true;
  step(*ui, loopWindow);
  ui->inStep_ = false;
  return true;
}

void Ui::OnUnansweredBox(const MessageBoxRecord& box, void*) {
  ADD_FAILURE() << "a message box no one answered: \"" << Narrow(box.text) << "\" (" << Narrow(box.caption) << ")";
}

void Ui::Finish() {
  // Inside a step the queued input is left for the loop that called OnIdle to dispatch; outside
  // one it is pumped here.
  if (!inStep_) Pump();
}

void Ui::Pump() {
  MSG m;
  // One pump stops after 100000 messages, so a window that keeps posting to itself cannot hang the
  // test.
  for (int guard = 0; guard < 100000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (m.message == WM_QUIT) {
      // WM_QUIT is posted again and pumping stops, so the quit is still there for the next loop
      // that reads the queue.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
    WCHAR cls[16] = {};
    if (root) GetClassNameW(root, cls, 16);
    // #32770 is the dialog class; IsDialogMessageW gives its controls Tab, Enter and Escape
    // handling, as a dialog loop would.
    if (root && std::u16string(cls) == u"#32770" && IsDialogMessageW(root, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

POINT Ui::Center(HWND w) const {
  RECT r{};
  GetWindowRect(w, &r);
  // The center in screen coordinates, from the window rectangle.
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Ui::Mods(unsigned mods, bool down) {
  UINT msg = down ? WM_KEYDOWN : WM_KEYUP;
  if (mods & kShift) QueueKey(msg, VK_SHIFT);
  if (mods & kCtrl) QueueKey(msg, VK_CONTROL);
  // Alt goes as system key messages, as the keyboard sends it.
  if (mods & kAlt) QueueKey(down ? WM_SYSKEYDOWN : WM_SYSKEYUP, VK_MENU);
}

void Ui::ClickAt(POINT pt, unsigned mods) {
  Mods(mods, true);
  // Alt has no MK_ flag, so only Shift and Ctrl show in the mouse messages' key state.
  WPARAM keys = ((mods & kShift) ? MK_SHIFT : 0) | ((mods & kCtrl) ? MK_CONTROL : 0);
  QueueMouse(WM_MOUSEMOVE, pt, keys);
  QueueMouse(WM_LBUTTONDOWN, pt, keys | MK_LBUTTON);
  QueueMouse(WM_LBUTTONUP, pt, keys);
  // Modifiers go down before the move and up after the button is released, so the whole click sees
  // them held.
  Mods(mods, false);
  Finish();
}

void Ui::Click(HWND target, unsigned mods) { ClickAt(Center(target), mods); }

void Ui::DoubleClick(HWND target) {
  POINT pt = Center(target);
  // Two plain down and up pairs at one point, with no move between them.
  QueueMouse(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  QueueMouse(WM_LBUTTONUP, pt, 0);
  QueueMouse(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  QueueMouse(WM_LBUTTONUP, pt, 0);
  Finish();
}

void Ui::RightClick(HWND target, unsigned mods) {
  POINT pt = Center(target);
  Mods(mods, true);
  QueueMouse(WM_RBUTTONDOWN, pt, MK_RBUTTON);
  QueueMouse(WM_RBUTTONUP, pt, 0);
  Mods(mods, false);
  Finish();
}

void Ui::Hover(HWND target) { HoverAt(Center(target)); }

void Ui::HoverAt(POINT pt) {
  QueueMouse(WM_MOUSEMOVE, pt, 0);
  Finish();
}

void Ui::Press(HWND target) { PressAt(Center(target)); }

void Ui::PressAt(POINT pt) {
  QueueMouse(WM_MOUSEMOVE, pt, 0);
  QueueMouse(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  // The button stays down: MoveTo drags with MK_LBUTTON set and Release ends the press.
  Finish();
}

void Ui::MoveTo(POINT pt) {
  QueueMouse(WM_MOUSEMOVE, pt, MK_LBUTTON);
  Finish();
}

void Ui::Release() {
  POINT pt{};
  GetCursorPos(&pt);
  // The button comes up at the current cursor position, not at a point given by the caller.
  QueueMouse(WM_LBUTTONUP, pt, 0);
  Finish();
}

void Ui::Type(std::u16string_view text) {
  for (char16_t c : text) QueueChar(c);
  Finish();
}

void Ui::Key(UINT vk, unsigned mods) {
  Mods(mods, true);
  // F10 and any Alt chord go as system keys.
  bool sys = vk == VK_F10 || (mods & kAlt);
  QueueKey(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk);
  QueueKey(sys ? WM_SYSKEYUP : WM_KEYUP, vk);
  Mods(mods, false);
  Finish();
}

namespace {

std::u16string ClassOf(HWND w) {
  WCHAR cls[64] = {};
  GetClassNameW(w, cls, 64);
  return cls;
}

}  // namespace

void Ui::Pick(HWND list, int row, unsigned mods) {
  if (ClassOf(list) == u"COMBOBOX") {
    RECT r{};
    GetWindowRect(list, &r);
    // Index -1 asks for the selection field's height, plus 6. Example: field height 18 gives field
    // 24; with rows 16 high, row 2 is aimed at top + 24 + 32 + 8 = top + 64.
    int field = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6;
    int height = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
    // The field is clicked only while the list is closed, so a list that is already open is not
    // closed by a second click.
    if (!SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0)) ClickAt(POINT{(r.left + r.right) / 2, r.top + field / 2});
    POINT at{r.left + 4, r.top + field + row * height + height / 2};
    QueueMouse(WM_MOUSEMOVE, at, 0);
    ClickAt(at, mods);
    return;
  }
  std::u16string cls = ClassOf(list);
  // List views and tab controls answer a row rectangle with nonzero on success, list boxes with
  // anything but LB_ERR.
  UINT rectMsg = cls == u"SysListView32" ? LVM_GETITEMRECT : cls == u"SysTabControl32" ? TCM_GETITEMRECT : LB_GETITEMRECT;
  RECT item{};
  LRESULT got = SendMessageW(list, rectMsg, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  if (rectMsg == LB_GETITEMRECT ? got == LB_ERR : !got) {
    ADD_FAILURE() << "no row " << row << " in " << Describe(list);
    return;
  }
  POINT pt{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  // Item rectangles come in client coordinates; the click needs screen ones.
  ClientToScreen(list, &pt);
  ClickAt(pt, mods);
}

void Ui::Pick(HWND list, const std::u16string& text, unsigned mods) {
  std::vector<std::u16string> rows = Rows(list);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == text || rows[i].substr(0, rows[i].find(u'\t')) == text) return Pick(list, static_cast<int>(i), mods);
  ADD_FAILURE() << "no row \"" << Narrow(text) << "\" in " << Describe(list);
}

void Ui::PickMenuItem(int position) {
  RECT r{};
  if (!MenuItemRect(position, &r)) {
    ADD_FAILURE() << "no open menu with an item " << position;
    return;
  }
  ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void Ui::Scroll(HWND bar, int part, ULONGLONG heldMs) {
  RECT r{};
  GetWindowRect(bar, &r);
  bool vertical = (GetWindowLongW(bar, GWL_STYLE) & SBS_VERT) != 0;
  LONG length = vertical ? r.bottom - r.top : r.right - r.left;
  LONG across = vertical ? r.right - r.left : r.bottom - r.top;
  // An arrow is as long as the bar is thick, but at most half the bar. Example: a vertical bar 17
  // wide and 200 long has arrows of 17; SB_LINEDOWN aims at 200 - 8 - 1 = 191 and SB_PAGEUP at 18,
  // just past the top arrow.
  LONG arrow = std::min(across, length / 2);
  LONG along;
  switch (part) {
    case SB_LINEUP:
      along = arrow / 2;
      break;
    case SB_LINEDOWN:
      along = length - arrow / 2 - 1;
      break;
    case SB_PAGEUP:
      along = arrow + 1;
      break;
    default:
      // Any other part, SB_PAGEDOWN included, aims just before the far arrow.
      along = length - arrow - 2;
      break;
  }
  POINT pt = vertical ? POINT{(r.left + r.right) / 2, r.top + along} : POINT{r.left + along, (r.top + r.bottom) / 2};
  if (inStep_) {
    // Inside a step only the press is queued: releasing it is left to the caller's later steps.
    PressAt(pt);
    return;
  }
  // The press runs the bar's tracking loop: the rest happens in its steps.
  for (ULONGLONG held = 0; held < heldMs; held += 10)
    Then([](Ui&, HWND) { AdvanceTestClock(10); });
  Then([](Ui& ui, HWND) { ui.Release(); });
  PressAt(pt);
}

void Ui::DragThumb(HWND bar, int pixels) {
  RECT r{};
  GetWindowRect(bar, &r);
  bool vertical = (GetWindowLongW(bar, GWL_STYLE) & SBS_VERT) != 0;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
  LONG length = vertical ? r.bottom - r.top : r.right - r.left;
  LONG across = vertical ? r.right - r.left : r.bottom - r.top;
  LONG arrow = std::min(across, length / 2);
  LONG track = length - 2 * arrow;
  LONG thumb = std::min(arrow, track);
  int span = si.nMax - si.nMin;
  // The thumb is taken as long as an arrow, or the whole track when that is shorter, and placed in
  // proportion to nPos. Example: length 200, arrow 17, range 0 to 100 at 50: track 166, thumb 17,
  // start = 17 + 149 * 50 / 100 + 8 = 99.
  LONG start = arrow + (span > 0 ? (track - thumb) * (si.nPos - si.nMin) / span : 0) + thumb / 2;
  POINT from = vertical ? POINT{(r.left + r.right) / 2, r.top + start} : POINT{r.left + start, (r.top + r.bottom) / 2};
  POINT to = vertical ? POINT{from.x, from.y + pixels} : POINT{from.x + pixels, from.y};
  if (inStep_) {
    PressAt(from);
    MoveTo(to);
    Release();
    return;
  }
  // Queued before the press, because the press enters the tracking loop that runs them.
  Then([to](Ui& ui, HWND) { ui.MoveTo(to); });
  Then([](Ui& ui, HWND) { ui.Release(); });
  PressAt(from);
}

void Ui::Slide(HWND trackbar, int pos) {
  RECT thumb{}, channel{};
  SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  bool vertical = (GetWindowLongW(trackbar, GWL_STYLE) & TBS_VERT) != 0;
  int lo = static_cast<int>(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0));
  int hi = static_cast<int>(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0));
  POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  LONG a0 = vertical ? channel.top : channel.left, a1 = vertical ? channel.bottom : channel.right;
  // The target lies in proportion along the channel, computed in long long; equal range ends aim
  // at the channel's start. Example: channel 10 to 110, range 0 to 10, pos 3: 10 + 100 * 3 / 10 =
  // 40.
  LONG along = a0 + (hi > lo ? static_cast<LONG>(static_cast<long long>(a1 - a0) * (pos - lo) / (hi - lo)) : 0);
  POINT to = vertical ? POINT{from.x, along} : POINT{along, from.y};
  // Both points were worked out in client coordinates and are turned into screen ones for the
  // mouse.
  ClientToScreen(trackbar, &from);
  ClientToScreen(trackbar, &to);
  if (inStep_) {
    PressAt(from);
    MoveTo(to);
    Release();
    return;
  }
  Then([to](Ui& ui, HWND) { ui.MoveTo(to); });
  Then([](Ui& ui, HWND) { ui.Release(); });
  PressAt(from);
}

void Ui::Paste(const std::u16string& text) {
  // The text goes through the clipboard and Ctrl+V, so it arrives through the control's own paste
  // handling.
  SetClipboardText(text);
  Key('V', kCtrl);
}

void Ui::AdvanceClock(ULONGLONG ms, ULONGLONG stepMs) {
  while (ms > 0) {
    // The clock moves in slices of at most stepMs and is pumped after each one outside a step.
    // Example: 25 ms in steps of 10 moves 10, 10, then 5.
    ULONGLONG step = std::min(ms, stepMs);
    AdvanceTestClock(step);
    ms -= step;
    if (!inStep_) Pump();
  }
}

std::u16string Ui::Text(HWND w) {
  int n = GetWindowTextLengthW(w);
  // One unit more for the terminator; the string is then cut to the count actually copied.
  std::u16string s(static_cast<size_t>(n) + 1, u'\0');
  int got = GetWindowTextW(w, s.data(), n + 1);
  s.resize(static_cast<size_t>(got));
  return s;
}

UINT Ui::Checked(HWND button) { return static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)); }

namespace {

std::u16string Cut(std::u16string t) {
  // Cuts a fixed-size read buffer at its first null.
  t.resize(std::char_traits<char16_t>::length(t.c_str()));
  return t;
}

// Tree items in display order with their depth.
void TreeWalk(HWND tree, HTREEITEM first, int depth, std::vector<std::pair<HTREEITEM, int>>* out) {
  // Each item is followed at once by its children, depth first, which gives display order;
  // children of collapsed items are listed too.
  for (HTREEITEM i = first; i;
       i = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(i)))) {
    out->push_back({i, depth});
    TreeWalk(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(i))),
             depth + 1, out);
  }
}

std::vector<std::pair<HTREEITEM, int>> TreeItems(HWND tree) {
  std::vector<std::pair<HTREEITEM, int>> items;
  TreeWalk(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, &items);
  return items;
}

}  // namespace

std::vector<std::u16string> Ui::Cells(HWND listView, int row) {
  std::vector<std::u16string> cells;
  LVCOLUMNW col{};
  col.mask = LVCF_WIDTH;
  // Columns are counted by asking for each one until LVM_GETCOLUMNW fails; only the width is asked
  // for.
  for (int c = 0; SendMessageW(listView, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)); ++c) {
    // Each cell is read into 256 units, so longer text comes back cut.
    std::u16string t(256, u'\0');
    LVITEMW item{};
    item.iSubItem = c;
    item.pszText = t.data();
    item.cchTextMax = static_cast<int>(t.size());
    SendMessageW(listView, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    cells.push_back(Cut(t));
  }
  return cells;
}

std::vector<std::u16string> Ui::Rows(HWND list) {
  std::u16string cls = ClassOf(list);
  std::vector<std::u16string> rows;
  if (cls == u"SysListView32") {
    // Cells joined by tabs.
    LRESULT n = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      std::u16string row;
      for (const std::u16string& c : Cells(list, static_cast<int>(i))) row += c + u"\t";
      // Drops the tab after the last cell.
      if (!row.empty()) row.pop_back();
      rows.push_back(row);
    }
    return rows;
  }
  if (cls == u"SysTabControl32") {
    LRESULT n = SendMessageW(list, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      std::u16string t(256, u'\0');
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = t.data();
      item.cchTextMax = static_cast<int>(t.size());
      SendMessageW(list, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      rows.push_back(Cut(t));
    }
    return rows;
  }
  if (cls == u"SysTreeView32") {
    // Two spaces per level.
    for (auto [item, depth] : TreeItems(list)) {
      std::u16string t(256, u'\0');
      TVITEMW tv{};
      tv.mask = TVIF_TEXT;
      tv.hItem = item;
      tv.pszText = t.data();
      tv.cchTextMax = static_cast<int>(t.size());
      SendMessageW(list, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
      rows.push_back(std::u16string(static_cast<size_t>(depth) * 2, u' ') + Cut(t));
    }
    return rows;
  }
  bool combo = cls == u"COMBOBOX";
  LRESULT n = SendMessageW(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    LRESULT len = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // Room for at least 8 units plus the terminator; a negative length, an error, leaves an empty
    // row.
    std::u16string t(static_cast<size_t>(std::max<LRESULT>(len, 8)) + 1, u'\0');
    SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(std::max<LRESULT>(len, 0)));
    rows.push_back(t);
  }
  return rows;
}

std::vector<int> Ui::Selection(HWND list) {
  std::u16string cls = ClassOf(list);
  if (cls == u"SysListView32") {
    std::vector<int> sel;
    // The search starts from -1 and ends when LVM_GETNEXTITEM answers -1.
    for (LRESULT i = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); i >= 0;
         i = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))
      sel.push_back(static_cast<int>(i));
    return sel;
  }
  if (cls == u"SysTabControl32") {
    LRESULT cur = SendMessageW(list, TCM_GETCURSEL, 0, 0);
    return cur < 0 ? std::vector<int>{} : std::vector<int>{static_cast<int>(cur)};
  }
  if (cls == u"SysTreeView32") {
    auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(list, TVM_GETNEXTITEM, TVGN_CARET, 0));
    std::vector<std::pair<HTREEITEM, int>> items = TreeItems(list);
    for (size_t i = 0; i < items.size(); ++i)
      if (caret && items[i].first == caret) return {static_cast<int>(i)};
    return {};
  }
  if (cls == u"COMBOBOX") {
    LRESULT cur = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return cur == CB_ERR ? std::vector<int>{} : std::vector<int>{static_cast<int>(cur)};
  }
  LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
  // A single-selection list box answers LB_ERR here, and its one selection comes from LB_GETCURSEL
  // instead.
  if (count == LB_ERR) {
    LRESULT cur = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return cur == LB_ERR ? std::vector<int>{} : std::vector<int>{static_cast<int>(cur)};
  }
  std::vector<int> sel(static_cast<size_t>(count));
  SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(sel.data()));
  return sel;
}

std::string Ui::Describe(HWND w) {
  if (!IsWindow(w)) return "(no window)";
  char id[32];
  std::snprintf(id, sizeof id, "%d", GetDlgCtrlID(w));
  std::u16string cls = ClassOf(w);
  std::u16string text = Text(w);
  // A password edit is listed as it is shown: one star per character.
  if (cls == u"EDIT" && (GetWindowLongW(w, GWL_STYLE) & ES_PASSWORD)) text.assign(text.size(), u'*');
  std::string line = Narrow(cls) + " " + id + " \"" + Narrow(text) + "\"";
  if (cls == u"BUTTON") {
    LONG type = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
    // Only check boxes, radio buttons and the like report a check state.
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX && type != BS_OWNERDRAW) {
      UINT state = Checked(w);
      if (state == BST_CHECKED) line += " checked";
      if (state == BST_INDETERMINATE) line += " mixed";
    }
  }
  if (cls == u"LISTBOX" || cls == u"COMBOBOX" || cls == u"SysListView32" || cls == u"SysTabControl32" ||
      cls == u"SysTreeView32") {
    // For example "rows=3 sel=0,2", or "sel=-" when nothing is selected.
    line += " rows=" + std::to_string(Rows(w).size()) + " sel=";
    std::string sel;
    for (int i : Selection(w)) sel += (sel.empty() ? "" : ",") + std::to_string(i);
    line += sel.empty() ? "-" : sel;
  }
  if (cls == u"SCROLLBAR") line += " pos=" + std::to_string(SendMessageW(w, SBM_GETPOS, 0, 0));
  if (cls == u"msctls_trackbar32") line += " pos=" + std::to_string(SendMessageW(w, TBM_GETPOS, 0, 0));
  return line;
}

std::string Ui::Listing(HWND dialog) {
  std::string out;
  // Direct children only, in window order; hidden ones are left out, and each line adds disabled
  // and focus where they apply.
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    std::string line = Describe(c);
    if (!IsWindowEnabled(c)) line += " disabled";
    if (GetFocus() == c) line += " focus";
    out += line + "\n";
  }
  return out;
}

}  // namespace zwin::test
