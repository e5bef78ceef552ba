// Failure hooks of the graphics-driver engine, for tests: a hooked call fails
// as if the engine were out of memory (FALSE or null, ERROR_NOT_ENOUGH_MEMORY)
// before it changes anything.
#pragma once

#include "zwin/types.h"

namespace zwin::test {

enum class EngCall : int {
  CreateBitmap,
  AssociateSurface,
  CreatePalette,
  LockSurface,
  BitBlt,
  StretchBlt,
  StretchBltROP,
  CopyBits,
};

// Every later call of `call` fails.
ZWIN_CXX void FailEngCall(EngCall call);
// The next `count` calls of `call` fail; later ones succeed again.
ZWIN_CXX void FailEngCallFirst(EngCall call, ULONG count);
// EngCreateBitmap fails for bitmaps whose bits take more than `bytes` bytes
// (smaller ones succeed).
ZWIN_CXX void FailEngCreateBitmapAbove(ULONGLONG bytes);
// Clears every hook and every count.
ZWIN_CXX void StopFailingEngCalls();
// Calls of `call` since the last StopFailingEngCalls, failed ones included.
ZWIN_CXX ULONG EngCallCount(EngCall call);

}  // namespace zwin::test
