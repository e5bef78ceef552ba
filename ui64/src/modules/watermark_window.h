// The watermark module's window half: the edit tab's stored-watermark list
// and buttons, the three watermark dialogs, the font-name combos of the
// text-watermark, margin and copy-guard dialogs, and the margin dialog's
// compact layout. Registered as row 1's control hook by zelmui.
#pragma once

#include "modules/window_hooks.h"
#include "zwin/gdi/fonts.h"

INT_PTR WatermarkControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                             WPARAM wParam, LPARAM lParam, void* privateData);
INT_PTR WatermarkListProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam);
INT_PTR MarginFontControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam);
INT_PTR CopyProtectFontControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam);
// The installed TrueType families (no '@' faces) into the combo; the row
// named by the name item selected, else the default interface font, else
// row 0 (and its name written). With no row nothing is written.
void FillFontCombo(SettingsContext* context, PageRecord* page, ControlRecord* combo, WORD nameItem);
// The combo's selected row into its item and the row's text into the name
// item; nothing without a selection.
void FontComboStore(SettingsContext* context, PageRecord* page, ControlRecord* combo, WORD nameItem);
// After a Default button: the default font (the locked one while the
// lock-default copy is in force on pages 1024 and 4017) selected and named.
void FontComboSelectDefault(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                            LPARAM lParam, WORD nameItem, WORD comboId);
// The font-family enumeration of the font combos and of the substitution
// list 2385 (line: a buffer of kSubstLineChars characters). TrueType faces
// only, no '@' faces; 1 goes on.
struct FontEnumContext {
  SettingsContext* context;
  ControlRecord* control;
  WCHAR* line;
};
int FontEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam);
// Fills row 1's control slot and the engine calls of rows 1 and 9.
void WatermarkWindowHooksFill(UcfWindowHooks* hooks);
