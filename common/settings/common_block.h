// The common-settings block of the private header: capability bytes a
// program that does not know this driver's items can read, and request bytes
// by which it asks for a few common settings by fixed codes.
#pragma once

#include "model/model_db.h"
#include "settings/devmode_layout.h"
#include "zwin/types.h"

constexpr int kCommonBlockBytes = 32;
constexpr int kCommonBlockItemCount = 19;
// Bit n of a changed-items mask stands for entry n.
extern const WORD g_commonBlockItems[kCommonBlockItemCount];

// Applies the request of the device mode (the merge's incoming copy). 1, or
// 0 when memory runs out or a device refresh fails.
int CommonBlockApply(SettingsContext* context, DriverDevmode* devmode);
// Capability block from what the model allows now, request block zeroed. 1,
// or 0 when memory runs out.
int CommonBlockBuild(SettingsContext* context);
// The item's bit after writing the value; 0 (nothing written) for an item
// outside the table.
DWORD CommonBlockSetItem(SettingsContext* context, WORD item, LONG value);
void CommonBlockRunRules(SettingsContext* context, DWORD mask);
int CommonBlockOutputTrays(SettingsContext* context, WORD* buffer);
// The values of the item's offered options that are not hidden, as 16-bit
// values when a buffer is given; their number, or -1.
int ItemOfferedOptionValues(SettingsContext* context, WORD* buffer, WORD item);
