// Counts MemAlloc calls in test programs only: the test link wraps MemAlloc
// (common/test_hooks.wrap), so the library's allocator stays a plain call.
#include "services/memory_test_hooks.h"

#include <atomic>

#include "zwin/types.h"

namespace {
std::atomic<unsigned long> g_memAllocCalls{0};
}  // namespace

extern "C" {
void* __real__Z8MemAllocm(SIZE_T size);
// MemAlloc(SIZE_T)
void* __wrap__Z8MemAllocm(SIZE_T size) {
  g_memAllocCalls.fetch_add(1, std::memory_order_relaxed);
  return __real__Z8MemAllocm(size);
}
}

namespace zelm::test {
unsigned long MemAllocCalls() { return g_memAllocCalls.load(); }
void ResetMemAllocCalls() { g_memAllocCalls.store(0); }
}  // namespace zelm::test
