// Hooks for tests of the paths that must not allocate.
#pragma once

namespace zelm::test {

// MemAlloc calls from the other files of the library since the last reset.
unsigned long MemAllocCalls();
void ResetMemAllocCalls();

}  // namespace zelm::test
