/*
 * Chains every allocation into a singly linked list, with each node's link word placed just before
 * the caller's bytes. Freeing one allocation searches that list for it, and destroying the pool
 * walks the list once.
 */
#include "stream/pool.h"

#include "zwin/kernel.h"

GrPool* GrPoolCreate() {
  // GPTR zero-fills, so first starts null and the new pool is empty.
  return static_cast<GrPool*>(GlobalAlloc(GPTR, sizeof(GrPool)));
}

void* GrPoolAlloc(GrPool* pool, SIZE_T count) {
  // The check keeps sizeof(GrPoolEntry) + count from wrapping round to a small block.
  if (pool == nullptr || count > SIZE_MAX - sizeof(GrPoolEntry)) return nullptr;
  // GPTR zero-fills: nothing that reaches the printer may depend on what the
  // heap held before.
  auto* entry = static_cast<GrPoolEntry*>(GlobalAlloc(GPTR, sizeof(GrPoolEntry) + count));
  if (entry == nullptr) return nullptr;
  entry->next = pool->first;
  pool->first = entry;
  return entry + 1;
}

void GrPoolFree(GrPool* pool, void* bytes) {
  if (pool == nullptr || bytes == nullptr) return;
  GrPoolEntry** link = &pool->first;
  while (*link != nullptr) {
    GrPoolEntry* entry = *link;
    if (static_cast<void*>(entry + 1) == bytes) {
      *link = entry->next;
      GlobalFree(entry);
      return;
    }
    link = &entry->next;
  }
}

void GrPoolDestroy(GrPool* pool) {
  if (pool == nullptr) return;
  GrPoolEntry* entry = pool->first;
  while (entry != nullptr) {
    GrPoolEntry* next = entry->next;
    GlobalFree(entry);
    entry = next;
  }
  GlobalFree(pool);
}
