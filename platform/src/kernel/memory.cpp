// Global/Local memory blocks. Both families share one implementation, as on
// Win32. A fixed block's handle is its address; a moveable block's handle is
// a separate record, so its data may move while the handle stays.
//
// Every block is known to a table, so a bad or already freed handle gets
// ERROR_INVALID_HANDLE instead of corrupting the heap. The table hides the
// addresses it keeps, so a block the caller forgot still shows as a leak.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "internal/alloc.h"
#include "zwin/kernel.h"

namespace {

// The table must not keep a forgotten block alive in the leak checker's eyes,
// so every address it stores is kept XORed with this mask: the result is never
// a canonical user-space address, so no scan takes it for a pointer.
constexpr uintptr_t kHideMask = static_cast<uintptr_t>(0xA5C396E15A3C6917ull);

uintptr_t Hide(const void* p) { return reinterpret_cast<uintptr_t>(p) ^ kHideMask; }
template <typename T = void>
T* Unhide(uintptr_t v) {
  return reinterpret_cast<T*>(v ^ kHideMask);
}

// A moveable block's handle is the address of this record. It holds the only
// plain pointer to the data, so the data lives exactly as long as the caller
// keeps the handle somewhere the leak checker can see.
struct HandleRecord {
  void* data;
};

// Bookkeeping, kept by value in the table and holding no plain pointer.
struct Block {
  uintptr_t data;   // hidden; hidden null: a discarded moveable block
  size_t size;      // bytes the caller asked for
  size_t capacity;  // bytes behind data; a fixed block grows in place up to this
  bool moveable;
  unsigned locks;   // moveable blocks only
};

std::mutex g_lock;
// hidden handle -> block; a fixed block's handle is its data address, a
// moveable block's the address of its HandleRecord.
std::unordered_map<uintptr_t, Block>* g_blocks;
// hidden data address -> hidden handle, for moveable blocks (GlobalHandle).
std::unordered_map<uintptr_t, uintptr_t>* g_moveableData;

void EnsureTables() {
  if (!g_blocks) {
    g_blocks = new std::unordered_map<uintptr_t, Block>();
    g_moveableData = new std::unordered_map<uintptr_t, uintptr_t>();
  }
}

Block* Find(HGLOBAL h) {
  EnsureTables();
  auto it = g_blocks->find(Hide(h));
  return it == g_blocks->end() ? nullptr : &it->second;
}

void* DataOf(const Block* b) { return Unhide(b->data); }

// Points a moveable block at new data (null: discarded), keeping the handle
// record and the reverse table in step.
void SetMoveableData(HGLOBAL h, Block* b, void* data) {
  if (void* old = DataOf(b)) g_moveableData->erase(Hide(old));
  b->data = Hide(data);
  static_cast<HandleRecord*>(h)->data = data;
  if (data) (*g_moveableData)[Hide(data)] = Hide(h);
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
  HandleRecord* record = nullptr;
  if (moveable) {
    record = static_cast<HandleRecord*>(std::malloc(sizeof(HandleRecord)));
    if (!record) {
      std::free(data);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    record->data = data;
  }
  HGLOBAL handle = moveable ? static_cast<HGLOBAL>(record) : data;
  std::lock_guard<std::mutex> lock(g_lock);
  EnsureTables();
  (*g_blocks)[Hide(handle)] = Block{Hide(data), bytes, bytes, moveable, 0};
  if (moveable && data) (*g_moveableData)[Hide(data)] = Hide(handle);
  return handle;
}

HGLOBAL FreeBlock(HGLOBAL h) {
  if (!h) return nullptr;
  void* data;
  bool moveable;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Block* b = Find(h);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return h;
    }
    data = DataOf(b);
    moveable = b->moveable;
    if (moveable && data) g_moveableData->erase(Hide(data));
    g_blocks->erase(Hide(h));
  }
  std::free(data);
  if (moveable) std::free(h);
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
  HandleRecord* record = zwin_internal::AllocationAllowed()
                             ? static_cast<HandleRecord*>(std::malloc(sizeof(HandleRecord)))
                             : nullptr;
  if (!record) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Block moved = *b;
  moved.moveable = true;
  g_blocks->erase(Hide(h));
  record->data = DataOf(&moved);
  (*g_blocks)[Hide(record)] = moved;
  (*g_moveableData)[moved.data] = Hide(record);
  return record;
}

HGLOBAL ReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
  if (flags & GMEM_MODIFY) return Modify(h, flags);
  std::lock_guard<std::mutex> lock(g_lock);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* old = DataOf(b);
  // A moveable, unlocked block asked to shrink to nothing is discarded.
  if (b->moveable && bytes == 0 && b->locks == 0) {
    SetMoveableData(h, b, nullptr);
    std::free(old);
    b->size = b->capacity = 0;
    return h;
  }
  if (old && bytes <= b->capacity) {
    if ((flags & GMEM_ZEROINIT) && bytes > b->size)
      std::memset(static_cast<char*>(old) + b->size, 0, bytes - b->size);
    b->size = bytes;
    return h;
  }
  // Growing past the block: it has to move. A fixed block moves only when
  // the caller allows it; a locked moveable block likewise.
  bool mayMove = (flags & GMEM_MOVEABLE) || (b->moveable && b->locks == 0) || !old;
  if (!mayMove || !zwin_internal::AllocationAllowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = std::malloc(bytes);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (old) std::memcpy(data, old, b->size);
  if (flags & GMEM_ZEROINIT) std::memset(static_cast<char*>(data) + b->size, 0, bytes - b->size);
  b->size = b->capacity = bytes;
  if (b->moveable) {
    SetMoveableData(h, b, data);
    std::free(old);
    return h;
  }
  Block moved = *b;
  moved.data = Hide(data);
  g_blocks->erase(Hide(h));
  (*g_blocks)[Hide(data)] = moved;
  std::free(old);
  return data;
}

LPVOID Lock(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_lock);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* data = DataOf(b);
  if (!b->moveable) return data;
  if (!data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return data;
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
  return b->locks | (b->moveable && !DataOf(b) ? GMEM_DISCARDED : 0u);
}

HGLOBAL HandleOf(LPCVOID p) {
  std::lock_guard<std::mutex> lock(g_lock);
  EnsureTables();
  if (p) {
    auto it = g_moveableData->find(Hide(p));
    if (it != g_moveableData->end()) return Unhide(it->second);
    auto fixed = g_blocks->find(Hide(p));
    if (fixed != g_blocks->end() && !fixed->second.moveable) return const_cast<void*>(p);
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
