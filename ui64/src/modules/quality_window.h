// The print-quality module's window half: the page refresh, the combo and
// list selection and the full-profile-list message its actions need.
#pragma once

#include "modules/window_hooks.h"

void QualityWindowSelectRow(SettingsContext* context, ControlRecord* control, int row);
void QualityWindowProfileListFull(SettingsContext* context);
// Fills the print-quality slots of the library's window hooks.
void QualityWindowHooksFill(UcfWindowHooks* hooks);
