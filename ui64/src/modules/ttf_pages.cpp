// The font-substitution module's window half: list 2385 is the working copy
// of the substitution table while the page is open; every change of a
// substitute rebuilds and installs the whole table.
#include "modules/ttf_pages.h"

#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "modules/watermark_window.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

// Page ids: the substitution tab and the document dialog. Control ids: the two face labels and the
// Default button.
constexpr WORD kTtfPage = 1009;
constexpr WORD kUserTtfDialog = 4004;
constexpr WORD kFaceShown = 2383;
constexpr WORD kFaceShownUser = 2291;
constexpr WORD kDefaultButton = 2386;
// Faces are padded with blanks to this width. The " > " separator then fills positions 31 to 33,
// so the device part starts at kSubstDeviceAt.
constexpr int kPaddedFace = 31;

// A line only when it fits the buffer (the list's length asked first).
bool ReadLine(HWND list, LRESULT row, WCHAR* line, int chars) {
  // Asking for the length first keeps LB_GETTEXT from writing past line. A line that needs chars
  // or more characters, a negative row or a missing list reads as absent.
  if (!list || row < 0) return false;
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (length < 0 || length >= chars) return false;
  return SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(line)) >= 0;
}

int Length(const WCHAR* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// Exact, case-sensitive comparison up to both terminators.
bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The first 32 characters without trailing blanks.
void FacePart(const WCHAR* line, WCHAR* face) {
  // Takes at most kSubstFacePart characters, which covers the 31-character padded face and the
  // first blank of the separator, then strips trailing blanks. "Arial" padded to 31 comes back as
  // "Arial". face needs kSubstFacePart + 1 characters.
  int n = 0;
  while (n < kSubstFacePart && line[n]) face[n] = line[n], ++n;
  while (n > 0 && face[n - 1] == u' ') --n;
  face[n] = 0;
}

// The device part, or null for a line too short to have one.
const WCHAR* DevicePart(const WCHAR* line) { return Length(line) >= kSubstDeviceAt ? line + kSubstDeviceAt : nullptr; }

void CopyName(WCHAR* target, const WCHAR* source) {
  // Copies at most kFontNameChars - 1 characters and zero-fills the rest. target must hold
  // kFontNameChars characters, and no stale characters stay behind the name.
  int n = 0;
  while (n < kFontNameChars - 1 && source[n]) target[n] = source[n], ++n;
  while (n < kFontNameChars) target[n++] = 0;
}

// The window of a control on the page, looked up by id; null when the control or its window is
// missing.
HWND ListOf(SettingsContext* context, PageRecord* page, WORD id) {
  ControlRecord* control = ControlFindById(context, page, id);
  return control ? control->window : nullptr;
}

// The face goes to both face labels, whichever of them the open page has.
void ShowFace(PageRecord* page, const WCHAR* line) {
  if (!page->window) return;
  WCHAR face[kSubstFacePart + 1] = {};
  FacePart(line, face);
  SetDlgItemTextW(page->window, kFaceShown, face);
  SetDlgItemTextW(page->window, kFaceShownUser, face);
}

void PageChanged(PageRecord* page) {
  // Tells the property sheet that the page changed, which enables its Apply button.
  if (page->window) SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

// Redraw is off while the list is cleared and refilled; FontEnumProc adds one built line per
// TrueType face through the shared line buffer. Then row 0 is selected and shown, and the
// printer-font list is scrolled to the top with no selection. Returns 1 even without a window.
INT_PTR FillSubstList(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  HWND list = control->window;
  if (!list) return 1;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  WCHAR line[kSubstLineChars] = {};
  HWND desktop = GetDesktopWindow();
  if (HDC dc = GetDC(desktop)) {
    FontEnumContext enumeration = {context, control, line};
    EnumFontFamiliesW(dc, nullptr, &FontEnumProc, reinterpret_cast<LPARAM>(&enumeration));
    ReleaseDC(desktop, dc);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  if (ReadLine(list, 0, line, kSubstLineChars)) ShowFace(page, line);
  if (HWND fonts = ListOf(context, page, kDeviceFontList)) {
    SendMessageW(fonts, LB_SETTOPINDEX, 0, 0);
    SendMessageW(fonts, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

// Lists the printer's fonts in index order, skipping names that begin with '@'.
INT_PTR FillDeviceFontList(SettingsContext* context, ControlRecord* control) {
  HWND list = control->window;
  if (!list) return 1;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  WCHAR name[kFontNameChars + 1] = {};
  const int count = GetPrinterFontCount(context);
  for (int i = 0; i < count; ++i) {
    GetPrinterFontName(context, i, name);
    if (name[0] != u'@') SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

// The first row of the printer-font list whose text is the name, or -1.
LRESULT FindDeviceFont(HWND fonts, const WCHAR* name) {
  // The first match wins; rows too long to read are passed over.
  const LRESULT rows = SendMessageW(fonts, LB_GETCOUNT, 0, 0);
  WCHAR text[kSubstLineChars] = {};
  for (LRESULT i = 0; i < rows; ++i)
    if (ReadLine(fonts, i, text, kSubstLineChars) && SameText(text, name)) return i;
  return -1;
}

// Shows the selected face and selects its substitute in the printer-font list. A substitute that
// is not in that list selects row -1, which clears the selection. A disabled list is also scrolled
// so the found row is visible.
INT_PTR SubstSelected(SettingsContext* context, PageRecord* page, HWND list) {
  WCHAR line[kSubstLineChars] = {};
  if (!ReadLine(list, SendMessageW(list, LB_GETCURSEL, 0, 0), line, kSubstLineChars)) return 1;
  ShowFace(page, line);
  HWND fonts = ListOf(context, page, kDeviceFontList);
  const WCHAR* device = DevicePart(line);
  if (!fonts || !device) return 1;
  const LRESULT row = FindDeviceFont(fonts, device);
  SendMessageW(fonts, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  if (!IsWindowEnabled(fonts) && row >= 0) SendMessageW(fonts, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  return 1;
}

// The selected face's substitute becomes the selected printer font.
INT_PTR DeviceFontChosen(SettingsContext* context, PageRecord* page, HWND fonts) {
  HWND list = ListOf(context, page, kSubstList);
  const LRESULT at = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : -1;
  const LRESULT chosen = SendMessageW(fonts, LB_GETCURSEL, 0, 0);
  WCHAR old[kSubstLineChars] = {};
  WCHAR font[kSubstLineChars] = {};
  // A missing selection, an unreadable line or a line without a device part leaves everything
  // unchanged.
  if (at < 0 || chosen < 0 || !ReadLine(list, at, old, kSubstLineChars) || !DevicePart(old) ||
      !ReadLine(fonts, chosen, font, kSubstLineChars))
    return 1;
  WCHAR line[kSubstLineChars] = {};
  // The new line keeps the first kSubstDeviceAt characters of the old one (face, padding and
  // separator) and takes the chosen font as its device part, cut to fit.
  for (int i = 0; i < kSubstDeviceAt; ++i) line[i] = old[i];
  for (int i = 0; font[i] && kSubstDeviceAt + i < kSubstLineChars - 1; ++i) line[kSubstDeviceAt + i] = font[i];
  // Inserting before the old row and then deleting the row now at at+1 replaces it in place; the
  // same row is then selected again.
  const auto replace = [&](const WCHAR* text) {
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(at + 1), 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  };
  replace(line);
  // The whole table is rebuilt from the list, so the list must already hold the new line.
  if (!FontSubstListToTable(context, list)) {
    // The table stays as it was, and so does the line.
    replace(old);
    return 1;
  }
  PageChanged(page);
  return 1;
}

// Disabled rows use button-face and gray text whether selected or not. Selected rows use the
// highlight pair, and other rows use the window background with menu text.
void RowColours(const DRAWITEMSTRUCT* dis, int* back, int* fore) {
  const bool disabled = !IsWindowEnabled(dis->hwndItem);
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  *back = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  *fore = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
}

void DrawPart(HDC dc, const WCHAR* text, RECT rect) {
  DrawTextW(dc, text, -1, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// Only draw-entire and select actions paint. An itemID of -1 (an empty list) leaves line empty, so
// only the background is filled. The face is drawn from the row's left; with withDevice, a divider
// sits one pixel left of the middle, the device part fills the right half, and a line runs along
// the row's bottom.
INT_PTR DrawListRow(const DRAWITEMSTRUCT* dis, bool withDevice) {
  if (!dis) return 1;
  if (!(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 1;
  WCHAR line[kSubstLineChars] = {};
  if (static_cast<int>(dis->itemID) >= 0) ReadLine(dis->hwndItem, dis->itemID, line, kSubstLineChars);
  int back = 0;
  int fore = 0;
  RowColours(dis, &back, &fore);
  HDC dc = dis->hDC;
  const RECT row = dis->rcItem;
  FillRect(dc, &row, GetSysColorBrush(back));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
  const COLORREF oldText = SetTextColor(dc, GetSysColor(fore));
  const int oldMode = SetBkMode(dc, OPAQUE);
  WCHAR face[kSubstFacePart + 1] = {};
  FacePart(line, face);
  DrawPart(dc, face, row);
  if (withDevice) {
    const int middle = (row.left + row.right) / 2;
    MoveToEx(dc, middle - 1, row.top, nullptr);
    LineTo(dc, middle - 1, row.bottom);
    if (const WCHAR* device = DevicePart(line)) DrawPart(dc, device, RECT{middle, row.top, row.right, row.bottom});
    MoveToEx(dc, row.left, row.bottom - 1, nullptr);
    LineTo(dc, row.right, row.bottom - 1);
  }
  // The DC's mode and colours are restored in reverse order.
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  if ((dis->itemAction & ODA_FOCUS) || (dis->itemState & ODS_FOCUS)) DrawFocusRect(dc, &dis->rcItem);
  return 1;
}

// Replaces the table with a count of 0 and no entries, reinitialises list 2385 from it, marks the
// page changed and refreshes the page.
INT_PTR DefaultTable(SettingsContext* context, PageRecord* page) {
  ReplaceFontSubstTable(context, 0, nullptr);
  InitControl(context, page, ControlFindById(context, page, kSubstList));
  PageChanged(page);
  RefreshPage(context, page, 1);
  return 1;
}

}  // namespace

// Writes the face, truncated or blank-padded to 31 characters, then " > ", then the substitute
// looked up for the face (an empty face stands in for null), cut so the line ends within
// kSubstLineChars. For "Arial" mapped to a font named X, the line is Arial, 26 blanks, " > X".
void BuildSubstLine(SettingsContext* context, const WCHAR* face, WCHAR* line) {
  if (!line) return;
  int n = 0;
  while (n < kPaddedFace && face && face[n]) line[n] = face[n], ++n;
  while (n < kPaddedFace) line[n++] = u' ';
  line[n++] = u' ';
  line[n++] = u'>';
  line[n++] = u' ';
  WCHAR device[kFontNameChars + 1] = {};
  LookupFontSubst(context, face ? face : u"", device);
  for (int i = 0; device[i] && n < kSubstLineChars - 1; ++i) line[n++] = device[i];
  line[n] = 0;
}

// Counts the storable lines first to size one allocation, then fills it in a second pass with the
// same test; that pass also stops at the counted rows. A line whose substitute equals the
// printer's font 0 is left out. When no line is storable, an empty table is installed; a failed
// allocation returns 0 and installs nothing.
int FontSubstListToTable(SettingsContext* context, HWND list) {
  const LRESULT count = list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : -1;
  if (count < 0) return 0;
  WCHAR first[kFontNameChars + 1] = {};
  GetPrinterFontName(context, 0, first);
  WCHAR line[kSubstLineChars] = {};
  // A line too short for a device part, or one the buffer cannot hold, is
  // no row.
  const auto stored = [&](LRESULT i) {
    if (!ReadLine(list, i, line, kSubstLineChars)) return false;
    const WCHAR* device = DevicePart(line);
    return device && !SameText(device, first);
  };
  DWORD rows = 0;
  for (LRESULT i = 0; i < count; ++i)
    if (stored(i)) ++rows;
  if (rows == 0) return InstallEmptyFontSubstTable(context);
  auto* table = static_cast<FontSubstEntry*>(FontListAlloc(rows, sizeof(FontSubstEntry)));
  if (!table) return 0;
  DWORD at = 0;
  for (LRESULT i = 0; i < count && at < rows; ++i) {
    if (!stored(i)) continue;
    WCHAR face[kSubstFacePart + 1] = {};
    FacePart(line, face);
    CopyName(table[at].trueTypeFace, face);
    CopyName(table[at].deviceFont, DevicePart(line));
    ++at;
  }
  return ReplaceFontSubstTable(context, static_cast<int>(at), table);
}

INT_PTR TtfPageControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  if (!context || !page || !control) return 0;
  // A WM_COMMAND is handled only by the control that sent it.
  if (message == WM_COMMAND && control->controlId != LOWORD(wParam)) return 0;
  // lParam is used as a DRAWITEMSTRUCT only on the WM_DRAWITEM branches.
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  switch (control->controlId) {
    case kSubstList:
      if (message == WM_INITDIALOG) return FillSubstList(context, page, control);
      if (message == WM_COMMAND) return HIWORD(wParam) == LBN_SELCHANGE ? SubstSelected(context, page, control->window) : 0;
      if (message == WM_DRAWITEM) return DrawListRow(dis, true);
      return 0;
    case kDeviceFontList:
      if (message == WM_INITDIALOG) return FillDeviceFontList(context, control);
      if (message == WM_COMMAND)
        return HIWORD(wParam) == LBN_SELCHANGE ? DeviceFontChosen(context, page, control->window) : 0;
      if (message == WM_DRAWITEM) return DrawListRow(dis, false);
      return 0;
    case kDefaultButton:
      return message == WM_COMMAND ? DefaultTable(context, page) : 0;
    default:
      return 0;
  }
}

INT_PTR TtfControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam, void*) {
  // Both pages share one handler; any other page returns 0.
  if (!context || !page) return 0;
  if (page->pageId != kTtfPage && page->pageId != kUserTtfDialog) return 0;
  return TtfPageControl(context, page, control, message, wParam, lParam);
}

void TtfWindowHooksFill(UcfWindowHooks* hooks) {
  // The hook goes into slot 6 of rowControl.
  if (hooks) hooks->rowControl[6] = &TtfControlHook;
}
