// Functions of later work that the settings-section files call
// (docs/seams.md): the user lists' copies and saves, the locale defaults,
// the chapter settings, and the device-mode conversion and merge.
#pragma once

#include "model/model_db.h"
#include "zwin/devmode.h"
#include "zwin/types.h"

struct DriverDevmode;

int QualitySaveByIndex(SettingsContext* context, int index);
int QualityApplyByIndex(SettingsContext* context, int index);
int StampSaveByIndex(SettingsContext* context, int index);
int StampLoadByIndex(SettingsContext* context, int index);
int StampCountGet(SettingsContext* context);
int FreeSizeSaveByIndex(SettingsContext* context, int index);
void FreeSizeEditItemsToEntry(SettingsContext* context, int index);
void FreeSizeSourceItemsToEntry(SettingsContext* context, int index);
// The entry copied to the source items 920-924.
void FreeSizeEntryToSourceItems(SettingsContext* context, int index);
void PrefApplyLocaleDefaults(SettingsContext* context);
int ChapterSettingsEnsureLoaded(SettingsContext* context);

int DevmodeVersionCompare(DWORD a, DWORD b);
int DevmodeConvertSteps(DWORD from, DWORD to, SettingsContext* context);
int DmConvertFromInput(SettingsContext* context, const DEVMODEW* input, DWORD flags);
void DmRefreshDerivedFields(DriverDevmode* devmode, SettingsContext* context, int type);
