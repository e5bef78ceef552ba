// The administrator check of a context; the system checks themselves are in
// services/os_checks.h.
#pragma once

#include "model/model_db.h"
#include "services/os_checks.h"

// IsUserAdmin, or 1 without a check for a context created with the
// no-administrator-test flag.
int IsUserAdminChecked(const SettingsContext* context);
