// The preset list's lookups for the engine: duplicates, names and the
// fields of a row.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// The index of a preset whose name another one has (after posting 0x8004
// with it to the dialog), or -1.
int PresetSelectDuplicate(SettingsContext* context, HWND dialog, int index);
