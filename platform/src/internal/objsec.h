// Security of named kernel objects (mutexes). The kernel keeps the security
// descriptor an object was created with and asks these hooks whether an open
// may have the access it asks for. The security area installs them; until it
// does, no descriptor is kept and every open is granted.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_internal {

struct KernelObjectSecurity {
  // Turns the descriptor a creator passed (SECURITY_ATTRIBUTES::
  // lpSecurityDescriptor, never null here) into a self-contained byte copy
  // the kernel stores with the object, also for other processes. false
  // (with *error, e.g. ERROR_INVALID_SECURITY_DESCR) refuses the creation.
  bool (*capture)(const void* descriptor, std::string* copy, DWORD* error);
  // May the calling thread open an object whose stored copy is `copy` (empty:
  // created without a descriptor) with `desired` (generic rights already
  // mapped)? false with *error (ERROR_ACCESS_DENIED) refuses the open.
  bool (*checkOpen)(const std::string& copy, ACCESS_MASK desired, DWORD* error);
};

// Installs the hooks (null: back to "keep nothing, grant everything").
void SetKernelObjectSecurity(const KernelObjectSecurity* hooks);
const KernelObjectSecurity* GetKernelObjectSecurity();

}  // namespace zwin_internal
