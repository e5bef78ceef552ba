// Which item each colour control of the user-quality dialogs edits, for all
// objects at once and per object (text, line art, image). The print-quality
// module rebinds its controls by it; the application API finds the
// per-object item of a colour setting in it.
#pragma once

#include <cstddef>

#include "zwin/types.h"

struct ObjectItemRow {
  WORD page;
  WORD control;  // 0 ends the table
  WORD item;     // 0: a control without an item of its own (the sample picture)
  WORD textItem;
  WORD lineItem;
  WORD imageItem;
};
static_assert(sizeof(ObjectItemRow) == 12);
static_assert(offsetof(ObjectItemRow, item) == 4 && offsetof(ObjectItemRow, imageItem) == 10);

constexpr int kObjectItemRowCount = 20;
// The rows and the end row.
extern const ObjectItemRow ObjectItemTable[kObjectItemRowCount + 1];
