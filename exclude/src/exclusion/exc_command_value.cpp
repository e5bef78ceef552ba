// The values a command answers, printer options and printer values.
#include <cstdio>
#include <cstring>

#include "exclusion/exc_interface.h"
#include "exclusion/exc_live.h"
#include "exclusion/exc_text.h"
#include "exclusion/exc_trial.h"
#include "exclusion/exc_values.h"
#include "services/memory.h"
#include "settings/item_access.h"

namespace {

// Exact flag set of the FORCEFEED row; EnumeratedAnswer compares with ==, so a row with any other
// flag bit is not treated as FORCEFEED.
constexpr ULONGLONG kForceFeedFlags = PJLROW_COMPOUND | PJLROW_FORCEFEED;

// One NUL-terminated text of a list answer; -1 without memory.
int AddText(TextBuffer* out, const char* text) {
  // A null text adds nothing and counts as success; the FORCEFEED answers rely on this to skip
  // edges that do not hold.
  if (!text) return 0;
  if (TextBufferAppendText(out, text) != 0) return -1;
  return TextBufferAppend(out, "", 1);
}

int AddNumber(TextBuffer* out, LONGLONG value) {
  // 24 characters hold any 64-bit decimal, its sign and the NUL.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return AddText(out, text);
}

bool OfSecondName(const PjlCommandDef* row, const PjlCommandValue* value, const char* name) {
  // A row with its own NAME owns all its values; a row without one answers only for values whose
  // second name equals the requested NAME.
  return row->name || (value->secondName && std::strcmp(value->secondName, name) == 0);
}

int EnumeratedAnswer(TextBuffer* out, ExclusionHandle* handle, const PjlCommandDef* row, const char* name, int on) {
  SettingsContext* context = handle->context;
  if (row->flags == kForceFeedFlags) {
    for (int i = 0; i < 3; ++i) {
      // When enabled-only, just the value for the current binding edge is answered; otherwise all
      // three texts are listed.
      const char* text = on ? ExcForceFeedValueForEdge(handle, i) : ExcForceFeedValueText(i);
      if (AddText(out, text) != 0) return -1;
    }
    return 0;
  }
  if (row->flags & PJLROW_MODEL) {
    const ItemDescriptor* d = ExcFindDescriptor(context, static_cast<int>(row->item), static_cast<int>(row->subId));
    if (!ExcIsListDescriptor(d)) return 0;
    for (const auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) {
      if (!e->command || !e->command[0]) continue;
      // Option id and command text go to the trial; only entries it accepts with 1 are listed.
      if (on && ExcTryCommandValue(handle, row, nullptr, static_cast<LONGLONG>(e->optionId), e->command) != 1) continue;
      if (AddText(out, e->command) != 0) return -1;
    }
    return 0;
  }
  const PjlValueList* list = PjlCommandValues(row);
  for (ULONGLONG i = 0; list && list->rows && i < list->count; ++i) {
    const PjlCommandValue* v = &list->rows[i];
    if (!v->name || !OfSecondName(row, v, name)) continue;
    if (on) {
      // Second-name-only values are listed when enabled-only and they carry offer conditions;
      // otherwise they are always left out.
      if ((v->flags & PJLVAL_SECOND) && !v->offer) continue;
      if (ExcTryCommandValue(handle, row, v, v->raw, v->name) != 1) continue;
    } else {
      if (v->flags & PJLVAL_SECOND) continue;
      // For named rows that check availability, a full answer still drops values whose offer
      // conditions do not hold after mapping.
      if (row->name && (row->usage & PJLUSE_AVAILABILITY) && !CondChainHoldsMapped(context, v->offer)) continue;
    }
    if (AddText(out, v->name) != 0) return -1;
  }
  return 0;
}

int BooleanAnswer(TextBuffer* out, ExclusionHandle* handle, const PjlCommandDef* row, const char* name, int on) {
  if (row->flags & PJLROW_MODEL) {
    const ItemDescriptor* d =
        ExcFindDescriptor(handle->context, static_cast<int>(row->item), static_cast<int>(row->subId));
    if (!d || !d->values || MdlBaseType(d->type) != MDL_TYPE_BOOLEAN) return 0;
    const auto* b = static_cast<const BooleanValues*>(d->values);
    // Values 0 and 1 index the false and true commands, so the trial is asked about the same 0 or
    // 1 a slot would hold.
    const char* texts[2] = {b->falseCommand, b->trueCommand};
    for (int value = 0; value < 2; ++value) {
      if (!texts[value] || !texts[value][0]) continue;
      if (on && ExcTryCommandValue(handle, row, nullptr, value, texts[value]) != 1) continue;
      if (AddText(out, texts[value]) != 0) return -1;
    }
    return 0;
  }
  const PjlValueList* list = PjlCommandValues(row);
  for (ULONGLONG i = 0; list && list->rows && i < list->count; ++i) {
    const PjlCommandValue* v = &list->rows[i];
    if (!v->name || !OfSecondName(row, v, name)) continue;
    if (on && ExcTryCommandValue(handle, row, v, v->raw, v->name) != 1) continue;
    if (AddText(out, v->name) != 0) return -1;
  }
  return 0;
}

// Minimum, maximum and a third value, each NUL-terminated. 1: no answer.
int NumericAnswer(TextBuffer* out, ExclusionHandle* handle, const PjlCommandDef* row, int on) {
  SettingsContext* context = handle->context;
  const PjlNumericSpec* spec = PjlCommandSpec(row);
  // When enabled-only and the spec's conditions fail, the result is 1 (no answer) before any
  // lookup.
  if (on && spec && !CondChainHolds(context, spec->conditions)) return 1;
  if (row->flags & PJLROW_MODEL) {
    const ItemDescriptor* d = ExcFindDescriptor(context, static_cast<int>(row->item), static_cast<int>(row->subId));
    if (!d || !d->values || MdlBaseType(d->type) != MDL_TYPE_NUMERIC) return 1;
    const auto* range = static_cast<const NumericRange*>(d->values);
    LONGLONG minimum = range->minimum;
    LONGLONG maximum = range->maximum;
    if (on) {
      // Enabled limits may narrow the descriptor's range to what the current settings allow.
      minimum = ExcEnabledLimit(context, row, minimum);
      maximum = ExcEnabledLimit(context, row, maximum);
    }
    if (AddNumber(out, ExcNumberItemToText(context, d, minimum)) != 0 ||
        AddNumber(out, ExcNumberItemToText(context, d, maximum)) != 0 ||
        AddNumber(out, ExcNumberItemToText(context, d, range->fields[3])) != 0)
      return -1;
    return 0;
  }
  if (!spec) return 1;
  LONGLONG minimum = spec->minimum;
  LONGLONG maximum = spec->maximum;
  if (on) {
    minimum = ExcEnabledLimit(context, row, minimum);
    maximum = ExcEnabledLimit(context, row, maximum);
  }
  char text[24];
  // Plain rows have no third field, so the maximum is written twice.
  const LONGLONG values[3] = {minimum, maximum, maximum};
  for (int i = 0; i < 3; ++i) {
    // The handle is passed only for the enabled minimum, so only that text can depend on the
    // current slots.
    int need = ExcPlainValueToText(row, values[i], sizeof text, text, i == 0 && on ? handle : nullptr);
    // A value that produces no text, or one too long for 24 characters, turns the whole numeric
    // answer into no answer.
    if (need <= 0 || need > static_cast<int>(sizeof text)) return 1;
    if (AddText(out, text) != 0) return -1;
  }
  return 0;
}

// The answer with its closing NUL, handed over by the buffer convention.
int Answer(TextBuffer* out, int result, int size, char* buffer, int* sizeOut) {
  // A second NUL closes a non-empty list; an empty answer stays zero-length.
  if (result == 0 && out->length > 0 && TextBufferAppend(out, "", 1) != 0) result = -1;
  if (result == 0) result = ExcCopyAnswer(out->data, out->length, size, buffer, sizeOut);
  // The buffer is freed on every path, so callers never free it after Answer.
  TextBufferFree(out);
  return result;
}

// The names of a row's values that keep() lets through, as one answer.
template <class Keep>
int AnswerValueNames(const PjlCommandDef* row, Keep keep, int size, char* buffer, int* sizeOut) {
  const PjlValueList* list = PjlCommandValues(row);
  // With no command row or no values the result is 0, and the caller's buffer is not touched.
  if (!list || !list->rows || list->count == 0) return 0;
  TextBuffer out;
  if (TextBufferInit(&out) != 0) return -1;
  int result = 0;
  // The loop stops at the first failed append, and Answer then returns -1.
  for (ULONGLONG i = 0; i < list->count && result == 0; ++i) {
    const PjlCommandValue* v = &list->rows[i];
    if (v->name && keep(v)) result = AddText(&out, v->name);
  }
  return Answer(&out, result, size, buffer, sizeOut);
}

}  // namespace

