// The covers-and-chapters module's window half: the cover dialogs' tray
// combos and labels, the covers tab and the chapter dialog. Registered as
// row 4's control hook by zelmui.
#pragma once

#include "engine/engine_services.h"
#include "modules/window_hooks.h"
#include "zwin/controls.h"

// Non-zero when the message was handled. Pages 1030, 1031, 1043 and 4014
// (cover dialogs) and 1042 and 1044 (covers tab, chapter dialog); others 0.
INT_PTR ChapterControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam, void* privateData);
// What the page's tray label says, as its paint draws it: 1 for a tray
// label of these pages, else 0.
int ChapterTrayLabelText(SettingsContext* context, PageRecord* page, ControlRecord* control, TrayLabelText* text);
// The tray combo's visible trays; the default tray (the default item's raw
// value) marked with the mark string when the device reported it (function
// bit). The item's value selected. Always 1.
int ChapterFillTrayCombo(SettingsContext* context, PageRecord* page, WORD controlId, WORD defaultItem,
                         DWORD functionBit, WORD mark);
// One row of a chapter list (row = entry index): number, start page or
// range, kind, tray and print, in five columns.
void ChapterListDrawItem(SettingsContext* context, PageRecord* page, ControlRecord* control,
                         const DRAWITEMSTRUCT* draw);
// Fills row 4's control slot.
void ChapterWindowHooksFill(UcfWindowHooks* hooks);
