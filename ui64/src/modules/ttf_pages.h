// The font-substitution module's window half (row 6): the substitution tab
// 1009 and the read-only document dialog 4004. Registered as row 6's
// control hook by zelmui.
#pragma once

#include "modules/window_hooks.h"
#include "settings/font_lists.h"

constexpr WORD kSubstList = 2385;
constexpr WORD kDeviceFontList = 2384;
// A line of list 2385: the face padded to 31 characters, " > ", the device
// font from character 34.
constexpr int kSubstFacePart = 32;
constexpr int kSubstDeviceAt = 34;
constexpr int kSubstLineChars = kSubstDeviceAt + kFontNameChars + 1;

// The line of a face (its substitute looked up) into line, kSubstLineChars
// characters long.
void BuildSubstLine(SettingsContext* context, const WCHAR* face, WCHAR* line);
// Pages 1009 and 4004 to TtfPageControl; 0 for others and without a page.
INT_PTR TtfControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam, void* privateData);
INT_PTR TtfPageControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam);
// The table rebuilt from list 2385: one row per line whose substitute is not
// the printer's first font (none: an empty table, not the defaults). 1
// installed; 0 when the list cannot be read or memory is short (the table
// is left as it was).
int FontSubstListToTable(SettingsContext* context, HWND list);
void TtfWindowHooksFill(UcfWindowHooks* hooks);
