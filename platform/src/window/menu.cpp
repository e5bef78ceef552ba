// Menus: records made from the standard menu template, and TrackPopupMenu's
// modal loop over a popup window of class "#32768" (one row of 20 pixels
// per item). The menu takes the keyboard while open: arrows, Enter, Esc.
#include <algorithm>
#include <cstring>
#include <set>

#include "window/wm.h"
#include "zwin/resource.h"

namespace zwin_internal {
namespace {

// Every row is this tall, both when the popup is sized and painted and when a mouse point is
// turned into a row: y 45 falls in row 45 / 20 = 2.
constexpr LONG kRowHeight = 20;
// The popup has this width whatever its items hold; longer text is cut off at the row's right edge
// less 4 pixels.
constexpr LONG kMenuWidth = 160;

// One entry of a menu; a popup entry owns its submenu through sub, which Free releases with its
// parent.
struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  std::u16string text;
  struct Menu* sub = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

// Guards only the set of live menus; the item lists are read and changed without it.
std::mutex g_lock;
// Live menus; a handle is the record's address, checked against this set.
std::set<Menu*>& Menus() {
  // Allocated and never deleted, so the set stays usable during static destruction at exit.
  static auto* menus = new std::set<Menu*>;
  return *menus;
}

// Turns a handle back into its record only when the address is in the live set, so a destroyed or
// made-up handle gives null with ERROR_INVALID_MENU_HANDLE instead of being dereferenced.
Menu* Find(HMENU h) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto* m = reinterpret_cast<Menu*>(h);
  if (!m || !Menus().count(m)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return m;
}

Menu* NewMenu() {
  auto* m = new Menu;
  std::lock_guard<std::mutex> lock(g_lock);
  Menus().insert(m);
  return m;
}

// Frees submenus depth first, then the record. Each record leaves the live set before it is
// deleted, so Find never returns freed memory.
void Free(Menu* m) {
  for (MenuItem& it : m->items)
    if (it.sub) Free(it.sub);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Menus().erase(m);
  }
  delete m;
}

// One level of the template; false when it runs past the data.
bool Parse(const BYTE* p, size_t size, size_t* at, Menu* m, int depth) {
  // Nesting deeper than eight levels is treated as bad data, which bounds the recursion.
  if (depth > 8) return false;
  for (;;) {
    // Reads the next 16-bit word at *at and advances two bytes; false when fewer than two bytes
    // remain.
    auto word = [&](WORD* v) {
      if (*at + 2 > size) return false;
      std::memcpy(v, p + *at, 2);
      *at += 2;
      return true;
    };
    MenuItem it;
    WORD flags, id = 0;
    if (!word(&flags)) return false;
    // Popup entries carry no command id in the template, so the id word is read only for plain
    // items.
    if (!(flags & MF_POPUP) && !word(&id)) return false;
    // The text runs as 16-bit characters up to a zero word.
    for (;;) {
      WORD c;
      if (!word(&c)) return false;
      if (!c) break;
      it.text += static_cast<char16_t>(c);
    }
    // MF_END only marks the last entry of a level and is not kept as item state.
    it.flags = flags & ~static_cast<UINT>(MF_END);
    it.id = id;
    // A plain entry with id 0 and an empty string becomes a separator.
    if (!(flags & MF_POPUP) && id == 0 && it.text.empty()) it.flags |= MF_SEPARATOR;
    // The item is pushed before its submenu is parsed, so if parsing fails, freeing the root still
    // reaches the partly filled submenu.
    if (flags & MF_POPUP) {
      it.sub = NewMenu();
      m->items.push_back(it);
      if (!Parse(p, size, at, it.sub, depth + 1)) return false;
    } else {
      m->items.push_back(it);
    }
    // Returns after the entry flagged MF_END; for a popup entry this happens only after its whole
    // submenu is read, so *at then points past it.
    if (flags & MF_END) return true;
  }
}

// The item by command (searched through submenus) or by position.
MenuItem* Item(Menu* m, UINT which, UINT flags) {
  // By position only this level is looked at: in a three-item menu, 2 is the last item and 3 gives
  // null. By command the search goes depth first through submenus and returns the first plain,
  // non-separator item with that id.
  if (flags & MF_BYPOSITION) return which < m->items.size() ? &m->items[which] : nullptr;
  for (MenuItem& it : m->items) {
    if (!it.sub && !(it.flags & MF_SEPARATOR) && it.id == which) return &it;
    if (it.sub)
      if (MenuItem* found = Item(it.sub, which, flags)) return found;
  }
  return nullptr;
}

// The open popup of this process (one at a time, as on Windows).
struct Tracking {
  HWND window = nullptr;
  Menu* menu = nullptr;
  // Index of the highlighted row, -1 for none; arrow keys and mouse moves can also put it on
  // separators and greyed rows.
  int hot = -1;
  // Set when the loop must end, whether or not something was chosen.
  bool done = false;
  bool rightButton = false;  // TPM_RIGHTBUTTON: the right button chooses too
  // Command id of the chosen item; 0 means nothing was chosen, so an item with id 0 reads as
  // dismissed.
  int chosen = 0;
};
// Points at a TrackPopupMenu stack frame only while its loop runs; the window procedure and the
// test helpers reach the open menu through it.
Tracking* g_tracking = nullptr;

// Popup entries, separators and greyed or disabled items cannot end the menu with a command.
bool Choosable(const MenuItem& it) { return !it.sub && !(it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)); }

