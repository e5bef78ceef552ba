// The engine's failure hooks, asked at the start of each hooked call.
#pragma once

#include "zwin/gdi/faults.h"

namespace zwin_gdi {

// Counts one call; true when the hook says it fails. bytes: the size of the
// bitmap EngCreateBitmap is about to make (0 for the other calls).
bool CallFails(zwin::test::EngCall call, ULONGLONG bytes = 0);

}  // namespace zwin_gdi
