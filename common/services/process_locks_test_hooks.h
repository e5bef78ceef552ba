// Hooks for tests of the process locks.
#pragma once

namespace zelm::test {

// From the calling thread: 1 when the cache lock of the kind could be
// entered (it is then left again), 0 when another thread holds it.
int TryProcessLock(int kind);

}  // namespace zelm::test