int RowAt(Window* w, LPARAM lp) {
  // Coordinates are read as signed 16-bit values, so points left of or above the popup come out
  // negative and fall outside instead of wrapping to large numbers.
  LONG x = static_cast<SHORT>(LOWORD(lp)), y = static_cast<SHORT>(HIWORD(lp));
  if (x < 0 || x >= w->rect.right - w->rect.left || y < 0) return -1;
  int row = static_cast<int>(y / kRowHeight);
  // A point below the last row, such as y 70 in a three-row menu, gives row 3 and so -1.
  return g_tracking && row < static_cast<int>(g_tracking->menu->items.size()) ? row : -1;
}

// Gets every message taken during the loop. Keyboard messages are handled whatever window they
// were aimed at, so the owner sees no keys while the menu is open.
void Handle(Tracking* t, const MSG& m) {
  Window* w = PeekWindowRecord(t->window);
  switch (m.message) {
    case WM_KEYDOWN: {
      int n = static_cast<int>(t->menu->items.size());
      // Esc ends with nothing chosen. Down and Up wrap round, so Up from row 0 of three goes to
      // row 2. Enter chooses only when the hot row is choosable.
      if (m.wParam == VK_ESCAPE) t->done = true;
      else if (m.wParam == VK_DOWN && n) t->hot = (t->hot + 1) % n;
      else if (m.wParam == VK_UP && n) t->hot = (t->hot + n - 1) % n;
      else if (m.wParam == VK_RETURN && t->hot >= 0 && Choosable(t->menu->items[static_cast<size_t>(t->hot)])) {
        t->chosen = static_cast<int>(t->menu->items[static_cast<size_t>(t->hot)].id);
        t->done = true;
      }
      return;
    }
    case WM_MOUSEMOVE:
      if (w && m.hwnd == t->window) t->hot = RowAt(w, m.lParam);
      return;
    // Presses only dismiss, when they land outside the popup or below its rows; a press on a row
    // waits for its release, which does the choosing.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (!w || m.hwnd != t->window || RowAt(w, m.lParam) < 0) t->done = true;  // a press elsewhere dismisses
      return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      if (!w || m.hwnd != t->window) return;
      // Without TPM_RIGHTBUTTON the release of the press that opened a
      // context menu chooses nothing.
      if (m.message == WM_RBUTTONUP && !t->rightButton) return;
      int row = RowAt(w, m.lParam);
      if (row >= 0 && Choosable(t->menu->items[static_cast<size_t>(row)])) {
        t->chosen = static_cast<int>(t->menu->items[static_cast<size_t>(row)].id);
        t->done = true;
      }
      return;  // a greyed item cannot be chosen: the menu stays
    }
    case WM_CLOSE:
      if (m.hwnd == t->window) t->done = true;
      return;
    // Everything else, such as paint and timers of other windows, goes on as in a normal loop.
    default:
      TranslateMessage(&m);
      DispatchMessageW(&m);
      return;
  }
}

}  // namespace

