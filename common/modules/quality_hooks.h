// The print-quality and colour-matching module (row 2 of the module table).
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Actions 100-124, 308, 310, 311, 325 (1 handled); the libraries without
// windows handle 111-124 only and answer 0 for the rest.
int QualityActionHook(SettingsContext* context, WORD action, void* privateData);
// Events 15, 16, 36, 56, 58 (1 consumed); 0 for the others.
int QualityEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);
// Judge items 1292 (selection not a user entry), 1293 (list full), 1294
// (the path text names a valid profile); 0 for the others.
LONG QualityJudgeHook(SettingsContext* context, WORD item);
// The colour-matching value of the object being edited into its save slot
// of the work area, with its mask bit.
void CmmSaveObjectSelection(SettingsContext* context);
// Event 36: colour-matching values that name a deleted profile entry take
// the values of the user-quality entry in use (its installed copy).
void CmmRepairProfileRefs(SettingsContext* context);
