// The installed-options page: the option check list, the tray list and the
// controls of the selected tray. Everything it changes is a printer-scope
// item, saved with the printer when its sheet closes with OK.
#include "modules/option_page.h"

#include <algorithm>

#include "engine/engine_services.h"
#include "modules/option_table.h"
#include "settings/allowed_values.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "zwin/commctrl.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

// Page id this module answers for: OptionControlHook returns 0 for a null page and for every other
// page id.
constexpr WORD kOptionPage = 1011;
// Control ids on the page. The lock box and the Default button can also arrive with no control
// record, as WM_COMMAND to the page itself (see OptionListProc).
constexpr WORD kCheckList = 2164;
constexpr WORD kTrayList = 2166;
constexpr WORD kPaperCombo = 2168;
constexpr WORD kMediaCombo = 2170;
// The two feed controls' ids also serve as the values of item 1550. LoadTrayControls stores
// kFeedSet when the tray's orientation slot is nonzero, and FeedProc reads any value other than
// kFeedClear as set.
constexpr WORD kFeedClear = 2173;
constexpr WORD kFeedSet = 2175;
constexpr WORD kLockBox = 2551;
constexpr WORD kDefaultButton = 2176;

// Items that hold the selected tray's copy of its values. The per-tray originals live in the slot
// items that TraySlotItem derives from a base and a slot.
constexpr WORD kItemOptionList = 1546;
constexpr WORD kItemTrayList = 1547;
constexpr WORD kItemPaper = 1548;
constexpr WORD kItemMedia = 1549;
constexpr WORD kItemFeed = 1550;
constexpr WORD kItemLock = 1553;
// When this item equals 1, DrawTrayRow swaps which of the two feed bitmaps stands for a turned
// tray.
constexpr WORD kItemMachineTypeFeed = 235;
// While this item is 0, options 285 to 288 that have no option row are drawn greyed.
constexpr WORD kItemRemote = 10062;
// Placeholder value of item 1547 while FillTrayList runs; the first shown tray replaces it.
constexpr LONG kFirstTray = 2;

// Check pictures of the option list. The grey variants replace them whenever a row is drawn
// greyed.
constexpr WORD kBitmapOff = 7001;
constexpr WORD kBitmapOffGrey = 7002;
constexpr WORD kBitmapOn = 7003;
constexpr WORD kBitmapOnGrey = 7004;
constexpr WORD kBitmapFeed = 6193;
constexpr WORD kBitmapFeedTurned = 6194;
// String id of the first column title; column i loads kColumnTitles + i.
constexpr WORD kColumnTitles = 6001;
constexpr int kColumns = 4;

// Event passed to UcfNotifyModules for every LVN_ITEMCHANGED of the tray list, selected or not.
constexpr UINT kEventTrayChosen = 11;
// wParam handed to ControlCommand after a check-list click: high word 1, low word 0.
constexpr WPARAM kSelectionChanged = 0x10000;

// Bits 2 and 3 of state must both be clear. For example, state 0x4 gives 1, so the control counts
// as disabled and its rows draw greyed.
bool Enabled(const ControlRecord* control) { return ((control->state >> 2) & 0x3) == 0; }