// One row per item on the menu colour: the hot row highlighted, greyed
// items in grey, a separator as a line across the middle.
void PaintMenu(HWND h, const Tracking& t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT all{};
  GetClientRect(h, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < t.menu->items.size(); ++i) {
    const MenuItem& it = t.menu->items[i];
    const LONG top = static_cast<LONG>(i) * kRowHeight;
    RECT row{all.left, top, all.right, top + kRowHeight};
    if (it.flags & MF_SEPARATOR) {
      // The separator is a 1-pixel line inset 2 pixels on each side; with 20-pixel rows it runs
      // from top + 10 to top + 11.
      RECT line{row.left + 2, top + kRowHeight / 2, row.right - 2, top + kRowHeight / 2 + 1};
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
      continue;
    }
    const bool greyed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    // A greyed row is never highlighted, even when it is hot.
    const bool hot = static_cast<int>(i) == t.hot && !greyed;
    if (hot) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    // Text starts 20 pixels in and stops 4 pixels before the right edge; the u16string is passed
    // as wide text since both use 16-bit units.
    RECT text{row.left + 20, row.top, row.right - 4, row.bottom};
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(it.text.c_str()), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS);
  }
  SelectObject(dc, oldFont);
  EndPaint(h, &ps);
}

LRESULT MenuWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Paints only the popup of the current TrackPopupMenu; any other window of this class falls
  // through to DefWindowProcW.
  if (msg == WM_PAINT && g_tracking && g_tracking->window == h) {
    PaintMenu(h, *g_tracking);
    return 0;
  }
  // Closing the tracked popup ends the loop instead of destroying the window; TrackPopupMenu
  // destroys it after the loop. WM_CLOSE to an untracked popup is swallowed too.
  if (msg == WM_CLOSE) {
    if (g_tracking && g_tracking->window == h) g_tracking->done = true;
    return 0;
  }
  // Clicking the popup leaves the owner window active.
  if (msg == WM_MOUSEACTIVATE) return 3;  // MA_NOACTIVATE
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
  HRSRC r = FindResourceW(reinterpret_cast<HMODULE>(hInstance), lpMenuName, RT_MENU);
  if (!r) return nullptr;
  auto* p = static_cast<const BYTE*>(LockResource(LoadResource(reinterpret_cast<HMODULE>(hInstance), r)));
  DWORD size = SizeofResource(reinterpret_cast<HMODULE>(hInstance), r);
  // The header is a version word and an offset word. Items start after the 4-byte header plus that
  // offset, so offset 0 puts the first item at byte 4.
  size_t at = 4;
  // The record exists before the checks, so every failure path frees it, and any submenus parsed
  // so far, through one Free.
  Menu* m = NewMenu();
  WORD version = 0, offset = 0;
  if (p && size >= 4) {
    std::memcpy(&version, p, 2);
    std::memcpy(&offset, p + 2, 2);
    at = 4 + offset;
  }
  // Only version 0 templates are accepted; a null resource or one under 4 bytes fails the same
  // way.
  if (!p || size < 4 || version != 0 || !Parse(p, size, &at, m, 0)) {
    Free(m);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return reinterpret_cast<HMENU>(m);
}

ZWINAPI HMENU GetSubMenu(HMENU hMenu, int nPos) {
  Menu* m = Find(hMenu);
  // Gives null both for bad positions and for plain items, since only popup entries have a sub
  // record.
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
  return reinterpret_cast<HMENU>(m->items[static_cast<size_t>(nPos)].sub);
}

