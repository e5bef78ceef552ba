// The set pipeline's shared pieces: the device-mode copy pair handlers use,
// the store journal of one call, the before-state and the after-set report.
#pragma once

#include "api/api_types.h"

// A new block holding the context's device mode, or null without memory.
BYTE* DrvCopyDevmode(SettingsContext* context);
// Copies the block back when `restore` is set, then frees it; null accepted.
void DrvRestoreDevmodeCopy(SettingsContext* context, BYTE* copy, int restore);

// Store journal: notes of what a set call wrote to a store (nothing outside
// a call). Kinds: an item through its own row, the action word of an item.
constexpr DWORD kDrvJournalItem = 1;
constexpr DWORD kDrvJournalAction = 2;
// Both read the settings ini as it stands before the call's first write to
// it: 0 when the file is there but cannot be read (the call then fails, and
// no write of the file goes through).
int DrvJournalNoteItem(SettingsContext* context, DWORD kind, WORD item);
int DrvJournalNoteArea3(SettingsContext* context);

// Change report. L2, or 0 without work area, API state or table.
int DrvBuildAvailabilityTable(SettingsContext* context);
void DrvTakeBeforeState(SettingsContext* context, const DrvStatusRow* row, void* record, BYTE* changed);
// 1, or 0 when its chapter copy cannot be taken (nothing reported).
int DrvAfterSetStatus(SettingsContext* context, const DrvStatusRow* row, void* record, BYTE* changed);
// Bytes of the changed-status bitmap at the current level.
int DrvChangedBitmapBytes();
