// The control kinds: how a control of each kind is filled, shows its item's
// value, stores a person's change and handles its other messages. The rows
// of ControlKindTable name these handlers.
#pragma once

#include <cstddef>

#include "engine/engine_services.h"
#include "model/model_db.h"
#include "settings/module_events.h"
#include "zwin/types.h"

// The record of the module events the kinds send: {control; value A;
// value B; answered}. The kind clears what it reads; an answering module
// fills it.
// ControlEventRecord: settings/module_events.h (the modules read it too).

// The UI value of a bound control's item (0 without an item), and its
// write (marks the item changed).
ULONGLONG ControlUi(SettingsContext* context, const ControlRecord* control);
ULONGLONG SetControlUi(SettingsContext* context, const ControlRecord* control, ULONGLONG shown);

// Sends a control event with value A; the record as the modules left it.
ControlEventRecord SendControlEvent(SettingsContext* context, UINT event, ControlRecord* control, LONG_PTR a);

// The control's kind data when its first word is the tag, else null. Kind
// 49's block carries no tag: use ControlItemArray.
const WORD* KindBlock(const ControlRecord* control, WORD tag);

// Tag-4 block fields.
struct RefuseBlock {
  DWORD refuseWithMessage;
  WORD icon;
};
int ReadRefuseBlock(const ControlRecord* control, RefuseBlock* out);

// The row count of a kind-49 control's item array, 0 when it has none.
int CheckListItemCount(const ControlRecord* control);
// The item of a check-list row; 0 for a row beyond the array.
WORD CheckListRowItem(const ControlRecord* control, int row);

// Walks the offered options of the control's descriptor (hidden ones left
// out); calls visit with each option id until it answers 0. The count of
// options visited.
int ForEachVisibleOption(SettingsContext* context, const ControlRecord* control, int (*visit)(WORD option, void* data),
                         void* data);

// The last control of the page under the screen point whose window shows.
ControlRecord* ControlAtPoint(PageRecord* page, int x, int y);

// Numeric value record of a numeric item.
struct NumericRecordView {
  WORD unit;
  WORD maxChars;
  WORD divisor;
  WORD pageStep;
  LONG minimum;
  LONG maximum;
};
int ReadNumericRecord(const ControlRecord* control, NumericRecordView* out);

#define KIND_HANDLER(name)                                                                                      \
  INT_PTR name(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam, \
               LPARAM lParam)

// Lists and combos.
KIND_HANDLER(ComboOnInit);
KIND_HANDLER(ComboOnCommand);
KIND_HANDLER(OwnerDrawComboOnUpdate);
KIND_HANDLER(OwnerDrawComboOnMessage);
KIND_HANDLER(ListBoxOnInit);
KIND_HANDLER(ListBoxOnUpdate);
KIND_HANDLER(ListBoxOnCommand);
KIND_HANDLER(OwnerDrawListOnInit);
KIND_HANDLER(OwnerDrawListOnMessage);
KIND_HANDLER(UserListOnInit);
KIND_HANDLER(UserListOnCommand);
KIND_HANDLER(UserListOnMessage);
KIND_HANDLER(CheckListOnMessage);
// Edits, numbers and scroll bars.
KIND_HANDLER(EditOnInit);
KIND_HANDLER(EditOnUpdate);
KIND_HANDLER(EditOnCommand);
KIND_HANDLER(NumberEditOnInit);
KIND_HANDLER(NumberEditOnUpdate);
KIND_HANDLER(NumberEditOnCommand);
KIND_HANDLER(NumberEditOnMessage);
KIND_HANDLER(SpinOnInit);
KIND_HANDLER(SpinOnUpdate);
KIND_HANDLER(SpinOnMessage);
KIND_HANDLER(SliderOnInit);
KIND_HANDLER(SliderOnUpdate);
KIND_HANDLER(MirroredSliderOnUpdate);
KIND_HANDLER(SliderOnMessage);
KIND_HANDLER(TrackbarOnInit);
KIND_HANDLER(TrackbarOnUpdate);
KIND_HANDLER(TrackbarOnMessage);
// Buttons, checks, radios, statics, pictures, tab and tree.
KIND_HANDLER(CheckBoxOnClick);
KIND_HANDLER(CheckBoxOnUpdate);
KIND_HANDLER(CheckBoxOnCommand);
KIND_HANDLER(RadioOnClick);
KIND_HANDLER(RadioOnUpdate);
KIND_HANDLER(RadioOnCommand);
KIND_HANDLER(StaticTextOnUpdate);
KIND_HANDLER(ButtonOnInit);
KIND_HANDLER(ButtonOnInitCaptionPair);
KIND_HANDLER(ButtonOnCommand);
KIND_HANDLER(ButtonOnMessage);
KIND_HANDLER(PictureOnUpdate);
KIND_HANDLER(IconPictureOnUpdate);
KIND_HANDLER(TabOnInit);
KIND_HANDLER(TabOnMessage);
KIND_HANDLER(SettingsTreeOnInit);
KIND_HANDLER(SettingsTreeOnMessage);

#undef KIND_HANDLER

LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One press of a stepping button (kind 21 with a tag-5 block): 1.
int ButtonStepValues(SettingsContext* context, PageRecord* page, ControlRecord* control);
// Shows the controls of one tab and hides the others'; their count.
int ShowTabControls(PageRecord* page, ControlRecord* control, int tab);

// The custom-drawn slider.
int GetScrollArrowWidth();
void DrawSliderCore(SettingsContext* context, PageRecord* page, ControlRecord* control, int mirrored);
void DrawSlider(SettingsContext* context, PageRecord* page, ControlRecord* control);
void DrawMirroredSlider(SettingsContext* context, PageRecord* page, ControlRecord* control);
// 1 when a module answers event 58 for the control (the slider runs mirrored).
int IsSliderMirrored(SettingsContext* context, ControlRecord* control);
// The slider's arrow marker: made by SliderOnMessage on WM_LBUTTONDOWN
// (lParam of the call: the point; the marker is handed back in *marker).
HWND MakeSliderMarker(SettingsContext* context, PageRecord* page, ControlRecord* control, int x);
