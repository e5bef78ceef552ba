// List views ("SysListView32") in report style: columns of cells, rows with
// a selected and a focused state. Every state change, a program's
// LVM_SETITEMSTATE included, sends LVN_ITEMCHANGED (NMLISTVIEW) to the
// parent, as Windows does. With LVS_OWNERDRAWFIXED the parent draws each row
// (WM_DRAWITEM, ODT_LISTVIEW). Rows are 16 pixels under a 20-pixel header.
#include <algorithm>
#include <string>
#include <vector>

#include "window/wm.h"
#include "zwin/commctrl.h"

namespace zwin_internal {
namespace {

// Keeps a report-style list control's columns and rows in a ListViewState made on WM_CREATE, and
// ListViewProc answers each LVM_ message by editing or reading those vectors. Every row-state
// write goes through SetRowState, which stores the masked bits, repaints and notifies the parent.
// ChangeState adds the one-focused-row rule, and with LVS_SINGLESEL the one-selected-row rule, by
// clearing other rows before the target. Clicks and arrow keys pick a row index, then reuse these
// paths. A parent's handler can destroy the window, so loops that notify stop once it is marked
// dead.
constexpr LONG kRowHeight = 16;
constexpr LONG kHeader = 20;

// Column data is stored as given and only read back through LVM_GETCOLUMNW and LVM_GETCOLUMNWIDTH;
// painting here never uses the width.
struct Column {
  std::u16string text;
  int width = 0;
  int fmt = 0;
};

// cells is indexed by subitem and grows on demand; state holds LVIS_ bits; param is returned in
// LVN_ITEMCHANGED and as itemData when drawing.
struct Row {
  std::vector<std::u16string> cells;
  UINT state = 0;
  LPARAM param = 0;
};

struct ListViewState : ControlState {
  std::vector<Column> columns;
  std::vector<Row> rows;
  // Tracks keyboard focus so owner-drawn rows get ODS_FOCUS only while the control has it.
  bool focus = false;
};

LONG Top(const Window* w) { return (w->style & LVS_NOCOLUMNHEADER) ? 0 : kHeader; }

// The unsigned compare also rejects negative indexes: -1 passed as WPARAM becomes the largest
// value and fails.
bool Valid(const ListViewState* s, WPARAM i) { return i < s->rows.size(); }

// Truncates to size - 1 characters and always terminates: "Hello" into size 4 gives "Hel". A null
// buffer or a size of zero or less writes nothing.
void Copy(const std::u16string& t, LPWSTR to, int size) {
  if (!to || size <= 0) return;
  size_t n = std::min(t.size(), static_cast<size_t>(size - 1));
  t.copy(to, n);
  to[n] = 0;
}

// A negative subitem or one past the stored cells reads as empty, so rows need not hold every
// column.
std::u16string Cell(const Row& r, int sub) {
  return sub >= 0 && static_cast<size_t>(sub) < r.cells.size() ? r.cells[static_cast<size_t>(sub)] : std::u16string();
}

// Pads with empty cells: setting subitem 3 on a one-cell row leaves four cells. Null text stores
// an empty string.
void SetCell(Row* r, int sub, LPCWSTR text) {
  if (sub < 0) return;
  if (r->cells.size() <= static_cast<size_t>(sub)) r->cells.resize(static_cast<size_t>(sub) + 1);
  r->cells[static_cast<size_t>(sub)] = text ? text : u"";
}

// Sets one row's state under mask; LVN_ITEMCHANGED when it changed.
void SetRowState(Window* w, ListViewState* s, size_t i, UINT state, UINT mask) {
  if (!Valid(s, i) || w->dead) return;
  Row& r = s->rows[i];
  UINT old = r.state;
  // Only bits in mask change: a row with LVIS_SELECTED | LVIS_FOCUSED given state 0 and mask
  // LVIS_SELECTED keeps its focus.
  UINT now = (old & ~mask) | (state & mask);
  // An unchanged state neither repaints nor notifies, so clearing loops stay silent for rows that
  // had nothing to clear.
  if (now == old) return;
  r.state = now;
  InvalidateRect(w->handle, nullptr, TRUE);
  if (!w->parent) return;
  NMLISTVIEW nm{};
  nm.hdr = NMHDR{w->handle, static_cast<UINT_PTR>(w->id), LVN_ITEMCHANGED};
  nm.iItem = static_cast<int>(i);
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.ptAction = POINT{-1, -1};
  nm.lParam = r.param;
  Send(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&nm));
}

// A state change as Windows makes it: one focused row; with LVS_SINGLESEL
// one selected row. Other rows lose theirs first.
void ChangeState(Window* w, ListViewState* s, size_t i, UINT state, UINT mask) {
  UINT unique = LVIS_FOCUSED | ((w->style & LVS_SINGLESEL) ? LVIS_SELECTED : 0);
  // taken holds only the unique bits being set; a clear (state 0) leaves it zero and touches no
  // other row. Setting LVIS_FOCUSED first clears it elsewhere, so the parent sees the old row lose
  // focus before the new row gains it.
  UINT taken = state & mask & unique;
  if (taken)
    for (size_t k = 0; k < s->rows.size() && !w->dead; ++k)
      if (k != i && (s->rows[k].state & taken)) SetRowState(w, s, k, 0, taken);
  SetRowState(w, s, i, state, mask);
}

RECT RowRect(const Window* w, size_t i) {
  // Row 2 under a header spans 20 + 2 * 16 = 52 to 68; rows always start at x 0 and span the
  // window's full width.
  LONG top = Top(w) + static_cast<LONG>(i) * kRowHeight;
  return RECT{0, top, w->rect.right - w->rect.left, top + kRowHeight};
}

void Click(Window* w, ListViewState* s, LPARAM lp, bool ctrl) {
  // The SHORT cast sign-extends the y coordinate; subtracting Top makes header clicks negative,
  // and those are ignored.
  LONG y = static_cast<SHORT>(HIWORD(lp)) - Top(w);
  if (y < 0) return;
  // A click at y 55 under a header gives 35 / 16 = row 2.
  size_t i = static_cast<size_t>(y / kRowHeight);
  bool multi = !(w->style & LVS_SINGLESEL);
  // A click below the last row clears every selection unless Control is held; focus stays where it
  // was.
  if (!Valid(s, i)) {
    if (!ctrl)
      for (size_t k = 0; k < s->rows.size() && !w->dead; ++k) SetRowState(w, s, k, 0, LVIS_SELECTED);
    return;
  }
  if (ctrl && multi) {
    // Control-click in multi-select mode toggles this row's selection and moves focus to it,
    // leaving other selections alone.
    ChangeState(w, s, i, (s->rows[i].state ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  // A plain click deselects all other rows first, then selects and focuses the hit row.
  for (size_t k = 0; k < s->rows.size() && !w->dead; ++k)
    if (k != i) SetRowState(w, s, k, 0, LVIS_SELECTED);
  ChangeState(w, s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace

LRESULT ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<ListViewState>(w);
  // Messages arriving before WM_CREATE has built the state go straight to the default procedure.
  if (!s && msg != WM_CREATE) return DefaultProcedure(w, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      w->control = new ListViewState;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case LVM_INSERTCOLUMNW: {
      auto* c = reinterpret_cast<const LVCOLUMNW*>(lp);
      if (!c) return -1;
      Column col;
      if (c->mask & LVCF_TEXT && c->pszText) col.text = c->pszText;
      if (c->mask & LVCF_WIDTH) col.width = c->cx;
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      // An index past the end appends; the index actually used is returned.
      size_t at = std::min(static_cast<size_t>(wp), s->columns.size());
      s->columns.insert(s->columns.begin() + static_cast<std::ptrdiff_t>(at), col);
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_GETCOLUMNW: {
      auto* c = reinterpret_cast<LVCOLUMNW*>(lp);
      if (!c || wp >= s->columns.size()) return FALSE;
      const Column& col = s->columns[wp];
      if (c->mask & LVCF_TEXT) Copy(col.text, c->pszText, c->cchTextMax);
      if (c->mask & LVCF_WIDTH) c->cx = col.width;
      if (c->mask & LVCF_FMT) c->fmt = col.fmt;
      if (c->mask & LVCF_SUBITEM) c->iSubItem = static_cast<int>(wp);
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if (wp >= s->columns.size()) return FALSE;
      s->columns.erase(s->columns.begin() + static_cast<std::ptrdiff_t>(wp));
      // Each row also loses the cell at that subitem, so later cells shift left in step with the
      // columns.
      for (Row& r : s->rows)
        if (wp < r.cells.size()) r.cells.erase(r.cells.begin() + static_cast<std::ptrdiff_t>(wp));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return wp < s->columns.size() ? s->columns[wp].width : 0;
    case LVM_SETCOLUMNWIDTH:
      if (wp >= s->columns.size()) return FALSE;
      // The width comes from the signed low word of lp.
      s->columns[wp].width = static_cast<int>(static_cast<SHORT>(LOWORD(lp)));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_INSERTITEMW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lp);
      // Only subitem 0 can start a row; other cells are set later with LVM_SETITEMW or
      // LVM_SETITEMTEXTW.
      if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
      Row r;
      if (item->mask & LVIF_TEXT) SetCell(&r, 0, item->pszText);
      if (item->mask & LVIF_PARAM) r.param = item->lParam;
      size_t at = std::min(static_cast<size_t>(item->iItem), s->rows.size());
      s->rows.insert(s->rows.begin() + static_cast<std::ptrdiff_t>(at), r);
      InvalidateRect(h, nullptr, TRUE);
      // State is applied after insertion through ChangeState, so an inserted focused row takes
      // focus from any other row.
      if (item->mask & LVIF_STATE) ChangeState(w, s, at, item->state, item->stateMask);
      return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lp);
      if (!item || item->iItem < 0 || !Valid(s, static_cast<size_t>(item->iItem))) return FALSE;
      Row& r = s->rows[static_cast<size_t>(item->iItem)];
      if (item->mask & LVIF_TEXT) SetCell(&r, item->iSubItem, item->pszText);
      if (item->mask & LVIF_PARAM) r.param = item->lParam;
      InvalidateRect(h, nullptr, TRUE);
      if (item->mask & LVIF_STATE) ChangeState(w, s, static_cast<size_t>(item->iItem), item->state, item->stateMask);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lp);
      if (!item || !Valid(s, wp)) return FALSE;
      SetCell(&s->rows[wp], item->iSubItem, item->pszText);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* item = reinterpret_cast<LVITEMW*>(lp);
      if (!item || item->iItem < 0 || !Valid(s, static_cast<size_t>(item->iItem))) return FALSE;
      const Row& r = s->rows[static_cast<size_t>(item->iItem)];
      if (item->mask & LVIF_TEXT) Copy(Cell(r, item->iSubItem), item->pszText, item->cchTextMax);
      if (item->mask & LVIF_PARAM) item->lParam = r.param;
      // Only the bits the caller asked for in stateMask are returned.
      if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lp);
      if (!item || !Valid(s, wp) || !item->pszText || item->cchTextMax <= 0) return 0;
      std::u16string t = Cell(s->rows[wp], item->iSubItem);
      Copy(t, item->pszText, item->cchTextMax);
      // Returns the number of characters copied, not counting the terminator.
      return static_cast<LRESULT>(std::min(t.size(), static_cast<size_t>(item->cchTextMax - 1)));
    }
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->rows.size());
    case LVM_DELETEITEM:
      if (!Valid(s, wp)) return FALSE;
      s->rows.erase(s->rows.begin() + static_cast<std::ptrdiff_t>(wp));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s->rows.clear();
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMW*>(lp);
      if (!item) return FALSE;
      // wp of -1 sets every row through SetRowState directly, skipping the uniqueness step, so
      // each changed row sends its own notification.
      if (static_cast<int>(wp) == -1) {
        for (size_t k = 0; k < s->rows.size() && !w->dead; ++k) SetRowState(w, s, k, item->state, item->stateMask);
        return TRUE;
      }
      if (!Valid(s, wp)) return FALSE;
      ChangeState(w, s, wp, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return Valid(s, wp) ? static_cast<LRESULT>(s->rows[wp].state & static_cast<UINT>(lp)) : 0;
    case LVM_GETNEXTITEM: {
      // Only focus and selection flags filter; with neither, want is zero and the next row after
      // the start matches.
      UINT want = static_cast<UINT>(lp) & (LVNI_FOCUSED | LVNI_SELECTED);
      // A negative wp starts the search at row 0; otherwise it starts just after wp.
      for (size_t k = static_cast<int>(wp) < 0 ? 0 : wp + 1; k < s->rows.size(); ++k)
        if ((s->rows[k].state & want) == want) return static_cast<LRESULT>(k);
      return -1;
    }
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !Valid(s, wp)) return FALSE;
      *r = RowRect(w, wp);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Taking focus can run other handlers first, hence the dead check before the click.
      if (w->style & WS_TABSTOP) SetFocus(h);
      if (!w->dead) Click(w, s, lp, (wp & MK_CONTROL) != 0);
      return 0;
    case WM_KEYDOWN: {
      if (wp != VK_UP && wp != VK_DOWN && wp != VK_HOME && wp != VK_END) return DefaultProcedure(w, msg, wp, lp);
      if (s->rows.empty()) return 0;
      // The current focused row comes from this control's own LVM_GETNEXTITEM search, -1 when
      // none.
      LRESULT cur = SendMessageW(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
      size_t last = s->rows.size() - 1;
      // Home and End jump to the ends; with no focused row any arrow goes to row 0; Up from row 0
      // and Down from the last row stay put.
      size_t to = wp == VK_HOME ? 0 : wp == VK_END ? last : cur < 0 ? 0
                 : wp == VK_UP ? (cur > 0 ? static_cast<size_t>(cur) - 1 : 0)
                               : std::min(last, static_cast<size_t>(cur) + 1);
      // The key press acts like a plain click: other rows lose selection, then the target is
      // selected and focused.
      for (size_t k = 0; k < s->rows.size() && !w->dead; ++k)
        if (k != to) SetRowState(w, s, k, 0, LVIS_SELECTED);
      ChangeState(w, s, to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // Rows are drawn only by the parent in owner-draw mode; otherwise this handler just
      // validates the area.
      if ((w->style & LVS_OWNERDRAWFIXED) && w->parent) {
        LONG height = w->rect.bottom - w->rect.top;
        for (size_t k = 0; k < s->rows.size() && !w->dead; ++k) {
          RECT rc = RowRect(w, k);
          // Stops at the first row starting below the window's height; rows beyond it get no
          // WM_DRAWITEM.
          if (rc.top >= height) break;
          DRAWITEMSTRUCT dis{};
          dis.CtlType = ODT_LISTVIEW;
          dis.CtlID = static_cast<UINT>(w->id);
          dis.itemID = static_cast<UINT>(k);
          dis.itemAction = ODA_DRAWENTIRE;
          dis.itemState = ((s->rows[k].state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                          (s->focus && (s->rows[k].state & LVIS_FOCUSED) ? ODS_FOCUS : 0) |
                          ((w->style & WS_DISABLED) ? ODS_DISABLED : 0);
          dis.hwndItem = h;
          dis.hDC = dc;
          dis.rcItem = rc;
          dis.itemData = static_cast<ULONG_PTR>(s->rows[k].param);
          Send(w->parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
      }
      // The parent's WM_DRAWITEM handlers may have destroyed the window, so painting ends only if
      // its record still exists.
      if (PeekWindowRecord(h)) EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

}  // namespace zwin_internal
