// The preset module's controls on the settings tabs, the preset page and the
// save-preset dialog.
#include "modules/preset_window.h"

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "modules/preset_select.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/allowed_values.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/option_flags.h"
#include "settings/resource_libs.h"
#include "settings/ui_messages.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

const PresetTabRow g_presetTabRows[kPresetTabCount] = {
    {1002, 2036, 2388, 2037},
    {1003, 2078, 2389, 2079},
    {1004, 2095, 2390, 2096},
    {1005, 2109, 2391, 2114},
    {1042, 2713, 2733, 2714},
    {4016, 2921, 2924, 2922},
    {4030, 3112, 3113, 3114},
};

namespace {

constexpr UINT kMsgFocusRequest = 0x8007;
constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemPresetName = 925;
constexpr WORD kItemFuncWatermark = 60;
constexpr WORD kItemWmKind = 117;
constexpr WORD kItemWmId = 118;
constexpr WORD kPagePreset = 1001;
constexpr WORD kPageEdit = 1003;
constexpr WORD kPageMaintenance = 1007;
constexpr WORD kPageSavePreset = 1032;
constexpr WORD kControlIconList = 2001;
constexpr WORD kControlMaintenance = 2002;
constexpr WORD kControlChange = 2003;
constexpr WORD kControlChangeDefault = 2004;
constexpr WORD kControlDefault = 2034;
constexpr WORD kControlUtility = 3010;
constexpr WORD kControlMaintenanceList = 2139;
constexpr WORD kControlSaveName = 2452;
constexpr WORD kMenuPreset = 20001;
constexpr WORD kMenuChange = 20002;
constexpr WORD kMenuMaintenance = 20003;
constexpr DWORD kMarkEditDefault = 0x2000082D;  // conflict of ZVX_IDC_EDIT_BUTTON_DEFAULT
constexpr WORD kStringSavePrefix = 564;
constexpr WORD kMsgCannotOverwrite = 10024;
constexpr WORD kMsgOverwrite = 10032;
constexpr WORD kMsgListFull = 10049;
constexpr WORD kMsgNameTaken = 10052;
constexpr int kPresetMax = 16;
constexpr UINT kKeyChars = 32;                     // string 119 + n read at most this long
constexpr UINT kComboKeyChars = kKeyChars + 4 + 1;  // the key, "Name" and the terminator
constexpr UINT kNameChars = 1025;

ULONGLONG PresetNo(SettingsContext* context) { return ItemGetUi(context, kItemPresetNo, nullptr); }
void SetPresetNo(SettingsContext* context, ULONGLONG value) { ItemSetUi(context, kItemPresetNo, value); }

// Bits 2 and 3 of the control's state. The code greys a menu entry or skips the icon list when the
// value is 1, and acts on a double-click only when it is 0.
DWORD EnabledState(const ControlRecord* control) { return (control->state >> 2) & 0x3; }

// Linear scan of g_presetTabRows by page. nullptr means the page is not a settings tab, which is
// how the focus request tells tab pages apart. An id listed twice resolves to its first row, as in
// the two scans below.
const PresetTabRow* TabOfPage(WORD page) {
  for (const PresetTabRow& row : g_presetTabRows)
    if (row.page == page) return &row;
  return nullptr;
}
const PresetTabRow* TabOfCombo(WORD control) {
  for (const PresetTabRow& row : g_presetTabRows)
    if (row.combo == control) return &row;
  return nullptr;
}
const PresetTabRow* TabOfNameEdit(WORD control) {
  for (const PresetTabRow& row : g_presetTabRows)
    if (row.nameEdit == control) return &row;
  return nullptr;
}
// The preset page's own maintenance button and every tab's maintenance button all route to
// MaintenanceButton.
bool IsMaintenanceButton(WORD control) {
  if (control == kControlMaintenance) return true;
  for (const PresetTabRow& row : g_presetTabRows)
    if (row.maintenance == control) return true;
  return false;
}

// Prefers the dialog child with this id and falls back to the page's control record. No target
// found means focus stays where it is.
void FocusControl(PageRecord* page, WORD controlId) {
  if (!page || !page->window) return;
  HWND target = GetDlgItem(page->window, controlId);
  if (!target) {
    ControlRecord* control = PageFindControl(page, controlId);
    target = control ? control->window : nullptr;
  }
  if (target) SetFocus(target);
}

// ApplyControlValue of the preset icon list with zdmPresetNo's value.
void ApplyIconList(SettingsContext* context) {
  // The icon list may sit on another page, so every page is searched. page receives its owner,
  // which ApplyControlValue needs.
  PageRecord* page = nullptr;
  ControlRecord* list = PresetFindControlAnywhere(context, kControlIconList, &page);
  if (list) ApplyControlValue(context, page, list, static_cast<WORD>(PresetNo(context)), 1);
}

// The preset n becomes the current one (-1: none) and every preset control
// shows it.
void ChoosePreset(SettingsContext* context, PageRecord* page, int n) {
  // The order matters: the preset's settings are applied first, then the number is stored, then
  // the icon list and other preset controls are rebuilt from it. For example, n = 0 stores
  // kPresetFirst, and n = -1 stores kPresetFirst - 1.
  PresetApplyByIndex(context, n);
  SetPresetNo(context, static_cast<ULONGLONG>(n + static_cast<int>(kPresetFirst)));
  ApplyIconList(context);
  ReinitPresetControls(context);
  RefreshPage(context, page, 1);
}

// --- Combos ------------------------------------------------------------------

INT_PTR ComboInit(SettingsContext* context, ControlRecord* combo) {
  // Without an item or a window nothing is filled and 0 is returned; otherwise the result is
  // always 1.
  if (!combo->item || !combo->window) return 0;
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  const int count = PresetCountGet(context);
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  // The item's descriptor: the combos' own identifiers have none.
  const WORD item = static_cast<WORD>(combo->itemNumber > 0xFFFF ? combo->item->itemNumber : combo->itemNumber);
  // The descriptor's value entries supply each row's value id. Each value id also serves as a
  // string id for the row's ini key.
  const ItemDescriptor* node = MdlFindDescriptor(item, context);
  const void* entry = node ? node->values : nullptr;
  // The loop stops at the first of these: the end of the entries, a zero value id, a failed add,
  // or once the combo holds as many rows as there are presets. For example, with 3 presets only
  // the first 3 entries are listed.
  for (; entry && SendMessageW(combo->window, CB_GETCOUNT, 0, 0) < count; entry = MdlNextValueEntry(node, entry)) {
    const WORD valueId = MdlGetValueEntryId(node, entry, nullptr);
    if (!valueId) break;
    WCHAR key[kComboKeyChars] = {};
    // The string is read into a buffer with room for "Name" after it, and is limited to kKeyChars
    // characters plus the terminator.
    DrvLoadString(context, valueId, key, kKeyChars + 1, FALSE);
    UINT length = 0;
    while (key[length]) ++length;
    const WCHAR suffix[] = u"Name";
    // Appends "Name" while room remains. A key of the full 32 characters becomes 36 characters,
    // which still fits the 37-character buffer.
    for (UINT i = 0; suffix[i] && length + 1 < kComboKeyChars; ++i) key[length++] = suffix[i];
    key[length] = 0;
    WCHAR name[kNameChars] = {};
    // Without an ini path or printer section, each row shows an empty name but still carries its
    // value id.
    if (ini && ini[0] && section) IniReadString(section, key, u"", name, kNameChars, ini);
    const LRESULT row = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (row < 0) break;
    // Row data is the value id, which ComboCommand compares with the item's current value.
    SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(row), valueId);
  }
  // The selection mirrors the current preset number. A number below kPresetFirst, meaning no
  // preset, leaves the combo with no row selected.
  const LONGLONG selected = static_cast<LONGLONG>(PresetNo(context)) - static_cast<LONGLONG>(kPresetFirst);
  if (selected >= 0) SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  return 1;
}

