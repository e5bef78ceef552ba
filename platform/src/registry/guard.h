// Keeps C++ exceptions (running out of memory inside the standard library)
// from leaving an exported function: they become the Windows failure.
#pragma once

#include "zwin/errors.h"

namespace zwin_internal {

// For functions that answer an error code.
template <typename F>
auto GuardError(F&& f) noexcept -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// For functions that answer TRUE/FALSE (or a pointer) and set the last error.
template <typename F>
auto GuardFailure(F&& f) noexcept -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return decltype(f())();
  }
}

}  // namespace zwin_internal
