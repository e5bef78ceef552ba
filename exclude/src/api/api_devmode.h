// Device-mode requests of the application API: the rebuild kinds, the
// finishing-preserving merge and the margin reset the set pipeline shares.
#pragma once

#include "api/api_types.h"

constexpr int kDrvDevmodeKindDefaults = 1;
constexpr int kDrvDevmodeKindPrinter = 2;
constexpr int kDrvDevmodeKindCheck = 4;
constexpr int kDrvDevmodeKindMerge = 8;

// Merges the context's own device mode (input null) or the input into the
// settings, keeping the finishing types whose switches offer no "off". 1, or
// 0 when memory runs out.
int DrvMergeKeepFinishing(SettingsContext* context, const DEVMODEW* input);
// zdmShiftDir to its model default, the shift and margin items to 0.
void DrvClearMarginItems(SettingsContext* context);
// Kinds 1, 2 and 4 on a context whose printer is open; 1 done, 0 failed
// (no kind bit: error 1 for the context's handle, if any).
int DrvRebuildDevmode(SettingsContext* context, int flags);
