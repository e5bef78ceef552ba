// Functions of later work that the settings-section files call
// (docs/seams.md): the user lists' copies and saves, the locale defaults,
// and the chapter settings.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

int StampSaveByIndex(SettingsContext* context, int index);
int StampCountGet(SettingsContext* context);
int FreeSizeSaveByIndex(SettingsContext* context, int index);
void FreeSizeEditItemsToEntry(SettingsContext* context, int index);
void FreeSizeSourceItemsToEntry(SettingsContext* context, int index);
void PrefApplyLocaleDefaults(SettingsContext* context);
int ChapterSettingsEnsureLoaded(SettingsContext* context);
