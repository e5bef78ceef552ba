// Zero-filled global-heap blocks.
#include "services/memory.h"

#include <atomic>
#include <cstring>

#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {
std::atomic<unsigned long> g_memAllocCalls{0};
}  // namespace

void* MemAlloc(SIZE_T size) {
  g_memAllocCalls.fetch_add(1, std::memory_order_relaxed);
  return GlobalAlloc(GPTR, size);
}

void MemFree(void* block) {
  if (block) GlobalFree(block);
}

WCHAR* MemDupWide(const WCHAR* text) {
  if (!text) return nullptr;
  SIZE_T bytes = (zwin_wcslen(text) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(MemAlloc(bytes));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

namespace zelm::test {
unsigned long MemAllocCalls() { return g_memAllocCalls.load(); }
void ResetMemAllocCalls() { g_memAllocCalls.store(0); }
}  // namespace zelm::test
