/*
 * Maps handle values to entries of kind and object under one mutex. NewHandle issues counter
 * values from 0x1000 in steps of 4. AcquireHandle takes a use that ReleaseHandle gives back.
 * CloseStandInHandle frees the object at once, or marks the entry closed so the last ReleaseHandle
 * frees it. Each call to kind->close runs after the lock is released.
 */
#include "internal/handles.h"

#include <mutex>
#include <unordered_map>

#include "internal/alloc.h"
#include "zwin/errors.h"

namespace zwin_internal {
namespace {

// A closed entry still has uses outstanding; AcquireHandle and KindOf treat it as gone.
struct Entry {
  const HandleKind* kind;
  void* object;
  unsigned uses;
  bool closed;
};

std::mutex g_lock;
std::unordered_map<uintptr_t, Entry>* g_table;  // never freed: handles may outlive static destructors
uintptr_t g_next = 0x1000;

// Every caller already holds g_lock, so the lazy creation cannot race.
std::unordered_map<uintptr_t, Entry>& Table() {
  if (!g_table) g_table = new std::unordered_map<uintptr_t, Entry>();
  return *g_table;
}

uintptr_t Key(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace

HANDLE NewHandle(const HandleKind* kind, void* object) {
  // A kind without close is refused, because both freeing paths call close unconditionally.
  if (!kind || !kind->close || !AllocationAllowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  uintptr_t value = g_next;
  g_next += 4;
  Table().emplace(value, Entry{kind, object, 0, false});
  return reinterpret_cast<HANDLE>(value);
}

void* AcquireHandle(HANDLE h, const HandleKind* kind, const HandleKind** actual) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(Key(h));
    if (it != Table().end() && !it->second.closed && (!kind || it->second.kind == kind)) {
      ++it->second.uses;
      if (actual) *actual = it->second.kind;
      return it->second.object;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

void ReleaseHandle(HANDLE h) {
  const HandleKind* kind = nullptr;
  void* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(Key(h));
    // A release with no matching acquire is ignored.
    if (it == Table().end() || it->second.uses == 0) return;
    if (--it->second.uses == 0 && it->second.closed) {
      kind = it->second.kind;
      object = it->second.object;
      Table().erase(it);
    }
  }
  // Close runs outside the lock, so it may itself use the handle table.
  if (kind) kind->close(object);
}

const HandleKind* KindOf(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Table().find(Key(h));
  return it == Table().end() || it->second.closed ? nullptr : it->second.kind;
}

bool CloseStandInHandle(HANDLE h) {
  const HandleKind* kind = nullptr;
  void* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(Key(h));
    if (it == Table().end() || it->second.closed) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // Marking the entry closed makes a second CloseStandInHandle fail while uses remain.
    if (it->second.uses > 0) {
      it->second.closed = true;
      return true;
    }
    kind = it->second.kind;
    object = it->second.object;
    Table().erase(it);
  }
  kind->close(object);
  return true;
}

}  // namespace zwin_internal
