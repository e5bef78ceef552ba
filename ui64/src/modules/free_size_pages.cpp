// The custom paper size module's window half: the unit dialog, the list of
// the ten stored custom sizes and the document's custom-size input dialog.
#include "modules/free_size_pages.h"

#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "modules/setting_modules.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "store/user_stamps_sizes.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/window.h"

namespace {

// Page ids that FreeSizeControlHook matches against page->pageId.
constexpr WORD kUnitDialog = 1013;
constexpr WORD kListDialog = 1017;
constexpr WORD kInputDialog = 1041;

constexpr WORD kItemDisplayUnit = 171;
constexpr WORD kItemDisplayUnitBefore = 1117;
constexpr WORD kItemInputType = 1019;
constexpr WORD kItemFreeLength = 341;
constexpr WORD kItemFreeWidth = 340;
constexpr WORD kItemInchLength = 594;
constexpr WORD kItemInchWidth = 595;

constexpr WORD kSizeList = 2364;
constexpr WORD kTrayCombo = 2217;
constexpr WORD kDefaultButton = 2227;
// Entry i's row shows string 109+i and carries that string id as its item data. DrawSizeRow gets
// the index back by subtracting, so item data 112 means entry 3.
constexpr WORD kFirstEntryString = 109;
constexpr int kTextChars = 260;

bool IsOneOf(WORD id, std::initializer_list<WORD> ids) {
  for (WORD each : ids)
    if (each == id) return true;
  return false;
}

LONG Number(SettingsContext* context, WORD item) {
  // The item's low 32 bits are read as a signed LONG, so 0xFFFFFFFF reads as -1.
  return static_cast<LONG>(static_cast<ULONG>(ItemGet(context, item, nullptr)));
}

bool EditNotice(UINT message, WPARAM wParam) {
  // Both a focus loss and a text change count, so an edit is stored while typing and again on
  // leaving the field.
  return message == WM_COMMAND && (HIWORD(wParam) == EN_KILLFOCUS || HIWORD(wParam) == EN_CHANGE);
}

bool SpinScroll(const ControlRecord* control, UINT message, LPARAM lParam) {
  // A spin's WM_VSCROLL carries the scroll control's window in lParam. Only the scroll whose
  // window is this control's own counts.
  return message == WM_VSCROLL && control->window && reinterpret_cast<HWND>(lParam) == control->window;
}

// ---- Unit dialog -------------------------------------------------------------------

// The display range of page 1041's length or width input control, when it
// has one; unbounded otherwise.
bool InputRange(SettingsContext* context, int lengthFlag, ControlRecord** edit, UINT* minimum, UINT* maximum) {
  *minimum = 0;
  *maximum = 0xFFFFFFFFu;
  // The unbounded defaults are written before the lookups. A missing page 1041, a missing input
  // control or a failed range lookup returns false, and callers then skip clamping.
  PageRecord* page = PageFind(context, kInputDialog);
  *edit = FreeSizeInputControl(context, page, lengthFlag);
  return *edit && FreeSizeDisplayRangeOnPage(context, page, *edit, minimum, maximum) != 0;
}

// The exact inch form of a 1/1200-inch side.
void SideToInch(SettingsContext* context, WORD freeItem, WORD inchItem, int lengthFlag) {
  const LONG side = Number(context, freeItem);
  // A side equal to the model default is converted by ItemLengthToDisplay alone, with no rounding
  // or clamping.
  if (FreeSizeIsModelDefault(context, side, lengthFlag)) {
    ItemSet(context, inchItem, ItemLengthToDisplay(context, 0, side));
    return;
  }
  // Tenths of a millimetre, rounded up.
  const ULONGLONG up = (static_cast<ULONGLONG>(static_cast<ULONG>(side)) * 254u + 1199u) / 1200u;
  UINT value = MmTenthsToInchHundredths(static_cast<UINT>(up));
  ControlRecord* edit = nullptr;
  UINT minimum = 0;
  UINT maximum = 0;
  // The maximum is applied before the minimum, so a minimum above the maximum wins.
  if (InputRange(context, lengthFlag, &edit, &minimum, &maximum)) {
    if (value > maximum) value = maximum;
    if (value < minimum) value = minimum;
  }
  ItemSet(context, inchItem, value);
}

// The 1/1200-inch side of an exact inch item.
void InchToSide(SettingsContext* context, WORD freeItem, WORD inchItem, int lengthFlag) {
  const LONG side = Number(context, freeItem);
  if (FreeSizeIsModelDefault(context, side, lengthFlag)) {
    // A model-default side is written back unchanged, and the inch item is not read.
    ItemSet(context, freeItem, static_cast<ULONG>(side));
    return;
  }
  // Inch hundredths become millimetre tenths and then the stored side length. The display limits
  // are converted the same way, so the clamp compares values in one unit.
  const UINT tenths = InchHundredthsToMmTenths(static_cast<UINT>(Number(context, inchItem)));
  UINT value = ItemLengthFromDisplay(context, 0, static_cast<LONG>(tenths));
  ControlRecord* edit = nullptr;
  UINT minimum = 0;
  UINT maximum = 0;
  if (InputRange(context, lengthFlag, &edit, &minimum, &maximum)) {
    const UINT low = ItemLengthFromDisplay(context, 0, static_cast<LONG>(minimum));
    const UINT high = ItemLengthFromDisplay(context, 0, static_cast<LONG>(maximum));
    if (value > high) value = high;
    if (value < low) value = low;
  }
  ItemSet(context, freeItem, value);
}

INT_PTR UnitDialogOk(SettingsContext* context) {
  // The two units are compared by their low bytes. With no change, nothing is converted. The
  // "before" item is updated first, so the next OK compares against the new unit.
  const BYTE before = static_cast<BYTE>(ItemGet(context, kItemDisplayUnitBefore, nullptr));
  const BYTE now = static_cast<BYTE>(ItemGet(context, kItemDisplayUnit, nullptr));
  if (before == now) return 0;
  ItemSet(context, kItemDisplayUnitBefore, now);
  // Conversion happens only when the input type item is 1. Length uses length flag 1 and width
  // uses 0, for both directions.
  const bool typed = ItemGet(context, kItemInputType, nullptr) == 1;
  if (typed && IsUserPaperInch(context)) {
    SideToInch(context, kItemFreeLength, kItemInchLength, 1);
    SideToInch(context, kItemFreeWidth, kItemInchWidth, 0);
  } else if (typed && IsUserPaperMm(context)) {
    InchToSide(context, kItemFreeLength, kItemInchLength, 1);
    InchToSide(context, kItemFreeWidth, kItemInchWidth, 0);
  }
  // Returning 0 lets the OK go on to close the dialog.
  return 0;
}

// ---- Custom-size list --------------------------------------------------------------

HWND SizeList(SettingsContext* context, PageRecord* page) {
  ControlRecord* list = ControlFindById(context, page, kSizeList);
  return list ? list->window : nullptr;
}

// Bounded by FreeSizeCount, so -1 (no selection, LB_ERR) and any row past the stored sizes are
// rejected.
bool IsEntry(SettingsContext* context, LONG index) { return index >= 0 && index < FreeSizeCount(context); }

// Only a real entry takes the edit items: no row selected stores nothing.
void StoreInto(SettingsContext* context, LONG index) {
  if (IsEntry(context, index)) FreeSizeEditItemsToEntry(context, static_cast<int>(index));
}

// LB_GETCURSEL gives LB_ERR (-1) when no row is selected. A null list also gives -1.
LONG SelectedRow(HWND list) { return list ? static_cast<LONG>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1; }

void Redraw(HWND window) {
  if (window) InvalidateRect(window, nullptr, TRUE);
}

INT_PTR CommonEnding(SettingsContext* context, PageRecord* page) {
  // Keeps the list's selection on the entry being edited, stores the edit items into it, repaints,
  // and consumes the message. A negative index selects nothing and stores nothing.
  const LONG current = context->workArea->freeSizeEditIndex;
  HWND list = SizeList(context, page);
  if (list && current >= 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  StoreInto(context, current);
  Redraw(list);
  return 1;
}

INT_PTR DrawSizeRow(SettingsContext* context, const DRAWITEMSTRUCT* dis) {
  // Only full draws and selection changes paint. A row without item data draws nothing and returns
  // 0.
  if (!dis || !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || !dis->itemData) return 0;
  const bool disabled = !IsWindowEnabled(dis->hwndItem);
  // The highlight follows freeSizeEditIndex, not the list box's selected state. A disabled list
  // overrides both colours.
  const bool current =
      static_cast<LONGLONG>(dis->itemData) - kFirstEntryString == context->workArea->freeSizeEditIndex;
  const int back = disabled ? COLOR_BTNFACE : current ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int fore = disabled ? COLOR_GRAYTEXT : current ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  RECT row = dis->rcItem;
  FillRect(dis->hDC, &row, GetSysColorBrush(back));
  // The previous colours are restored after drawing, so the device context is handed back as it
  // came.
  const COLORREF oldBack = SetBkColor(dis->hDC, GetSysColor(back));
  const COLORREF oldText = SetTextColor(dis->hDC, GetSysColor(fore));
  WCHAR text[kTextChars] = {};
  if (DrvLoadString(context, static_cast<UINT>(dis->itemData), text, kTextChars, TRUE))
    DrawTextW(dis->hDC, text, -1, &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dis->hDC, oldText);
  SetBkColor(dis->hDC, oldBack);
  if ((dis->itemAction & ODA_FOCUS) || (dis->itemState & ODS_FOCUS)) DrawFocusRect(dis->hDC, &dis->rcItem);
  return 1;
}

// The index is recorded even when it names no entry, for example -1. Only a real entry is loaded
// into the edit items.
void MakeCurrent(SettingsContext* context, LONG index) {
  context->workArea->freeSizeEditIndex = index;
  if (IsEntry(context, index)) FreeSizeEntryToEditItems(context, static_cast<int>(index));
}

INT_PTR FillSizeList(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  HWND list = control->window;
  if (!list) return 1;
  const int count = FreeSizeCount(context);
  // The list is rebuilt only when its row count differs from FreeSizeCount, so a repeated init
  // keeps the rows and selection. The text is cleared before each load, so a failed load adds an
  // empty row rather than repeating the last one.
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) != count) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    WCHAR text[kTextChars] = {};
    for (int i = 0; i < count; ++i) {
      const UINT id = kFirstEntryString + static_cast<UINT>(i);
      text[0] = 0;
      DrvLoadString(context, id, text, kTextChars, TRUE);
      const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      if (row >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), id);
    }
    // After a rebuild, entry 0 becomes current and selected. A selection-change notice is then
    // synthesised: wParam 0x10000 is HIWORD 1, LBN_SELCHANGE, with a low word of 0.
    MakeCurrent(context, 0);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ControlCommand(context, page, control, 0x10000, 0);
  }
  return 1;
}

