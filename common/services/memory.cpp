// Zero-filled global-heap blocks.
#include "services/memory.h"

#include <cstring>

#include "zwin/kernel.h"
#include "zwin/text.h"

// GPTR gives a fixed block whose address is its handle, with every byte zero.
void* MemAlloc(SIZE_T size) { return GlobalAlloc(GPTR, size); }

void MemFree(void* block) {
  if (block) GlobalFree(block);
}

WCHAR* MemDupWide(const WCHAR* text) {
  if (!text) return nullptr;
  // The NUL is counted and copied too: "ab" takes (2 + 1) * 2 = 6 bytes.
  SIZE_T bytes = (zwin_wcslen(text) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(MemAlloc(bytes));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}
