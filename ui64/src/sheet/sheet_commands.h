// What the dialog engine does with the commands and notifications of a
// page: the save buttons and the save command, closing a modal dialog,
// routing to the controls, and the property-sheet notifications.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr WORD kCommandSaveSelected = 11111;
constexpr WORD kCommandSaveNamed = 22222;
constexpr WORD kCommandPressOk = 0x8003;

// Pending-refresh bits of the sheet.
constexpr DWORD kPendingSaveSheet = 0x800000;
constexpr DWORD kPendingPageCheck = 0x10000000;
constexpr DWORD kPendingMakeNamedSave = 0x40000000;
constexpr DWORD kPendingMakeSave = 0x80000000u;

// DriverPageProc's save buttons (WM_INITDIALOG of a property page).
void MakeSaveButtons(SettingsContext* context, HWND page);
// WM_COMMAND and WM_NOTIFY of a page; *handled 0 lets the message go on.
INT_PTR PageCommand(SettingsContext* context, PageRecord* page, HWND dialog, WPARAM wParam, LPARAM lParam);
INT_PTR PageNotify(SettingsContext* context, PageRecord* page, HWND dialog, LPARAM lParam, int* handled);
// The page-level check; 1 when it refused.
int PageLevelCheck(SettingsContext* context, PageRecord* page);
