// Availability predicates of the application API and the readers of numeric
// limits, shared by the capability and status handlers.
#pragma once

#include "api/api_types.h"
#include "model/mdl_image.h"

// Enabled under the current settings: described, governed by a descriptor
// (DrvItemDescriptor), and with flags bit 0 not hidden, bit 1 not disabled
// (option 0: the item as a whole).
int DrvIsItemEnabled(SettingsContext* context, WORD item, WORD option, int flags);
int DrvIsItemVisibleOnPage(SettingsContext* context, WORD item, WORD pageId);
// A control without a rule entry counts as hidden and disabled.
int DrvIsControlEnabled(SettingsContext* context, WORD pageId, WORD controlId, int flags);
// 1/0, or -1 without a rule entry for the identifier.
int CondIsIdentifierHidden(WORD identifier, WORD option, SettingsContext* context);
int CondIsIdentifierDisabled(WORD identifier, WORD option, SettingsContext* context);
// The rule entry of the item's descriptor, or null (item 0 has none).
const ExclusiveEntry* MdlGetItemExclusive(WORD item, SettingsContext* context);
// The hide condition of the entry (option 0) or of the option's own entry;
// 1 for an option without an entry of its own.
LONG CondEvalOptionHidden(const ExclusiveEntry* entry, WORD option, SettingsContext* context);
// -1 when the item has no rule entry.
LONG DrvIsItemOptionHidden(WORD item, WORD option, SettingsContext* context);
// GetPrivateProfileIntW on the driver ini of the printer, default 0.
int DrvReadApiIniInt(HANDLE printer, const WCHAR* section, const WCHAR* key);
int DrvApiFunc1Bit0(SettingsContext* context);
int DrvApiFunc1Bit1(SettingsContext* context);
int DrvApiFunc1Bit2(SettingsContext* context);

// Limit readers: each item must be Numeric with a value record.
int DrvGetMaxCopiesLimit(SettingsContext* context);
int DrvGetScaleLimits(SettingsContext* context, WORD* minimum, WORD* maximum);
int DrvGetMarginLimits(SettingsContext* context, LONG* minOdd, LONG* maxOdd, LONG* minEven, LONG* maxEven);
int DrvGetShiftMarginLimits(SettingsContext* context, LONG* minX, LONG* maxX, LONG* minY, LONG* maxY);
int DrvGetCreepMarginLimits(SettingsContext* context, LONG* minInside, LONG* maxInside, LONG* minOutside,
                            LONG* maxOutside);
