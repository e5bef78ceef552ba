// The memory pool of one physical device: every allocation made for the
// device is chained here, so destroying the pool frees all of them at once.
#pragma once

#include "zwin/types.h"

// One allocation: a global-heap block of a link word followed by the
// caller's bytes. New allocations go in front.
struct GrPoolEntry {
  GrPoolEntry* next;
};
static_assert(sizeof(GrPoolEntry) == 8);

struct GrPool {
  GrPoolEntry* first;  // null when the pool is empty
};
static_assert(sizeof(GrPool) == 8);

// A new empty pool, or null when the heap is exhausted.
GrPool* GrPoolCreate();
// count zero-filled bytes chained into the pool, or null.
void* GrPoolAlloc(GrPool* pool, SIZE_T count);
// Unlinks and frees one allocation; a pointer the pool does not hold is
// ignored.
void GrPoolFree(GrPool* pool, void* bytes);
// Frees every allocation, then the pool itself. Accepts null.
void GrPoolDestroy(GrPool* pool);
