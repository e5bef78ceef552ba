// Every value a person gives a control goes through ApplyControlValue: the
// value is stored, the model's alerts are asked, and the answer keeps,
// adjusts or takes back the change.
#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "kinds/control_kinds.h"
#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "modules/ucf_modules.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "settings/setting_actions.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

// Item 37 holds the preset as a value counted from kFirstPreset. For example, 121 is preset index
// 2 and list row 2.
constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemPrintMethod = 209;
constexpr ULONGLONG kFirstPreset = 119;
constexpr WORD kPresetListControl = 2001;
// Posted to the page for the numeric edit. The alert pointer travels in lParam, so it must stay
// valid until the page handles the message.
constexpr UINT kPostedConflict = 0x8001;
constexpr UINT kRefusedChange = 0x8007;
constexpr UINT kEventChangeRefused = 42;
// Module event numbers passed to UcfNotifyModules: 42 after a refused change, 47 before an item's
// rules run.
constexpr UINT kEventItemRules = 47;
constexpr WORD kCloseButton = 8;  // IDCLOSE

// The record of module event 47.
struct ItemRulesEvent {
  // Handed to the modules by address. It lives on the stack only for the length of the notify
  // call.
  PageRecord* page;
  const ItemDescriptor* descriptor;
};

HWND PageWindow(const PageRecord* page) { return page ? page->window : nullptr; }

// The preset kept in zdmPresetNo moved: apply it again and show it.
// Returns 1 when a preset was re-selected.
int PresetUpkeep(SettingsContext* context, PageRecord* page, ULONGLONG before) {
  // A change is found by comparing the item against the value read before the control's change.
  // The preset is applied by its index, and the value is written back afterwards.
  ULONGLONG now = ItemGetUi(context, kItemPresetNo, nullptr);
  if (now == before) return 0;
  int index = static_cast<int>(static_cast<LONG>(now) - static_cast<LONG>(kFirstPreset));
  PresetApplyByIndex(context, index);
  ItemSetUi(context, kItemPresetNo, now);
  // The list selection and the page refresh happen only when the page has the preset list. The
  // function still returns 1 when it does not.
  if (ControlRecord* list = PageFindControl(page, kPresetListControl)) {
    if (list->window) SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    RefreshPage(context, page, 1);
  }
  return 1;
}

// The print-method exceptions: these alerts only run their answer's rules.
bool PrintMethodException(SettingsContext* context, const AlertEntry* alert) {
  // A message that cannot be found gives text 0, which never matches. Only the three pairs of
  // method and string id listed here count as exceptions.
  const MessageRecord* message = MessageFind(context, alert->messageId);
  WORD text = message ? message->stringId : 0;
  ULONGLONG method = ItemGetUi(context, kItemPrintMethod, nullptr);
  return (method == 56 && (text == 10011 || text == 10012)) || (method == 13360 && text == 12061);
}

INT_PTR OpenRuleDialog(SettingsContext* context, PageRecord* page, const ItemDescriptor* descriptor, WORD dialog) {
  // The guard is set before the modal dialog opens, so ResolveConflictByDialog for the same
  // descriptor returns at once while the dialog is up. ClearConflictDialogGuard clears it.
  context->workArea->conflictDialogOpen = 1;
  context->workArea->conflictDialogNode = descriptor;
  INT_PTR result = OpenDriverDialog(context, kDriverDialogModal, dialog, PageWindow(page));
  // A dialog result of 2 refreshes the page.
  if (result == 2) RefreshPage(context, page, 1);
  return result;
}

}  // namespace

