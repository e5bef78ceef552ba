// DmConvertFromInput until the device-mode build and merge comes (its own
// header there is settings/devmode_build.h); this file and its source go
// with that merge.
#pragma once

#include "model/model_db.h"
#include "zwin/devmode.h"
#include "zwin/types.h"

// 1, or 0 when memory runs out. input may be null.
int DmConvertFromInput(SettingsContext* context, const DEVMODEW* input, DWORD flags);