// PSM_CHANGED tells the parent property sheet that this page has unsaved changes. Nothing is sent
// without a page window.
void SheetChanged(PageRecord* page) {
  if (page && page->window)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

// Prefers the record's own window and falls back to the dialog item by id; null when neither
// exists.
HWND WindowOf(PageRecord* page, ControlRecord* control, WORD id) {
  if (control && control->window) return control->window;
  return page && page->window ? GetDlgItem(page->window, id) : nullptr;
}

// TRUE erases the background too, so owner-drawn rows repaint from scratch.
void Repaint(HWND window) {
  if (window) InvalidateRect(window, nullptr, TRUE);
}

// ---- Per-tray items ------------------------------------------------------------------

int SelectedSlot(SettingsContext* context) {
  // Maps the tray value held in item 1547 to its slot, or -1 when the tray has no per-tray items.
  return OptionTraySlot(static_cast<LONG>(ItemGetUi(context, kItemTrayList, nullptr)));
}

// Returns 0 both for a negative slot and for a base with no item at that slot, so a missing value
// reads the same as a stored 0.
ULONGLONG SlotGet(SettingsContext* context, WORD base, int slot) {
  const WORD item = slot < 0 ? 0 : TraySlotItem(base, static_cast<DWORD>(slot));
  return item ? ItemGetUi(context, item, nullptr) : 0;
}

// Silently does nothing when the slot is negative or has no item.
void SlotSet(SettingsContext* context, WORD base, int slot, ULONGLONG value) {
  const WORD item = slot < 0 ? 0 : TraySlotItem(base, static_cast<DWORD>(slot));
  if (item) ItemSetUi(context, item, value);
}

// The controls of the selected tray take its items; a tray without per-tray
// items shows nothing of another tray's.
void LoadTrayControls(SettingsContext* context, PageRecord* page) {
  // With slot -1 every SlotGet below yields 0, so the controls clear instead of keeping the
  // previous tray's values.
  const int slot = SelectedSlot(context);
  ItemSetUi(context, kItemPaper, SlotGet(context, kItemTrayPaperBase, slot));
  ItemSetUi(context, kItemMedia, SlotGet(context, kItemTrayMediaBase, slot));
  // A nonzero orientation slot selects kFeedSet, and 0 selects kFeedClear.
  ItemSetUi(context, kItemFeed, SlotGet(context, kItemTrayOrientBase, slot) ? kFeedSet : kFeedClear);
  ItemSetUi(context, kItemLock, SlotGet(context, kItemTrayLockBase, slot));
  // Without a record the engine does not show item 1553 in the box.
  if (!PageFindControl(page, kLockBox))
    if (HWND box = WindowOf(page, nullptr, kLockBox))
      SendMessageW(box, BM_SETCHECK, ItemGetUi(context, kItemLock, nullptr) ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- Tray list -----------------------------------------------------------------------

bool TrayHidden(const ItemDescriptor* descriptor, WORD tray, SettingsContext* context) {
  // A null descriptor never hides a tray; otherwise any nonzero answer from CondIsOptionHidden
  // counts as hidden.
  return descriptor && CondIsOptionHidden(descriptor, tray, context) != 0;
}

// A hidden tray stays present while the other member of its alias pair shows.
bool AliasShown(const ItemDescriptor* descriptor, WORD tray, SettingsContext* context) {
  // The alias table ends at the first row whose tray is 0. A tray can match on either side of a
  // row, and one shown partner in any row is enough.
  for (const TrayAliasRow* row = GetTrayAliasTable(); row && row->tray; ++row) {
    WORD other = 0;
    if (row->tray == tray) other = row->alias;
    else if (row->alias == tray) other = row->tray;
    if (other && !TrayHidden(descriptor, other, context)) return true;
  }
  return false;
}

// The feed column holds only its small arrow; of the rest the paper size,
// the longest text, takes half, the tray and the paper type a quarter each.
void InsertColumns(SettingsContext* context, HWND list) {
  // Worked example: client width 400 and a 16-pixel small icon give arrow 20 and rest 380, so the
  // widths are 95, 190, 20 and 95. For rest 381 the paper column takes the remainder, giving 95,
  // 191, 20 and 95, and the total still fills the client width.
  RECT client{};
  GetClientRect(list, &client);
  const int arrow = GetSystemMetrics(SM_CXSMICON) + 4;
  const int rest = std::max(0, static_cast<int>(client.right - client.left) - arrow);
  const int widths[kColumns] = {rest / 4, rest - 2 * (rest / 4), arrow, rest / 4};
  for (int i = 0; i < kColumns; ++i) {
    WCHAR title[kWorkTextChars] = {};
    DrvLoadString(context, kColumnTitles + i, title, kWorkTextChars, TRUE);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = widths[i];
    column.pszText = title;
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

// Appends at the current item count. lParam carries the tray id, which DrawTrayRow and the
// LVN_ITEMCHANGED handler read back.
void InsertTrayRow(SettingsContext* context, HWND list, WORD tray, bool selected) {
  WCHAR text[kWorkTextChars] = {};
  DrvLoadString(context, tray, text, kWorkTextChars, TRUE);
  LVITEMW row{};
  row.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  row.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  row.pszText = text;
  row.lParam = tray;
  row.state = selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  row.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
}

// A tray whose slot holds no paper the printer named (0, which its map shows
// as "Unknown", or a value no map row offers) has nothing to show beside
// its name but an arrow to an empty paper type; its row shows the name
// alone. The row stays, so that a tray just offered can be given a paper.
bool PaperlessTray(SettingsContext* context, int slot) {
  // A tray without a slot is not treated as paperless, so its row keeps all columns; its value
  // cells stay empty because SlotGet returns 0.
  if (slot < 0) return false;
  const WORD item = TraySlotItem(kItemTrayPaperBase, static_cast<DWORD>(slot));
  ItemRecord* paper = item ? ItemFind(context, item) : nullptr;
  // Without an item or a value map the paper cannot be named, so the tray counts as paperless.
  if (!paper || !paper->mapBlock || !paper->mapBlock->valueMap) return true;
  const ULONGLONG held = ItemValueRead(context, paper);
  return held == 0 || !ItemIsValueMapped(context, paper, held);
}

// One row per shown tray; the present bit of every tray with per-tray items
// follows whether the tray is offered.
void FillTrayList(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  HWND list = control->window;
  // Fills only an empty list; RebuildTrayList deletes every row first so that the refill can run.
  if (!list || SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0) return;
  // Does nothing while the work area's refreshGuard is set.
  if (context->workArea && context->workArea->refreshGuard) return;
  // A column 0 width of 0 or less means no columns exist yet, so columns are inserted only once.
  if (SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) <= 0) InsertColumns(context, list);
  ItemSetUi(context, kItemTrayList, kFirstTray);
  const ItemDescriptor* descriptor = control->optionNode;
  bool first = true;
  for (const void* entry = descriptor ? descriptor->values : nullptr; entry;
       entry = MdlNextValueEntry(descriptor, entry)) {
    const ItemRuleEntry* rules = nullptr;
    const WORD tray = MdlGetValueEntryId(descriptor, entry, &rules);
    // A tray id of 0 ends the list even when more entries follow.
    if (!tray) break;
    // target becomes the tray's present bit. A shown tray gets 1.
    int target = 1;
    // Only entries with rules can be hidden. A hidden tray gets no row, and its present bit stays
    // 1 only while its alias partner shows.
    if (rules && TrayHidden(descriptor, tray, context)) {
      target = AliasShown(descriptor, tray, context) ? 1 : 0;
    } else {
      if (first) ItemSetUi(context, kItemTrayList, tray);
      first = false;
      // Only the row matching item 1547, which is the first shown tray, starts selected and
      // focused.
      InsertTrayRow(context, list, tray, ItemGetUi(context, kItemTrayList, nullptr) == tray);
    }
    const int slot = OptionTraySlot(tray);
    // The present bit is written only when it differs from the stored one.
    if (slot >= 0 && SlotGet(context, kItemTrayFieldBase, slot) != static_cast<ULONGLONG>(target))
      SlotSet(context, kItemTrayFieldBase, slot, static_cast<ULONGLONG>(target));
  }
  // Runs after the loop so that the tray controls load from the tray just selected.
  LoadTrayControls(context, page);
}

void RebuildTrayList(SettingsContext* context, PageRecord* page) {
  ControlRecord* tray = PageFindControl(page, kTrayList);
  if (!tray || !tray->window) return;
  SendMessageW(tray->window, LVM_DELETEALLITEMS, 0, 0);
  InitControl(context, page, tray);
}

void RepaintTrayList(PageRecord* page) {
  ControlRecord* tray = PageFindControl(page, kTrayList);
  if (tray) Repaint(tray->window);
}

// Single-line text, vertically centred. DT_NOPREFIX keeps '&' in tray or paper names literal.
void CellText(HDC dc, RECT cell, const WCHAR* text) {
  DrawTextW(dc, text, -1, &cell, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The string of a per-tray value's shown value, as the combo that edits it
// shows it.
void SlotValueText(SettingsContext* context, WORD base, int slot, WCHAR* text) {
  // A shown value of 0 leaves the text empty. Any other value is loaded as a string id.
  text[0] = 0;
  const ULONGLONG shown = SlotGet(context, base, slot);
  if (shown) DrvLoadString(context, static_cast<UINT>(shown), text, kWorkTextChars, TRUE);
}

// The page's font into the row's DC; the font it replaced, or null.
HGDIOBJ SelectPageFont(PageRecord* page, HDC dc) {
  // The DC may not carry the dialog's font, so the page's WM_GETFONT font is selected. Null means
  // no font was selected and nothing must be restored.
  HGDIOBJ font = page && page->window ? reinterpret_cast<HGDIOBJ>(SendMessageW(page->window, WM_GETFONT, 0, 0))
                                      : nullptr;
  return font ? SelectObject(dc, font) : nullptr;
}

INT_PTR DrawTrayRow(SettingsContext* context, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* dis) {
  // Focus-only draw actions return 0 and are left to default handling.
  if (!(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 0;
  HWND list = control->window;
  WCHAR text[kWorkTextChars] = {};
  LVITEMW row{};
  row.mask = LVIF_TEXT | LVIF_PARAM;
  row.iItem = static_cast<int>(dis->itemID);
  row.pszText = text;
  row.cchTextMax = kWorkTextChars;
  // Reads both the row text (tray name) and lParam (tray id); a failed read draws nothing.
  if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row))) return 0;
  const int slot = OptionTraySlot(static_cast<LONG>(row.lParam));
  COLORREF back = GetSysColor(COLOR_WINDOW), fore = GetSysColor(COLOR_MENUTEXT);
  // The disabled colours win over the selection colours, so a selected row in a disabled list is
  // drawn grey.
  if (!IsWindowEnabled(list) || !Enabled(control)) {
    back = GetSysColor(COLOR_BTNFACE);
    fore = GetSysColor(COLOR_GRAYTEXT);
  } else if (dis->itemState & ODS_SELECTED) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dis->hDC, &dis->rcItem, brush);
  DeleteObject(brush);
  HGDIOBJ oldFont = SelectPageFont(page, dis->hDC);
  const COLORREF oldFore = SetTextColor(dis->hDC, fore);
  const int oldMode = SetBkMode(dis->hDC, TRANSPARENT);
  RECT cell = dis->rcItem;
  // A paperless tray draws only its name column; the rest of the row keeps just the background
  // fill.
  const int columns = PaperlessTray(context, slot) ? 1 : kColumns;
  for (int i = 0; i < columns; ++i) {
    // Each cell spans its column's current width, and cell.left advances after each one, so cells
    // follow user-resized columns.
    cell.right = cell.left + static_cast<LONG>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    WCHAR value[kWorkTextChars] = {};
    if (i == 0) {
      CellText(dis->hDC, cell, text);
    } else if (i == 1) {
      SlotValueText(context, kItemTrayPaperBase, slot, value);
      CellText(dis->hDC, cell, value);
    } else if (i == 2 && slot >= 0) {
      const bool turned = SlotGet(context, kItemTrayOrientBase, slot) != 0;
      const bool feedOne = ItemGetUi(context, kItemMachineTypeFeed, nullptr) == 1;
      // The turned bitmap appears when the orientation flag matches item 235 == 1. With item 235
      // not 1, an orientation of 0 therefore draws the turned arrow.
      const WORD bitmap = turned == feedOne ? kBitmapFeedTurned : kBitmapFeed;
      // A square at the cell's left: the rest of the cell keeps the row's colour.
      const RECT box{cell.left, cell.top, cell.left + (cell.bottom - cell.top), cell.bottom};
      DrvComposeBitmap(context, page, control, dis->hDC, &box, 0, 0, bitmap, 0, 1);
    } else if (i == 3) {
      SlotValueText(context, kItemTrayMediaBase, slot, value);
      CellText(dis->hDC, cell, value);
    }
    cell.left = cell.right;
  }
  // Restores the DC state in reverse order of the changes.
  SetBkMode(dis->hDC, oldMode);
  SetTextColor(dis->hDC, oldFore);
  if (oldFont) SelectObject(dis->hDC, oldFont);
  // Drawn last so that the focus rectangle sits on top of the cells and the bitmap.
  if (dis->itemState & ODS_FOCUS) DrawFocusRect(dis->hDC, &dis->rcItem);
  return 1;
}

INT_PTR TrayListProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM,
                     LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The list fills on the page's WM_INITDIALOG.
      FillTrayList(context, page, control);
      return 1;
    case WM_DRAWITEM:
      // Ignores draw requests for other controls routed through this record.
      if (!lParam || reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem != control->window) return 0;
      return DrawTrayRow(context, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      if (!change || change->hdr.code != LVN_ITEMCHANGED) return 0;
      // The event goes out before the selection test, so it also fires on deselection and on other
      // state changes.
      UcfNotifyModules(context, kEventTrayChosen, nullptr);
      if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) && change->iItem >= 0) {
        LVITEMW row{};
        row.mask = LVIF_PARAM;
        row.iItem = change->iItem;
        // Skips the reload when the newly selected row is already the tray in item 1547, as it is
        // after FillTrayList selects it.
        if (SendMessageW(control->window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row)) &&
            static_cast<ULONGLONG>(row.lParam) != ItemGetUi(context, kItemTrayList, nullptr)) {
          ItemSetUi(context, kItemTrayList, static_cast<ULONGLONG>(row.lParam));
          LoadTrayControls(context, page);
          RefreshPage(context, page, 0);
        }
      }
      return 1;
    }
    // Commands of the list are swallowed.
    case WM_COMMAND:
      return 1;
    default:
      return 0;
  }
}