INT_PTR ComboCommand(SettingsContext* context, PageRecord* page, ControlRecord* combo) {
  if (!combo->window) return 1;
  const LRESULT sel = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  // No selection (-1) and rows at or past kPresetMax are ignored. The result is still 1.
  if (sel < 0 || sel >= kPresetMax) return 1;
  const auto data = static_cast<ULONGLONG>(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
  // Picking the value the item already holds changes nothing, so the sheet is not marked as
  // changed.
  if (!combo->item || data == ItemGetUiByControl(context, combo)) return 1;
  // The cache is cleared before the preset is applied. The combo's row number is used directly as
  // the preset index.
  PresetCache(context, nullptr, kPresetCacheClear);
  PresetApplyByIndex(context, static_cast<int>(sel));
  ItemSetUiByControl(context, combo, data);
  ApplyIconList(context);
  ReinitPresetControls(context);
  RefreshPage(context, page, 1);
  // PSM_CHANGED tells the property sheet that this page has changed.
  if (page->window) SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  return 1;
}

// --- Maintenance buttons -----------------------------------------------------

INT_PTR MaintenanceButton(SettingsContext* context, PageRecord* page, ControlRecord* button, WPARAM wParam,
                          LPARAM lParam) {
  // The maintenance list's item is set to the current preset number and that preset is applied
  // before the button's own command runs through ControlCommand.
  const ULONGLONG v = PresetNo(context);
  ControlRecord* list = PresetFindControlAnywhere(context, kControlMaintenanceList, nullptr);
  if (list) ItemSetUiByControl(context, list, v);
  PresetApplyByIndex(context, static_cast<int>(v) - static_cast<int>(kPresetFirst));
  ApplyIconList(context);
  ControlCommand(context, page, button, wParam, lParam);
  // A snapshot left by a refresh is written back and then freed, and the input tray, output tray
  // and paper-size controls are rebuilt from the restored items. Without a snapshot nothing is
  // rebuilt.
  if (PresetSnapshotRestore(context)) {
    ReinitInputTrayControls(context);
    ReinitOutputTrayControls(context);
    ReinitPaperSizeControls(context);
  }
  // The list's value after the command decides the preset. Without a list, the number read before
  // the command is used.
  const LONGLONG listValue = list ? static_cast<LONGLONG>(ItemGetUiByControl(context, list)) : static_cast<LONGLONG>(v);
  LONGLONG n = listValue - static_cast<LONGLONG>(kPresetFirst);
  // An index past the current count falls back to 0, the default preset. For example, a list
  // naming index 5 after a delete that left 4 presets selects 0.
  if (n >= PresetCountGet(context)) n = 0;
  // A list left without a row: no preset, the settings kept as they are.
  if (n < -1) n = -1;
  ChoosePreset(context, page, static_cast<int>(n));
  return 1;
}

// --- Preset page -------------------------------------------------------------

void ShowIconListMenu(SettingsContext* context, PageRecord* page, ControlRecord* list, WPARAM wParam, LPARAM lParam) {
  // A disabled list shows no menu. The down/up pair sent first lets the list select the row under
  // the cursor before the menu opens.
  if (EnabledState(list) == 1 || !list->window) return;
  SendMessageW(list->window, WM_LBUTTONDOWN, wParam, lParam);
  SendMessageW(list->window, WM_LBUTTONUP, wParam, lParam);
  HMODULE library = ResourceDllGet(context);
  HMENU menu = library ? LoadMenuW(library, MAKEINTRESOURCEW(kMenuPreset)) : nullptr;
  if (!menu) return;
  if (HMENU popup = GetSubMenu(menu, 0)) {
    ControlRecord* maintenance = PageFindControl(page, kControlMaintenance);
    ControlRecord* change = PageFindControl(page, kControlChange);
    // Menu positions 0 and 1 are greyed to match disabled maintenance and change buttons.
    if (maintenance && EnabledState(maintenance) == 1) EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
    if (change && EnabledState(change) == 1) EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED);
    // lParam carries client coordinates as signed 16-bit halves. The SHORT cast keeps negative
    // values, which are then converted to screen coordinates.
    POINT at = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ClientToScreen(list->window, &at);
    // Menu picks arrive at the page window as WM_COMMAND carrying the menu ids.
    TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, page->window, nullptr);
  }
  DestroyMenu(menu);
}

