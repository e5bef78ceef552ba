// Administrator lock data (the values locked settings are forced to and the
// locked default settings), the optional functions of the user-information
// file, the settings switch and the custom media block.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

constexpr DWORD kCustomMediaNameBytes = 260;

// One custom media type in "CustomMediaData" (268 bytes).
struct CustomMediaEntry {
  DWORD mediaType;
  DWORD charset;
  char name[kCustomMediaNameBytes];  // ANSI; a stored record need not be terminated
};
static_assert(sizeof(CustomMediaEntry) == 268);
static_assert(offsetof(CustomMediaEntry, charset) == 4);
static_assert(offsetof(CustomMediaEntry, name) == 8);

// 1 when every locked value was applied; 0 at the first that cannot be read.
int DrvApplyLockValues(HANDLE printer, SettingsContext* context);
// 1 when every value of a locked group was written; 0 at the first failure.
int DrvSaveLockValues(HANDLE printer, SettingsContext* context);

// "LockDefaultData" <-> the lock-default copy. A stored value is taken only
// at exactly the item-areas size; the copy then gets this build's area
// offsets, no passwords and no pointers. The written value is cleaned the
// same way first. 1 done, 0 no copy, a value of another size, or failure.
int DrvReadLockDefaultData(HANDLE printer, SettingsContext* context);
int DrvWriteLockDefaultData(HANDLE printer, SettingsContext* context);
// Cleans an item-areas block from or for printer data: area offsets
// rewritten, the password items blanked, the four pointer slots zeroed.
void LockDefaultSanitize(SettingsContext* context, void* areas);

// One byte of "zdmLock000InfoBit" (item 10418) or "zdmLock001InfoBit"
// (10426). 1 read.
int DrvReadLockBitsByte(HANDLE printer, BYTE* buffer, WORD item);
int DrvReadAuthenticationMode(HANDLE printer, void* buffer);
// Item 38's model description: 0 a pick-one list, 1 a numeric resolution
// with a value, -1 anything else.
int GetResolutionItemKind(SettingsContext* context);

void DrvLoadOptionalFunctions(SettingsContext* context);
void DrvLoadSettingsEnabledFlag(SettingsContext* context);
// "Enabled" of HKCU "SOFTWARE\QUELT\DRIVER\SETTINGS": *value 2 for 1, 1 for
// 0, else 0. 1 when it could be read.
int ReadSettingsEnabled(DWORD* value);

void DrvResetCustomMedia(SettingsContext* context);
int DrvSaveCustomMedia(HANDLE printer, SettingsContext* context);
int DrvLoadCustomMedia(HANDLE printer, SettingsContext* context);
