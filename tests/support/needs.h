// Checks that not every machine can make: skipped, with the reason, where
// the machine lacks what they need; failed instead where every check must
// run (ZELM_TEST_REQUIRE_ALL=1, as CI sets it).
#pragma once

#include <gtest/gtest.h>

namespace zwin_test {

// Whether every check must run here: ZELM_TEST_REQUIRE_ALL set and not "0".
bool EveryCheckRequired();

// Whether the running kernel's release is major.minor or later.
bool KernelAtLeast(int major, int minor);

// Whether this machine lets a process make a mount namespace with a /proc of
// its own and a pid namespace (root, or CAP_SYS_ADMIN), asked once in a
// child of its own. A test that needs them asks here first, so its own
// setup failing where they can be made is a failure, never a skip.
bool CanMakeNamespaces();

}  // namespace zwin_test

// Ends the current test where `have` is false: skipped, saying `reason`, or
// failed where every check must run.
#define ZELM_TEST_NEEDS(have, reason)                                                                       \
  do {                                                                                                      \
    if (!(have)) {                                                                                          \
      if (::zwin_test::EveryCheckRequired())                                                                \
        FAIL() << "not run, and ZELM_TEST_REQUIRE_ALL asks for every check: " << reason;                    \
      GTEST_SKIP() << reason;                                                                               \
    }                                                                                                       \
  } while (0)
