// "SysTabControl32" as a property sheet uses it: text tabs along the top,
// one selected. With TCS_MULTILINE (a property sheet's tabs have it) tabs
// that do not fit the control's width wrap into more rows, each row then
// stretched to the width, and the row holding the selected tab lies next to
// the page; without it they stay in one row and the last are cut. A click on
// another tab sends TCN_SELCHANGING (a non-zero answer keeps the selection),
// selects it, then TCN_SELCHANGE. Programs' TCM_SETCURSEL never notifies;
// Left and Right act as clicks on the neighbouring tab.
#include <algorithm>
#include <string>
#include <vector>

#include "window/wm.h"
#include "zwin/commctrl.h"

namespace zwin_internal {
namespace {

constexpr int kTabHeight = kTabRowHeight;

struct TabState : ControlState {
  std::vector<std::u16string> items;
  int current = -1;
};

// A tab is its caption's width in the control's font and a margin.
LONG TabWidth(const Window* w, const std::u16string& text) {
  SIZE size{};
  HDC dc = GetDC(nullptr);
  if (dc) {
    SelectObject(dc, w->font ? static_cast<HGDIOBJ>(w->font) : GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &size);
    ReleaseDC(nullptr, dc);
  }
  return std::max<LONG>(size.cx, static_cast<LONG>(text.size()) * 6) + 12;
}

// Where each tab lies and how many rows the tabs take.
struct Layout {
  std::vector<RECT> rects;
  int rows = 1;
};

Layout LayOut(const Window* w, const TabState* s) {
  Layout out;
  const size_t n = s->items.size();
  if (n == 0) return out;
  const bool multiline = (w->style & TCS_MULTILINE) != 0;
  const LONG left = 2, right = std::max<LONG>(left, w->rect.right - w->rect.left - 2);
  std::vector<int> rowOf(n);
  std::vector<LONG> x(n), width(n);
  int row = 0;
  LONG at = left;
  for (size_t i = 0; i < n; ++i) {
    width[i] = TabWidth(w, s->items[i]);
    if (multiline && at > left && at + width[i] > right) {
      ++row;
      at = left;
    }
    rowOf[i] = row;
    x[i] = at;
    at += width[i];
  }
  out.rows = row + 1;
  // More than one row: each row stretched to the width, the spare room
  // shared among its tabs (the last takes what the division leaves).
  if (out.rows > 1) {
    for (size_t first = 0; first < n;) {
      size_t last = first;
      LONG used = width[first];
      while (last + 1 < n && rowOf[last + 1] == rowOf[first]) used += width[++last];
      const LONG spare = right - left - used;
      if (spare > 0) {
        const LONG share = spare / static_cast<LONG>(last - first + 1);
        LONG pos = left;
        for (size_t i = first; i <= last; ++i) {
          width[i] += i == last ? spare - share * static_cast<LONG>(last - first) : share;
          x[i] = pos;
          pos += width[i];
        }
      }
      first = last + 1;
    }
  }
  // The selected tab's row at the bottom, next to the page; the rows after
  // it, then those before it, above in turn.
  const int selectedRow = s->current >= 0 && static_cast<size_t>(s->current) < n ? rowOf[s->current] : out.rows - 1;
  out.rects.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int position = (rowOf[i] - selectedRow - 1 + 2 * out.rows) % out.rows;
    out.rects[i] = RECT{x[i], position * kTabHeight, x[i] + width[i], (position + 1) * kTabHeight};
  }
  return out;
}

RECT ItemRect(const Window* w, const TabState* s, int index) {
  return LayOut(w, s).rects[static_cast<size_t>(index)];
}

LONG StripHeight(const Window* w, const TabState* s) { return LayOut(w, s).rows * kTabHeight; }

LRESULT Notify(Window* w, UINT code) {
  Window* parent = w->parent;
  if (!parent) return 0;
  NMHDR h{w->handle, static_cast<UINT_PTR>(w->id), code};
  return Send(parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&h));
}

