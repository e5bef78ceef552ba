// Property sheets: a modal dialog of the window manager with a tab per page,
// OK, Cancel, Apply and Help, and the pages as its children. Pages are made
// when first shown; the notifications run in the order programs rely on
// (docs/platform/sheets.md).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "dialogs/dlgbuild.h"
#include "window/wm.h"
#include "zwin/commctrl.h"
#include "zwin/kernel.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"

// A page handle: a copy of the caller's record, dwSize bytes (and never
// less than our own record, so every field reads).
struct PropSheetPage {
  // Record() reinterprets the start of bytes, so the pointer holds only while bytes is not
  // reassigned or resized.
  std::vector<BYTE> bytes;
  PROPSHEETPAGEW* Record() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace zwin_internal {
namespace {

// g_pageLock guards both the live-page set and g_dropped.
std::mutex g_pageLock;
std::set<PropSheetPage*>& LivePages() {
  static auto* pages = new std::set<PropSheetPage*>;  // lives as long as the process
  return *pages;
}
// Counts tabs DropTab removed because their page could not be made; it is read only through
// DroppedSheetPages.
unsigned g_dropped = 0;

// A handle is accepted only while it is in the live set; nullptr is rejected before the lookup.
bool IsLivePage(PropSheetPage* p) {
  std::lock_guard<std::mutex> guard(g_pageLock);
  return p && LivePages().count(p);
}

PropSheetPage* NewPage(const PROPSHEETPAGEW* src) {
  auto* page = new PropSheetPage;
  // Example: a record whose dwSize is smaller than sizeof(PROPSHEETPAGEW) gets a buffer of sizeof
  // bytes, its own bytes first and zeros after. A larger dwSize keeps the caller's extra bytes,
  // which callbacks and the page's WM_INITDIALOG then see through the copy.
  page->bytes.assign(std::max<size_t>(src->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  std::memcpy(page->bytes.data(), src, src->dwSize);
  // The handle joins the live set only after the copy is complete.
  std::lock_guard<std::mutex> guard(g_pageLock);
  LivePages().insert(page);
  return page;
}

void FreePage(PropSheetPage* page) {
  PROPSHEETPAGEW* r = page->Record();
  // PSPCB_RELEASE receives the sheet's copy of the record, matching the PSPCB_ADDREF in
  // CreatePropertySheetPageW. It runs before the erase, while the record is still intact.
  if ((r->dwFlags & PSP_USECALLBACK) && r->pfnCallback) r->pfnCallback(nullptr, PSPCB_RELEASE, r);
  {
    std::lock_guard<std::mutex> guard(g_pageLock);
    LivePages().erase(page);
  }
  delete page;
}

// A page's template bytes and how far they may be read.
const BYTE* PageTemplate(PROPSHEETPAGEW* r, size_t* size) {
  // With PSP_DLGINDIRECT, pResource points straight at the template bytes.
  if (r->dwFlags & PSP_DLGINDIRECT) {
    // No further than its global memory block when it lies in one, else
    // 64 KiB (the caller gives no size, as on Windows).
    DWORD error = GetLastError();
    HGLOBAL g = r->pResource ? GlobalHandle(r->pResource) : nullptr;
    // GlobalHandle fails for memory that is not a global block; restoring the saved error keeps
    // that failure from showing in the caller's last error.
    SetLastError(error);
    *size = g ? GlobalSize(g) : 0x10000;
    return static_cast<const BYTE*>(r->pResource);
  }
  // Otherwise pszTemplate names or numbers an RT_DIALOG resource in hInstance, and the readable
  // size is the resource's size.
  HRSRC found = FindResourceW(reinterpret_cast<HMODULE>(r->hInstance), r->pszTemplate, RT_DIALOG);
  if (!found) return nullptr;
  HGLOBAL g = LoadResource(reinterpret_cast<HMODULE>(r->hInstance), found);
  *size = SizeofResource(reinterpret_cast<HMODULE>(r->hInstance), found);
  return g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
}

// Size (dialog units) and caption of a DLGTEMPLATEEX; false when damaged.
bool TemplateFacts(const BYTE* p, size_t size, SHORT* cx, SHORT* cy, std::u16string* caption) {
  // 26 bytes is the fixed DLGTEMPLATEEX header: version, signature, help id, extended style,
  // style, item count, x, y, cx, cy.
  if (!p || size < 26) return false;
  WORD ver, sig;
  std::memcpy(&ver, p, 2);
  std::memcpy(&sig, p + 2, 2);
  // Only extended templates are accepted; a plain DLGTEMPLATE gives false, which the callers treat
  // as a broken page.
  if (ver != 1 || sig != 0xFFFF) return false;
  std::memcpy(cx, p + 22, 2);
  std::memcpy(cy, p + 24, 2);
  size_t at = 26;
  // Reads one WORD at at and advances; it returns false instead of reading past size.
  auto word = [&](WORD* v) {
    if (at + 2 > size) return false;
    std::memcpy(v, p + at, 2);
    at += 2;
    return true;
  };
  // The menu and the class are each either 0xFFFF followed by an ordinal word, or a
  // zero-terminated UTF-16 string (empty being a lone 0).
  for (int i = 0; i < 2; ++i) {  // menu, class
    WORD first;
    if (!word(&first)) return false;
    if (first == 0xFFFF) {
      if (!word(&first)) return false;
    } else {
      // When the data ends before a zero word, first stays non-zero and the template counts as
      // damaged.
      while (first && word(&first)) {
      }
      if (first) return false;
    }
  }
  caption->clear();
  for (WORD c; word(&c);) {
    if (!c) return true;
    caption->push_back(static_cast<char16_t>(c));
  }
  // Reached only when size ends before the caption's terminator.
  return false;
}

// The length of a DLGTEMPLATEEX, read no further than size; 0 when damaged.
size_t TemplateLength(const BYTE* p, size_t size) {
  size_t at = 0;
  bool ok = true;
  auto word = [&]() -> WORD {
    // Clears ok and yields 0, so the text loops stop and the final test returns 0.
    if (at + 2 > size) return ok = false, 0;
    WORD v;
    std::memcpy(&v, p + at, 2);
    at += 2;
    return v;
  };
  auto text = [&] {
    while (ok && word()) {
    }
  };
  auto nameOrOrd = [&] {
    if (at + 2 > size) return void(ok = false);
    WORD first;
    std::memcpy(&first, p + at, 2);
    // The 4 bytes of an ordinal are skipped unread; the final at <= size test rejects a skip past
    // the end.
    if (first == 0xFFFF) at += 4;
    else text();
  };
  if (size < 26) return 0;
  DWORD style;
  // The style is at offset 12 and the item count at 16 of the extended header.
  std::memcpy(&style, p + 12, 4);
  WORD count;
  std::memcpy(&count, p + 16, 2);
  at = 26;
  nameOrOrd();
  nameOrOrd();
  text();
  // A font block follows only with these styles: point size, weight, italic and charset (6 bytes),
  // then the typeface string.
  if (style & (DS_SETFONT | DS_FIXEDSYS)) {
    at += 6;
    text();
  }
  for (WORD i = 0; ok && i < count; ++i) {
    // Each item starts DWORD-aligned (at 30 rounds to 32), then has 24 fixed bytes before its
    // class and title.
    at = (at + 3) & ~static_cast<size_t>(3);
    at += 24;
    nameOrOrd();
    nameOrOrd();
    // The word counts the item's creation-data bytes, which are skipped.
    WORD extra = word();
    at += extra;
  }
  // Example: header 26, empty menu 2, empty class 2, caption "A" with terminator 4, no font, no
  // items gives 34, returned when size is at least 34.
  return ok && at <= size ? at : 0;
}

// A non-integer pointer is the text itself. An integer loads from inst's string table into 512
// characters, and a failed load gives an empty string.
std::u16string ResourceText(HINSTANCE inst, LPCWSTR text) {
  if (!text) return {};
  if (!IS_INTRESOURCE(text)) return text;
  WCHAR buf[512];
  int n = LoadStringW(inst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buf, 512);
  return std::u16string(buf, static_cast<size_t>(std::max(n, 0)));
}

// One page in one sheet; made and failed never both hold, and failed sticks so a broken page is
// not retried.
struct SheetPage {
  PropSheetPage* page = nullptr;
  HWND window = nullptr;
  bool made = false;
  bool failed = false;
  std::u16string title;
};

struct Sheet {
  DWORD flags = 0;
  std::vector<SheetPage> pages;
  std::vector<int> tabs;  // tab index -> page index
  // -1 until the first ShowPage.
  int current = -1;
  // Always a valid index into pages: PropertySheetW sets out-of-range starts to 0.
  UINT start = 0;
  // Set by any Apply that every made page accepted; PropertySheetW then returns 1.
  bool applied = false;
  bool okDone = false;
  bool startFailed = false;
  // Page windows that sent PSM_CHANGED and no PSM_UNCHANGED since; the set merges duplicates.
  std::set<HWND> changed;
  HWND window = nullptr;
  HWND okButton = nullptr;
  // The area in the sheet's client coordinates where every page is placed; WM_INITDIALOG sets it
  // before any page is made.
  RECT pageArea{};
};

// Dialog-unit page size used only when no page template can be read.
constexpr SHORT kDefaultCx = 212, kDefaultCy = 188;

LRESULT Notify(Sheet* s, HWND page, UINT code, LPARAM lp = 0) {
  // A missing or destroyed page answers 0, which lets PSN_KILLACTIVE and PSN_QUERYCANCEL go ahead.
  if (!page || !IsWindow(page)) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = s->window;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lp;
  // Zeroing DWLP_MSGRESULT first keeps a result left from an earlier message from being read as
  // this one's answer.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Tabs that wrap into more rows than one push the tab control's bottom (and
// with it the page area), the buttons and the sheet's bottom edge down by
// the rows added.
void MakeRoomForTabRows(Sheet* s, HWND tab) {
  // The row count depends on the tabs present, so this runs after every tab is inserted.
  const LRESULT rows = SendMessageW(tab, TCM_GETROWCOUNT, 0, 0);
  if (rows <= 1) return;
  // Example: 3 rows add 2 * kTabRowHeight pixels.
  const LONG extra = static_cast<LONG>(rows - 1) * kTabRowHeight;
  auto grow = [](HWND h, LONG dy) {
    RECT r{};
    GetWindowRect(h, &r);
    // Keeps the position and width and adds dy to the height; a window rect's size is the same in
    // screen or client coordinates.
    SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + dy, SWP_NOMOVE | SWP_NOZORDER);
  };
  grow(tab, extra);
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) {
    HWND button = GetDlgItem(s->window, id);
    if (!button) continue;
    RECT r{};
    GetWindowRect(button, &r);
    // SetWindowPos needs client coordinates, so each button's screen rect is mapped to the sheet;
    // absent Apply or Help buttons are skipped.
    MapWindowPoints(nullptr, s->window, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(button, nullptr, r.left, r.top + extra, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  grow(s->window, extra);
}

HWND CurrentPage(Sheet* s) { return s->current >= 0 ? s->pages[static_cast<size_t>(s->current)].window : nullptr; }

bool MakePage(Sheet* s, int index) {
  SheetPage& sp = s->pages[static_cast<size_t>(index)];
  if (sp.made) return true;
  if (sp.failed) return false;
  PROPSHEETPAGEW* r = sp.page->Record();
  size_t size = 0;
  const BYTE* tpl = PageTemplate(r, &size);
  SHORT cx, cy;
  std::u16string caption;
  bool ok = tpl && TemplateFacts(tpl, size, &cx, &cy, &caption);
  // PSPCB_CREATE answering zero vetoes the page, just as a damaged template does.
  if (ok && (r->dwFlags & PSP_USECALLBACK) && r->pfnCallback && !r->pfnCallback(nullptr, PSPCB_CREATE, r)) ok = false;
  if (ok) {
    // The page is the sheet's child whatever its template says.
    size_t length = TemplateLength(tpl, size);
    // Without a length the style cannot be patched in a copy, so the page fails.
    if (!length) {
      sp.failed = true;
      return false;
    }
    std::vector<BYTE> copy(tpl, tpl + length);
    DWORD style;
    // Only the copy is patched, at the header's style offset 12; the caller's template bytes stay
    // as they were.
    std::memcpy(&style, copy.data() + 12, 4);
    style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | WS_THICKFRAME)) | WS_CHILD |
            DS_CONTROL;
    std::memcpy(copy.data() + 12, &style, 4);
    // lParam is the sheet's copy of the record, so the page's WM_INITDIALOG receives that copy.
    HWND h = CreateDialogIndirectParamW(r->hInstance, copy.data(), s->window, r->pfnDlgProc,
                                        reinterpret_cast<LPARAM>(r));
    // Also checks that the sheet survived the page's WM_INITDIALOG; if not, the page counts as
    // failed.
    if (h && IsWindow(s->window)) {
      sp.window = h;
      sp.made = true;
      // Placed without repainting; ShowPage makes it visible.
      MoveWindow(h, s->pageArea.left, s->pageArea.top, s->pageArea.right - s->pageArea.left,
                 s->pageArea.bottom - s->pageArea.top, FALSE);
      return true;
    }
  }
  sp.failed = true;
  return false;
}

// Drops a page that failed from the tabs.
void DropTab(Sheet* s, int page) {
  auto it = std::find(s->tabs.begin(), s->tabs.end(), page);
  if (it == s->tabs.end()) return;
  // The page's position in tabs is its tab index; deleting it shifts later tabs down in the
  // control and the vector alike. Example: tabs {0,1,2} with page 1 failing becomes {0,2}.
  SendDlgItemMessageW(s->window, IDC_SHEET_TAB, TCM_DELETEITEM, static_cast<WPARAM>(it - s->tabs.begin()), 0);
  s->tabs.erase(it);
  std::lock_guard<std::mutex> guard(g_pageLock);
  ++g_dropped;
}

void SelectTab(Sheet* s, int page) {
  auto it = std::find(s->tabs.begin(), s->tabs.end(), page);
  // TCM_SETCURSEL sends no notifications, so this moves the highlight without any PSN messages; a
  // page with no tab changes nothing.
  if (it != s->tabs.end())
    SendDlgItemMessageW(s->window, IDC_SHEET_TAB, TCM_SETCURSEL, static_cast<WPARAM>(it - s->tabs.begin()), 0);
}

// Shows a page (made first if need be) without asking the current one.
bool ShowPage(Sheet* s, int index) {
  if (!MakePage(s, index)) {
    // The failed page's tab is removed and the highlight returns to the current page's tab.
    DropTab(s, index);
    SelectTab(s, s->current);
    return false;
  }
  HWND old = CurrentPage(s);
  HWND now = s->pages[static_cast<size_t>(index)].window;
  // current changes before PSN_SETACTIVE, so the page can find itself through
  // PSM_GETCURRENTPAGEHWND.
  s->current = index;
  SelectTab(s, index);
  // old equals now when the current page is shown again, as after a PSNRET_INVALID from it.
  if (old && old != now) ShowWindow(old, SW_HIDE);
  ShowWindow(now, SW_SHOW);
  Notify(s, now, PSN_SETACTIVE);
  return true;
}

// A person's page change: the current page may keep itself.
bool ChangePage(Sheet* s, int index) {
  if (index == s->current) return true;
  // A non-zero PSN_KILLACTIVE answer keeps the current page.
  if (Notify(s, CurrentPage(s), PSN_KILLACTIVE)) return false;
  return ShowPage(s, index);
}

// OK (ok true) or Apply: PSN_KILLACTIVE, then PSN_APPLY to every made page.
bool Apply(Sheet* s, bool ok) {
  // The current page validates first; a non-zero answer stops OK and Apply alike.
  if (Notify(s, CurrentPage(s), PSN_KILLACTIVE)) return false;
  for (size_t i = 0; i < s->pages.size(); ++i) {
    SheetPage& sp = s->pages[i];
    if (!sp.made) continue;
    // lParam TRUE tells pages this is OK rather than Apply; pages never made get no PSN_APPLY.
    LRESULT r = Notify(s, sp.window, PSN_APPLY, ok ? TRUE : FALSE);
    // A page may end the sheet while handling PSN_APPLY.
    if (!IsWindow(s->window)) return false;
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
    // PSNRET_INVALID brings the refusing page forward without asking the current one;
    // PSNRET_INVALID_NOCHANGEPAGE stops in place.
    if (r == PSNRET_INVALID) {
      ShowPage(s, static_cast<int>(i));
      return false;
    }
  }
  // Reached only when every made page accepted; applied stays set even if Cancel follows.
  s->applied = true;
  s->changed.clear();
  EnableWindow(GetDlgItem(s->window, ID_APPLY_NOW), FALSE);
  if (ok) {
    s->okDone = true;
    EndDialog(s->window, 1);
  }
  return true;
}

void Cancel(Sheet* s) {
  // A non-zero PSN_QUERYCANCEL keeps the sheet open; otherwise each made page gets PSN_RESET and
  // the dialog returns 0.
  if (Notify(s, CurrentPage(s), PSN_QUERYCANCEL)) return;
  for (SheetPage& sp : s->pages)
    if (sp.made) Notify(s, sp.window, PSN_RESET);
  EndDialog(s->window, 0);
}

bool OwnButton(int id) { return id == IDOK || id == IDCANCEL || id == ID_APPLY_NOW || id == IDHELP; }

INT_PTR CALLBACK SheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // DWLP_USER holds nothing until WM_INITDIALOG stores the Sheet, so the later cases check s.
  auto* s = reinterpret_cast<Sheet*>(GetWindowLongPtrW(h, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Sheet*>(lp);
      SetWindowLongPtrW(h, DWLP_USER, lp);
      s->window = h;
      s->okButton = GetDlgItem(h, IDOK);
      HWND tab = GetDlgItem(h, IDC_SHEET_TAB);
      for (size_t i = 0; i < s->pages.size(); ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = s->pages[i].title.data();
        // Each tab is appended in page order, so tabs starts as 0, 1, 2 and so on.
        SendMessageW(tab, TCM_INSERTITEMW, s->tabs.size(), reinterpret_cast<LPARAM>(&item));
        s->tabs.push_back(static_cast<int>(i));
      }
      MakeRoomForTabRows(s, tab);
      // The pages fill the tab control's display area, inside its frame.
      RECT area{};
      GetWindowRect(tab, &area);
      MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&area), 2);
      // FALSE shrinks the control's rect to the display area under every tab row, so this must
      // follow MakeRoomForTabRows.
      SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
      s->pageArea = area;
      // The start page is made first; the sheet fails without it.
      if (!MakePage(s, static_cast<int>(s->start))) {
        s->startFailed = true;
        // startFailed makes PropertySheetW return -1 whatever DialogBoxIndirectParamW returns.
        EndDialog(h, -1);
        return FALSE;
      }
      ShowPage(s, static_cast<int>(s->start));
      // Focus goes to the page's first tab stop, else to OK; returning FALSE keeps the dialog
      // manager from moving it.
      SetFocus(GetNextDlgTabItem(CurrentPage(s), nullptr, FALSE) ? GetNextDlgTabItem(CurrentPage(s), nullptr, FALSE)
                                                                   : s->okButton);
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      // Only the tab control's notifications are handled here.
      if (!s || !hdr || hdr->idFrom != IDC_SHEET_TAB) return FALSE;
      if (hdr->code == TCN_SELCHANGING) {
        LRESULT keep = Notify(s, CurrentPage(s), PSN_KILLACTIVE);
        // TRUE in DWLP_MSGRESULT tells the tab control to keep its selection.
        SetWindowLongPtrW(h, DWLP_MSGRESULT, keep ? TRUE : FALSE);
        return TRUE;
      }
      if (hdr->code == TCN_SELCHANGE) {
        // The control has already moved its selection; tabs maps the tab index back to a page
        // index.
        int tab = static_cast<int>(SendMessageW(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
        if (tab >= 0 && static_cast<size_t>(tab) < s->tabs.size()) ShowPage(s, s->tabs[static_cast<size_t>(tab)]);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      if (!s) return FALSE;
      int id = LOWORD(wp);
      auto from = reinterpret_cast<HWND>(lp);
      // Commands with no sender (menus, accelerators) and the sheet's own buttons are handled
      // below.
      if (!OwnButton(id) && from && from != h) {
        // A control the page or a program added to the sheet: the page's.
        if (HWND page = CurrentPage(s)) SendMessageW(page, WM_COMMAND, wp, lp);
        return TRUE;
      }
      // Only clicks act; other notifications from the sheet's buttons are swallowed.
      if (HIWORD(wp) != BN_CLICKED) return TRUE;
      switch (id) {
        case IDOK: Apply(s, true); break;
        case IDCANCEL: Cancel(s); break;
        case ID_APPLY_NOW: Apply(s, false); break;
        case IDHELP: Notify(s, CurrentPage(s), PSN_HELP); break;
        default: break;
      }
      return TRUE;
    }
    case PSM_PRESSBUTTON:
      if (!s) return FALSE;
      switch (wp) {
        case PSBTN_OK: Apply(s, true); break;  // whatever id the OK button has now
        case PSBTN_APPLYNOW:
          // A program's press of Apply acts only while the button is enabled.
          if (IsWindowEnabled(GetDlgItem(h, ID_APPLY_NOW))) Apply(s, false);
          break;
        case PSBTN_CANCEL: Cancel(s); break;
        case PSBTN_HELP: Notify(s, CurrentPage(s), PSN_HELP); break;
        default: break;
      }
      return TRUE;
    case PSM_CHANGED:
      if (!s) return FALSE;
      s->changed.insert(reinterpret_cast<HWND>(wp));
      EnableWindow(GetDlgItem(h, ID_APPLY_NOW), TRUE);
      return TRUE;
    case PSM_UNCHANGED:
      if (!s) return FALSE;
      s->changed.erase(reinterpret_cast<HWND>(wp));
      // Apply stays enabled while any page still reports changes.
      if (s->changed.empty()) EnableWindow(GetDlgItem(h, ID_APPLY_NOW), FALSE);
      return TRUE;
    case PSM_GETCURRENTPAGEHWND:
      SetWindowLongPtrW(h, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(s ? CurrentPage(s) : nullptr));
      return TRUE;
    case PSM_GETTABCONTROL:
      SetWindowLongPtrW(h, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetDlgItem(h, IDC_SHEET_TAB)));
      return TRUE;
    case PSM_SETCURSEL: {
      if (!s) return FALSE;
      int index = static_cast<int>(wp);
      // A page handle in lp, when it matches a sheet page, wins over the index in wp.
      if (lp) {
        for (size_t i = 0; i < s->pages.size(); ++i)
          if (s->pages[i].page == reinterpret_cast<PropSheetPage*>(lp)) index = static_cast<int>(i);
      }
      // Goes through ChangePage, so the current page may refuse; TRUE only when the new page was
      // shown.
      bool ok = index >= 0 && static_cast<size_t>(index) < s->pages.size() && ChangePage(s, index);
      SetWindowLongPtrW(h, DWLP_MSGRESULT, ok ? TRUE : FALSE);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace
}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer) {
  // Records under the version-1 size or over 0x10000 bytes are refused before anything is copied.
  if (!constPropSheetPagePointer || constPropSheetPagePointer->dwSize < PROPSHEETPAGEW_V1_SIZE ||
      constPropSheetPagePointer->dwSize > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PropSheetPage* page = NewPage(constPropSheetPagePointer);
  PROPSHEETPAGEW* r = page->Record();
  // Each handle gets one PSPCB_ADDREF here and one PSPCB_RELEASE in FreePage.
  if ((r->dwFlags & PSP_USECALLBACK) && r->pfnCallback) r->pfnCallback(nullptr, PSPCB_ADDREF, r);
  return page;
}

ZWINAPI BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPage) {
  // Unknown or already freed handles fail instead of being freed twice.
  if (!IsLivePage(hPage)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FreePage(hPage);
  return TRUE;
}

ZWINAPI INT_PTR PropertySheetW(LPCPROPSHEETHEADERW lppsph) {
  if (!lppsph || lppsph->dwSize < PROPSHEETHEADERW_V1_SIZE || lppsph->nPages == 0 || lppsph->nPages > 100 ||
      !lppsph->phpage || (lppsph->dwFlags & PSH_MODELESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  Sheet sheet;
  sheet.flags = lppsph->dwFlags;
  // The sheet owns its pages: records are copied, handles taken.
  bool bad = false;
  // With PSH_PROPSHEETPAGE, ppsp holds records one after another, so walk steps by each record's
  // own dwSize.
  const BYTE* walk = reinterpret_cast<const BYTE*>(lppsph->ppsp);
  for (UINT i = 0; i < lppsph->nPages; ++i) {
    SheetPage sp;
    if (lppsph->dwFlags & PSH_PROPSHEETPAGE) {
      auto* r = reinterpret_cast<const PROPSHEETPAGEW*>(walk);
      sp.page = CreatePropertySheetPageW(r);
      if (sp.page) walk += r->dwSize;
    } else {
      HPROPSHEETPAGE p = lppsph->phpage[i];
      sp.page = IsLivePage(p) ? p : nullptr;
    }
    if (!sp.page) {
      bad = true;
      break;
    }
    sheet.pages.push_back(std::move(sp));
  }
  // Frees every collected page, copies and passed-in handles alike, each with its PSPCB_RELEASE.
  auto release = [&] {
    for (SheetPage& sp : sheet.pages) FreePage(sp.page);
  };
  if (bad) {
    release();
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // With PSH_USEPSTARTPAGE or an out-of-range nStartPage, the sheet starts on page 0.
  sheet.start = (lppsph->dwFlags & PSH_USEPSTARTPAGE) || lppsph->nStartPage >= sheet.pages.size() ? 0
                                                                                                   : lppsph->nStartPage;

  // Titles and the largest page.
  SHORT cx = kDefaultCx, cy = kDefaultCy;
  bool sized = false;
  for (SheetPage& sp : sheet.pages) {
    PROPSHEETPAGEW* r = sp.page->Record();
    size_t size = 0;
    const BYTE* tpl = PageTemplate(r, &size);
    SHORT pcx, pcy;
    std::u16string caption;
    if (tpl && TemplateFacts(tpl, size, &pcx, &pcy, &caption)) {
      // The first readable template replaces the defaults rather than raising them. Example: pages
      // of 150x100 and 180x90 give 180x100.
      cx = sized ? std::max(cx, pcx) : pcx;
      cy = sized ? std::max(cy, pcy) : pcy;
      sized = true;
    }
    // Tab text is the PSP_USETITLE title, else the template's caption.
    sp.title = (r->dwFlags & PSP_USETITLE) ? ResourceText(r->hInstance, r->pszTitle) : caption;
  }
  std::u16string caption = ResourceText(lppsph->hInstance, lppsph->pszCaption);
  if (lppsph->dwFlags & PSH_PROPTITLE) caption += u" Properties";

  // The frame: tabs, the page area, the buttons in a row at the bottom right.
  SHORT width = static_cast<SHORT>(cx + 16);
  SHORT buttonsY = static_cast<SHORT>(cy + 30);
  DialogBuilder b(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                  (lppsph->dwFlags & PSH_NOCONTEXTHELP) ? 0 : WS_EX_CONTEXTHELP, 0, 0, width,
                  static_cast<SHORT>(buttonsY + 20), caption);
  // Tabs that do not fit the width wrap into more rows, as a property
  // sheet's tabs do.
  b.Control(IDC_SHEET_TAB, 0, u"SysTabControl32", u"", WS_TABSTOP | WS_GROUP | TCS_MULTILINE, 4, 4, static_cast<SHORT>(cx + 8),
            static_cast<SHORT>(cy + 22));
  struct Button {
    int id;
    const char16_t* text;
    bool shown;
  } buttons[] = {{IDOK, u"OK", true},
                 {IDCANCEL, u"Cancel", true},
                 {ID_APPLY_NOW, u"&Apply", !(lppsph->dwFlags & PSH_NOAPPLYNOW)},
                 {IDHELP, u"Help", (lppsph->dwFlags & PSH_HASHELP) != 0}};
  int count = 0;
  for (const Button& bt : buttons) count += bt.shown;
  // Buttons are 50 wide on a 54 stride, right-aligned. Three buttons in width 228 start at 62 and
  // the last ends at 220.
  SHORT x = static_cast<SHORT>(width - 4 - count * 54);
  for (const Button& bt : buttons) {
    if (!bt.shown) continue;
    // OK is the default button and starts a group; Apply starts disabled until a PSM_CHANGED.
    DWORD style = (bt.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (bt.id == IDOK ? WS_GROUP : 0) |
                  (bt.id == ID_APPLY_NOW ? WS_DISABLED : 0);
    b.Control(static_cast<DWORD>(bt.id), kButtonClass, u"", bt.text, style, x, buttonsY, 50, 14);
    x = static_cast<SHORT>(x + 54);
  }
  // sheet lives on this frame for the whole modal loop that SheetProc reads it in.
  INT_PTR r = DialogBoxIndirectParamW(lppsph->hInstance, b.Bytes().data(), lppsph->hwndParent, SheetProc,
                                      reinterpret_cast<LPARAM>(&sheet));
  release();
  // Returns -1 when the dialog or its start page failed, 1 when any Apply succeeded, else 0.
  if (r == -1 || sheet.startFailed) return -1;
  return sheet.applied ? 1 : 0;
}

namespace zwin {

HPROPSHEETPAGE SheetCreatePage(LPCPROPSHEETPAGEW page) { return CreatePropertySheetPageW(page); }
BOOL SheetDestroyPage(HPROPSHEETPAGE page) { return DestroyPropertySheetPage(page); }
INT_PTR SheetRun(LPCPROPSHEETHEADERW header) { return PropertySheetW(header); }

}  // namespace zwin

namespace zwin::test {

unsigned DroppedSheetPages() {
  // Read under the lock DropTab increments it under.
  std::lock_guard<std::mutex> guard(g_pageLock);
  return g_dropped;
}

}  // namespace zwin::test
