// The preset list's lookups for the engine: duplicates, names and the
// fields of a row.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Index -1: the later entry of the first pair with equal stored names.
// Index >= 0: when the dialog's name edit (2145) equals another entry's
// name, the index (when above 0) or that entry. -1 when none or memory is
// short. At most 16 entries are scanned.
int PresetFindDuplicateName(SettingsContext* context, HWND dialog, int index);
// PresetFindDuplicateName, posting 0x8004 with a duplicate to the dialog.
int PresetSelectDuplicate(SettingsContext* context, HWND dialog, int index);
// Key A takes key B's value and key B key A's (1,025 characters each).
void PresetSwapIniValues(SettingsContext* context, const WCHAR* section, const WCHAR* keyA, const WCHAR* keyB);
// The row operations of the maintenance dialog's list box, whose row text is
// the entry's key ("PresetList%d"); the list box is not changed. Each clears
// the preset cache.
void PresetSwapRows(SettingsContext* context, HWND list, int rowA, int rowB);
void PresetClearRowNames(SettingsContext* context, HWND list, int row, const WCHAR* name, const WCHAR* comment);
// The key emptied with its name and comment, "Count" one lower (never below
// 0); the entry's file is left on disk.
void PresetRemoveRow(SettingsContext* context, HWND list, int row);

// The first entry whose stored name equals name exactly, the preferred
// index when it matches; -1 when none matches or memory is short.
int PresetFindByName(SettingsContext* context, const WCHAR* name, int preferred);
// Field 0 file path, 1 name, 2 comment of the list row (its text is the
// entry's key) into buffer (1025 characters). 1 read, 0 otherwise.
int PresetGetRowField(SettingsContext* context, HWND list, int row, int field, WCHAR* buffer);
