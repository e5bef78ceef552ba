// The print-quality module's window half: the page refresh, the combo and
// list selection and the full-profile-list message its actions need.
#pragma once

#include "modules/window_hooks.h"

void QualityWindowSelectRow(SettingsContext* context, ControlRecord* control, int row);
void QualityWindowProfileListFull(SettingsContext* context);
// The print-quality list page 1006 and the profile dialogs 4010-4012, which
// QualityControlHook hands on: 1 handled (the chain ends), else 0.
INT_PTR QualityListControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam);
// The label of a user-quality row: the name under "<key>Name", the key being
// the text of string keyId. Only an entry saved without that key is applied,
// under a free history level, to read its name. 1 when a name was had.
int QualityRowLabel(SettingsContext* context, WORD keyId, WCHAR* label, int cap);
// Fills the print-quality slots of the library's window hooks.
void QualityWindowHooksFill(UcfWindowHooks* hooks);