// Returns 1 only when the change was refused and taken back. Accepted changes, changes with no
// alert and bad arguments all return 0.
int ApplyControlValue(SettingsContext* context, PageRecord* page, ControlRecord* control, WORD value, int store) {
  if (!page || !context || !control) return 0;
  // Any open tooltip is cleared before the value is handled.
  RefreshTooltip(context, nullptr, page->window, 0, 0);
  ULONGLONG previous = 0;
  // With store 1 the old UI value is kept for the rollback. With any other store the control is
  // not touched here.
  if (store == 1) {
    previous = ControlUi(context, control);
    SetControlUi(context, control, value);
  }
  const ItemDescriptor* descriptor = control->optionNode;
  if (!descriptor) return 0;
  // Read before any rules run, so PresetUpkeep can see whether the rules moved the preset.
  ULONGLONG presetBefore = ItemGetUi(context, kItemPresetNo, nullptr);

  WORD active = 0;
  if (context->workArea->inApply) {
    // Asked on a copy of the items: the question leaves no trace.
    ItemTable* snapshot = ItemTableSnapshot(context);
    active = CondGetActiveAlert(descriptor, context);
    if (snapshot) ItemTableRestore(context, snapshot);
  } else {
    active = CondGetActiveAlert(descriptor, context);
  }
  // With no active alert, the item's rules and the control's action run, and any preset move is
  // re-applied.
  if (!active) {
    ResolveConflictByDialog(context, page, descriptor, control->action);
    PresetUpkeep(context, page, presetBefore);
    return 0;
  }
  const AlertEntry* alert =
      descriptor->exclusive ? CondFindFirstTrue(descriptor->exclusive->alerts.ptr, context) : nullptr;
  if (!alert) return 0;

  int answer = IDOK;
  // For kind 63 the answer stays IDOK. An OK/Cancel alert, or an OK alert with the information
  // icon, is then accepted without waiting for the user.
  if (control->kind == 63) {
    // The numeric edit is inside its own key or focus handling: the page
    // shows the box once that has finished.
    PostMessageW(page->window, kPostedConflict, control->controlId, reinterpret_cast<LPARAM>(alert));
  } else {
    answer = ShowConflictMessage(context, alert, page->window);
  }

  // For the exceptions the answer's rules run, and nothing is rolled back or re-applied.
  if (PrintMethodException(context, alert)) {
    RuleRunAlertAnswer(descriptor, alert, static_cast<WORD>(answer), context);
    return 0;
  }
  // Only OK on an OK/Cancel box, or an OK-only information box, keeps the change. Every other
  // pairing of buttons, icon and answer refuses it.
  bool accepted = (alert->buttons == MB_OKCANCEL && answer == IDOK) ||
                  (alert->buttons == MB_OK && alert->icon == MB_ICONINFORMATION);
  if (accepted) {
    RuleRunAlertAnswer(descriptor, alert, static_cast<WORD>(answer), context);
    PresetUpkeep(context, page, presetBefore);
    return 0;
  }
  // The old value goes back before the answer's rules run, so the rules see the value from before
  // the change.
  if (store == 1) SetControlUi(context, control, previous);
  RuleRunAlertAnswer(descriptor, alert, static_cast<WORD>(answer), context);
  UcfNotifyModules(context, kEventChangeRefused, nullptr);
  ControlRecord* told = control;
  // When the rules moved the preset, the hooks are told about the preset list control instead.
  // That is null if the page has none.
  if (PresetUpkeep(context, page, presetBefore)) told = PageFindControl(page, kPresetListControl);
  UcfRunControlHooks(context, page, told, kRefusedChange, alert->messageId, 0);
  return 1;
}

int SetControlValue(SettingsContext* context, PageRecord* page, ControlRecord* control, WORD value) {
  return ApplyControlValue(context, page, control, value, 1);
}

