// Live exclusion handles and the limit of caller texts.
#include "exclusion/exc_live.h"

#include <cstring>
#include <mutex>

#include "services/memory.h"

namespace {

// The live handles in a block of the library's allocator that goes when the
// last handle does, so an unloaded library leaves nothing behind. Each keeps
// the count of calls that hold it and whether a free waits for them.
struct LiveEntry {
  const void* handle;
  int holds;
  int freeing;
};
std::mutex g_liveLock;
LiveEntry* g_live = nullptr;
size_t g_liveCount = 0;
size_t g_liveCapacity = 0;

size_t Find(const void* handle) {
  for (size_t i = 0; i < g_liveCount; ++i)
    if (g_live[i].handle == handle) return i;
  return g_liveCount;
}

void Drop(size_t at) {
  g_live[at] = g_live[--g_liveCount];
  if (g_liveCount == 0) {
    MemFree(g_live);
    g_live = nullptr;
    g_liveCapacity = 0;
  }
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
    auto* grown = static_cast<LiveEntry*>(MemAlloc(capacity * sizeof(LiveEntry)));
    if (!grown) return 0;
    if (g_live) std::memcpy(grown, g_live, g_liveCount * sizeof(LiveEntry));
    MemFree(g_live);
    g_live = grown;
    g_liveCapacity = capacity;
  }
  g_live[g_liveCount++] = LiveEntry{handle, 0, 0};
  return 1;
}

int ExcHandleIsLive(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  const size_t at = Find(handle);
  return at < g_liveCount && !g_live[at].freeing ? 1 : 0;
}

int ExcHandleHold(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  const size_t at = Find(handle);
  if (at == g_liveCount || g_live[at].freeing) return 0;
  ++g_live[at].holds;
  return 1;
}

int ExcHandleRelease(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  const size_t at = Find(handle);
  if (at == g_liveCount || g_live[at].holds <= 0) return 0;
  if (--g_live[at].holds > 0 || !g_live[at].freeing) return 0;
  Drop(at);
  return 1;
}

int ExcHandleRemove(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  const size_t at = Find(handle);
  if (at == g_liveCount || g_live[at].freeing) return 0;
  if (g_live[at].holds > 0) {
    g_live[at].freeing = 1;
    return 0;
  }
  Drop(at);
  return 1;
}
