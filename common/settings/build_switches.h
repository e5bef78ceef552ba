// Build switches: functions with a fixed answer that the whole library asks.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// 1 for the capability ids 0 to 5, 0 for every other id; the context may be null.
int IsCapabilityOn(const SettingsContext* context, WORD capability);
// Bit n of the fixed 128-bit feature set (bit n mod 32 of word n / 32); only
// bits 7 and 23 are on.
int IsFeatureBitOn(UINT bit);
// mask AND the context's driver-variant flags, as a truth value.
int IsDriverVariantFlagSet(const SettingsContext* context, DWORD mask);
