// The preset list refreshed once per settings ini when a property sheet
// opens after a driver update.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr int kPresetRefreshFirstUse = 0;
constexpr int kPresetRefreshSilent = 1;
constexpr int kPresetRefreshNotice = 2;

// Type 0 first use (notice and the installable-options dialog), 1 silent,
// 2 with a notice. Always 1.
int PresetRefreshOnce(SettingsContext* context, int type);
