// Live exclusion handles and the limit of caller texts.
#include "exclusion/exc_live.h"

#include <cstring>
#include <mutex>

#include "services/memory.h"

namespace {

// The live handles in a block of the library's allocator that goes when the
// last handle does, so an unloaded library leaves nothing behind.
std::mutex g_liveLock;
const void** g_live = nullptr;
size_t g_liveCount = 0;
size_t g_liveCapacity = 0;

size_t Find(const void* handle) {
  for (size_t i = 0; i < g_liveCount; ++i)
    if (g_live[i] == handle) return i;
  return g_liveCount;
}

}  // namespace

int ExcTextWithinLimit(const char* text) {
  if (!text) return 0;
  return strnlen(text, kExcTextLimit) < kExcTextLimit ? 1 : 0;
}

int ExcHandleAdd(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  if (Find(handle) < g_liveCount) return 1;
  if (g_liveCount == g_liveCapacity) {
    const size_t capacity = g_liveCapacity ? g_liveCapacity * 2 : 16;
    auto* grown = static_cast<const void**>(MemAlloc(capacity * sizeof(void*)));
    if (!grown) return 0;
    if (g_live) std::memcpy(grown, g_live, g_liveCount * sizeof(void*));
    MemFree(g_live);
    g_live = grown;
    g_liveCapacity = capacity;
  }
  g_live[g_liveCount++] = handle;
  return 1;
}

int ExcHandleIsLive(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  return Find(handle) < g_liveCount ? 1 : 0;
}

int ExcHandleRemove(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  const size_t at = Find(handle);
  if (at == g_liveCount) return 0;
  g_live[at] = g_live[--g_liveCount];
  if (g_liveCount == 0) {
    MemFree(g_live);
    g_live = nullptr;
    g_liveCapacity = 0;
  }
  return 1;
}
