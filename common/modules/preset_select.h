// The preset list's lookups for the engine: duplicates, names and the
// fields of a row.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// The index of a preset whose name another one has (after posting 0x8004
// with it to the dialog), or -1.
int PresetSelectDuplicate(SettingsContext* context, HWND dialog, int index);

// The first entry whose stored name equals name exactly, the preferred
// index when it matches; -1 when none matches or memory is short.
int PresetFindByName(SettingsContext* context, const WCHAR* name, int preferred);
// Field 0 file path, 1 name, 2 comment of the list row (its text is the
// entry's key) into buffer (1025 characters). 1 read, 0 otherwise.
int PresetGetRowField(SettingsContext* context, HWND list, int row, int field, WCHAR* buffer);
