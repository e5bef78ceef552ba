// Common settings module: the judge item of copies and separation sheets,
// its actions and events, the colour-matching restore after a cancelled
// user-quality dialog and the items whose empty ini value is applied.
#include "modules/setting_modules.h"

#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "modules/ucf_modules.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/device_events.h"
#include "settings/item_access.h"
#include "settings/settings_hooks.h"
#include "settings/value_checks.h"
#include "store/user_presets.h"
#include "zelm/library_kind.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

// Applies the common settings module's rules to items, actions and events. Items 524 and 1112
// accept an empty ini string, judge item 1404 answers whether the copies (item 12) fall below the
// separation cycle (item 411), and action 901 copies the copy count into that cycle.
// CommonActionHook handles actions 250 and 324 and CommonEventHook handles event 14; each passes
// everything else to its NoUi counterpart. Event 34 restores the saved colour-matching items of a
// user-quality page and event 35 clears those saves, both taking the page from slot 0 of a pointer
// array. Other events hide edit-page controls, lock a combo's rows once, or write answers into the
// caller's argument.
int ItemAcceptsEmptyIniString(WORD item) { return item == 524 || item == 1112 ? 1 : 0; }

int IsCopiesBelowSeparationCycle(SettingsContext* context) {
  // Both values are cut to SHORT before the comparison; copies 3 with cycle 5 gives 1, and copies
  // 5 with cycle 5 gives 0.
  SHORT copies = static_cast<SHORT>(ItemGet(context, 12, nullptr));
  SHORT cycle = static_cast<SHORT>(ItemGet(context, 411, nullptr));
  return copies < cycle ? 1 : 0;
}

LONG CommonJudgeHook(SettingsContext* context, WORD item) {
  // Only item 1404 is judged here; every other item answers 0.
  return item == 1404 ? IsCopiesBelowSeparationCycle(context) : 0;
}

void CommonCopiesToSeparationCycle(SettingsContext* context) {
  SHORT copies = static_cast<SHORT>(ItemGet(context, 12, nullptr));
  // A count of 0 or below leaves the cycle as it was; copies 4 sets item 411 to 4.
  if (copies > 0) ItemSet(context, 411, static_cast<ULONGLONG>(copies));
}

int CommonActionHookNoUi(SettingsContext* context, WORD action, void*) {
  // Any other action answers 0 and changes nothing.
  if (action != 901) return 0;
  CommonCopiesToSeparationCycle(context);
  return 1;
}

namespace {

// The model default of the record's item, as a raw value for a mapped
// pick-one item.
void CommonWriteModelDefault(SettingsContext* context, DevmodeItemEventArgs* args) {
  if (!args->record) return;
  WORD item = static_cast<WORD>(args->record->itemNumber);
  LONG value = MdlGetDefaultValue(item, context);
  // A value map is needed before the default can be converted, so an unmapped item keeps the
  // model's own default.
  bool mapped = args->record->mapBlock && args->record->mapBlock->valueMap;
  // Bit 1 of the item type selects the conversion; only then is the default turned from its UI
  // value into the raw value.
  if (mapped && (MdlGetItemType(item, context) & 1) != 0) {
    value = static_cast<LONG>(ItemUiToRaw(context, args->record, static_cast<DWORD>(value)));
  }
  args->value = value;
}

constexpr DWORD kPageGroupUserQuality = 0x20;
constexpr WORD kColorMatchingItems[4] = {133, 961, 962, 963};
constexpr WORD kEditPage = 1003;
constexpr WORD kHiddenFunctionsPage = 1065;
constexpr WORD kCopyGuardControls[] = {2928, 2929, 2974};
constexpr WORD kWatermarkControls[] = {2088, 2089, 2090, 2091, 2092, 2406, 2407};

bool InUserQualityGroup(const PageRecord* page) { return page && (page->flags & kPageGroupUserQuality) != 0; }

template <size_t N>
bool Listed(const WORD (&ids)[N], WORD id) {
  for (WORD listed : ids)
    if (listed == id) return true;
  return false;
}

PageRecord* FirstSlotPage(void* argument) {
  // The argument is an array of pointers: slot 0 holds the page and slot 1 the control.
  return argument ? static_cast<PageRecord*>(static_cast<void**>(argument)[0]) : nullptr;
}
ControlRecord* SecondSlotControl(void* argument) {
  return argument ? static_cast<ControlRecord*>(static_cast<void**>(argument)[1]) : nullptr;
}

// Event 66: the copy-guard or watermark controls of the edit tab hidden
// where a feature plug-in replaces them.
void HideReplacedControl(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  if (!page || !control || page->pageId != kEditPage) return;
  bool hide = (ItemGet(context, 541, nullptr) != 0 && Listed(kCopyGuardControls, control->controlId)) ||
              (ItemGet(context, 542, nullptr) != 0 && Listed(kWatermarkControls, control->controlId));
  // The state's two low bits become 1 and all its other bits are kept.
  if (hide) control->state = static_cast<WORD>((control->state & ~3u) | 1u);
}

// Event 14: the hidden-functions page, for callers that allow it.
int OpenHiddenFunctions(SettingsContext* context, void* argument) {
  // Without the engine's modal-dialog hook the event is left unhandled (0); when item 706 is not 1
  // it counts as handled without opening anything.
  if (!g_ucfWindowHooks.engine.openModalDialog) return 0;
  PageRecord* page = FirstSlotPage(argument);
  if (ItemGet(context, 706, nullptr) != 1) return 1;
  HWND window = page ? page->window : nullptr;
  // When the dialog answers nonzero and the page has a window, the property sheet is told that its
  // current page changed.
  if (g_ucfWindowHooks.engine.openModalDialog(context, kHiddenFunctionsPage, window) && window) {
    HWND parent = GetParent(window);
    if (parent) {
      LRESULT current = SendMessageW(parent, PSM_GETCURRENTPAGEHWND, 0, 0);
      SendMessageW(parent, PSM_CHANGED, static_cast<WPARAM>(current), 0);
    }
  }
  return 1;
}

}  // namespace

