// The stand-in's handle table. Each area (mutexes, files, mappings, find
// handles, ...) registers its kind once, as a static HandleKind, and hands out
// HANDLEs made here; CloseHandle and WaitForSingleObject dispatch on the kind.
//
// Handle values are pointer-sized numbers, multiples of 4, never null, never
// INVALID_HANDLE_VALUE, never reused within a process (a stale handle fails
// with ERROR_INVALID_HANDLE instead of reaching another object).
#pragma once

#include "zwin/types.h"

namespace zwin_internal {

struct HandleKind {
  const char* name;  // for diagnostics ("mutex", "file")
  // Called once, when the handle was closed and its last use ended. Frees
  // the object. Never null.
  void (*close)(void* object);
  // WaitForSingleObject on this kind (WAIT_OBJECT_0, WAIT_TIMEOUT,
  // WAIT_ABANDONED, or WAIT_FAILED with the last error set). Null: the
  // handle cannot be waited on (ERROR_INVALID_HANDLE).
  DWORD (*wait)(void* object, DWORD milliseconds);
};

// A new handle for object. Null when the table cannot grow (the allocation
// hook said no); the caller then still owns object. Last error is set to
// ERROR_NOT_ENOUGH_MEMORY on failure.
HANDLE NewHandle(const HandleKind* kind, void* object);

// The object behind h when h is a live handle of this kind (kind null: any
// kind), with one use taken: the object is not closed before ReleaseHandle.
// Null (last error ERROR_INVALID_HANDLE) otherwise. *actual (when given)
// receives the handle's kind.
void* AcquireHandle(HANDLE h, const HandleKind* kind, const HandleKind** actual = nullptr);
void ReleaseHandle(HANDLE h);

// The kind of a live handle, or null.
const HandleKind* KindOf(HANDLE h);

// Removes h from the table; its close runs now or when the last use ends.
// false (ERROR_INVALID_HANDLE) when h is not a live handle.
bool CloseStandInHandle(HANDLE h);

// Takes a use of a handle for one scope.
class HandleUse {
 public:
  HandleUse(HANDLE h, const HandleKind* kind) : h_(h), object_(AcquireHandle(h, kind, &kind_)) {}
  ~HandleUse() {
    if (object_) ReleaseHandle(h_);
  }
  HandleUse(const HandleUse&) = delete;
  HandleUse& operator=(const HandleUse&) = delete;
  void* get() const { return object_; }
  const HandleKind* kind() const { return kind_; }
  template <typename T>
  T* as() const {
    return static_cast<T*>(object_);
  }

 private:
  HANDLE h_;
  const HandleKind* kind_ = nullptr;
  void* object_;
};

}  // namespace zwin_internal
