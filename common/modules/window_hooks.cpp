// The registered window hooks of the library.
#include "modules/window_hooks.h"

UcfWindowHooks g_ucfWindowHooks = {};

void UcfRegisterWindowHooks(const UcfWindowHooks* hooks) { g_ucfWindowHooks = hooks ? *hooks : UcfWindowHooks{}; }
