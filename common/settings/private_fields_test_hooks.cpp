// The user-code switch in test programs only: the test link wraps
// UserCodeSwitch (common/test_hooks.wrap); the libraries answer 0.
#include "settings/private_fields_test_hooks.h"

namespace {
int g_userCodeSwitch = 0;
}  // namespace

extern "C" {
// UserCodeSwitch()
int __wrap__Z14UserCodeSwitchv() { return g_userCodeSwitch; }
}

void zelm::test::SetUserCodeSwitch(int on) { g_userCodeSwitch = on ? 1 : 0; }
