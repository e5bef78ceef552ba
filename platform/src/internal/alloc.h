// The allocation-failure hook, inside the stand-in. Every area that allocates
// a record a Windows call could fail to get asks AllocationAllowed() first and
// answers ERROR_NOT_ENOUGH_MEMORY (or its function's documented failure) when
// it says no.
#pragma once

#include <cstddef>

namespace zwin_internal {

// Counts one allocation; false when the test hook says this one fails.
bool AllocationAllowed();

// malloc/free that honour the hook (Allocate answers null when it says no).
void* Allocate(size_t bytes);
void Free(void* block);

}  // namespace zwin_internal
