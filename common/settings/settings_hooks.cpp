// The settings layer's slots for calls up into the store, plug-ins and modules.
#include "settings/settings_hooks.h"

SettingsUpperHooks g_settingsHooks = {};
