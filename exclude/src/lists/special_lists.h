// Capability lists that combine items, load stored entries one by one or
// switch an item for the query, and the user colour-matching profiles they
// append.
#pragma once

#include "api/api_types.h"

// The application's own ids sit right above what a list may hold: watermark
// id 256 and quality entry 128 (macro value 160).
constexpr int kDrvListedWatermarksMax = 255;
constexpr int kDrvListedQualityMax = 128;
constexpr int kDrvListSlotBytes = 64;

// The user's colour-matching profiles: their count (0 when it cannot be had)
// and profile `index` loaded into the colour-matching items with its name in
// `name` (kDrvListSlotBytes characters, terminated). 1 when the name was read.
int DrvCmmProfileCount(SettingsContext* context);
int DrvCmmProfileName(SettingsContext* context, int index, WCHAR* name);