// ---- Option check list ---------------------------------------------------------------

bool DisableHolds(SettingsContext* context, const OptionRow* row) {
  // A row is held disabled while its condition item equals the stored value. An item of 0 means
  // the row has no condition.
  const OptionItemValue* when = row ? row->disableCondition : nullptr;
  return when && when->item &&
         ItemGetUi(context, static_cast<WORD>(when->item), nullptr) == static_cast<ULONGLONG>(when->value);
}

INT_PTR CheckListClick(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  const LRESULT selected = SendMessageW(control->window, LB_GETCURSEL, 0, 0);
  // Item data is the option id; with no selection the row is null and only the tail below runs.
  const OptionRow* row =
      selected >= 0
          ? OptionFind(static_cast<DWORD>(SendMessageW(control->window, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0)), 0)
          : nullptr;
  // The option toggles only when the list is enabled and the row's disable condition does not
  // hold.
  if (row && Enabled(control) && !DisableHolds(context, row)) {
    OptionToggle(context, row);
    // Bit 1 of the result asks for a list repaint and bit 0 for a tray-list rebuild, in addition
    // to the row's own redraw and refresh flags.
    const int flags = OptionResolveDependencies(context, row);
    if (row->redraw || (flags & 2)) Repaint(control->window);
    if (row->refresh || (flags & 1)) RebuildTrayList(context, page);
  }
  // Every click runs these steps and marks the sheet changed, even when nothing toggled.
  ItemSetUi(context, kItemOptionList, 0);
  ControlCommand(context, page, control, kSelectionChanged, 0);
  SheetChanged(page);
  RefreshPage(context, page, 0);
  return 0;
}

