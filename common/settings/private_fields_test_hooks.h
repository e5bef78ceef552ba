// Hooks for tests of the user-code route.
#pragma once

namespace zelm::test {

// Turns the user-code store switch on (1) or back off (0) for tests of the
// route it gates.
void SetUserCodeSwitch(int on);

}  // namespace zelm::test