int ExcGetCommandValue(ExclusionHandle* handle, const char* name, int enabledOnly, int size, char* buffer,
                       int* sizeOut) {
  ExcCall call(handle);
  if (!call.live || !handle->context) return -1;
  // The size is zeroed before the lookup, so every early 0 return reports an empty answer.
  if (sizeOut) *sizeOut = 0;
  const PjlCommandDef* row = ExcFindCommand(handle, name, kExcUseCommand);
  if (!row) return 0;
  // An unknown command, or one not in effect, answers nothing rather than failing.
  if (enabledOnly && !ExcIsCommandEffective(handle, row)) return 0;
  TextBuffer out;
  if (TextBufferInit(&out) != 0) return -1;
  int result = 0;
  // TEXT rows fall through every branch and produce an empty answer.
  if (row->kind == PJLKIND_NAMED) {
    result = EnumeratedAnswer(&out, handle, row, name, enabledOnly);
  } else if (row->kind == PJLKIND_BOOLEAN) {
    result = BooleanAnswer(&out, handle, row, name, enabledOnly);
  } else if (row->kind == PJLKIND_NUMBER) {
    result = NumericAnswer(&out, handle, row, enabledOnly);
    // A value that cannot be written: no answer at all.
    if (result == 1) {
      TextBufferCut(&out, 0);
      result = 0;
    }
  }
  return Answer(&out, result, size, buffer, sizeOut);
}

