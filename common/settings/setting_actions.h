// Action codes for the settings: the paper-change rules and the refresh flag
// are handled here, every other code goes to the setting modules.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Codes 1, 3, 4: UpdateAfterPaperChange with that kind; 2: pending-refresh
// flag 0x10000000; others: the modules' action hooks. A null context does
// nothing.
void DispatchSettingAction(SettingsContext* context, WORD action);
