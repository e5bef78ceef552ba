// A PJL command table of the test's own, in test programs only: the test
// link wraps the table's two readers (common/test_hooks.wrap).
#include "settings/allowed_values_test_hooks.h"

namespace {

const PjlCommandDef* g_testCommandRows = nullptr;
int g_testCommandCount = 0;

}  // namespace

extern "C" {
const PjlCommandDef* __real__Z18GetPjlCommandTableP15SettingsContext(SettingsContext* context);
int __real__Z24GetAllowedValueRuleCountP15SettingsContext(SettingsContext* context);

// GetPjlCommandTable(SettingsContext*)
const PjlCommandDef* __wrap__Z18GetPjlCommandTableP15SettingsContext(SettingsContext* context) {
  return g_testCommandRows ? g_testCommandRows : __real__Z18GetPjlCommandTableP15SettingsContext(context);
}
// GetAllowedValueRuleCount(SettingsContext*)
int __wrap__Z24GetAllowedValueRuleCountP15SettingsContext(SettingsContext* context) {
  return g_testCommandRows ? g_testCommandCount : __real__Z24GetAllowedValueRuleCountP15SettingsContext(context);
}
}

void zelm::test::SetPjlCommandTable(const PjlCommandDef* rows, int count) {
  g_testCommandRows = rows;
  g_testCommandCount = rows ? count : 0;
}
