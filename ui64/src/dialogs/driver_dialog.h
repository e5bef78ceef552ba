// Opening a page of the page table as a sub-dialog, nested sheet or driver
// file dialog over a page (or with no parent window).
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr DWORD kDriverDialogModal = 4;
constexpr DWORD kDriverDialogNestedSheet = 0x10;

// The dialog's result: -1 without the resource library, 0 for a page not in
// the page table, else the id the dialog ended with (2: cancelled, its
// changes rolled back).
INT_PTR OpenDriverDialog(SettingsContext* context, DWORD mode, WORD dialogId, HWND parent);
