// Paper statuses (7 document paper, 8 output paper) and what they share with
// the change report and the print method: the custom-size range, the alert
// trial, the paper geometry and the public custom-size fields.
#pragma once

#include "api/api_types.h"

// Both sides non-zero and within the model's limits (0.1 mm, whole values): the paper extents below level 16, the custom sizes from 16.
int IsCustomSizeInRange(SettingsContext* context, LONG width, LONG length);
// 1 when the item's first active alert carries that message text; with try
// the item holds the value for the test and is put back afterwards.
int DrvValueRaisesAlert(SettingsContext* context, WORD item, WORD textId, LONG value, int tryValue);
void DrvRecomputePaperGeometry(SettingsContext* context);
void DrvUpdateAfterPaperChange(SettingsContext* context);
// The public custom-size fields from a status-7 record (display units), by
// the same rule as the set: 0.1 mm, a side above 32760 gives zeros and
// DM_PAPERSIZE instead.
void DrvApplyCustomPaperSize(SettingsContext* context, const void* record);
