// The control-kind table the engine dispatches through: one row per kind,
// in this order; FindControlKind takes the first row of a kind.
#include "engine/engine_services.h"
#include "kinds/control_kinds.h"

namespace {

// Casts each kind to the row's ULONG_PTR field. FindControlKind compares it after cutting it back
// to a WORD.
#define K(kind) static_cast<ULONG_PTR>(kind)
// The subclass procedure installed for every kind except 21 and 24, which install
// ButtonWindowProc. Every row has a procedure, so each known kind with a window is subclassed.
constexpr WNDPROC kCommon = ControlSubclassProc;

// Columns in order: kind, a handler used only by kinds 2, 3, 22 and 41 (NextAllowedValue or the
// check-box and radio handlers), init, update, command, message and window procedure. A null
// column makes the dispatcher return 0 for that step. Rows are not sorted by kind (21, 24, 22 and
// 63, 23), and each of the 34 kinds appears once. The first-match rule matters only if a kind is
// listed twice; kind 84 is the mirrored slider whose button press ControlMessage holds back.
const ControlKindRow kControlKindTable[] = {
    {K(1), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(2), NextAllowedValue, nullptr, PictureOnUpdate, nullptr, nullptr, kCommon},
    {K(3), NextAllowedValue, nullptr, IconPictureOnUpdate, nullptr, nullptr, kCommon},
    {K(4), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(5), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(6), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(21), nullptr, ButtonOnInit, StaticTextOnUpdate, ButtonOnCommand, ButtonOnMessage, ButtonWindowProc},
    {K(24), nullptr, ButtonOnInitCaptionPair, StaticTextOnUpdate, ButtonOnCommand, ButtonOnMessage, ButtonWindowProc},
    {K(22), CheckBoxOnClick, nullptr, CheckBoxOnUpdate, CheckBoxOnCommand, nullptr, kCommon},
    {K(41), RadioOnClick, nullptr, RadioOnUpdate, RadioOnCommand, nullptr, kCommon},
    {K(42), nullptr, ListBoxOnInit, ListBoxOnUpdate, ListBoxOnCommand, nullptr, kCommon},
    {K(43), nullptr, ComboOnInit, ComboOnUpdate, ComboOnCommand, nullptr, kCommon},
    {K(44), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(45), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(46), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(47), nullptr, OwnerDrawListOnInit, nullptr, ListBoxOnCommand, OwnerDrawListOnMessage, kCommon},
    {K(48), nullptr, ComboOnInit, OwnerDrawComboOnUpdate, ComboOnCommand, OwnerDrawComboOnMessage, kCommon},
    {K(49), nullptr, OwnerDrawListOnInit, nullptr, ListBoxOnCommand, CheckListOnMessage, kCommon},
    {K(50), nullptr, UserListOnInit, nullptr, UserListOnCommand, UserListOnMessage, kCommon},
    {K(61), nullptr, EditOnInit, EditOnUpdate, EditOnCommand, nullptr, kCommon},
    {K(62), nullptr, EditOnInit, EditOnUpdate, EditOnCommand, nullptr, kCommon},
    {K(63), nullptr, NumberEditOnInit, NumberEditOnUpdate, NumberEditOnCommand, NumberEditOnMessage, kCommon},
    {K(23), nullptr, SpinOnInit, SpinOnUpdate, nullptr, SpinOnMessage, kCommon},
    {K(64), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(65), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(81), nullptr, SpinOnInit, SpinOnUpdate, nullptr, SpinOnMessage, kCommon},
    {K(82), nullptr, SliderOnInit, SliderOnUpdate, nullptr, SliderOnMessage, kCommon},
    {K(83), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(84), nullptr, SliderOnInit, MirroredSliderOnUpdate, nullptr, SliderOnMessage, kCommon},
    {K(85), nullptr, TrackbarOnInit, TrackbarOnUpdate, nullptr, TrackbarOnMessage, kCommon},
    {K(101), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(102), nullptr, nullptr, StaticTextOnUpdate, nullptr, nullptr, kCommon},
    {K(104), nullptr, TabOnInit, nullptr, nullptr, TabOnMessage, kCommon},
    {K(105), nullptr, SettingsTreeOnInit, nullptr, nullptr, SettingsTreeOnMessage, kCommon},
};

#undef K

}  // namespace

// The count comes from the array's own size, 34 rows, and may be skipped by passing null.
const ControlKindRow* GetControlKindTable(DWORD* count) {
  if (count) *count = static_cast<DWORD>(sizeof kControlKindTable / sizeof kControlKindTable[0]);
  return kControlKindTable;
}
