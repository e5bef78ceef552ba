// Functions context creation and destruction call that later work builds
// (model image, condition evaluator, item store,
// setting-module framework, font tables). Each keeps its
// final name and signature.
#pragma once

#include "model/model_db.h"
#include "settings/devmode_layout.h"
#include "zwin/types.h"

// Model image cache: the process's image for the context's printer, or null.
const ModelImage* MdlLoadForPrinter(SettingsContext* context);
void MdlFreeCache();

// Condition evaluator stack: 0 on success, -1 when memory is short.
int CondStackAlloc(SettingsContext* context);
void CondStackFree(SettingsContext* context);

// Item store (store/item_store.h).
int DrvLoadSettingsAtOpen(SettingsContext* context);
int DrvFreeFontTables(SettingsContext* context);
// One item read from printer data under its own item name; 1 read, 0 not.
int DrvReadItemByName(HANDLE printer, SettingsContext* context, ItemRecord* row);

// Setting-module instances of the context (event 1 / event 2); the init
// answers 1, or 0 when memory is short.
int UcfModulesInit(SettingsContext* context);
void UcfModulesFree(SettingsContext* context);

// Record sizes of the font lists (store/font_tables.cpp).
DWORD DeviceFontEntrySize();
DWORD FontSubstEntrySize();
