// Window hooks: the halves of the control-hook chain that only a library
// with windows has. The module rows name control hooks that handle nothing
// in a library without windows; a library with windows registers its own
// once at process attach: the first link of the chain and, per row, the
// control hook that replaces the row's.
#pragma once

#include "modules/ucf_modules.h"

typedef INT_PTR (*UcfFirstLinkHook)(SettingsContext* context, PageRecord* page, ControlRecord* control,
                                    UINT message, WPARAM wParam, LPARAM lParam);

struct UcfWindowHooks {
  UcfFirstLinkHook firstLink;                // asked before every row (zelmui: ModelDialogHook)
  UcfControlHook rowControl[kUcfModuleCount];  // null: the row's own control hook
};

// The library's registered window hooks; all slots empty until a library
// registers. A second registration replaces the first.
extern UcfWindowHooks g_ucfWindowHooks;
void UcfRegisterWindowHooks(const UcfWindowHooks* hooks);
