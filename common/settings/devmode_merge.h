// The device-mode merge: a caller's device mode folded into a context.
#pragma once

#include "model/model_db.h"
#include "zwin/devmode.h"
#include "zwin/types.h"

// 1, or 0 when memory runs out. input may be null.
int DmConvertFromInput(SettingsContext* context, DEVMODEW* input, DWORD flags);
