// Fills the settings layer's plug-in slots. Linking the plug-in layer pulls
// this file in (its anchor symbol is named on the link line).
#include "plugins/job_info_client.h"
#include "settings/settings_hooks.h"

namespace {

int Register() {
  g_settingsHooks.jcOpenSession = JcOpenSession;
  g_settingsHooks.jcCloseSession = JcCloseSession;
  g_settingsHooks.jcReadValues = JcReadValues;
  g_settingsHooks.jcWriteValues = JcWriteValues;
  g_settingsHooks.jcFetchValues = JcFetchValues;
  g_settingsHooks.jcStoreValues = JcStoreValues;
  g_settingsHooks.jcLoadItemsFromPrinterData = JcLoadItemsFromPrinterData;
  return 1;
}

}  // namespace

extern "C" int zelm_plugins_hooks_anchor;
int zelm_plugins_hooks_anchor = Register();