INT_PTR IconListMessage(SettingsContext* context, PageRecord* page, ControlRecord* list, UINT message,
                        WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // Menu picks are posted as the matching button's command, so they run after the current
    // message through the same path as a click.
    if (LOWORD(wParam) == kMenuChange && page->window) PostMessageW(page->window, WM_COMMAND, kControlChange, 0);
    if (LOWORD(wParam) == kMenuMaintenance && page->window)
      PostMessageW(page->window, WM_COMMAND, kControlMaintenance, 0);
  } else if (message == WM_LBUTTONDBLCLK) {
    ControlRecord* change = PageFindControl(page, kControlChange);
    // A double-click opens the change sheet only while the change button is enabled (state 0).
    if (change && EnabledState(change) == 0 && page->window)
      PostMessageW(page->window, WM_COMMAND, kControlChange, 0);
  } else if (message == WM_RBUTTONDOWN) {
    ShowIconListMenu(context, page, list, wParam, lParam);
  }
  // Returns 0 for every message, including the ones it acts on.
  return 0;
}

INT_PTR ChangeButton(SettingsContext* context, PageRecord* page, ControlRecord* button) {
  // The count before the nested sheet opens; it is compared with the count afterwards to detect a
  // newly saved preset.
  const int count = PresetCountGet(context);
  const int selected = static_cast<int>(PresetNo(context)) - static_cast<int>(kPresetFirst);
  // Marks of an earlier sheet that failed to open must not add buttons now.
  ClearChangeGroups(context, kPendingSheetSaveNew | kPendingSheetSaveOver);
  // A writable current preset offers overwrite, plus save-as-new unless the list already holds
  // kPresetMax entries. A read-only one offers only save-as-new.
  if (PresetIsWritableByIndex(context, selected)) {
    MarkChangeGroups(context, count == kPresetMax ? kPendingSheetSaveOver
                                                  : kPendingSheetSaveOver | kPendingSheetSaveNew);
  } else {
    MarkChangeGroups(context, kPendingSheetSaveNew);
  }
  // The change-default button also sets kMarkEditDefault for the sheet.
  if (button->controlId == kControlChangeDefault) MarkChangeGroups(context, kMarkEditDefault);
  // With no preset chosen, pending conflicts of the icon list's option are resolved before the
  // sheet opens.
  if (PresetNo(context) == kPresetNone) {
    ControlRecord* list = PageFindControl(page, kControlIconList);
    if (list) ResolveConflictByDialog(context, page, list->optionNode, list->action);
  }
  OpenDriverDialog(context, kDriverDialogNestedSheet, kPageEdit, page->window);
  // The save marks are cleared once the sheet returns, so they apply to this sheet alone.
  ClearChangeGroups(context, kPendingSheetSaveNew | kPendingSheetSaveOver);
  // Runs when okFlag is not set after the nested sheet. A watermark index below the stamp count
  // with kind 1 to 3 reloads that stamp. Any other case switches the watermark off and resets the
  // index to 0.
  if (!context->workArea->okFlag) {
    const LONGLONG w = static_cast<LONGLONG>(ItemGet(context, kItemWmId, nullptr));
    if (ItemGet(context, kItemFuncWatermark, nullptr) && w < StampCountGet(context)) {
      const ULONGLONG kind = ItemGet(context, kItemWmKind, nullptr);
      if (kind >= 1 && kind <= 3) {
        StampLoadByIndex(context, static_cast<int>(w));
        ItemSet(context, kItemWmId, static_cast<ULONGLONG>(w));
      }
    } else {
      // The watermark is off or its entry went in the nested sheet.
      ItemSet(context, kItemFuncWatermark, 0);
      ItemSet(context, kItemWmId, 0);
    }
  }
  const int now = PresetCountGet(context);
  // Exactly one more preset means the sheet appended a new one. Index now - 1 is applied and
  // stored as current.
  if (now == count + 1) {
    PresetApplyByIndex(context, now - 1);
    SetPresetNo(context, static_cast<ULONGLONG>(now) + kPresetNone);
    ApplyIconList(context);
  }
  if (button->window) InvalidateRect(button->window, nullptr, TRUE);
  return 1;
}

