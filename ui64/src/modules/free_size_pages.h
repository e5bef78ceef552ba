// The custom paper size module's window half (row 3): the unit dialog 1013,
// the stored custom-size list 1017 and the custom-size input dialog 1041.
// Registered as row 3's control hook by zelmui.
#pragma once

#include "modules/window_hooks.h"

// 1013 on IDOK only (the display unit change converts the exact inch items),
// 1017 and 1041 as below; 0 for other pages and without a page.
INT_PTR FreeSizeControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam, void* privateData);
// Page 1017: the owner-drawn list 2364 (the highlight follows the current
// entry), the edits and spins storing into the current entry, Default.
INT_PTR FreeSizeListControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam);
// Page 1041: edits and spins, and the clamp after tray, orientation and
// Default while the paper is a user paper in inch typed as a size.
INT_PTR FreeSizeInputPageControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                                 WPARAM wParam, LPARAM lParam);
void FreeSizeWindowHooksFill(UcfWindowHooks* hooks);
