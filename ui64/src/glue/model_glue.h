// What is particular to this model's dialogs: the fix-ups of the records
// before they are bound, the first link of the control-hook chain, and the
// re-initialisation of fixed lists of controls.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// A re-init list: {page id, control id} pairs ending with page id 0.
struct ReinitPair {
  WORD page;
  WORD control;
};

INT_PTR ModelDialogHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam);
void FixupDialogTables(SettingsContext* context);
// InitControl for each listed control whose page has a window; the
// terminating page id.
WORD ReinitControlList(SettingsContext* context, const ReinitPair* list);
// Registers the library's window hooks with the module rows (process attach).
void ZelmuiRegisterWindowHooks();

PageRecord* ContextFindPage(SettingsContext* context, WORD pageId);
