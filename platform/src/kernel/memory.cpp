// Global/Local memory blocks. Both families share one implementation, as on
// Win32. A fixed block's handle is its address; a moveable block's handle is
// a separate record, so its data may move while the handle stays.
//
// Every block is known to a table, so a bad or already freed handle gets
// ERROR_INVALID_HANDLE instead of corrupting the heap.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "internal/alloc.h"
#include "zwin/kernel.h"

namespace {

struct Block {
  void* data;       // null: a discarded moveable block
  size_t size;      // bytes the caller asked for
  size_t capacity;  // bytes behind data; a fixed block grows in place up to this
  bool moveable;
  unsigned locks;   // moveable blocks only
};

std::mutex g_lock;
// handle -> block; for fixed blocks the handle is the data address.
std::unordered_map<uintptr_t, Block*>* g_blocks;
// data address -> handle, for moveable blocks (GlobalHandle).
std::unordered_map<uintptr_t, uintptr_t>* g_moveableData;

void EnsureTables() {
  if (!g_blocks) {
    g_blocks = new std::unordered_map<uintptr_t, Block*>();
    g_moveableData = new std::unordered_map<uintptr_t, uintptr_t>();
  }
}

uintptr_t Key(const void* p) { return reinterpret_cast<uintptr_t>(p); }

Block* Find(HGLOBAL h) {
  EnsureTables();
  auto it = g_blocks->find(Key(h));
  return it == g_blocks->end() ? nullptr : it->second;
}

HGLOBAL Alloc(UINT flags, SIZE_T bytes) {
  if (!zwin_internal::AllocationAllowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool moveable = (flags & GMEM_MOVEABLE) != 0;
  void* data = nullptr;
  if (!moveable || bytes > 0) {
    data = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  Block* b = new (std::nothrow) Block{data, bytes, bytes, moveable, 0};
  if (!b) {
    std::free(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  EnsureTables();
  uintptr_t handle = moveable ? Key(b) : Key(data);
  (*g_blocks)[handle] = b;
  if (moveable && data) (*g_moveableData)[Key(data)] = handle;
  return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL FreeBlock(HGLOBAL h) {
  if (!h) return nullptr;
  Block* b;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    b = Find(h);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return h;
    }
    g_blocks->erase(Key(h));
    if (b->moveable && b->data) g_moveableData->erase(Key(b->data));
  }
  std::free(b->data);
  delete b;
  return nullptr;
}

// Changes the attributes only: GMEM_MOVEABLE turns a fixed block into a
// moveable one (a new handle, the data stays where it is).
HGLOBAL Modify(HGLOBAL h, UINT flags) {
  std::lock_guard<std::mutex> lock(g_lock);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable || !(flags & GMEM_MOVEABLE)) return h;
  g_blocks->erase(Key(h));
  b->moveable = true;
  uintptr_t handle = Key(b);
  (*g_blocks)[handle] = b;
  (*g_moveableData)[Key(b->data)] = handle;
  return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL ReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
  if (flags & GMEM_MODIFY) return Modify(h, flags);
  std::lock_guard<std::mutex> lock(g_lock);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A moveable, unlocked block asked to shrink to nothing is discarded.
  if (b->moveable && bytes == 0 && b->locks == 0) {
    if (b->data) g_moveableData->erase(Key(b->data));
    std::free(b->data);
    b->data = nullptr;
    b->size = b->capacity = 0;
    return h;
  }
  if (b->data && bytes <= b->capacity) {
    if ((flags & GMEM_ZEROINIT) && bytes > b->size)
      std::memset(static_cast<char*>(b->data) + b->size, 0, bytes - b->size);
    b->size = bytes;
    return h;
  }
  // Growing past the block: it has to move. A fixed block moves only when
  // the caller allows it; a locked moveable block likewise.
  bool mayMove = (flags & GMEM_MOVEABLE) || (b->moveable && b->locks == 0) || !b->data;
  if (!mayMove || !zwin_internal::AllocationAllowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = std::malloc(bytes);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (b->data) std::memcpy(data, b->data, b->size);
  if (flags & GMEM_ZEROINIT) std::memset(static_cast<char*>(data) + b->size, 0, bytes - b->size);
  void* old = b->data;
  uintptr_t oldKey = Key(old);
  b->data = data;
  b->size = b->capacity = bytes;
  std::free(old);
  if (b->moveable) {
    if (oldKey) g_moveableData->erase(oldKey);
    (*g_moveableData)[Key(data)] = Key(b);
    return h;
  }
  g_blocks->erase(Key(h));
  (*g_blocks)[Key(data)] = b;
  return reinterpret_cast<HGLOBAL>(data);
}

LPVOID Lock(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_lock);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!b->moveable) return b->data;
  if (!b->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

BOOL Unlock(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_lock);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return TRUE;  // no effect on a fixed block
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T Size(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_lock);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

UINT Flags(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_lock);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return b->locks | (b->moveable && !b->data ? GMEM_DISCARDED : 0u);
}

HGLOBAL HandleOf(LPCVOID p) {
  std::lock_guard<std::mutex> lock(g_lock);
  EnsureTables();
  if (p) {
    auto it = g_moveableData->find(Key(p));
    if (it != g_moveableData->end()) return reinterpret_cast<HGLOBAL>(it->second);
    auto fixed = g_blocks->find(Key(p));
    if (fixed != g_blocks->end() && !fixed->second->moveable) return const_cast<void*>(p);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// LMEM_DISCARDABLE (0x0F00) has no meaning here; drop it before sharing code.
UINT LocalToGlobal(UINT flags) { return flags & ~LMEM_DISCARDABLE; }

}  // namespace

ZWINAPI HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Alloc(uFlags, dwBytes); }
ZWINAPI HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) { return ReAlloc(hMem, dwBytes, uFlags); }
ZWINAPI HGLOBAL GlobalFree(HGLOBAL hMem) { return FreeBlock(hMem); }
ZWINAPI LPVOID GlobalLock(HGLOBAL hMem) { return Lock(hMem); }
ZWINAPI BOOL GlobalUnlock(HGLOBAL hMem) { return Unlock(hMem); }
ZWINAPI SIZE_T GlobalSize(HGLOBAL hMem) { return Size(hMem); }
ZWINAPI UINT GlobalFlags(HGLOBAL hMem) { return Flags(hMem); }
ZWINAPI HGLOBAL GlobalHandle(LPCVOID pMem) { return HandleOf(pMem); }
ZWINAPI HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) { return Alloc(LocalToGlobal(uFlags), uBytes); }
ZWINAPI HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  return ReAlloc(hMem, uBytes, LocalToGlobal(uFlags));
}
ZWINAPI HLOCAL LocalFree(HLOCAL hMem) { return FreeBlock(hMem); }
ZWINAPI LPVOID LocalLock(HLOCAL hMem) { return Lock(hMem); }
ZWINAPI BOOL LocalUnlock(HLOCAL hMem) { return Unlock(hMem); }
ZWINAPI SIZE_T LocalSize(HLOCAL hMem) { return Size(hMem); }
ZWINAPI UINT LocalFlags(HLOCAL hMem) { return Flags(hMem); }
ZWINAPI HLOCAL LocalHandle(LPCVOID pMem) { return HandleOf(pMem); }
