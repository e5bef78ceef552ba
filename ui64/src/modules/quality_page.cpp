// The print-quality page 1006 (the user-quality list, its check box and its
// button) and the colour-profile dialogs 4010-4012.
#include "modules/quality_window.h"

#include "engine/engine_services.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "modules/cmm_profiles.h"
#include "modules/ucf_modules.h"
#include "services/path_ini.h"
#include "settings/allowed_values.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/window.h"

namespace {

// Page ids this module handles: the quality page, the profile list dialog, the add and modify
// dialogs, and the picture dialog that a profile browse borrows.
constexpr WORD kPageList = 1006;
constexpr WORD kPageProfiles = 4010;
constexpr WORD kPageAddProfile = 4011;
constexpr WORD kPageModProfile = 4012;
constexpr WORD kPageBrowse = 4003;

constexpr WORD kUseUserBox = 2133;
constexpr WORD kUserList = 2134;
constexpr WORD kUserButton = 2136;
constexpr WORD kPrintModeList = 2122;
constexpr WORD kPrintModeButtons[] = {2126, 2127, 2128};
constexpr WORD kUserNameEdit = 2281;
constexpr WORD kIconChoice = 2457;
constexpr WORD kProfileCombo = 2256;
constexpr WORD kBrowseButton = 2826;

constexpr WORD kPictureEnabled = 6137;
constexpr WORD kPictureDisabled = 6152;
// The eight user entries' icons are 6137 to 6144. Icon 6137 + n stands for entry n.
constexpr ULONGLONG kIconFirst = 6137;
constexpr int kUserEntries = 8;
constexpr ULONGLONG kIconToListValue = 6002;  // icon 6137 + n -> list value 135 + n
// A change-group bit. On page 4011 or 4012, a page-level message that sees it reloads CMM entry -1
// and clears it.
constexpr DWORD kPendingProfileReset = 0x10000000;
constexpr DWORD kBrowseFlags = 0x4400;
constexpr UINT kEventControlsChanged = 36;
constexpr WORD kActionSaveSettings = 1;
// The key string is loaded up to 48 characters. The 8 extra slots leave room to append "Name" and
// a terminator.
constexpr int kKeyChars = 48;
constexpr int kNameChars = 261;
// Never in a name the list writes: tells a missing key from an empty one.
constexpr const WCHAR* kMissing = u"\x01";

// A row draws as disabled when the control's 0xC state bits are set or its window is disabled.
bool Disabled(const ControlRecord* control, const DRAWITEMSTRUCT* draw) {
  return (control->state & 0xC) != 0 || (draw->hwndItem && !IsWindowEnabled(draw->hwndItem));
}

// A brush is created and deleted on each call, so none is leaked.
void FillRow(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// The label comes from the printer's section of the user ini, under key X + "Name", where X is the
// string keyId loads. Returns 0 with label empty when there is no work area, the string is missing
// or empty, or no devmode history level is free.
int QualityRowLabel(SettingsContext* context, WORD keyId, WCHAR* label, int cap) {
  if (!label || cap <= 0) return 0;
  label[0] = 0;
  if (!context || !context->workArea) return 0;
  WCHAR key[kKeyChars + 8] = {};
  if (!DrvLoadString(context, keyId, key, kKeyChars, FALSE) || !key[0]) return 0;
  int length = 0;
  while (key[length]) ++length;
  for (const WCHAR* s = u"Name"; *s; ++s) key[length++] = *s;
  key[length] = 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (ini && ini[0] && section) {
    // The kMissing default tells a missing key from a key saved empty. An empty key still returns
    // 1 with an empty label.
    IniReadString(section, key, kMissing, label, static_cast<DWORD>(cap), ini);
    if (label[0] != kMissing[0]) return 1;
  }
  label[0] = 0;
  // An entry saved without its name key: the name its file carries.
  if (!DevmodeHistoryLevelFree(context)) return 0;
  // Removing the 4 characters of "Name" gives back the entry key that QualityApply takes.
  key[length - 4] = 0;
  DevmodeHistoryPush(context);
  // The entry is applied between a history push and pop only to read its name from edit 2281's
  // item.
  QualityApply(context, key);
  ItemGetStringByControlId(context, kUserNameEdit, label, static_cast<UINT>(cap));
  DevmodeHistoryPop(context, 1);
  // Forced termination in case the name filled the buffer.
  label[cap - 1] = 0;
  return 1;
}

namespace {

// --- Page 1006 ------------------------------------------------------------

INT_PTR UseUserBox(SettingsContext* context, PageRecord* page, ControlRecord* box, WPARAM wParam, LPARAM lParam) {
  if (!page->window) return 0;
  const UINT state = IsDlgButtonChecked(page->window, kUseUserBox);
  const ULONGLONG current = ItemGetUiByControl(context, box);
  // The box's UI value is 0 or 1. Only a real change takes effect: a tick when the value is 0, or
  // a clear when it is 1.
  const bool ticked = state == BST_CHECKED && current == 0;
  const bool cleared = state == BST_UNCHECKED && current == 1;
  // A click that leaves the box as the item says changes nothing.
  if (!ticked && !cleared) return 1;
  if (ticked) {
    ControlRecord* list = PageFindControl(page, kUserList);
    const LRESULT row = list && list->window ? SendMessageW(list->window, LB_GETCURSEL, 0, 0) : LB_ERR;
    // With no row selected in the list, nothing is applied for a tick.
    if (row >= 0) QualityApplyByIndex(context, static_cast<int>(row));
  } else {
    // On a clear, the print-mode list resolves the conflict. When the list's value equals one of
    // buttons 2126 to 2128, that button's control resolves it instead.
    ControlRecord* taken = PageFindControl(page, kPrintModeList);
    if (taken) {
      const ULONGLONG chosen = ItemGetUiByControl(context, taken);
      for (WORD id : kPrintModeButtons)
        if (chosen == id) taken = PageFindControl(page, id);
    }
    if (taken) ResolveConflictByDialog(context, page, taken->optionNode, taken->action);
  }
  // The engine records the new box state after the entry or conflict has been handled. Modules
  // then hear event 36.
  ControlCommand(context, page, box, wParam, lParam);
  UcfNotifyModules(context, kEventControlsChanged, nullptr);
  return 1;
}

INT_PTR DrawUserRow(SettingsContext* context, PageRecord* page, ControlRecord* list, const DRAWITEMSTRUCT* draw) {
  // Rows with item data 0 or -1 are left to default drawing (returns 0).
  if (draw->itemData == 0 || draw->itemData == static_cast<ULONG_PTR>(-1)) return 0;
  HDC dc = draw->hDC;
  const RECT r = draw->rcItem;
  // A change of focus alone only toggles the focus rectangle, without repainting the row.
  if (!(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    if (draw->itemAction & ODA_FOCUS) DrawFocusRect(dc, &r);
    return 1;
  }
  const bool disabled = Disabled(list, draw);
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  const COLORREF back = disabled   ? GetSysColor(COLOR_BTNFACE)
                        : selected ? GetSysColor(COLOR_HIGHLIGHT)
                                   : GetSysColor(COLOR_WINDOW);
  FillRow(dc, r, back);
  const LONG height = r.bottom - r.top;
  // The picture square is the row height plus 10 pixels wide. For example, a 16-pixel row gives a
  // 26-pixel square, and the label starts right after it.
  RECT square{r.left, r.top, r.left + height + 10, r.bottom};
  const WORD row = static_cast<WORD>(draw->itemID);
  ContextWorkArea* work = context->workArea;
  // The work area's draw DC is swapped for this item's DC only during the illustration call, then
  // restored. The picture then lands in this row.
  HDC lent = work->drawDcOverride;
  work->drawDcOverride = dc;
  DrvDrawIllustration(context, page, list, nullptr, &square,
                      static_cast<WORD>((disabled ? kPictureDisabled : kPictureEnabled) + row), 0, 1);
  work->drawDcOverride = lent;
  WCHAR label[kNameChars] = {};
  // The row's item data is the string id QualityRowLabel turns into the ini key.
  QualityRowLabel(context, static_cast<WORD>(draw->itemData), label, kNameChars);
  RECT text{square.right, r.top, r.right, r.bottom};
  const COLORREF oldText = SetTextColor(dc, disabled   ? GetSysColor(COLOR_GRAYTEXT)
                                            : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                       : GetSysColor(COLOR_MENUTEXT));
  const COLORREF oldBack = SetBkColor(dc, back);
  DrawTextW(dc, label, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  if ((draw->itemAction & ODA_FOCUS) || (draw->itemState & ODS_FOCUS)) DrawFocusRect(dc, &r);
  return 1;
}

INT_PTR UserListChanged(SettingsContext* context, PageRecord* page, ControlRecord* list, WPARAM wParam) {
  if (HIWORD(wParam) != LBN_SELCHANGE) return 0;
  const LRESULT row = list->window ? SendMessageW(list->window, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (row >= 0) {
    QualityApplyByIndex(context, static_cast<int>(row));
    const LRESULT data = SendMessageW(list->window, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    // The list item's UI value becomes the selected row's item data.
    ItemSetUiByControl(context, list, static_cast<ULONGLONG>(data));
  }
  // The value is applied, the conflict resolved and modules notified even when no row is selected.
  ApplyControlValue(context, page, list, 0, 0);
  ResolveConflictByDialog(context, page, list->optionNode, list->action);
  UcfNotifyModules(context, kEventControlsChanged, nullptr);
  return 1;
}

INT_PTR UserButton(SettingsContext* context, PageRecord* page, ControlRecord* button, WPARAM wParam, LPARAM lParam) {
  ControlRecord* list = PageFindControl(page, kUserList);
  const LRESULT row = list && list->window ? SendMessageW(list->window, LB_GETCURSEL, 0, 0) : LB_ERR;
  // Without a selected row, the button does nothing.
  if (row < 0) return 1;
  QualityApplyByIndex(context, static_cast<int>(row));
  ControlCommand(context, page, button, wParam, lParam);
  // Only when the button's dialog leaves okFlag at 1 are settings saved and the chosen icon's
  // entry written.
  if (context->workArea->okFlag != 1) return 1;
  DispatchSettingAction(context, kActionSaveSettings);
  ControlRecord* icon = ControlFindById(context, nullptr, kIconChoice);
  const ULONGLONG chosen = icon ? ItemGetUiByControl(context, icon) : 0;
  // Only the eight entries' icons name an entry; any other value would save
  // over a key outside the list.
  if (chosen < kIconFirst || chosen >= kIconFirst + kUserEntries) return 1;
  // For example, icon 6139 sets the list value to 137 and saves entry 2, then the list repaints.
  ItemSetUiByControl(context, list, chosen - kIconToListValue);
  QualitySaveByIndex(context, static_cast<int>(chosen - kIconFirst));
  InvalidateRect(list->window, nullptr, TRUE);
  return 1;
}

INT_PTR ListPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                 LPARAM lParam) {
  if (!control) return 0;
  switch (control->controlId) {
    case kUseUserBox:
      // The LOWORD test keeps a command from another control from being taken as this one's.
      if (message != WM_COMMAND || LOWORD(wParam) != kUseUserBox) return 0;
      return UseUserBox(context, page, control, wParam, lParam);
    case kUserList:
      if (message == WM_DRAWITEM && lParam)
        return DrawUserRow(context, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      if (message == WM_COMMAND && LOWORD(wParam) == kUserList) return UserListChanged(context, page, control, wParam);
      return 0;
    case kUserButton:
      if (message != WM_COMMAND || LOWORD(wParam) != kUserButton) return 0;
      return UserButton(context, page, control, wParam, lParam);
    default:
      return 0;
  }
}

// --- Profile dialogs ------------------------------------------------------

INT_PTR FillProfileCombo(SettingsContext* context, PageRecord* page, ControlRecord* combo) {
  // Returns 1 even when the combo has no item or window, so the engine does not fill it either.
  if (!combo->item || !combo->window) return 1;
  const int count = CmmGetCount(context);
  const int max = CmmGetMax(context);
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  const ItemDescriptor* node = combo->optionNode;
  if (!node) node = MdlFindDescriptor(static_cast<WORD>(combo->item->itemNumber), context);
  for (const void* entry = node ? node->values : nullptr; entry; entry = MdlNextValueEntry(node, entry)) {
    const ItemRuleEntry* rules = nullptr;
    const WORD option = MdlGetValueEntryId(node, entry, &rules);
    if (!option) break;
    // Values in [kCmmOptionBase, kCmmOptionBase + max) are profile slots named by their CMM
    // entries. Other values use their string, and are skipped when they have rules that hide them.
    const bool profile = option >= kCmmOptionBase && option < kCmmOptionBase + max;
    if (!profile && rules && CondIsOptionHidden(node, option, context)) continue;
    WCHAR text[kWorkTextChars] = {};
    if (profile) {
      // The first slot at or past the profile count ends the whole list, and later values are
      // dropped too. For example, with count 2, slot base + 2 stops the loop.
      if (option - kCmmOptionBase >= count) break;
      CmmLoadEntry(context, option - kCmmOptionBase);
      const WCHAR* name = CmmEntryText(context, kCmmNameIdentifier);
      for (int i = 0; name && name[i] && i < kWorkTextChars - 1; ++i) text[i] = name[i];
    } else {
      DrvLoadString(context, option, text, kWorkTextChars, TRUE);
    }
    const LRESULT row = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Each row keeps its option id as item data.
    if (row >= 0) SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(row), option);
  }
  UcfNotifyModules(context, kEventControlsChanged, nullptr);
  // The item's low two state bits are set to 1 before the combo is redrawn from the item.
  combo->item->state = (combo->item->state & ~static_cast<ULONG_PTR>(3)) | 1;
  UpdateControl(context, page, combo);
  return 1;
}

INT_PTR ProfilesPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                     WPARAM wParam, LPARAM lParam) {
  if (!control || control->controlId != kProfileCombo) return 0;
  if (message == WM_INITDIALOG) return FillProfileCombo(context, page, control);
  if (message != WM_COMMAND || LOWORD(wParam) != kProfileCombo) return 0;
  ControlCommand(context, page, control, wParam, lParam);
  // The CMM entry the engine marks as selected is loaded after each combo command.
  CmmLoadEntry(context, CmmGetSelectedIndex(context));
  return 1;
}

INT_PTR ProfileEntryPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
  // Page-level messages arrive with a null control. Each one checks the reset bit and always
  // returns 0.
  if (!control) {
    if (GetChangeGroups(context) & kPendingProfileReset) {
      CmmLoadEntry(context, -1);
      ClearChangeGroups(context, kPendingProfileReset);
    }
    return 0;
  }
  if (control->controlId != kBrowseButton || message != WM_COMMAND || LOWORD(wParam) != kBrowseButton) return 0;
  // The picture dialog's page lends itself to one profile browse.
  PageRecord* browse = PageFind(context, kPageBrowse);
  // Page 4003's own flags are kept and restored after the command. Without that page, the browse
  // still runs with no flags changed.
  const DWORD own = browse ? browse->flags : 0;
  if (browse) browse->flags = kBrowseFlags;
  ControlCommand(context, page, control, wParam, lParam);
  if (browse) browse->flags = own;
  return 1;
}

}  // namespace

INT_PTR QualityListControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam) {
  // Returns 0 and leaves the message to the engine when the context, work area or page is missing.
  if (!context || !context->workArea || !page) return 0;
  switch (page->pageId) {
    case kPageList:
      return ListPage(context, page, control, message, wParam, lParam);
    case kPageProfiles:
      return ProfilesPage(context, page, control, message, wParam, lParam);
    case kPageAddProfile:
    case kPageModProfile:
      return ProfileEntryPage(context, page, control, message, wParam, lParam);
    default:
      return 0;
  }
}
