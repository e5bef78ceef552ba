// The allocation-failure hook shared by every allocation of the stand-in.
#include <atomic>
#include <cstdlib>

#include "internal/alloc.h"
#include "zwin/kernel.h"

namespace {

std::atomic<bool> g_failing{false};
std::atomic<bool> g_onlyOnce{false};
std::atomic<unsigned long> g_succeedFirst{0};
std::atomic<unsigned long> g_calls{0};

}  // namespace

namespace zwin_internal {

bool AllocationAllowed() {
  // Every call is counted, failing or not, so AllocationCalls tells how many allocations a run
  // made.
  unsigned long call = g_calls.fetch_add(1, std::memory_order_relaxed);  // 0-based
  if (!g_failing.load(std::memory_order_acquire)) return true;
  unsigned long first = g_succeedFirst.load(std::memory_order_relaxed);
  if (call < first) return true;
  // Example with succeedFirst 2: calls 0 and 1 succeed. With onlyOnce, only call 2 fails; without
  // it, call 2 and every later call fail.
  return !(g_onlyOnce.load(std::memory_order_relaxed) ? call == first : true);
}

void* Allocate(size_t bytes) {
  if (!AllocationAllowed()) return nullptr;
  // A zero-byte request still gets a distinct non-null block.
  return std::malloc(bytes ? bytes : 1);
}

void Free(void* block) { std::free(block); }

}  // namespace zwin_internal

namespace zwin::test {

void FailAllocations(unsigned long succeedFirst, bool onlyOnce) {
  // Failing goes off while the settings change and back on last; this release store pairs with the
  // acquire load in AllocationAllowed.
  g_failing.store(false, std::memory_order_release);
  g_succeedFirst.store(succeedFirst, std::memory_order_relaxed);
  g_onlyOnce.store(onlyOnce, std::memory_order_relaxed);
  g_calls.store(0, std::memory_order_relaxed);
  g_failing.store(true, std::memory_order_release);
}

void StopFailingAllocations() {
  g_failing.store(false, std::memory_order_release);
  g_calls.store(0, std::memory_order_relaxed);
}

unsigned long AllocationCalls() { return g_calls.load(std::memory_order_relaxed); }

}  // namespace zwin::test
