// "SysTabControl32" as a property sheet uses it: a row of text tabs along
// the top, one selected. A click on another tab sends TCN_SELCHANGING (a
// non-zero answer keeps the selection), selects it, then TCN_SELCHANGE.
// Programs' TCM_SETCURSEL never notifies.
#include <algorithm>
#include <string>
#include <vector>

#include "window/wm.h"
#include "zwin/sheets.h"

namespace zwin_internal {
namespace {

constexpr int kTabHeight = 20;

struct TabState : ControlState {
  std::vector<std::u16string> items;
  int current = -1;
};

RECT ItemRect(const TabState* s, int index) {
  LONG x = 2;
  for (int i = 0; i < index; ++i) x += static_cast<LONG>(s->items[static_cast<size_t>(i)].size()) * 6 + 12;
  LONG width = static_cast<LONG>(s->items[static_cast<size_t>(index)].size()) * 6 + 12;
  return RECT{x, 0, x + width, kTabHeight};
}

LRESULT Notify(Window* w, UINT code) {
  Window* parent = w->parent;
  if (!parent) return 0;
  NMHDR h{w->handle, static_cast<UINT_PTR>(w->id), code};
  return Send(parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&h));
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
      *r = ItemRect(s, static_cast<int>(wp));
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
    case WM_LBUTTONDOWN: {
      if (!s) return 0;
      POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
        RECT r = ItemRect(s, i);
        if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) continue;
        if (i == s->current || Notify(w, TCN_SELCHANGING)) return 0;
        if (w->dead) return 0;
        s->current = i;
        InvalidateRect(h, nullptr, TRUE);
        Notify(w, TCN_SELCHANGE);
        return 0;
      }
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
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
