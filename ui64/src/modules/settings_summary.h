// The settings-summary module (row 7): the status dialog's summary, and the
// summary text built without a window.
#pragma once

#include "modules/window_hooks.h"

// Page 1020 only: the summary of control 2248 drawn on its WM_PAINT (and on
// WM_COMMAND from it). Always 0, so the engine paints the control too.
INT_PTR StatusControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam, void* privateData);
INT_PTR StatusSummaryPaint(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam);
// The summary text of a control with a row list into the buffer; its length,
// 0 without a list.
int SettingsSummaryText(SettingsContext* context, ControlRecord* control, WCHAR* buffer, UINT size);
// Fills row 7's slot of the library's window hooks.
void SummaryWindowHooksFill(UcfWindowHooks* hooks);