INT_PTR SizeListCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                        LPARAM lParam) {
  switch (HIWORD(wParam)) {
    case LBN_SELCHANGE: {
      // The old entry takes the edit items before the switch. The new entry is then loaded, and
      // the command runs again so the edits take its values. Selecting no real row still stores
      // the old entry and is consumed.
      ControlCommand(context, page, control, wParam, lParam);
      StoreInto(context, context->workArea->freeSizeEditIndex);
      const LONG row = SelectedRow(control->window);
      if (IsEntry(context, row)) {
        MakeCurrent(context, row);
        ControlCommand(context, page, control, wParam, lParam);
        Redraw(control->window);
        RefreshPage(context, page, 0);
      }
      return 1;
    }
    case LBN_SETFOCUS: {
      // On focus, the list selection is put back on the current entry, and the page window
      // receives a button-down and button-up with zero coordinates. Nothing happens while no entry
      // is current.
      const LONG current = context->workArea->freeSizeEditIndex;
      if (current >= 0) {
        if (control->window) SendMessageW(control->window, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
        if (page->window) {
          SendMessageW(page->window, WM_LBUTTONDOWN, 0, 0);
          SendMessageW(page->window, WM_LBUTTONUP, 0, 0);
        }
      }
      return 1;
    }
    case LBN_KILLFOCUS:
      return 1;
    default:
      return 0;
  }
}

INT_PTR SizeListDefault(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                        LPARAM lParam) {
  // After the defaults load, each entry in turn is loaded into the edit items and run through the
  // button's command with the index set. It is then written back, so every entry passes through
  // the same command path.
  FreeSizeLoadDefaults(context);
  const int count = FreeSizeCount(context);
  for (int i = 0; i < count; ++i) {
    FreeSizeEntryToEditItems(context, i);
    ControlCommand(context, page, control, wParam, lParam);
    context->workArea->freeSizeEditIndex = i;
    FreeSizeEditItemsToEntry(context, i);
  }
  HWND list = SizeList(context, page);
  if (list) SendMessageW(list, LB_SETCURSEL, 0, 0);
  // The current entry becomes the selected row: 0, or -1 if the list is empty. Without a list,
  // entry 0 becomes current.
  MakeCurrent(context, list ? SelectedRow(list) : 0);
  Redraw(list);
  RefreshPage(context, page, 0);
  return 1;
}

}  // namespace

