// Trials on the live settings and whether a command takes effect in a
// handle.
#pragma once

#include "exclusion/exclusion_handle.h"
#include "settings/allowed_values.h"

// The item areas kept around a trial. Every trial keeps them first and
// writes nothing when the copy cannot be made.
struct ExcTrialKeep {
  BYTE* areas;
};
// 0, or -1 without memory (nothing kept).
int ExcTrialSave(SettingsContext* context, ExcTrialKeep* keep);
// Puts the item areas back (the pointer slots stay the live ones) and frees
// the copy.
void ExcTrialRestore(SettingsContext* context, ExcTrialKeep* keep);

int ExcIsCommandEffective(const ExclusionHandle* handle, const PjlCommandDef* row);
// 1 when choosing the value would change no other command of the base.
int ExcTryCommandValue(ExclusionHandle* handle, const PjlCommandDef* row, const PjlCommandValue* value,
                       LONGLONG itemValue, const char* text);
