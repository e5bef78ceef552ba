// Small static tables that translate between API numbers and items: the
// watermark kinds, the load-share options and the tray slots.
#pragma once

#include "api/api_types.h"

constexpr int kDrvWatermarkKindCount = 4;
extern const DWORD DrvWatermarkKinds[kDrvWatermarkKindCount];

// One load-share option: the API value, the value of item 227 and the model
// option that names that value.
struct DrvLoadShareRow {
  DWORD apiValue;
  DWORD itemValue;
  WORD option;
};
constexpr int kDrvLoadShareRowCount = 6;
extern const DrvLoadShareRow DrvLoadShareOptions[kDrvLoadShareRowCount];
static_assert(sizeof(DrvApiState::loadShareOffered) / sizeof(DWORD) == kDrvLoadShareRowCount);

// Input-tray code of tray slot i (0: no tray in that slot).
constexpr int kDrvTraySlotCount = 32;
extern const WORD DrvTraySlots[kDrvTraySlotCount];

// 1 when the instance's model offers the row (marked when it opened).
int DrvIsLoadShareRowOffered(SettingsContext* context, int row);