INT_PTR DrawOptionRow(SettingsContext* context, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* dis) {
  // Item data 0 draws nothing, so such entries are left to default handling.
  if (dis->hwndItem != control->window || !dis->itemData || !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
    return 0;
  const DWORD option = static_cast<DWORD>(dis->itemData);
  const OptionRow* row = OptionFind(option, 0);
  bool greyed = !Enabled(control);
  WORD bitmap = kBitmapOff;
  if (row) {
    greyed = greyed || DisableHolds(context, row);
    if (OptionIsOn(context, row)) bitmap = kBitmapOn;
  } else if (option >= 285 && option <= 288 && ItemGetUi(context, kItemRemote, nullptr) == 0) {
    greyed = true;
  }
  HBRUSH brush = CreateSolidBrush(GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW));
  FillRect(dis->hDC, &dis->rcItem, brush);
  DeleteObject(brush);
  WCHAR text[kWorkTextChars] = {};
  DrvLoadString(context, option, text, kWorkTextChars, TRUE);
  HGDIOBJ oldFont = SelectPageFont(page, dis->hDC);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dis->hDC, &metrics);
  RECT at = dis->rcItem;
  // The text starts two text-line heights in, past the square picture drawn at the row's left.
  at.left += 2 * metrics.tmHeight;
  const COLORREF oldFore = SetTextColor(dis->hDC, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  const int oldMode = SetBkMode(dis->hDC, TRANSPARENT);
  DrawTextW(dis->hDC, text, -1, &at, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(dis->hDC, oldMode);
  SetTextColor(dis->hDC, oldFore);
  if (oldFont) SelectObject(dis->hDC, oldFont);
  // Picks the grey picture that matches the on/off state.
  if (greyed) bitmap = bitmap == kBitmapOn ? kBitmapOnGrey : kBitmapOffGrey;
  // The picture gets a square at the row's left, so the text stays.
  const RECT box{dis->rcItem.left, dis->rcItem.top, dis->rcItem.left + (dis->rcItem.bottom - dis->rcItem.top),
                 dis->rcItem.bottom};
  DrvComposeBitmap(context, page, control, dis->hDC, &box, 0, 0, bitmap, 0, 1);
  if (dis->itemState & ODS_FOCUS) DrawFocusRect(dis->hDC, &dis->rcItem);
  return 1;
}

INT_PTR CheckListProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                      LPARAM lParam) {
  // Toggling is triggered by a mouse button release or a space character; without a window it
  // returns 0.
  if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == ' '))
    return control->window ? CheckListClick(context, page, control) : 0;
  if (message == WM_DRAWITEM && lParam)
    return DrawOptionRow(context, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  return 0;
}

