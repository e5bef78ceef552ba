// LISTBOX and COMBOBOX (drop-down list). Rows hold a text and item data;
// owner-drawn fixed lists measure one row as they are made. Selection
// notifications come only from a person's choice, never from
// LB_SETCURSEL/CB_SETCURSEL. The combo's list is part of the combo window:
// while it is open the combo holds the capture and its rows lie below the
// field.
#include <algorithm>
#include <cstring>

#include "window/wm.h"
#include "zwin/text.h"

namespace zwin_internal {
namespace {

// Used when no WM_MEASUREITEM answer sets a height.
constexpr UINT kDefaultRowHeight = 16;

struct Row {
  // The text is used while Rows::strings is set; otherwise data holds the add message's lParam.
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

// One row model serves both the list box and the combo box's list.
struct Rows {
  std::vector<Row> rows;
  // -1 means no current row.
  int cur = -1;     // single selection; the caret of a multiple one
  int anchor = -1;  // extended selection
  // Index of the first row shown at the top.
  int top = 0;
  UINT rowHeight = kDefaultRowHeight;
  int columnWidth = 100;
  bool sorted = false;
  // False for owner-drawn lists without the has-strings style, whose rows keep only item data.
  bool strings = true;
  bool multi = false;
  bool extended = false;

  bool Valid(LONG_PTR i) const { return i >= 0 && i < static_cast<LONG_PTR>(rows.size()); }

  // at -2 adds (sorted, or appended at the end), at -1 appends, and any other value is an exact
  // index; past the end gives LB_ERR. A sorted add goes before the first row that compares greater
  // case-insensitively, so equal texts keep their adding order. Example: "apple", "cherry" plus
  // "Banana" goes to index 1.
  LRESULT Insert(LONG_PTR at, LPARAM lp) {
    Row r;
    if (strings) r.text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
    else r.data = static_cast<ULONG_PTR>(lp);
    if (at == -2) {  // add: sorted or at the end
      at = static_cast<LONG_PTR>(rows.size());
      if (sorted && strings)
        for (size_t i = 0; i < rows.size(); ++i)
          if (lstrcmpiW(r.text.c_str(), rows[i].text.c_str()) < 0) {
            at = static_cast<LONG_PTR>(i);
            break;
          }
    }
    if (at == -1) at = static_cast<LONG_PTR>(rows.size());
    if (at < 0 || at > static_cast<LONG_PTR>(rows.size())) return LB_ERR;
    rows.insert(rows.begin() + at, r);
    // cur moves with its row when a row is inserted at or before it.
    if (cur >= at) ++cur;
    return at;
  }

  LRESULT Delete(LONG_PTR i) {
    if (!Valid(i)) return LB_ERR;
    rows.erase(rows.begin() + i);
    // Deleting the current row clears it in single-selection lists. Multi-selection lists keep the
    // caret at that index, clamped to the new last row. Example: 3 rows, cur 2, delete 2 gives cur
    // 1. The return value is the remaining count.
    if (cur == i) cur = multi ? std::min<int>(cur, static_cast<int>(rows.size()) - 1) : -1;
    else if (cur > i) --cur;
    return static_cast<LRESULT>(rows.size());
  }

  LRESULT Find(LONG_PTR start, LPCWSTR text, bool exact) const {
    if (!text) return LB_ERR;
    size_t n = rows.size(), len = 0;
    while (text[len]) ++len;
    for (size_t k = 1; k <= n; ++k) {
      // The search starts after start and wraps around the end; a start out of range (such as -1)
      // scans from row 0. Example: 4 rows and start 2 check 3, 0, 1, 2. An empty list runs no
      // pass.
      size_t i = (static_cast<size_t>(start + 1) + k - 1) % n;
      if (start < 0 || start >= static_cast<LONG_PTR>(n)) i = k - 1;
      const std::u16string& t = rows[i].text;
      // Both forms compare case-insensitively; the non-exact form matches text as a prefix.
      if (exact ? lstrcmpiW(t.c_str(), text) == 0
                : (t.size() >= len && lstrcmpiW(t.substr(0, len).c_str(), text) == 0))
        return static_cast<LRESULT>(i);
    }
    return LB_ERR;
  }

