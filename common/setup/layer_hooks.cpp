// Fills the settings layer's setup slots: the silent device query and the
// managed print server. Linking the setup layer pulls this file in (its
// anchor symbol is named on the link line).
#include "settings/settings_hooks.h"
#include "setup/bidi_query.h"
#include "setup/managed_server.h"

namespace {

int Register() {
  g_settingsHooks.drvQueryDeviceConfigSilent = DrvQueryDeviceConfigSilent;
  g_settingsHooks.drvGetServerPrinterData = DrvGetServerPrinterData;
  g_settingsHooks.drvFetchServerConfigIfNew = DrvFetchServerConfigIfNew;
  g_settingsHooks.drvFetchServerConfigExIfNew = DrvFetchServerConfigExIfNew;
  g_settingsHooks.isManagedServerClient = IsManagedServerClient;
  g_settingsHooks.drvQueryDeviceConfigWithProgress = DrvQueryDeviceConfigWithProgress;
  g_settingsHooks.drvQueryDeviceVersions = DrvQueryDeviceVersions;
  return 1;
}

}  // namespace

extern "C" int zelm_setup_hooks_anchor;
int zelm_setup_hooks_anchor = Register();
