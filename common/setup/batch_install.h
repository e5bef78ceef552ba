// The batch-install ini "zelm.ini" and the default preset bundles: applying a
// printer's batch section once at initialisation, the driver's default bundle,
// the one-shot markers, and the preset-list refresh after a driver update.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// 1 when "BatchInstQst" of the printer's section of the machine settings ini
// (data folder + the settings-ini name) is not empty.
int HasBatchInstQst(SettingsContext* context);