  LRESULT GetText(LONG_PTR i, LPARAM out) const {
    if (!Valid(i)) return LB_ERR;
    const Row& r = rows[static_cast<size_t>(i)];
    // Data rows copy the pointer-sized value; text rows copy the text with its null. The return
    // value is the length without the null, and a null out only reports it.
    if (!strings) {
      if (out) std::memcpy(reinterpret_cast<void*>(out), &r.data, sizeof r.data);
      return sizeof r.data;
    }
    if (out) {
      std::memcpy(reinterpret_cast<WCHAR*>(out), r.text.c_str(), (r.text.size() + 1) * sizeof(WCHAR));
    }
    return static_cast<LRESULT>(r.text.size());
  }

  int SelectedCount() const {
    int n = 0;
    for (const Row& r : rows) n += r.selected;
    return n;
  }
};

// Rows per column of a multi-column list, at least one.
int RowsPerColumn(const Window* w, const Rows& r) {
  // Example: a height of 100 and rows of 16 give 6. A zero row height is treated as 1.
  LONG h = w->rect.bottom - w->rect.top;
  return std::max<int>(1, static_cast<int>(h / static_cast<LONG>(std::max<UINT>(1, r.rowHeight))));
}

// A combo's style bits mean other things: only a list box has columns.
bool MultiColumn(const Window* w) { return ClassIs(w, u"LISTBOX") && (w->style & LBS_MULTICOLUMN); }

RECT RowRect(const Window* w, const Rows& r, int i, LONG yOffset) {
  LONG width = w->rect.right - w->rect.left;
  if (MultiColumn(w)) {
    int per = RowsPerColumn(w, r);
    int rel = i - r.top;
    // Floor division, so rows before top fall into negative columns. With 6 per column: rel 8
    // gives column 1, row 2; rel -1 gives column -1, row 5.
    int col = rel >= 0 ? rel / per : -1 - (-rel - 1) / per;
    int row = rel - col * per;
    LONG x = col * r.columnWidth, y = row * static_cast<LONG>(r.rowHeight);
    return RECT{x, y + yOffset, x + r.columnWidth, y + yOffset + static_cast<LONG>(r.rowHeight)};
  }
  LONG y = (i - r.top) * static_cast<LONG>(r.rowHeight) + yOffset;
  return RECT{0, y, width, y + static_cast<LONG>(r.rowHeight)};
}

// Scans from top onwards and returns the first row whose rectangle holds the point, or -1.
int RowAt(const Window* w, const Rows& r, POINT pt, LONG yOffset) {
  for (int i = std::max(0, r.top); i < static_cast<int>(r.rows.size()); ++i) {
    RECT rc = RowRect(w, r, i, yOffset);
    if (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom) return i;
  }
  return -1;
}

void Measure(Window* w, UINT type, UINT itemId, Rows* r, UINT* height) {
  if (!w->parent) return;
  // The current height goes in prefilled. A nonzero answer replaces it, and a window without a
  // parent keeps it.
  MEASUREITEMSTRUCT mis{type, static_cast<UINT>(w->id), itemId,
                        static_cast<UINT>(w->rect.right - w->rect.left), *height, 0};
  Send(w->parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (mis.itemHeight) *height = mis.itemHeight;
  (void)r;
}

void DrawRow(Window* w, const Rows& r, UINT type, int i, HDC dc, UINT state, LONG yOffset) {
  if (!w->parent || w->dead) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = static_cast<UINT>(w->id);
  dis.itemID = static_cast<UINT>(i);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state | ((w->style & WS_DISABLED) ? ODS_DISABLED : 0);
  dis.hwndItem = w->handle;
  dis.hDC = dc;
  // itemID -1 draws over the whole control instead of a row.
  dis.rcItem = i >= 0 ? RowRect(w, r, i, yOffset) : RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  dis.itemData = r.Valid(i) ? r.rows[static_cast<size_t>(i)].data : 0;
  Send(w->parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// ---- List box ---------------------------------------------------------------------

struct ListState : ControlState {
  Rows r;
  bool focus = false;
};

bool OwnerDrawn(const Window* w) { return (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }

// Selects row i alone and makes it current; -1 clears every row.
void SelectOnly(Rows& r, int i) {
  for (size_t k = 0; k < r.rows.size(); ++k) r.rows[k].selected = static_cast<int>(k) == i;
  r.cur = i;
}

// A person's press on row i (Shift and Ctrl as held).
void Choose(Window* w, ListState* s, int i) {
  Rows& r = s->r;
  if (!r.Valid(i)) return;
  // Extended lists work as follows. Shift selects the range from anchor to i, replacing the
  // selection unless Ctrl is also held. Ctrl toggles i and moves the anchor there. A plain press
  // selects i alone. Example: anchor 2 and Shift on 5 select rows 2 to 5.
  if (r.extended) {
    if (KeyDown(VK_SHIFT) && r.Valid(r.anchor)) {
      if (!KeyDown(VK_CONTROL))
        for (Row& row : r.rows) row.selected = false;
      for (int k = std::min(r.anchor, i); k <= std::max(r.anchor, i); ++k) r.rows[static_cast<size_t>(k)].selected = true;
    } else if (KeyDown(VK_CONTROL)) {
      r.rows[static_cast<size_t>(i)].selected = !r.rows[static_cast<size_t>(i)].selected;
      r.anchor = i;
    } else {
      SelectOnly(r, i);
      r.anchor = i;
    }
    r.cur = i;
  } else if (r.multi) {
    r.rows[static_cast<size_t>(i)].selected = !r.rows[static_cast<size_t>(i)].selected;
    r.cur = i;
  } else {
    SelectOnly(r, i);
  }
  InvalidateRect(w->handle, nullptr, TRUE);
  // LBN_SELCHANGE is sent for every press when LBS_NOTIFY is set, even if the selection ended the
  // same.
  if (w->style & LBS_NOTIFY) NotifyParent(w, LBN_SELCHANGE);
}

}  // namespace

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<ListState>(w);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefaultProcedure(w, msg, wp, lp);
  // wParam is read as a signed int, so -1 stays -1.
  LONG_PTR i = static_cast<LONG_PTR>(static_cast<int>(wp));
  switch (msg) {
    case WM_CREATE: {
      s = new ListState;
      w->control = s;
      s->r.sorted = (w->style & LBS_SORT) != 0;
      s->r.strings = !OwnerDrawn(w) || (w->style & LBS_HASSTRINGS);
      // Extended selection counts as multiple selection too.
      s->r.multi = (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
      s->r.extended = (w->style & LBS_EXTENDEDSEL) != 0;
      // A fixed owner-drawn list asks its parent for the row height once, at creation.
      if (w->style & LBS_OWNERDRAWFIXED) Measure(w, ODT_LISTBOX, 0, &s->r, &s->r.rowHeight);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
      InvalidateRect(h, nullptr, TRUE);
      return s->r.Insert(-2, lp);
    case LB_INSERTSTRING:
      InvalidateRect(h, nullptr, TRUE);
      return s->r.Insert(i, lp);
    case LB_DELETESTRING:
      InvalidateRect(h, nullptr, TRUE);
      return s->r.Delete(i);
    case LB_RESETCONTENT:
      s->r.rows.clear();
      s->r.cur = s->r.anchor = -1;
      s->r.top = 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(s->r.rows.size());
    case LB_SETCURSEL:
      // Multi-selection lists refuse this message. An invalid index clears the selection without
      // repainting and returns LB_ERR.
      if (s->r.multi) return LB_ERR;
      if (!s->r.Valid(i)) {
        SelectOnly(s->r, -1);
        return LB_ERR;
      }
      SelectOnly(s->r, static_cast<int>(i));
      InvalidateRect(h, nullptr, TRUE);
      return i;
    case LB_GETCURSEL:
      return s->r.cur >= 0 ? s->r.cur : LB_ERR;
    case LB_SETSEL: {
      if (!s->r.multi) return LB_ERR;
      LONG_PTR at = static_cast<int>(lp);
      // Index -1 sets every row and leaves the caret where it is.
      if (at == -1) {
        for (Row& row : s->r.rows) row.selected = wp != 0;
      } else {
        if (!s->r.Valid(at)) return LB_ERR;
        s->r.rows[static_cast<size_t>(at)].selected = wp != 0;
        s->r.cur = static_cast<int>(at);
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case LB_GETSEL:
      if (!s->r.Valid(i)) return LB_ERR;
      return s->r.rows[static_cast<size_t>(i)].selected ? 1 : 0;
    case LB_GETSELCOUNT:
      return s->r.multi ? s->r.SelectedCount() : LB_ERR;
    case LB_GETSELITEMS: {
      if (!s->r.multi) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lp);
      int n = 0;
      // wParam caps how many indexes are written. The count found is returned even when out is
      // null.
      for (size_t k = 0; k < s->r.rows.size() && n < static_cast<int>(wp); ++k)
        if (s->r.rows[k].selected) {
          if (out) out[n] = static_cast<int>(k);
          ++n;
        }
      return n;
    }
    case LB_GETTEXT:
      return s->r.GetText(i, lp);
    case LB_GETTEXTLEN:
      if (!s->r.Valid(i)) return LB_ERR;
      // Data rows report the size of a pointer.
      return s->r.strings ? static_cast<LRESULT>(s->r.rows[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
      if (!s->r.Valid(i)) return LB_ERR;
      return static_cast<LRESULT>(s->r.rows[static_cast<size_t>(i)].data);
    case LB_SETITEMDATA:
      if (!s->r.Valid(i)) return LB_ERR;
      s->r.rows[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
      return TRUE;
    case LB_GETTOPINDEX:
      return s->r.top;
    case LB_SETTOPINDEX:
      // An empty list still accepts index 0.
      if (!s->r.Valid(i) && !(i == 0 && s->r.rows.empty())) return LB_ERR;
      s->r.top = static_cast<int>(i);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return s->r.Find(i, reinterpret_cast<LPCWSTR>(lp), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      LRESULT at = s->r.Find(i, reinterpret_cast<LPCWSTR>(lp), false);
      // Multi-selection lists refuse this message. Single-selection lists select the row without
      // notifying or repainting.
      if (at == LB_ERR || s->r.multi) return LB_ERR;
      SelectOnly(s->r, static_cast<int>(at));
      return at;
    }
    case LB_SETCOLUMNWIDTH:
      s->r.columnWidth = std::max(1, static_cast<int>(wp));
      return 0;
    case LB_SETITEMHEIGHT:
      // Only heights from 1 to 255 in the low word are taken.
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      s->r.rowHeight = LOWORD(lp);
      return 0;
    case LB_GETITEMHEIGHT:
      return s->r.rowHeight;
    case LB_GETITEMRECT:
      if (!s->r.Valid(i) || !lp) return LB_ERR;
      *reinterpret_cast<RECT*>(lp) = RowRect(w, s->r, static_cast<int>(i), 0);
      return 1;
    case LB_ITEMFROMPOINT: {
      POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      int at = RowAt(w, s->r, pt, 0);
      // A miss gives the row count in the low word and 1 in the high word.
      return at >= 0 ? at : MAKELONG(static_cast<WORD>(s->r.rows.size()), 1);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      // The focus handlers may destroy the list.
      if (w->dead) return 0;
      POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      int at = RowAt(w, s->r, pt, 0);
      // Only a press chooses a row; a double click just sends LBN_DBLCLK when LBS_NOTIFY is set.
      if (at >= 0 && msg == WM_LBUTTONDOWN) Choose(w, s, at);
      if (at >= 0 && msg == WM_LBUTTONDBLCLK && (w->style & LBS_NOTIFY)) NotifyParent(w, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = static_cast<int>(s->r.rows.size());
      if (!n) return 0;
      // With no current row (-1), both Down and Up land on row 0.
      int at = s->r.cur;
      switch (wp) {
        case VK_UP:
          at = std::max(0, at - 1);
          break;
        case VK_DOWN:
          at = std::min(n - 1, at + 1);
          break;
        case VK_HOME:
          at = 0;
          break;
        case VK_END:
          at = n - 1;
          break;
        case VK_SPACE:
          // Space toggles the current row, in multi-selection lists only.
          if (s->r.multi && s->r.Valid(at)) Choose(w, s, at);
          return 0;
        default:
          return DefaultProcedure(w, msg, wp, lp);
      }
      if (at != s->r.cur) {
        // In plain multi-selection lists the arrows move only the caret. In extended lists they
        // also select through Choose, so Shift extends from the anchor.
        if (s->r.multi) {
          s->r.cur = at;
          if (s->r.extended) Choose(w, s, at);
        } else {
          Choose(w, s, at);
        }
      }
      return 0;
    }
    case WM_SETFOCUS:
      s->focus = true;
      InvalidateRect(h, nullptr, FALSE);
      NotifyParent(w, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      InvalidateRect(h, nullptr, FALSE);
      NotifyParent(w, LBN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HBRUSH brush = ControlColours(w, WM_CTLCOLORLISTBOX, dc);
      RECT all{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
      FillRect(dc, &all, brush);
      if (!OwnerDrawn(w)) {
        for (int k = std::max(0, s->r.top); k < static_cast<int>(s->r.rows.size()); ++k) {
          RECT rc = RowRect(w, s->r, k, 0);
          // Drawing stops at the first row that starts below or to the right of the client area.
          if (rc.top >= all.bottom || rc.left >= all.right) break;
          const Row& row = s->r.rows[static_cast<size_t>(k)];
          PaintListRow(w, dc, rc, row.text, row.selected, s->focus && k == s->r.cur);
        }
      } else {
        LONG height = w->rect.bottom - w->rect.top;
        // Owner drawing stops if a WM_DRAWITEM handler destroys the list.
        for (int k = std::max(0, s->r.top); k < static_cast<int>(s->r.rows.size()) && !w->dead; ++k) {
          RECT rc = RowRect(w, s->r, k, 0);
          if (rc.top >= height || rc.left >= w->rect.right - w->rect.left) break;
          UINT state = (s->r.rows[static_cast<size_t>(k)].selected ? ODS_SELECTED : 0) |
                       (s->focus && k == s->r.cur ? ODS_FOCUS : 0);
          DrawRow(w, s->r, ODT_LISTBOX, k, dc, state, 0);
        }
      }
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

// ---- Combo box -------------------------------------------------------------------------

namespace {

struct ComboState : ControlState {
  Rows r;
  // Set while the list is open; the combo holds the capture during that time.
  bool dropped = false;
  // Row highlighted in the open list; it starts at the current row and is -1 while closed.
  int hover = -1;
  // Height of the field's row, without its 6-pixel frame.
  UINT fieldHeight = kDefaultRowHeight;
  LONG listHeight = 0;  // the dropped list, below the field
  bool focus = false;
};

bool ComboOwnerDrawn(const Window* w) { return (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// The frame adds 3 pixels above and below, matching the row inset in PaintCombo: 16 gives 22.
LONG FieldHeight(const ComboState* s) { return static_cast<LONG>(s->fieldHeight) + 6; }

void ShowText(Window* w, ComboState* s) {
  // The field mirrors the current row's text, and is empty when there is no row or the rows hold
  // only data.
  w->text = s->r.Valid(s->r.cur) && s->r.strings ? s->r.rows[static_cast<size_t>(s->r.cur)].text : u"";
  InvalidateRect(w->handle, nullptr, TRUE);
}

void Open(Window* w, ComboState* s) {
  if (s->dropped) return;
  HWND h = w->handle;
  // CBN_DROPDOWN goes first. If the parent destroys the combo in response, it stays closed. The
  // capture then sends clicks outside the combo to it.
  NotifyParent(w, CBN_DROPDOWN);
  if (!PeekWindowRecord(h)) return;
  s->dropped = true;
  s->hover = s->r.cur;
  SetCapture(h);
  InvalidateRect(h, nullptr, TRUE);
}

void UncoverDroppedList(Window* w, const ComboState* s);

void Close(Window* w, ComboState* s, bool chosen, int row) {
  if (!s->dropped) return;
  HWND h = w->handle;
  // dropped is cleared before ReleaseCapture, so the WM_CAPTURECHANGED that release sends finds
  // the list closed and does not close it again.
  s->dropped = false;
  s->hover = -1;
  UncoverDroppedList(w, s);
  if (GetCapture() == h) ReleaseCapture();
  if (!PeekWindowRecord(h)) return;
  // change is decided before any notification. The order is CBN_SELENDOK or CBN_SELENDCANCEL, then
  // CBN_CLOSEUP, then the new row with CBN_SELCHANGE. The combo is checked for life after each
  // step.
  bool change = chosen && s->r.Valid(row) && row != s->r.cur;
  NotifyParent(w, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!PeekWindowRecord(h)) return;
  NotifyParent(w, CBN_CLOSEUP);
  if (!PeekWindowRecord(h)) return;
  if (change) {
    s->r.cur = row;
    ShowText(w, s);
    NotifyParent(w, CBN_SELCHANGE);
  }
  if (PeekWindowRecord(h)) InvalidateRect(h, nullptr, TRUE);
}

void Pick(Window* w, ComboState* s, int row) {
  // Keyboard picks do nothing for an invalid row or the current one; otherwise they send
  // CBN_SELCHANGE.
  if (!s->r.Valid(row) || row == s->r.cur) return;
  s->r.cur = row;
  ShowText(w, s);
  NotifyParent(w, CBN_SELCHANGE);
}

void PaintCombo(Window* w, ComboState* s, HDC dc) {
  if (!w->parent) return;
  // Plain combos draw the field, the text inset by 3 pixels and the drop button in the rightmost
  // 19 pixels. Owner-drawn combos keep the frame and button, and send the row to the parent with
  // ODS_COMBOBOXEDIT and itemID -1 when there is no current row.
  if (!ComboOwnerDrawn(w)) {
    HBRUSH brush = ControlColours(w, WM_CTLCOLORLISTBOX, dc);
    LONG width = w->rect.right - w->rect.left;
    RECT field{0, 0, width, FieldHeight(s)};
    FillRect(dc, &field, brush);
    PaintSunkenFrame(dc, field);
    RECT row{3, 3, width - 20, field.bottom - 3};
    PaintListRow(w, dc, row, w->text, s->focus && !s->dropped, false);
    PaintDropButton(dc, RECT{width - 19, 2, width - 2, field.bottom - 2}, IsEnabledRecord(w));
    return;
  }
  // The field's frame and drop button are the combo box's; the row is the owner's.
  ControlColours(w, WM_CTLCOLORLISTBOX, dc);
  LONG width = w->rect.right - w->rect.left;
  RECT field{0, 0, width, FieldHeight(s)};
  FillRect(dc, &field, GetSysColorBrush(COLOR_WINDOW));
  PaintSunkenFrame(dc, field);
  PaintDropButton(dc, RECT{width - 19, 2, width - 2, field.bottom - 2}, IsEnabledRecord(w));
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_COMBOBOX;
  dis.CtlID = static_cast<UINT>(w->id);
  dis.itemID = s->r.Valid(s->r.cur) ? static_cast<UINT>(s->r.cur) : static_cast<UINT>(-1);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = ODS_COMBOBOXEDIT | (s->focus && !s->dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                  ((w->style & WS_DISABLED) ? ODS_DISABLED : 0);
  dis.hwndItem = w->handle;
  dis.hDC = dc;
  dis.rcItem = RECT{3, 3, w->rect.right - w->rect.left - 20, FieldHeight(s) - 3};
  dis.itemData = s->r.Valid(s->r.cur) ? s->r.rows[static_cast<size_t>(s->r.cur)].data : 0;
  Send(w->parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// The dropped list lies below the field, outside the combo's client area: it
// is drawn through a DC whose clip reaches down over the page.
HDC DroppedListDc(Window* w, const ComboState* s) {
  // The clip reaches from the field's top down over the field and the list.
  HDC dc = NewDeviceContext(w, false, false, false);
  if (DeviceContext* d = FindDc(dc)) d->clip = RECT{0, 0, w->rect.right - w->rect.left, FieldHeight(s) + s->listHeight};
  return dc;
}

void PaintDroppedRow(Window* w, ComboState* s, HDC dc, int k) {
  if (ComboOwnerDrawn(w)) {
    // The hovered row is drawn as selected.
    DrawRow(w, s->r, ODT_COMBOBOX, k, dc, k == s->hover ? ODS_SELECTED : 0, FieldHeight(s));
    return;
  }
  const Row& row = s->r.rows[static_cast<size_t>(k)];
  PaintListRow(w, dc, RowRect(w, s->r, k, FieldHeight(s)), row.text, k == s->hover, false);
}

void PaintDroppedList(Window* w, ComboState* s) {
  // The open list is drawn through its own DC, and rows stop at the list's bottom edge.
  if (!s->dropped || !w->parent || w->dead) return;
  HDC dc = DroppedListDc(w, s);
  LONG width = w->rect.right - w->rect.left;
  RECT list{0, FieldHeight(s), width, FieldHeight(s) + s->listHeight};
  FillRect(dc, &list, ControlColours(w, WM_CTLCOLORLISTBOX, dc));
  for (int k = std::max(0, s->r.top); k < static_cast<int>(s->r.rows.size()) && !w->dead; ++k) {
    RECT rc = RowRect(w, s->r, k, FieldHeight(s));
    if (rc.top >= list.bottom) break;
    PaintDroppedRow(w, s, dc, k);
  }
  FreeDeviceContext(dc, false);
}

// After the list closes, what lay under it shows again.
void UncoverDroppedList(Window* w, const ComboState* s) {
  // Invalidates the band of listHeight just below the combo, in the parent's client coordinates,
  // and every sibling overlapping that band. This makes them repaint over the list's pixels.
  if (!w->parent || w->dead) return;
  RECT r = ScreenRect(w);
  POINT o = ClientOrigin(w->parent);
  RECT under{r.left - o.x, r.bottom - o.y, r.right - o.x, r.bottom - o.y + s->listHeight};
  InvalidateRect(w->parent->handle, &under, TRUE);
  for (Window* c : w->parent->children) {
    RECT cr = ScreenRect(c);
    if (c != w && cr.left < r.right && cr.right > r.left && cr.bottom > r.bottom && cr.top < r.bottom + s->listHeight)
      InvalidateRect(c->handle, nullptr, TRUE);
  }
}

}  // namespace

void PaintDroppedComboLists(Window* parent) {
  // Draws the open list of each visible combo among the parent's children. The index loop reads
  // the size again each step and stops if the parent dies, since drawing sends messages to the
  // parent.
  for (size_t i = 0; i < parent->children.size() && !parent->dead; ++i) {
    Window* c = parent->children[i];
    if (!ClassIs(c, u"COMBOBOX") || !IsVisibleRecord(c)) continue;
    if (auto* s = StateOf<ComboState>(c)) PaintDroppedList(c, s);
  }
}

LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<ComboState>(w);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefaultProcedure(w, msg, wp, lp);
  LONG_PTR i = static_cast<LONG_PTR>(static_cast<int>(wp));
  switch (msg) {
    case WM_CREATE: {
      s = new ComboState;
      w->control = s;
      s->r.sorted = (w->style & CBS_SORT) != 0;
      s->r.strings = !ComboOwnerDrawn(w) || (w->style & CBS_HASSTRINGS);
      if (w->style & CBS_OWNERDRAWFIXED) {
        // The field, then the list's rows: two WM_MEASUREITEM.
        Measure(w, ODT_COMBOBOX, static_cast<UINT>(-1), &s->r, &s->fieldHeight);
        if (!w->dead) Measure(w, ODT_COMBOBOX, 0, &s->r, &s->r.rowHeight);
      }
      LONG full = w->rect.bottom - w->rect.top;
      // The list takes whatever height the created window had below the field, at least one row,
      // and the window then shrinks to the field. Example: created 200 high with a 22-pixel field
      // gives a list of 178 and a window 22 high.
      s->listHeight = std::max<LONG>(static_cast<LONG>(s->r.rowHeight), full - FieldHeight(s));
      w->rect.bottom = w->rect.top + FieldHeight(s);
      return 0;
    }
    case WM_GETDLGCODE:
      // While the list is open the combo wants every key, so Enter and Esc reach it.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case CB_ADDSTRING:
      return s->r.Insert(-2, lp);
    case CB_INSERTSTRING:
      return s->r.Insert(i, lp);
    case CB_DELETESTRING: {
      LRESULT r = s->r.Delete(i);
      // The field is refreshed because deleting the current row clears cur.
      ShowText(w, s);
      return r;
    }
    case CB_RESETCONTENT:
      s->r.rows.clear();
      s->r.cur = -1;
      ShowText(w, s);
      return CB_OKAY;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(s->r.rows.size());
    case CB_SETCURSEL:
      // An invalid index clears the selection and the field and returns CB_ERR, without notifying.
      if (!s->r.Valid(i)) {
        s->r.cur = -1;
        ShowText(w, s);
        return CB_ERR;
      }
      s->r.cur = static_cast<int>(i);
      ShowText(w, s);
      return i;
    case CB_GETCURSEL:
      return s->r.cur >= 0 ? s->r.cur : CB_ERR;
    case CB_GETLBTEXT:
      return s->r.GetText(i, lp);
    case CB_GETLBTEXTLEN:
      if (!s->r.Valid(i)) return CB_ERR;
      return s->r.strings ? static_cast<LRESULT>(s->r.rows[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
    case CB_GETITEMDATA:
      if (!s->r.Valid(i)) return CB_ERR;
      return static_cast<LRESULT>(s->r.rows[static_cast<size_t>(i)].data);
    case CB_SETITEMDATA:
      if (!s->r.Valid(i)) return CB_ERR;
      s->r.rows[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
      return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return s->r.Find(i, reinterpret_cast<LPCWSTR>(lp), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      LRESULT at = s->r.Find(i, reinterpret_cast<LPCWSTR>(lp), false);
      if (at == CB_ERR) return CB_ERR;
      // Selects the found row without CBN_SELCHANGE.
      s->r.cur = static_cast<int>(at);
      ShowText(w, s);
      return at;
    }
    case CB_GETTOPINDEX:
      return s->r.top;
    case CB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return CB_ERR;
      // Index -1 sets the field height and resizes the window; any other index sets the row
      // height.
      if (i == -1) {
        s->fieldHeight = LOWORD(lp);
        w->rect.bottom = w->rect.top + FieldHeight(s);
      } else {
        s->r.rowHeight = LOWORD(lp);
      }
      return CB_OKAY;
    case CB_GETITEMHEIGHT:
      return i == -1 ? s->fieldHeight : s->r.rowHeight;
    case CB_GETDROPPEDSTATE:
      return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lp) return CB_ERR;
      RECT r = ScreenRect(w);
      // Screen coordinates covering the field together with the list below it.
      r.bottom = r.top + FieldHeight(s) + s->listHeight;
      *reinterpret_cast<RECT*>(lp) = r;
      return CB_OKAY;
    }
    case CB_SHOWDROPDOWN:
      if (wp) Open(w, s);
      else Close(w, s, false, -1);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      LONG width = w->rect.right - w->rect.left;
      // A press while closed focuses and opens the combo. While open, a press in the list band
      // chooses the row under it, and a press anywhere else cancels. A press in the band below the
      // last row sends CBN_SELENDOK but changes nothing.
      if (!s->dropped) {
        SetFocus(h);
        if (!w->dead) Open(w, s);
        return 0;
      }
      bool inList = pt.x >= 0 && pt.x < width && pt.y >= FieldHeight(s) && pt.y < FieldHeight(s) + s->listHeight;
      if (inList) Close(w, s, true, RowAt(w, s->r, pt, FieldHeight(s)));
      else Close(w, s, false, -1);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!s->dropped) return 0;
      POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      int at = RowAt(w, s->r, pt, FieldHeight(s));
      // Only a change of hover repaints: the old row is drawn plain, then the new one highlighted.
      if (at >= 0 && at != s->hover) {
        int old = s->hover;
        s->hover = at;
        HDC dc = DroppedListDc(w, s);
        if (s->r.Valid(old)) PaintDroppedRow(w, s, dc, old);
        if (!w->dead) PaintDroppedRow(w, s, dc, at);
        FreeDeviceContext(dc, false);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      // Button-up does nothing: the list opens on one press and closes on the next.
      return 0;
    case WM_KEYDOWN: {
      int n = static_cast<int>(s->r.rows.size());
      if (s->dropped) {
        // While open, Enter chooses the hovered row and Esc or F4 cancel. Down and Up move the
        // hover, clamped to the rows, with -1 going to 0.
        if (wp == VK_RETURN) Close(w, s, true, s->hover);
        else if (wp == VK_ESCAPE || wp == VK_F4) Close(w, s, false, -1);
        else if (wp == VK_DOWN && n) s->hover = std::min(n - 1, s->hover + 1);
        else if (wp == VK_UP && n) s->hover = std::max(0, s->hover - 1);
        return 0;
      }
      // While closed, F4 or Alt with an arrow opens the list.
      if (wp == VK_F4 || ((wp == VK_DOWN || wp == VK_UP) && KeyDown(VK_MENU))) {
        Open(w, s);
        return 0;
      }
      if (!n) return 0;
      // The other keys pick directly, with CBN_SELCHANGE. With no current row, both Down and Up
      // pick row 0.
      if (wp == VK_DOWN) Pick(w, s, std::min(n - 1, s->r.cur + 1));
      else if (wp == VK_UP) Pick(w, s, std::max(0, s->r.cur - 1));
      else if (wp == VK_HOME) Pick(w, s, 0);
      else if (wp == VK_END) Pick(w, s, n - 1);
      else return DefaultProcedure(w, msg, wp, lp);
      return 0;
    }
    case WM_SYSKEYDOWN:
      // As a system key, an arrow toggles the list: an open list closes, choosing the hovered row.
      if (wp == VK_DOWN || wp == VK_UP) {
        if (s->dropped) Close(w, s, true, s->hover);
        else Open(w, s);
        return 0;
      }
      return DefaultProcedure(w, msg, wp, lp);
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the list; lParam equal to h means the combo
      // captured again itself.
      if (s->dropped && reinterpret_cast<HWND>(lp) != h) Close(w, s, false, -1);
      return 0;
    case WM_SETFOCUS:
      s->focus = true;
      InvalidateRect(h, nullptr, FALSE);
      NotifyParent(w, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      // Losing the focus cancels an open list. CBN_KILLFOCUS is skipped if the close's handlers
      // destroyed the combo.
      if (s->dropped) Close(w, s, false, -1);
      if (!w->dead) NotifyParent(w, CBN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      PaintCombo(w, s, dc);
      EndPaint(h, &ps);
      // The open list lies below the client area, so it is painted after EndPaint through its own
      // DC.
      PaintDroppedList(w, s);
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

}  // namespace zwin_internal
