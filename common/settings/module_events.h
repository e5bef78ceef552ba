// Argument records of the module events that settings and the store send
// (the modules layer reads them).
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "model/model_tables.h"
#include "zwin/types.h"

// Events 4 and 5: argument {64-bit mode, ItemRecord*, 64-bit answer}.
struct ChapterItemEventArgs {
  ULONGLONG mode;
  ItemRecord* record;
  ULONGLONG answer;
};
static_assert(sizeof(ChapterItemEventArgs) == 24);
// Event 3 (a control's enabled state): the state in is the control's bits
// 2-3; a module answers either by writing the state it wants or by setting
// the control's bits itself, and in both cases sets `handled`.
constexpr UINT kModuleEventControlState = 3;
struct ControlStateEventArgs {
  DWORD state;
  ControlRecord* control;
  PageRecord* page;
  ULONGLONG handled;
};
static_assert(sizeof(ControlStateEventArgs) == 32);
static_assert(offsetof(ControlStateEventArgs, control) == 8);
static_assert(offsetof(ControlStateEventArgs, page) == 16);
static_assert(offsetof(ControlStateEventArgs, handled) == 24);
// Event 32: a value from a caller's device mode is not valid for its item;
// the common module writes the item's model default into value (for a
// mapped pick-one item the raw value).
struct DevmodeItemEventArgs {
  void* devmode;
  ItemRecord* record;
  LONG value;
  DWORD zero;
};
static_assert(sizeof(DevmodeItemEventArgs) == 24);
static_assert(offsetof(DevmodeItemEventArgs, record) == 8);
static_assert(offsetof(DevmodeItemEventArgs, value) == 16);
