// The exclusion interface: opening, resetting and freeing a handle, the
// command base, single updates and the change list.
#pragma once

#include "exclusion/exc_live.h"
#include "exclusion/exclusion_handle.h"
#include "zelmexc.h"

// A fresh context for the handle's printer, the open-time device check (the
// device may be asked only when queryAllowed) and the user code. 0, or -1
// when the context cannot be created (the handle then has none).
int ExcInitExclusive(ExclusionHandle* handle, int queryAllowed);
// Empties slots, change list and base; with recreate a fresh context.
int ExcResetExclusive(ExclusionHandle* handle, int recreate);

// Frees the handle and everything it owns (no longer in the live set).
void ExcFreeHandle(ExclusionHandle* handle);

// The hold of one exported call on the application's handle: live is 1 when
// the handle is live and held. A free on another thread meanwhile leaves the
// handle to this call, which frees it at its end.
struct ExcCall {
  explicit ExcCall(ExclusionHandle* h) : handle(h), live(ExcHandleHold(h)) {}
  ~ExcCall() {
    if (live && ExcHandleRelease(handle)) ExcFreeHandle(handle);
  }
  ExcCall(const ExcCall&) = delete;
  ExcCall& operator=(const ExcCall&) = delete;
  ExclusionHandle* handle;
  int live;
};

// Bytes of the user code in item 203, its NUL counted.
constexpr int kExcUserCodeBytes = 9;

// The exports themselves are declared in zelmexc.h.
