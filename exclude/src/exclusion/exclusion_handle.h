// The exclusion handle: one printer's settings context plus the item slots
// an application's command set fills. Opaque to applications, which hold
// only its address.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

// Item slots 1..722 mirror items of the context; 723 (PUNCHHOLE) and 724
// (BOOKLET) exist only in the handle.
constexpr int kExcSlotCount = 724;
constexpr int kExcLastContextSlot = 722;
constexpr int kExcSlotPunchHole = 723;
constexpr int kExcSlotBooklet = 724;

struct ExclusionHandle {
  SettingsContext* context;  // created with kind CTXK_EXCLUSION
  HANDLE printer;
  int itemCount;             // kExcSlotCount once the arrays exist
  BYTE* present;             // present[n - 1]: slot n holds a value
  int* values;               // values[n - 1]: the value of slot n
  int baseLength;            // with its NUL; 0: no base
  char* base;
  int changeLength;          // with its NUL; 0: no change list
  char* change;
};
static_assert(sizeof(ExclusionHandle) == 72);
static_assert(offsetof(ExclusionHandle, printer) == 8);
static_assert(offsetof(ExclusionHandle, itemCount) == 16);
static_assert(offsetof(ExclusionHandle, present) == 24);
static_assert(offsetof(ExclusionHandle, values) == 32);
static_assert(offsetof(ExclusionHandle, baseLength) == 40);
static_assert(offsetof(ExclusionHandle, base) == 48);
static_assert(offsetof(ExclusionHandle, changeLength) == 56);
static_assert(offsetof(ExclusionHandle, change) == 64);

// Slot n of the handle (1..itemCount); absent for other numbers.
inline bool ExcSlotPresent(const ExclusionHandle* handle, int n) {
  return handle && handle->present && n >= 1 && n <= handle->itemCount && handle->present[n - 1] != 0;
}
inline int ExcSlotValue(const ExclusionHandle* handle, int n) {
  return handle && handle->values && n >= 1 && n <= handle->itemCount ? handle->values[n - 1] : 0;
}

// The buffer convention of every export that answers text: *sizeOut (when
// given) gets length; length 0 answers 0 with nothing copied; a buffer
// smaller than length, or none, answers 1 with nothing copied; else the
// bytes are copied and the answer is 0.
int ExcCopyAnswer(const char* text, int length, int size, char* buffer, int* sizeOut);
