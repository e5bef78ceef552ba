// The dialog engine's control text tables: texts of a control's values, and
// the string shown for a control.
#include "modules/ucf_modules.h"
#include "settings/context.h"

namespace {

struct ValueTextRow {
  WORD control;
  WORD value;
  WORD textId;
  WORD alternateId;  // shown while the control is not enabled; 0: none
  WORD tipId;
};

struct ControlTextRow {
  WORD control;
  WORD stringId;  // kNoText: listed without a text
};

constexpr WORD kNoText = 65535;

// Ended by a row whose value is 0.
const ValueTextRow kValueTexts[] = {
    {2937, 13137, 7447, 7451, 0},
    {2937, 13138, 7446, 7450, 0},
    {2937, 13139, 7445, 7449, 0},
    {2937, 13140, 7448, 7452, 0},
    {0, 0, 0, 0, 0},
};

// Ended by a zero row.
const ControlTextRow kControlTexts[] = {
    {2037, kNoText}, {2038, kNoText}, {2079, kNoText}, {2080, kNoText}, {2096, kNoText}, {2097, kNoText},
    {2114, kNoText}, {2115, kNoText}, {2714, kNoText}, {2715, kNoText}, {2003, 13187},   {2002, kNoText},
    {2140, 13191},   {2143, 13189},   {2144, 13190},   {2502, 13192},   {2503, 13193},   {2792, 13194},
    {2802, 13195},   {2803, 13196},   {2922, kNoText}, {2923, kNoText}, {3114, kNoText}, {3115, kNoText},
    {0, 0},
};

const ValueTextRow* FindValueText(const ControlRecord* control, WORD value) {
  if (!control) return nullptr;
  for (const ValueTextRow* row = kValueTexts; row->value != 0; ++row) {
    if (row->control == control->controlId && row->value == value) return row;
  }
  return nullptr;
}

}  // namespace

WORD GetControlValueTextId(const ControlRecord* control, WORD value) {
  const ValueTextRow* row = FindValueText(control, value);
  if (!row) return 0;
  bool enabledStateSet = (control->state & 0xC) != 0;
  return row->alternateId != 0 && enabledStateSet ? row->alternateId : row->textId;
}

WORD GetControlValueTipId(const ControlRecord* control, WORD value) {
  const ValueTextRow* row = FindValueText(control, value);
  return row ? row->tipId : 0;
}

WORD LookupControlTextId(SettingsContext* context, WORD control) {
  ClearControlTextId(context);
  for (const ControlTextRow* row = kControlTexts; row->control != 0; ++row) {
    if (row->control != control) continue;
    if (context && context->workArea) context->workArea->controlTextId = row->stringId;
    return row->stringId;
  }
  return 0;
}

void ClearControlTextId(SettingsContext* context) {
  if (context && context->workArea) context->workArea->controlTextId = 0;
}