int ExcGetPrinterOption(ExclusionHandle* handle, const char* name, int size, char* buffer, int* sizeOut) {
  ExcCall call(handle);
  if (!call.live || !handle->context) return -1;
  if (sizeOut) *sizeOut = 0;
  const PjlCommandDef* row = ExcFindCommand(handle, name, kExcUsePrinterOption);
  return AnswerValueNames(
      row,
      [&](const PjlCommandValue* v) {
        // Values are offered when the second name matches, or the row has its own NAME, and the
        // context offers the value.
        return OfSecondName(row, v, name) && ExcIsValueOffered(handle->context, row, v);
      },
      size, buffer, sizeOut);
}

int ExcGetPrinterValue(ExclusionHandle* handle, const char* name, int size, char* buffer, int* sizeOut) {
  ExcCall call(handle);
  if (!call.live || !handle->context) return -1;
  if (sizeOut) *sizeOut = 0;
  const PjlCommandDef* row = ExcFindCommand(handle, name, kExcUsePrinterValue);
  // Here the row's extra chain acts as conditions; if they fail, the value is not reported.
  if (!row || !CondChainHolds(handle->context, row->extra)) return 0;
  SettingsContext* context = handle->context;
  WORD item = static_cast<WORD>(row->item);
  const ItemDescriptor* d = nullptr;
  ULONGLONG value = 0;
  bool model = (row->flags & PJLROW_MODEL) != 0;
  if (model) {
    d = ExcFindDescriptor(context, item, static_cast<int>(row->subId));
    if (!d) return 0;
    // Model items report the UI value and other items the stored value, matching the two
    // conversions below.
    value = ItemGetUi(context, item, nullptr);
  } else {
    value = ItemGet(context, item, nullptr);
  }
  auto write = [&](int space, char* text) {
    return model ? ExcValueToText(context, d, value, row->kind, space, text)
                 : ExcPlainValueToText(row, static_cast<LONG>(static_cast<DWORD>(value)), space, text, nullptr);
  };
  // The first call only measures; a need of zero or less means there is no text to report.
  int need = write(0, nullptr);
  if (need <= 0) return 0;
  auto* text = static_cast<char*>(MemAlloc(static_cast<SIZE_T>(need)));
  if (!text) return -1;
  // A second write that gives a different length is treated as no answer, not as an error.
  int result = write(need, text) == need ? ExcCopyAnswer(text, need, size, buffer, sizeOut) : 0;
  MemFree(text);
  return result;
}

int PjlOfferedValueNames(SettingsContext* context, WORD item, int size, char* buffer, int* sizeOut) {
  if (sizeOut) *sizeOut = 0;
  // The lookup uses the context alone, with base usage; there is no handle, so no slot conditions
  // apply.
  const PjlCommandDef* row = PjlCommandFindForItem(context, item, kExcUseBase);
  return AnswerValueNames(
      row, [&](const PjlCommandValue* v) { return PjlValueIsAllowed(context, row, v) != 0; }, size, buffer,
      sizeOut);
}
