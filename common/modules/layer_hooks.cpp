// Fills the settings layer's module slots (the store and plug-in layers call
// through them too). Linking the modules layer pulls this file in (its
// anchor symbol is named on the link line).
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "settings/settings_hooks.h"

namespace {

int Register() {
  g_settingsHooks.ucfNotifyModules = UcfNotifyModules;
  g_settingsHooks.ucfRunActionHooks = UcfRunActionHooks;
  g_settingsHooks.evalUcfJudgeHook = EvalUcfJudgeHook;
  g_settingsHooks.freeSizeControlRange = FreeSizeControlRange;
  g_settingsHooks.freeSizeRangeLookup = FreeSizeRangeLookup;
  g_settingsHooks.itemAcceptsEmptyIniString = ItemAcceptsEmptyIniString;
  g_settingsHooks.presetListAppend = PresetListAppend;
  return 1;
}

}  // namespace

extern "C" int zelm_modules_hooks_anchor;
int zelm_modules_hooks_anchor = Register();
