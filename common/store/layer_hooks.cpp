// Fills the settings layer's store slots. Linking the store layer pulls this
// file in (its anchor symbol is named on the link line).
#include "settings/settings_hooks.h"
#include "store/item_store.h"
#include "store/lock_data.h"
#include "store/settings_files.h"

namespace {

int Register() {
  g_settingsHooks.drvLoadStoredItems = DrvLoadStoredItems;
  g_settingsHooks.drvLoadAreaItems = DrvLoadAreaItems;
  g_settingsHooks.drvApplyLockValues = DrvApplyLockValues;
  g_settingsHooks.drvRestoreSettingsFile = DrvRestoreSettingsFile;
  return 1;
}

}  // namespace

extern "C" int zelm_store_hooks_anchor;
int zelm_store_hooks_anchor = Register();