void Edge(HDC dc, RECT r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

// The panel under the tabs in a raised frame; each tab raised, the current
// one taller, open to the panel and drawn last over its neighbours.
void PaintTab(HDC dc, RECT r, bool current, const std::u16string& text) {
  if (!current) r.top += 2;
  else r = RECT{r.left - 2, r.top, r.right + 2, r.bottom + 1};
  Edge(dc, RECT{r.left, r.top, r.right, r.bottom}, COLOR_BTNFACE);
  Edge(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, COLOR_BTNHIGHLIGHT);
  Edge(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, COLOR_BTNHIGHLIGHT);
  Edge(dc, RECT{r.right - 1, r.top, r.right, r.bottom - (current ? 1 : 0)}, COLOR_3DDKSHADOW);
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void Paint(Window* w, TabState* s, HDC dc) {
  ControlColours(w, WM_CTLCOLORSTATIC, dc);
  LONG cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
  Edge(dc, RECT{0, 0, cx, cy}, COLOR_BTNFACE);
  const Layout layout = LayOut(w, s);
  LONG top = layout.rows * kTabHeight;
  Edge(dc, RECT{0, top, cx, top + 1}, COLOR_BTNHIGHLIGHT);
  Edge(dc, RECT{0, top, 1, cy}, COLOR_BTNHIGHLIGHT);
  Edge(dc, RECT{cx - 1, top, cx, cy}, COLOR_3DDKSHADOW);
  Edge(dc, RECT{0, cy - 1, cx, cy}, COLOR_3DDKSHADOW);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < static_cast<int>(s->items.size()); ++i)
    if (i != s->current) PaintTab(dc, layout.rects[static_cast<size_t>(i)], false, s->items[static_cast<size_t>(i)]);
  if (s->current >= 0 && static_cast<size_t>(s->current) < s->items.size())
    PaintTab(dc, layout.rects[static_cast<size_t>(s->current)], true, s->items[static_cast<size_t>(s->current)]);
}

// A person's choice: the parent may keep the current tab.
void Choose(Window* w, TabState* s, int i) {
  if (i == s->current || i < 0 || i >= static_cast<int>(s->items.size()) || Notify(w, TCN_SELCHANGING)) return;
  if (w->dead) return;
  s->current = i;
  InvalidateRect(w->handle, nullptr, TRUE);
  Notify(w, TCN_SELCHANGE);
}

}  // namespace

LRESULT TabControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<TabState>(w);
  switch (msg) {
    case WM_CREATE:
      w->control = new TabState;
      return 0;
    case TCM_INSERTITEMW: {
      auto* item = reinterpret_cast<const TCITEMW*>(lp);
      if (!s || !item) return -1;
      size_t at = std::min(static_cast<size_t>(wp), s->items.size());
      s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(at),
                      (item->mask & TCIF_TEXT) && item->pszText ? std::u16string(item->pszText) : std::u16string());
      if (s->current >= static_cast<int>(at)) ++s->current;
      if (s->current < 0) s->current = 0;
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM: {
      if (!s || wp >= s->items.size()) return FALSE;
      s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wp));
      if (s->current >= static_cast<int>(s->items.size())) s->current = static_cast<int>(s->items.size()) - 1;
      else if (s->current > static_cast<int>(wp)) --s->current;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETITEMCOUNT:
      return s ? static_cast<LRESULT>(s->items.size()) : 0;
    case TCM_GETCURSEL:
      return s ? s->current : -1;
    case TCM_SETCURSEL: {
      if (!s || wp >= s->items.size()) return -1;
      int old = s->current;
      s->current = static_cast<int>(wp);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!s || !r || wp >= s->items.size()) return FALSE;
      *r = ItemRect(w, s, static_cast<int>(wp));
      return TRUE;
    }
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lp);
      if (!s || !item || wp >= s->items.size()) return FALSE;
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const std::u16string& t = s->items[wp];
        size_t n = std::min(t.size(), static_cast<size_t>(item->cchTextMax - 1));
        t.copy(item->pszText, n);
        item->pszText[n] = 0;
      }
      return TRUE;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (s) Paint(w, s, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (!s) return 0;
      POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      const Layout layout = LayOut(w, s);
      for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
        const RECT& r = layout.rects[static_cast<size_t>(i)];
        if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) continue;
        Choose(w, s, i);
        return 0;
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (!s || (wp != VK_LEFT && wp != VK_RIGHT)) return DefaultProcedure(w, msg, wp, lp);
      Choose(w, s, s->current + (wp == VK_LEFT ? -1 : 1));
      return 0;
    case TCM_GETROWCOUNT:
      return s ? LayOut(w, s).rows : 0;
    case TCM_ADJUSTRECT: {
      // The page area lies under the rows of tabs, inside a 2-pixel border;
      // TRUE turns a page area into the control's rectangle.
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      LONG sign = wp ? -1 : 1;
      r->left += sign * 2;
      r->top += sign * ((s ? StripHeight(w, s) : kTabHeight) + 2);
      r->right -= sign * 2;
      r->bottom -= sign * 2;
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

LONG TabStripHeight(const Window* w) {
  const auto* s = w ? dynamic_cast<const TabState*>(w->control) : nullptr;
  return s ? StripHeight(w, s) : kTabHeight;
}

}  // namespace zwin_internal

namespace zwin::test {

bool SheetTabRect(HWND sheet, int index, RECT* screen) {
  HWND tab = GetDlgItem(sheet, IDC_SHEET_TAB);
  if (!tab || !screen || !SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(screen)))
    return false;
  MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(screen), 2);
  return true;
}

}  // namespace zwin::test
