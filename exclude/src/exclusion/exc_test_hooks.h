// Test-only makers of exclusion handles.
#pragma once

#include "exclusion/exclusion_handle.h"

namespace zelm::test {

// A handle on an opened context (not owned) with empty slots, or null.
ExclusionHandle* MakeExclusionHandle(SettingsContext* context);
// Frees the arrays, base, change list and the handle; not the context.
void FreeExclusionHandle(ExclusionHandle* handle);

}  // namespace zelm::test