INT_PTR PresetPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                   WPARAM wParam, LPARAM lParam) {
  // Without a control, the page call resolves a pending conflict. The conflicting control's id is
  // the low word of the change-groups word, searched on every page, and the mark is cleared
  // afterwards.
  if (!control) {
    const DWORD word = GetChangeGroups(context);
    if (word & kPendingConflict) {
      PageRecord* owner = nullptr;
      ControlRecord* target = PresetFindControlAnywhere(context, LOWORD(word), &owner);
      if (target) ResolveConflictByDialog(context, owner, target->optionNode, target->action);
      ClearChangeGroups(context, kPendingConflict);
    }
    return 0;
  }
  if (control->controlId == kControlIconList) return IconListMessage(context, page, control, message, wParam, lParam);
  // Every other control acts only on a WM_COMMAND that carries its own id.
  if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
  switch (control->controlId) {
    case kControlDefault:
      // Selects entry 0, the default preset, and still returns 0.
      ChoosePreset(context, page, 0);
      return 0;
    case kControlUtility:
      // The utility button does nothing unless capability 1 is on. Otherwise it runs the
      // notification probe and then the button's own command.
      if (!IsCapabilityOn(context, 1)) return 0;
      PrintNotificationProbe(context, 1);
      ControlCommand(context, page, control, wParam, lParam);
      return 1;
    case kControlChange:
    case kControlChangeDefault:
      return ChangeButton(context, page, control);
    default:
      return 0;
  }
}