INT_PTR FreeSizeListControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam) {
  if (!context || !context->workArea || !page || !control) return 0;
  const WORD id = control->controlId;
  // Any WM_COMMAND from the tray combo stores the edit items into the selected row's entry, which
  // may differ from freeSizeEditIndex. Returning 0 keeps default handling.
  if (id == kTrayCombo) {
    if (message != WM_COMMAND) return 0;
    StoreInto(context, SelectedRow(SizeList(context, page)));
    return 0;
  }
  if (IsOneOf(id, {2220, 2224, 2365, 2392, 2394, 2398, 2400})) {
    if (!EditNotice(message, wParam)) return 0;
    ControlCommand(context, page, control, wParam, lParam);
    return CommonEnding(context, page);
  }
  // Spin scrolls pass through ControlMessage with the original message instead of ControlCommand,
  // then end like the edits.
  if (IsOneOf(id, {2221, 2225, 2393, 2395, 2399, 2401})) {
    if (!SpinScroll(control, message, lParam)) return 0;
    ControlMessage(context, page, control, message, wParam, lParam);
    return CommonEnding(context, page);
  }
  if (id == kDefaultButton) {
    return message == WM_COMMAND ? SizeListDefault(context, page, control, wParam, lParam) : 0;
  }
  // Beyond this point, only the list itself is handled.
  if (id != kSizeList) return 0;
  switch (message) {
    case WM_DRAWITEM:
      return DrawSizeRow(context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_INITDIALOG:
      return FillSizeList(context, page, control);
    case WM_COMMAND:
      return SizeListCommand(context, page, control, wParam, lParam);
    default:
      return 0;
  }
}

INT_PTR FreeSizeInputPageControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                                 WPARAM wParam, LPARAM lParam) {
  if (!context || !page || !control) return 0;
  const WORD id = control->controlId;
  // Edits store through ControlCommand and consume the message, with no refresh of the page.
  if ((id >= 2682 && id <= 2684) || (id >= 2689 && id <= 2691)) {
    if (!EditNotice(message, wParam)) return 0;
    ControlCommand(context, page, control, wParam, lParam);
    return 1;
  }
  if ((id >= 2685 && id <= 2687) || (id >= 2692 && id <= 2694)) {
    if (!SpinScroll(control, message, lParam)) return 0;
    ControlMessage(context, page, control, message, wParam, lParam);
    return 1;
  }
  // For these ids, values are clamped after the command only while the paper is a user paper in
  // inch and the input type item is 1. Otherwise the command falls through with 0.
  if (IsOneOf(id, {2697, 2701, 2702, 2704}) && message == WM_COMMAND && IsUserPaperInch(context) &&
      ItemGet(context, kItemInputType, nullptr) == 1) {
    ControlCommand(context, page, control, wParam, lParam);
    FreeSizeClamp(context);
    return 1;
  }
  return 0;
}

INT_PTR FreeSizeControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !page) return 0;
  // A WM_COMMAND whose low word is not this control's id is dropped here. The page handlers can
  // therefore take any control WM_COMMAND as their own.
  if (message == WM_COMMAND && control && control->controlId != LOWORD(wParam)) return 0;
  switch (page->pageId) {
    case kUnitDialog:
      // The unit dialog reacts only to the page-level IDOK.
      if (control || message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
      return UnitDialogOk(context);
    case kListDialog:
      return FreeSizeListControl(context, page, control, message, wParam, lParam);
    case kInputDialog:
      return FreeSizeInputPageControl(context, page, control, message, wParam, lParam);
    default:
      return 0;
  }
}

void FreeSizeWindowHooksFill(UcfWindowHooks* hooks) {
  // Only slot 3 of rowControl is filled, and only when the table is given.
  if (hooks) hooks->rowControl[3] = &FreeSizeControlHook;
}
