// The exclusion library's own preset apply, shorter than the setting
// modules' one: it always reads the file, sets no name or comment items and
// shows no message.
#pragma once

#include "api/api_types.h"

// The preset file named by the key (PresetList0's when the key is empty)
// restored into the settings, the watermark re-checked, the preset cache
// filled and the chapter rules re-run.
void DrvPresetApply(SettingsContext* context, const WCHAR* key);
// DrvPresetApply with PresetList<index> for index 0 to 15; else nothing.
void DrvPresetApplyByIndex(SettingsContext* context, int index);