// --- Save-preset dialog ------------------------------------------------------

// The message that refuses the typed name, 0 when it is accepted; k becomes
// the entry the save goes to (-1: a new one).
WORD SaveDialogCheck(SettingsContext* context, HWND owner, int* k, bool* stayQuietly) {
  WCHAR name[kNameChars] = {};
  // The typed name comes from the preset-name item, up to kNameChars characters including the
  // terminator.
  if (ItemRecord* row = ItemFind(context, kItemPresetName)) ItemGetString(context, row, name, kNameChars);
  const ULONGLONG presetNo = PresetNo(context);
  const int selected = static_cast<int>(presetNo) - static_cast<int>(kPresetFirst);
  *k = PresetFindByName(context, name, selected);
  // When a preset is current, a name that matches no preset saves over the current one (selected
  // 3, no match, so k = 3), and a name owned by another preset is refused. With none current, a
  // new name needs a free place below kPresetMax.
  if (presetNo > kPresetNone) {
    if (*k < 0) *k = selected;
    else if (*k != selected) return kMsgNameTaken;
  } else if (PresetCountGet(context) >= kPresetMax && *k < 0) {
    return kMsgListFull;
  }
  // Entry 0 is the default preset, which the save never writes.
  if (*k == 0) return kMsgCannotOverwrite;
  // An existing but read-only target is refused with the same message as entry 0.
  if (*k >= 0 && !PresetIsWritableByIndex(context, *k)) return kMsgCannotOverwrite;
  // With no current preset, reusing an existing preset's name asks before overwriting. Any answer
  // but Yes keeps the dialog open without a further warning.
  if (*k > 0 && presetNo == kPresetNone &&
      ShowUiWarningWithButtons(context, owner, kMsgOverwrite, MB_YESNO) != IDYES) {
    *stayQuietly = true;
  }
  return 0;
}

INT_PTR SavePresetPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam) {
  // Only page-level calls are handled here; control calls return 0.
  if (control) return 0;
  // A pending preset-changed mark resets the current number to none before any message is handled,
  // so the check below treats the save as having no current preset.
  if (GetChangeGroups(context) & kPendingPresetChanged) {
    SetPresetNo(context, kPresetNone);
    ClearChangeGroups(context, kPendingPresetChanged);
  }
  if (message == WM_INITDIALOG) {
    PresetSaveDialogPrefill(context);
    return 0;
  }
  // Only the OK command is checked.
  if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
  int k = -1;
  bool stay = false;
  const WORD refusal = SaveDialogCheck(context, page->window, &k, &stay);
  if (refusal) ShowUiWarning(context, page->window, refusal);
  // A refusal or a declined overwrite returns 1 and puts the focus back on the name.
  if (refusal || stay) {
    FocusControl(page, kControlSaveName);
    return 1;
  }
  // An accepted save stores k's number, and returning 0 lets OK go on. k = -1 stores kPresetFirst
  // - 1, the same number ChoosePreset writes for no preset.
  SetPresetNo(context, static_cast<ULONGLONG>(k + static_cast<int>(kPresetFirst)));
  return 0;
}

}  // namespace