void CommonRestoreColorMatching(SettingsContext* context, PageRecord* page) {
  if (!context || !context->workArea || !InUserQualityGroup(page)) return;
  ContextWorkArea* work = context->workArea;
  for (int i = 0; i < 4; ++i)
    if (work->cmmSaveMask & (1u << i)) ItemSet(context, kColorMatchingItems[i], work->cmmSaved[i]);
  // The restore is announced as event 36 before the selected quality entry is saved, so that entry
  // is saved with the restored values.
  UcfNotifyModules(context, 36, nullptr);
  LONG entry = GetSelectedQualityEntry(context);
  // -1 means no quality entry is selected, and then nothing is saved.
  if (entry != -1) QualitySaveByIndex(context, static_cast<int>(entry));
  void* args[1] = {page};
  // Event 35 with the page follows the save; this module handles it by clearing the save mask.
  UcfNotifyModules(context, 35, args);
}

void CommonClearColorMatchingSaves(SettingsContext* context, PageRecord* page) {
  if (context && context->workArea && InUserQualityGroup(page)) context->workArea->cmmSaveMask = 0;
}

int CommonActionHook(SettingsContext* context, WORD action, void* privateData) {
  if (action != 250 && action != 324) return CommonActionHookNoUi(context, action, privateData);
  // The page is looked up from the context's current page; without it the action counts as handled
  // and nothing happens.
  PageRecord* page = PageFind(context, static_cast<WORD>(context->currentPage));
  if (!page) return 1;
  if (action == 250) {
    up::DrvQueryDeviceVersions(context, page->window);
    up::JcFetchValues(context, 1);
    return 1;
  }
  // For action 324 the control of the last command on that page is shown, and its conflict is
  // resolved only when the control has an option node and the engine hook exists.
  ControlRecord* control = ControlFindById(context, page, context->workArea->lastCommandId);
  if (control && control->optionNode && g_ucfWindowHooks.engine.showAndResolveConflict)
    g_ucfWindowHooks.engine.showAndResolveConflict(context, page, control->optionNode);
  return 1;
}

int CommonEventHook(SettingsContext* context, UINT event, void* argument, void* privateData) {
  if (event == 14) return OpenHiddenFunctions(context, argument);
  return CommonEventHookNoUi(context, event, argument, privateData);
}

int CommonEventHookNoUi(SettingsContext* context, UINT event, void* argument, void*) {
  switch (event) {
    case kModuleEventDeviceQuery:  // the device configuration with a progress window
      // The graphics library leaves the device query unhandled.
      if (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) return 0;
      if (argument) {
        auto* args = static_cast<DeviceQueryEventArgs*>(argument);
        // The signed result is sign-extended to 64 bits, so a negative answer stays negative when
        // read as LONGLONG.
        args->answer = static_cast<ULONGLONG>(static_cast<LONGLONG>(up::DrvQueryDeviceConfigWithProgress(context, args->window)));
      }
      return 1;
    case 34:
      CommonRestoreColorMatching(context, FirstSlotPage(argument));
      return 1;
    case 35:
      CommonClearColorMatchingSaves(context, FirstSlotPage(argument));
      return 1;
    case 66:
      HideReplacedControl(context, FirstSlotPage(argument), SecondSlotControl(argument));
      return 1;
    case 67:  // the next refresh leaves the combo's rows alone once
      if (argument) {
        ControlRecord* control = static_cast<ControlEventRecord*>(argument)->control;
        // Bit 2 of lockBits is set, and the bits already there are kept.
        if (control) control->lockBits |= 2u;
      }
      return 1;
    case 21:  // extended option data are queried too
      if (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) return 0;
      if (argument) *static_cast<DWORD*>(argument) = 1;
      return 1;
    case 30:  // resolutions whose first condition holds stay hidden
      if (argument) *static_cast<DWORD*>(argument) = 0;
      return 1;
    case 32:
      if (argument) CommonWriteModelDefault(context, static_cast<DevmodeItemEventArgs*>(argument));
      return 1;
    case 54:  // size class of the fit-paper question
      if (argument) *static_cast<ULONGLONG*>(argument) = 1;
      return 1;
    default:
      return 0;
  }
}