// Returns the MessageBoxW answer, or 0 when there is no alert or no message. The text is loaded
// into the work area's shared buffer, which the next call overwrites.
int ShowConflictMessage(SettingsContext* context, const AlertEntry* alert, HWND owner) {
  if (!context || !alert) return 0;
  const MessageRecord* message = MessageFind(context, alert->messageId);
  if (!message) return 0;
  WCHAR caption[261] = {};
  // The caption comes from the message's own caption string, or else from the printer name. With
  // neither, the caption is empty.
  if (message->captionId) {
    DrvLoadString(context, message->captionId, caption, 261, TRUE);
  } else if (const WCHAR* name = PrinterNameGet(context)) {
    lstrcpynW(caption, name, 261);
  }
  WCHAR* text = context->workArea->text;
  text[0] = 0;
  DrvLoadString(context, message->stringId, text, kWorkTextChars, TRUE);
  // The page repaints once the box is gone.
  if (owner) PostMessageW(owner, WM_PAINT, 0, 0);
  // 0xFFFF in an alert means no icon or no buttons, so it maps to 0.
  UINT icon = alert->icon == 0xFFFF ? 0 : alert->icon;
  UINT buttons = alert->buttons == 0xFFFF ? 0 : alert->buttons;
  return MessageBoxW(owner, text, caption, buttons | icon);
}

// Returns 0 when no alert is active or none holds. Otherwise it returns the box's answer, and
// opens the dialog named by the answer's rules when there is a page.
int ShowAndResolveConflict(SettingsContext* context, PageRecord* page, const ItemDescriptor* descriptor) {
  if (!context || !descriptor || !CondGetActiveAlert(descriptor, context)) return 0;
  const AlertEntry* alert =
      descriptor->exclusive ? CondFindFirstTrue(descriptor->exclusive->alerts.ptr, context) : nullptr;
  if (!alert) return 0;
  int answer = ShowConflictMessage(context, alert, PageWindow(page));
  WORD dialog = RuleRunAlertAnswer(descriptor, alert, static_cast<WORD>(answer), context);
  if (dialog && page) OpenRuleDialog(context, page, descriptor, dialog);
  return answer;
}

int ResolveConflictByDialog(SettingsContext* context, PageRecord* page, const ItemDescriptor* descriptor,
                            WORD action) {
  if (!context || !descriptor) return 0;
  ContextWorkArea* area = context->workArea;
  // A descriptor whose rule dialog is already open is not handled again, so the dialog cannot
  // reopen itself.
  if (area->conflictDialogOpen && area->conflictDialogNode == descriptor) return 0;
  ItemRulesEvent event{page, descriptor};
  // The modules are told before the item's rules and the control's action run.
  UcfNotifyModules(context, kEventItemRules, &event);
  WORD dialog = RuleRunItemActions(descriptor, context);
  DispatchSettingAction(context, action);
  // Returns 1 only when a rule dialog was opened.
  if (!dialog || !page) return 0;
  OpenRuleDialog(context, page, descriptor, dialog);
  return 1;
}

// The guard is cleared on a sheet apply or reset, on a closing command id, or when force is set.
// Other messages leave it set.
void ClearConflictDialogGuard(SettingsContext* context, UINT message, WPARAM wParam, LPARAM lParam, int force) {
  if (!context || !context->workArea) return;
  bool close = force != 0;
  if (message == WM_NOTIFY && lParam) {
    UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    close = close || code == PSN_APPLY || code == PSN_RESET;
  } else if (message == WM_COMMAND) {
    WORD id = LOWORD(wParam);
    close = close || id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == kCloseButton;
  }
  if (!close) return;
  context->workArea->conflictDialogOpen = 0;
  context->workArea->conflictDialogNode = nullptr;
}

int AnyItemChanged(SettingsContext* context) {
  ItemTable* items = context ? context->items : nullptr;
  if (!items) return 0;
  for (INT_PTR i = 0; i < items->count; ++i)
    if (items->rows[i].state & 3) return 1;
  return 0;
}

int ClearItemChangeMarks(SettingsContext* context) {
  ItemTable* items = context ? context->items : nullptr;
  if (!items) return 0;
  for (INT_PTR i = 0; i < items->count; ++i) items->rows[i].state &= ~static_cast<ULONG_PTR>(3);
  // Returns the row count, or 0 with no item table.
  return static_cast<int>(items->count);
}
