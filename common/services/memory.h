// The library's allocator: zero-filled global-heap blocks, freed by their
// owner on every path through a free that accepts null.
#pragma once

#include "zwin/types.h"

// A zero-filled block of the size, or null.
void* MemAlloc(SIZE_T size);
// Releases a block of MemAlloc or of the spooler queries; null is accepted.
void MemFree(void* block);
// A copy of the text in a new block, or null (also for a null text).
WCHAR* MemDupWide(const WCHAR* text);
