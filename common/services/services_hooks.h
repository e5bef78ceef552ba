// Calls from the services layer up into settings. The settings layer fills
// the slots when its library loads (settings/layer_hooks.cpp); an empty slot
// answers as the service does without settings.
#pragma once

struct SettingsContext;

struct ServicesUpperHooks {
  int (*isDecimalCommaLanguage)(SettingsContext* context);  // empty: 0
  int (*globalLockSwitchedOff)(const SettingsContext* context);  // empty: 0
};

extern ServicesUpperHooks g_servicesHooks;
