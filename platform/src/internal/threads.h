// Thread identity inside the stand-in.
#pragma once

#include "zwin/types.h"

namespace zwin_internal {

// The calling thread's id (the host's thread id): what GetCurrentThreadId
// answers and what owner fields hold.
DWORD CurrentThreadId();

}  // namespace zwin_internal
