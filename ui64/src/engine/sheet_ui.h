// The call into the common property-sheet UI and the copy of a document's
// settings to its caller.
#pragma once

#include "model/model_db.h"
#include "zwin/sheets.h"
#include "zwin/types.h"

// compstui.dll is loaded for each call; its answer, or -1 (the result word
// untouched) when the library or its entry cannot be had.
LONG CallCommonPropertySheetUI(HWND parent, PFNPROPSHEETUI provider, LPARAM parameter, DWORD* result);
// The context's device mode handed to the caller recorded in the work area,
// with the collate fields set; 1.
int DevmodeCopyOut(SettingsContext* context);
