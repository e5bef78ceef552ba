// The installed-options module (row 5): page 1011, the printer's options and
// each tray's paper, media type, feed orientation and lock.
#pragma once

#include "modules/window_hooks.h"

// Page 1011 only, else 0.
INT_PTR OptionControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam, void* privateData);
// Non-zero when the message is consumed.
INT_PTR OptionListProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam);
// The slot of a tray whose per-tray items exist; -1 for a tray without a
// slot row or with a slot above 31, which read and write no per-tray item.
int OptionTraySlot(LONG trayValue);
// Fills row 5's slot of the library's window hooks.
void OptionWindowHooksFill(UcfWindowHooks* hooks);