// ---- Controls of the selected tray ---------------------------------------------------

INT_PTR ComboChosen(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                    LPARAM lParam, WORD comboItem, WORD base) {
  // Only CBN_SELCHANGE counts. ControlCommand runs first so that comboItem already holds the new
  // choice when it is copied into the selected tray's slot.
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  ControlCommand(context, page, control, wParam, lParam);
  SlotSet(context, base, SelectedSlot(context), ItemGetUi(context, comboItem, nullptr));
  RepaintTrayList(page);
  return 1;
}

// On WM_PAINT the selected tray's orientation slot is brought in line with item 1550, written only
// when it differs. A command always writes the slot, marks the sheet changed and refreshes with 1.
INT_PTR FeedProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                 LPARAM lParam) {
  const bool command = message == WM_COMMAND;
  if (!command && message != WM_PAINT) return 0;
  if (command) ControlCommand(context, page, control, wParam, lParam);
  const ULONGLONG bit = ItemGetUi(context, kItemFeed, nullptr) == kFeedClear ? 0 : 1;
  const int slot = SelectedSlot(context);
  if (SlotGet(context, kItemTrayOrientBase, slot) != bit || command) {
    SlotSet(context, kItemTrayOrientBase, slot, bit);
    RepaintTrayList(page);
  }
  // Painting returns 0 so that the paint is not reported as handled.
  if (!command) return 0;
  SheetChanged(page);
  RefreshPage(context, page, 1);
  return 1;
}

