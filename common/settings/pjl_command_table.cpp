// The PJL command table handed to the allowed-value rules and the exclusion
// engine. A file of its own: every reader is in another file, so a test link
// can hand out rows of its own (settings/allowed_values_test_hooks.cpp).
#include "settings/allowed_values.h"
#include "settings/private_fields.h"

const PjlCommandDef* GetPjlCommandTable(SettingsContext*) { return g_pjlCommandRows; }

int GetAllowedValueRuleCount(SettingsContext*) { return kPjlCommandCount; }