ZWINAPI int GetMenuItemCount(HMENU hMenu) {
  Menu* m = Find(hMenu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

ZWINAPI UINT GetMenuItemID(HMENU hMenu, int nPos) {
  Menu* m = Find(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<size_t>(nPos)];
  // Popup entries report -1 as their id.
  return it.sub ? static_cast<UINT>(-1) : it.id;
}

ZWINAPI UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  Menu* m = Find(hMenu);
  MenuItem* it = m ? Item(m, uId, uFlags) : nullptr;
  // The stored flags: MF_POPUP and MF_SEPARATOR from the template, plus MF_CHECKED or the grey
  // bits set later. Gives -1 when the item is not found.
  return it ? it->flags : static_cast<UINT>(-1);
}

ZWINAPI BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  Menu* m = Find(hMenu);
  MenuItem* it = m ? Item(m, uIDEnableItem, uEnable) : nullptr;
  // A missing item gives -1; otherwise the previous MF_GRAYED and MF_DISABLED bits are returned.
  if (!it) return -1;
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Only the grey and disabled bits of uEnable are applied; MF_BYPOSITION and other bits only
  // steer the lookup.
  it->flags = (it->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

ZWINAPI DWORD CheckMenuItem(HMENU hmenu, UINT uIDCheckItem, UINT uCheck) {
  Menu* m = Find(hmenu);
  MenuItem* it = m ? Item(m, uIDCheckItem, uCheck) : nullptr;
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->flags & MF_CHECKED;
  // Only MF_CHECKED is taken from uCheck; the return value is the previous check bit.
  it->flags = (it->flags & ~static_cast<UINT>(MF_CHECKED)) | (uCheck & MF_CHECKED);
  return old;
}

ZWINAPI BOOL DestroyMenu(HMENU hMenu) {
  Menu* m = Find(hMenu);
  if (!m) return FALSE;
  // Frees the whole tree under the handle, so handles to its submenus stop being valid too.
  Free(m);
  return TRUE;
}

ZWINAPI BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  Menu* m = Find(hMenu);
  if (!m) return FALSE;
  if (!FindWindowRecord(hWnd)) return FALSE;
  // One popup per process: a second call while one is open fails.
  if (g_tracking) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  if (!(uFlags & TPM_NONOTIFY)) SendMessageW(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  // The owner's WM_INITMENUPOPUP handler may destroy the menu or the window, so both are checked
  // again before m is used.
  if (!Find(hMenu) || !IsWindow(hWnd)) return FALSE;
  // Five items give a 100-pixel popup; an empty menu gives height 0.
  LONG height = kRowHeight * static_cast<LONG>(m->items.size());
  HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"#32768", u"", WS_POPUP, x, y, kMenuWidth, height,
                               hWnd, nullptr, nullptr, nullptr);
  if (!popup) return FALSE;
  ShowWindow(popup, SW_SHOWNA);
  Tracking t;
  t.window = popup;
  t.menu = m;
  t.rightButton = (uFlags & TPM_RIGHTBUTTON) != 0;
  g_tracking = &t;
  // Capture sends every mouse message to the popup, which is how a press elsewhere reaches Handle
  // and dismisses the menu.
  SetCapture(popup);
  EnterModal();
  // The loop also ends when something it dispatches destroys the popup or the owner.
  while (!t.done && IsWindow(popup) && IsWindow(hWnd)) {
    MSG msg;
    if (TakeMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // A quit taken here is put back, so the caller's loop still sees it after the menu closes.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      Handle(&t, msg);
    } else {
      // Lets the test script act, or, once the script has ended, escalates until the menu closes.
      RunIdle(popup);
    }
  }
  LeaveModal();
  // Cleared before returning, since t lives in this stack frame.
  g_tracking = nullptr;
  if (GetCapture() == popup) ReleaseCapture();
  if (IsWindow(popup)) DestroyWindow(popup);
  // Dismissing is not an error: zero is returned with the last error cleared.
  if (!t.chosen) {
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  if (uFlags & TPM_RETURNCMD) return t.chosen;
  // The command reaches the owner later through its queue, not during this call.
  PostMessageW(hWnd, WM_COMMAND, static_cast<WPARAM>(t.chosen), 0);
  return TRUE;
}

namespace zwin::test {

HWND OpenMenuWindow() { return g_tracking ? g_tracking->window : nullptr; }

// Screen rectangle of one row: with the popup's top at 100, row 2 spans 140 to 160. False when no
// menu is open or the position is out of range.
bool MenuItemRect(int position, RECT* screen) {
  if (!g_tracking || position < 0 || static_cast<size_t>(position) >= g_tracking->menu->items.size()) return false;
  RECT r{};
  GetWindowRect(g_tracking->window, &r);
  *screen = RECT{r.left, r.top + position * kRowHeight, r.right, r.top + (position + 1) * kRowHeight};
  return true;
}

}  // namespace zwin::test
