// The few work-area fields the item access and rule code touches, behind
// small accessors so that a context without a work area reads as empty.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr UINT kWorkTextBufferChars = 1025;

// Item-areas buffers of the context: live block, loaded copy, lock-default
// copy; null when absent. The live block is null while it is still the
// template's shared block, which no context may write.
void* WorkLiveAreas(SettingsContext* context);
void* WorkLiveAreasForWrite(SettingsContext* context);
void* WorkLoadedCopy(SettingsContext* context);
void* WorkLockDefaultCopy(SettingsContext* context);

void WorkMarkSettingsChanged(SettingsContext* context);
// The pending-refresh word and the three history refresh words; null without
// a work area.
DWORD* WorkPendingRefresh(SettingsContext* context);
DWORD* WorkHistoryRefresh(SettingsContext* context, int level);
LONG* WorkSettingsLoadStatus(SettingsContext* context);
// The work area's general text buffer of 1,025 characters, or null.
WCHAR* WorkTextBuffer(SettingsContext* context);
