// The administrator check of a context.
#include "settings/os_checks.h"

#include "settings/context.h"

int IsUserAdminChecked(const SettingsContext* context) {
  if (context && context->workArea && context->workArea->adminCheckSwitch == 0) return 1;
  return IsUserAdmin();
}