// With a record, ControlCommand updates item 1553. Without one, the box's check state becomes 1 or
// 0 directly.
INT_PTR LockProc(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  if (control) {
    ControlCommand(context, page, control, wParam, lParam);
  } else if (HWND box = WindowOf(page, nullptr, kLockBox)) {
    // The model binds no record to the box: its check state is the value.
    ItemSetUi(context, kItemLock, SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  }
  // Copies the lock value into the selected tray's slot; nothing is stored for a tray without a
  // slot.
  SlotSet(context, kItemTrayLockBase, SelectedSlot(context), ItemGetUi(context, kItemLock, nullptr));
  RepaintTrayList(page);
  return 1;
}

// After the command, marks the sheet changed, repaints the check list and rebuilds the tray list,
// which selects the first shown tray again.
INT_PTR DefaultProc(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  if (control) ControlCommand(context, page, control, wParam, lParam);
  SheetChanged(page);
  if (ControlRecord* list = PageFindControl(page, kCheckList)) Repaint(list->window);
  RebuildTrayList(context, page);
  RefreshPage(context, page, 1);
  return 1;
}

}  // namespace

// Returns -1 when the tray has no slot row, when the row's trayValue is 0, or when its slot is
// outside the kTraySlotItemCount per-tray items.
int OptionTraySlot(LONG trayValue) {
  const TraySlotRecord* row = TraySlotRow(trayValue);
  if (!row || !row->trayValue || row->slot >= static_cast<DWORD>(kTraySlotItemCount)) return -1;
  return static_cast<int>(row->slot);
}

