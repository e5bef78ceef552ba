// The setting-locks module's pages (row 8): the lock dialog 4031, where an
// administrator chooses the settings to lock, and the status dialog 4032.
#pragma once

#include "modules/window_hooks.h"

// Page 4031 while locks are a feature of the build; page 4032 paints the
// settings summary into 3164 (result 0, the engine paints too).
INT_PTR LimitationControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam, void* privateData);
INT_PTR LimitationPageControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam);
// The edits of the lock dialog show the snapshot of the values in force.
void LimitationShowSnapshot(SettingsContext* context, PageRecord* page);
// Edit 3150: every offered N-up kind, one a line, or the snapshot's; built
// in a buffer of kLimitationNupChars characters, cut when full.
constexpr int kLimitationNupChars = 1025;
void LimitationShowNup(SettingsContext* context, PageRecord* page);
// Appends line to the text of used characters in buffer (kLimitationNupChars),
// after "\r\n" when the text is not empty; always terminated. The new
// length, or -1 when the buffer filled up (the text is cut there).
int LimitationNupJoinLine(WCHAR* buffer, int used, const WCHAR* line);
// The text LimitationShowNup sets, into buffer (kLimitationNupChars).
void LimitationNupText(SettingsContext* context, WCHAR* buffer);
// The selected preset's name and comment into the device mode's fields;
// emptied when no preset is selected.
void LimitationPresetInfoToDevmode(SettingsContext* context);
// Fills row 8's slot of the library's window hooks.
void LimitationWindowHooksFill(UcfWindowHooks* hooks);
