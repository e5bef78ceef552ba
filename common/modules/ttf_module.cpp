// Font substitution module (row 6): event 3 keeps the printer-font list
// read-only wherever the table must not change.
#include "modules/setting_modules.h"

#include "settings/module_events.h"
#include "settings/private_fields.h"

namespace {

constexpr WORD kDeviceFontList = 2384;
constexpr WORD kUserTtfDialog = 4004;

}  // namespace

int TtfEventHook(SettingsContext* context, UINT event, void* argument, void*) {
  if (event != kModuleEventControlState || !argument) return 0;
  auto* args = static_cast<ControlStateEventArgs*>(argument);
  if (!args->control || args->control->controlId != kDeviceFontList) return 0;
  // A document's settings and the document dialog show the table only.
  const bool document = context && DmGetDefaultSettingsFlag(context) == 0;
  if (document || (args->page && args->page->pageId == kUserTtfDialog)) {
    args->state = 1;
    args->handled = 1;
  }
  return 1;
}
