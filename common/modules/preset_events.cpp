// The preset module's event hook in the printer-interface library: event 3,
// the enabled state of the maintenance dialog's buttons.
#include "modules/setting_modules.h"
#include "settings/item_access.h"
#include "settings/module_events.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace {

constexpr WORD kControlList = 2139;
constexpr WORD kControlDelete = 2140;
constexpr WORD kControlImport = 2142;
constexpr WORD kControlUp = 2143;
constexpr WORD kControlDown = 2144;
constexpr WORD kControlSave = 2705;
// The list's shown value for the first preset row; k counts rows from there, so value 121 gives k
// = 2.
constexpr LONGLONG kFirstPreset = 119;
constexpr int kImportRowsMax = 15;

ControlRecord* FindOnPage(PageRecord* page, WORD controlId) {
  if (!page || !page->controls) return nullptr;
  for (WORD i = 0; i < page->controlCount; ++i)
    if (page->controls[i].controlId == controlId) return &page->controls[i];
  return nullptr;
}

}  // namespace

int PresetEventHook(SettingsContext* context, UINT event, void* argument, void*) {
  // Any other event, and any button not listed below, returns 0 without touching args.
  if (event != kModuleEventControlState || !argument || !context) return 0;
  auto* args = static_cast<ControlStateEventArgs*>(argument);
  const ControlRecord* button = args->control;
  if (!button) return 0;
  const WORD id = button->controlId;
  if (id != kControlDelete && id != kControlImport && id != kControlUp && id != kControlDown && id != kControlSave)
    return 0;
  ControlRecord* list = FindOnPage(args->page, kControlList);
  if (!list || !list->itemNumber) return 0;
  const auto v = static_cast<LONGLONG>(static_cast<LONG>(ItemGetUiByControl(context, list)));
  // Example: k = 2 with count 4 enables Up (2 <= k < 4), Down (1 <= k < 3) and Delete (1 <= k <
  // 4). At k = 0 all three are disabled, and at k = 1 Up is disabled.
  const LONGLONG k = v - kFirstPreset;
  const LONGLONG count = PresetCountGet(context);
  bool disabled = false;
  switch (id) {
    case kControlUp:
      disabled = !(k >= 2 && k < count);
      break;
    case kControlDown:
      disabled = !(k >= 1 && k < count - 1);
      break;
    case kControlDelete:
      disabled = !(k >= 1 && k < count);
      break;
    case kControlImport: {
      // Without a list window, the preset count serves as the row count. More than 15 rows
      // disables Import.
      const LRESULT rows = list->window ? SendMessageW(list->window, LB_GETCOUNT, 0, 0) : count;
      disabled = rows > kImportRowsMax;
      break;
    }
    default:
      // Only Save reaches this case; it is disabled only when the list's value is negative.
      disabled = v < 0;
      break;
  }
  // State 1 disables the button and 0 enables it.
  args->state = disabled ? 1 : 0;
  args->handled = 1;
  return 1;
}