INT_PTR OptionListProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  if (!context || !page) return 0;
  // Without a record the control id comes from the low word of wParam.
  const WORD id = control ? control->controlId : LOWORD(wParam);
  // Commands and notifications whose low word names another control are ignored. For calls without
  // a record this test always passes.
  if ((message == WM_COMMAND || message == WM_NOTIFY) && LOWORD(wParam) != id) return 0;
  if (!control) {
    // The lock box and the Default button have no record in the model: they
    // come as the page's own commands.
    if (message != WM_COMMAND) return 0;
    if (id == kLockBox) return LockProc(context, page, nullptr, wParam, lParam);
    if (id == kDefaultButton) return DefaultProc(context, page, nullptr, wParam, lParam);
    return 0;
  }
  // Each control is routed to its handler; the combos, the lock box and the Default button react
  // only to WM_COMMAND.
  switch (id) {
    case kCheckList:
      return CheckListProc(context, page, control, message, wParam, lParam);
    case kTrayList:
      return TrayListProc(context, page, control, message, wParam, lParam);
    case kPaperCombo:
      return message == WM_COMMAND ? ComboChosen(context, page, control, wParam, lParam, kItemPaper, kItemTrayPaperBase)
                                   : 0;
    case kMediaCombo:
      return message == WM_COMMAND ? ComboChosen(context, page, control, wParam, lParam, kItemMedia, kItemTrayMediaBase)
                                   : 0;
    case kFeedClear:
    case kFeedSet:
      return FeedProc(context, page, control, message, wParam, lParam);
    case kLockBox:
      return message == WM_COMMAND ? LockProc(context, page, control, wParam, lParam) : 0;
    case kDefaultButton:
      return message == WM_COMMAND ? DefaultProc(context, page, control, wParam, lParam) : 0;
    default:
      return 0;
  }
}

INT_PTR OptionControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam, void*) {
  if (!page || page->pageId != kOptionPage) return 0;
  return OptionListProc(context, page, control, message, wParam, lParam);
}

void OptionWindowHooksFill(UcfWindowHooks* hooks) {
  // Writes only slot 5 of rowControl; a null hooks is ignored.
  if (hooks) hooks->rowControl[5] = &OptionControlHook;
}
