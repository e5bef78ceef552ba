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
// The control events of the dialog engine's kinds (38-41, 43, 46, 51, 55,
// 58, 67): {control record; value or answer; second value; answered}.
// Event 58 (a slider asks whether it runs mirrored): a is the answer.
struct ControlEventRecord {
  ControlRecord* control;
  LONG_PTR a;
  LONG_PTR b;
  LONG_PTR answered;
};
static_assert(sizeof(ControlEventRecord) == 32);
static_assert(offsetof(ControlEventRecord, a) == 8);
static_assert(offsetof(ControlEventRecord, answered) == 24);
// Event 56: a picture control's value entry is drawn; a module may answer a
// drawing value (a brightness offset) in answer, preset to 0xFFFF.
constexpr UINT kModuleEventPictureValue = 56;
struct PictureValueEventArgs {
  ControlRecord* control;
  WORD pictureId;
  WORD answer;
};
static_assert(sizeof(PictureValueEventArgs) == 16);
static_assert(offsetof(PictureValueEventArgs, pictureId) == 8);
static_assert(offsetof(PictureValueEventArgs, answer) == 10);
// Event 7: a settings illustration was drawn on a picture control; the
// watermark module paints its previews over it (the first five fields).
constexpr UINT kModuleEventPictureDrawn = 7;
struct PictureDrawnEventArgs {
  ControlRecord* control;
  LONG width;
  LONG height;
  HDC dc;
  const RECT* rect;
  ULONG_PTR pictureIndex;
};
static_assert(sizeof(PictureDrawnEventArgs) == 40);
static_assert(offsetof(PictureDrawnEventArgs, dc) == 16);
static_assert(offsetof(PictureDrawnEventArgs, rect) == 24);
