// Fills the services layer's slots with the settings functions they reach.
// Linking the settings layer pulls this file in (its anchor symbol is
// named on the link line), so every library that has settings has them.
#include "services/services_hooks.h"
#include "settings/context.h"
#include "settings/item_rules.h"

namespace {

int GlobalLockSwitchedOff(const SettingsContext* context) {
  return context->workArea && context->workArea->globalLockSwitch == 0 ? 1 : 0;
}

int Register() {
  g_servicesHooks.isDecimalCommaLanguage = IsDecimalCommaLanguage;
  g_servicesHooks.globalLockSwitchedOff = GlobalLockSwitchedOff;
  return 1;
}

}  // namespace

extern "C" int zelm_settings_hooks_anchor;
int zelm_settings_hooks_anchor = Register();
