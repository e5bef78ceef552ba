// Test-only makers of exclusion handles.
#include "exclusion/exc_test_hooks.h"

#include "services/memory.h"

// The handle has no printer and is not added to the live set, so exported calls, which hold only
// live handles, refuse it.
ExclusionHandle* zelm::test::MakeExclusionHandle(SettingsContext* context) {
  auto* handle = static_cast<ExclusionHandle*>(MemAlloc(sizeof(ExclusionHandle)));
  if (!handle) return nullptr;
  handle->context = context;
  handle->present = static_cast<BYTE*>(MemAlloc(kExcSlotCount));
  handle->values = static_cast<int*>(MemAlloc(kExcSlotCount * sizeof(int)));
  if (!handle->present || !handle->values) {
    // Frees whichever array was made; the caller's context is left alone.
    FreeExclusionHandle(handle);
    return nullptr;
  }
  handle->itemCount = kExcSlotCount;
  return handle;
}

void zelm::test::FreeExclusionHandle(ExclusionHandle* handle) {
  if (!handle) return;
  MemFree(handle->present);
  MemFree(handle->values);
  MemFree(handle->base);
  MemFree(handle->change);
  MemFree(handle);
}
