// Opening a page of the page table as a sub-dialog, nested sheet or driver
// file dialog over a page (or with no parent window).
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr DWORD kDriverDialogModal = 4;
constexpr DWORD kDriverDialogNestedSheet = 0x10;

// Module events telling how a dialog ended; argument: {the dialog's page}.
constexpr UINT kModuleEventDialogCancelled = 34;
constexpr UINT kModuleEventDialogAccepted = 35;

// The dialog's result: -1 without the resource library, 0 for a page not in
// the page table, else the id the dialog ended with (2: cancelled, its
// changes rolled back).
INT_PTR OpenDriverDialog(SettingsContext* context, DWORD mode, WORD dialogId, HWND parent);

// The pages a nested sheet opened with filter shows, in page-table order
// (pages of the user-settings sheet hidden by the model's conditions left
// out); the count written, at most capacity.
int CollectNestedSheetPages(SettingsContext* context, DWORD filter, PageRecord** pages, int capacity);

// The last path a driver file dialog gave, and the offset of its file name.
const WCHAR* GetLastFileDialogPath(SettingsContext* context);
void SetLastFileNameOffset(SettingsContext* context, DWORD offset);
DWORD GetLastFileNameOffset(SettingsContext* context);
