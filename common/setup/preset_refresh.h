// The user's preset list rebuilt after a driver update: presets that no
// longer apply are dropped and the bundle's default presets added again.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// 1 when the list was rebuilt; 0 when the settings ini names no usable
// bundle, an entry of the bundle is missing, the user cancelled (message
// 10017, asked only with the ask flag and never in the application-API
// library) or the installer failed. The list is unchanged on 0 before step 5.
int PresetListRefresh(SettingsContext* context, int ask);
// 1 when the preset still loads without the preset-number alert.
int PresetFileStillValid(const WCHAR* path, SettingsContext* context);
