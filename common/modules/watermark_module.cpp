// Watermark module, the part without windows of its own: action 327 saves
// the current watermark back, event 3 disables the list's buttons at its
// limits and event 7 paints the previews through the engine.
#include "modules/setting_modules.h"

#include "model/model_lookup.h"
#include "modules/window_hooks.h"
#include "settings/item_access.h"
#include "settings/module_events.h"
#include "store/user_stamps_sizes.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace {

constexpr WORD kItemWatermarkOn = 60;
constexpr WORD kItemWatermarkId = 118;
constexpr WORD kListControl = 2089;
constexpr WORD kDeleteButton = 2406;

// The stored-watermark list of the page: its selected row (-1 none) and rows.
bool ListState(SettingsContext* context, PageRecord* page, LRESULT* selected, LRESULT* rows) {
  ControlRecord* list = page ? ControlFindById(context, page, kListControl) : nullptr;
  if (!list || !list->window) return false;
  *selected = SendMessageW(list->window, CB_GETCURSEL, 0, 0);
  *rows = SendMessageW(list->window, CB_GETCOUNT, 0, 0);
  return true;
}

int AnswerDisabledState(SettingsContext* context, ControlStateEventArgs* args) {
  ControlRecord* control = args->control;
  WORD id = control->controlId;
  LRESULT selected = -1;
  LRESULT rows = 0;
  bool known = ListState(context, args->page, &selected, &rows);
  bool disabled = false;
  if (id == kDeleteButton) disabled = !known || selected < kWatermarkBuiltInCount;
  else disabled = known && rows >= kWatermarkListMax;
  if (disabled) {
    args->state = 1;
    args->handled = 1;
  } else {
    // An earlier answer is taken back; the model's conditions decide.
    args->state = 0;
  }
  return 1;
}

}  // namespace

int WatermarkActionHook(SettingsContext* context, WORD action, void*) {
  if (action != 327) return 0;
  LONG id = static_cast<LONG>(ItemGetUi(context, kItemWatermarkId, nullptr));
  if (ItemGet(context, kItemWatermarkOn, nullptr) != 0 && id >= 0 && id < StampCountGet(context))
    StampSaveByIndex(context, id);
  return 1;
}

int WatermarkEventHook(SettingsContext* context, UINT event, void* argument, void*) {
  if (event == kModuleEventControlState) {
    auto* args = static_cast<ControlStateEventArgs*>(argument);
    if (!args || !args->control) return 0;
    switch (args->control->controlId) {
      case kDeleteButton:
      case 2091:
      case 2092:
      case 2407:
        return AnswerDisabledState(context, args);
      default:
        return 0;
    }
  }
  if (event == kModuleEventPictureDrawn) {
    auto* args = static_cast<PictureDrawnEventArgs*>(argument);
    if (args && g_ucfWindowHooks.engine.drawPreviews)
      g_ucfWindowHooks.engine.drawPreviews(context, args->control, args->width, args->height, args->dc, args->rect);
    return 1;
  }
  return 0;
}