ControlRecord* PresetFindControlAnywhere(SettingsContext* context, WORD controlId, PageRecord** page) {
  // *page is cleared first, so callers see nullptr on a miss. The first page in the list that
  // holds the id wins.
  if (page) *page = nullptr;
  if (!context || !context->pages) return nullptr;
  for (INT_PTR p = 0; p < context->pages->count; ++p) {
    PageRecord* candidate = &context->pages->rows[p];
    if (ControlRecord* control = PageFindControl(candidate, controlId)) {
      if (page) *page = candidate;
      return control;
    }
  }
  return nullptr;
}

void PresetSaveDialogPrefill(SettingsContext* context) {
  WCHAR name[kNameChars] = {};
  if (ItemRecord* row = ItemFind(context, kItemPresetName)) ItemGetString(context, row, name, kNameChars);
  const int selected = static_cast<int>(PresetNo(context)) - static_cast<int>(kPresetFirst);
  // Prefills only when the typed name matches an existing preset. The prefix string 564 is then
  // placed before the name.
  if (PresetFindByName(context, name, selected) < 0) return;
  WCHAR text[kNameChars * 2] = {};
  // A negative length is treated as no prefix.
  int length = DrvLoadString(context, kStringSavePrefix, text, kNameChars, TRUE);
  if (length < 0) length = 0;
  // The doubled buffer lets the prefix plus a full name fit, and the copy stops one short of the
  // end to leave room for the terminator.
  for (int i = 0; name[i] && length + 1 < static_cast<int>(kNameChars * 2); ++i) text[length++] = name[i];
  text[length] = 0;
  // The item keeps what fits, never half a character.
  ItemSetStringByControlId(context, kControlSaveName, text);
}

INT_PTR PresetControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam, void*) {
  // Dispatch order: the focus request first, then the maintenance page, preset page and save page,
  // then tab combos, name edits and maintenance buttons.
  if (!context || !context->workArea) return 0;
  if (message == kMsgFocusRequest && page) {
    if (page->pageId == kPageSavePreset) {
      FocusControl(page, kControlSaveName);
      return 1;
    }
    // On a tab page the focus request is consumed even when that tab has no name edit.
    if (const PresetTabRow* tab = TabOfPage(page->pageId)) {
      if (PageFindControl(page, tab->nameEdit)) FocusControl(page, tab->nameEdit);
      return 1;
    }
  }
  if (!page) return 0;
  if (page->pageId == kPageMaintenance)
    return PresetMaintenanceProc(context, page, control, message, wParam, lParam);
  if (page->pageId == kPagePreset) {
    // On the preset page, maintenance buttons take only their own WM_COMMAND; every other message
    // goes to PresetPage.
    if (control && IsMaintenanceButton(control->controlId) && message == WM_COMMAND &&
        LOWORD(wParam) == control->controlId)
      return MaintenanceButton(context, page, control, wParam, lParam);
    return PresetPage(context, page, control, message, wParam, lParam);
  }
  if (page->pageId == kPageSavePreset) return SavePresetPage(context, page, control, message, wParam);
  if (!control) return 0;
  if (TabOfCombo(control->controlId)) {
    if (message == WM_INITDIALOG) return ComboInit(context, control);
    if (message == WM_COMMAND && LOWORD(wParam) == control->controlId) return ComboCommand(context, page, control);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
  if (TabOfNameEdit(control->controlId)) {
    // A tab's name edit commits its text only on losing focus, then rebuilds every preset control.
    if (HIWORD(wParam) != EN_KILLFOCUS) return 0;
    ControlCommand(context, page, control, wParam, lParam);
    ReinitPresetControls(context);
    return 1;
  }
  if (IsMaintenanceButton(control->controlId)) return MaintenanceButton(context, page, control, wParam, lParam);
  return 0;
}

void PresetWindowHooksFill(UcfWindowHooks* hooks) {
  // Fills slot 0 of rowControl; a null hooks pointer is ignored.
  if (hooks) hooks->rowControl[0] = &PresetControlHook;
}
