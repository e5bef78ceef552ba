// Command application and change resolution of the exclusion engine.
#include "exclusion/exc_apply.h"

#include <cstring>

#include "exclusion/exc_text.h"
#include "exclusion/exc_values.h"
#include "services/memory.h"
#include "settings/binding_resolution.h"
#include "settings/cond_eval.h"
#include "settings/item_access.h"

// {item}: paper size, orientation, output paper size, paper source.
const int ExcRequiredCommands[kExcRequiredCommandCount] = {
    8,
    7,
    46,
    13,
};

// {hole kind, type base}; kinds 1 and 2 share base 1.
const ExcPunchTypeRow ExcPunchTypeTable[kExcPunchTypeCount] = {
    {1, 1},
    {2, 1},
    {3, 17},
    {4, 33},
    {5, 49},
    {6, 66},
};

// {booklet value, type base}
const ExcBookletTypeRow ExcBookletTypeTable[kExcBookletTypeCount] = {
    {0, 1},
    {1, 17},
    {2, 20},
};

namespace {

// Items this file reads or writes directly: item 62 is cleared when the punch type is rewritten,
// item 94 holds the duplex/booklet type and item 120 holds the punch type.
constexpr int kItemFuncSelectPunch = 62;
constexpr int kItemDuplexType = 94;
constexpr int kItemPunchType = 120;

// Slot numbers are 1-based, so item n lives at index n-1. Items outside 1..itemCount, or a handle
// without slot arrays, are ignored without error.
void RecordSlot(ExclusionHandle* handle, int item, int value) {
  if (!handle->present || !handle->values || item < 1 || item > handle->itemCount) return;
  handle->present[item - 1] = 1;
  handle->values[item - 1] = value;
}

// Looks up the item's descriptor with sub-id 0 and runs that descriptor's rule actions against the
// context.
void RunRules(SettingsContext* context, int item) {
  RuleRunItemActions(ExcFindDescriptor(context, item, 0), context);
}

// Position part of a punch type: each type base is followed by +1 and +2 variants. For example,
// code 35 gives 2 and base 33. Code 66 also gives 2, but ExcHoleKind and ExcPunchType treat 66 as
// a base of its own.
int PunchOffset(int code) {
  switch (code) {
    case 2: case 18: case 34: case 50: return 1;
    case 3: case 19: case 35: case 51: case 66: return 2;
    default: return 0;
  }
}

// Side part of a duplex type: for example, 21 gives 1 and base 20, which the booklet table maps to
// booklet value 2. Any code not listed gives 0.
int BookletOffset(int code) {
  switch (code) {
    case 2: case 18: case 21: return 1;
    case 3: case 19: case 22: return 2;
    default: return 0;
  }
}

// True only when the row carries both the compound flag and the given bit; the compound flag
// alone, or the bit alone, is not enough.
bool FlagsAre(const PjlCommandDef* row, ULONGLONG bit) {
  const ULONGLONG both = PJLROW_COMPOUND | bit;
  return (row->flags & both) == both;
}

// The value row of the VALUE text: the first whose offer conditions hold,
// else the first that matches.
const PjlCommandValue* FindValueRow(SettingsContext* context, const PjlCommandDef* row, const char* name,
                                    const char* value) {
  // A missing list, no rows or a null VALUE text all give null, so the caller applies nothing.
  const PjlValueList* list = PjlCommandValues(row);
  if (!list || !list->rows || !value) return nullptr;
  const PjlCommandValue* first = nullptr;
  for (ULONGLONG i = 0; i < list->count; ++i) {
    const PjlCommandValue* v = &list->rows[i];
    if (!v->name || std::strcmp(v->name, value) != 0) continue;
    // A row without its own NAME keeps its values apart by second name, so those values must also
    // match the requested NAME.
    if (!row->name && (!v->secondName || !name || std::strcmp(v->secondName, name) != 0)) continue;
    if (CondChainHolds(context, v->offer)) return v;
    // The first name match is remembered as the fallback for when no matching row has offer
    // conditions that hold.
    if (!first) first = v;
  }
  return first;
}

void SetExtraSlots(ExclusionHandle* handle, const PjlCondition* list, int propagate) {
  // Walks the condition chain and stores each entry's value into its item's slot, narrowed to int;
  // entries out of slot range are dropped by ExcSetSlot.
  for (const PjlCondition* e = list; e; e = e->next) ExcSetSlot(handle, e->item, static_cast<int>(e->value), propagate);
}

// The hole kind a PUNCHHOLE value stands for: its own, or the first offered
// one when its conditions do not hold.
int ChosenHoleKind(SettingsContext* context, const PjlCommandDef* row, const PjlCommandValue* value) {
  // Falls back to the first row of the whole list whose offer holds, whatever its name. If none
  // holds, the issued value's own raw kind is kept.
  if (CondChainHolds(context, value->offer)) return static_cast<int>(value->raw);
  const PjlValueList* list = PjlCommandValues(row);
  for (ULONGLONG i = 0; list && list->rows && i < list->count; ++i)
    if (CondChainHolds(context, list->rows[i].offer)) return static_cast<int>(list->rows[i].raw);
  return static_cast<int>(value->raw);
}

int ApplyModelCommand(ExclusionHandle* handle, const PjlCommandDef* row, const char* text, int propagate) {
  SettingsContext* context = handle->context;
  const int item = static_cast<int>(row->item);
  const ItemDescriptor* descriptor = ExcFindDescriptor(context, item, static_cast<int>(row->subId));
  // A text value has no UI value to write.
  if (!descriptor || row->kind == PJLKIND_TEXT) return kExcApplyOrdinary;
  // The value text is converted through the descriptor, written as the UI value, then read back as
  // the stored value, so the slot gets what the context actually kept.
  const ULONGLONG value = ExcValueFromText(context, descriptor, row->kind, text);
  ItemSetUi(context, static_cast<WORD>(item), value);
  const int read = static_cast<int>(ItemGet(context, static_cast<WORD>(item), nullptr));
  // Rules run only when propagating and the stored value is new to the slot; an unchanged read
  // triggers nothing.
  const bool differs = !ExcSlotPresent(handle, item) || ExcSlotValue(handle, item) != read;
  RecordSlot(handle, item, read);
  if (propagate && differs) RunRules(context, item);
  // Model commands always report an ordinary apply, even when the text gave no descriptor match.
  return kExcApplyOrdinary;
}

// Item 120 written back when its hole kind left slot 723's, punching off.
void ResyncPunch(ExclusionHandle* handle) {
  // Without slot 723 there is no hole kind to keep in step, so item 120 is left as the constraint
  // pass set it.
  if (!ExcSlotPresent(handle, kExcSlotPunchHole)) return;
  SettingsContext* context = handle->context;
  const int type = static_cast<int>(ItemGet(context, kItemPunchType, nullptr));
  // When the hole kind read back from item 120 still matches slot 723, nothing is rewritten.
  if (ExcHoleKind(handle, type) == ExcSlotValue(handle, kExcSlotPunchHole)) return;
  // Item 120 is rebuilt from its current position and slot 723's kind, and item 62 is set to 0.
  ItemSet(context, kItemPunchType, static_cast<ULONGLONG>(ExcPunchType(handle, type)));
  ItemSet(context, kItemFuncSelectPunch, 0);
}

// The size reported through length is one more than the buffer length; null is returned when the
// allocation fails.
char* CopyText(const TextBuffer* buffer, int* length) {
  *length = buffer->length + 1;
  auto* copy = static_cast<char*>(MemAlloc(static_cast<SIZE_T>(*length)));
  if (copy) std::memcpy(copy, buffer->data, static_cast<size_t>(buffer->length));
  return copy;
}

}  // namespace

void ExcSetSlot(ExclusionHandle* handle, int item, int value, int propagate) {
  if (!handle || item < 1 || item > handle->itemCount) return;
  // Without propagation the slot is always recorded and context items are written, but no rules
  // run and no refresh follows.
  if (!propagate) {
    RecordSlot(handle, item, value);
    if (item <= kExcLastContextSlot && handle->context)
      ItemSet(handle->context, static_cast<WORD>(item), static_cast<ULONGLONG>(static_cast<unsigned>(value)));
    return;
  }
  // With propagation, an unchanged present slot returns at once. This stops the rule run and
  // refresh below from repeating for values already in place.
  if (ExcSlotPresent(handle, item) && ExcSlotValue(handle, item) == value) return;
  RecordSlot(handle, item, value);
  // Slots past the last context item exist only in the handle, such as slot 723 and slot 724, so
  // they are recorded but never written to the context.
  if (item > kExcLastContextSlot || !handle->context) return;
  ItemSet(handle->context, static_cast<WORD>(item), static_cast<ULONGLONG>(static_cast<unsigned>(value)));
  RunRules(handle->context, item);
  // Refreshing with holeKind 0 re-reads every present context slot and re-derives slot 724, but
  // leaves slot 723 as recorded.
  ExcRefreshSlots(handle, 0);
}

int ExcRefreshSlots(ExclusionHandle* handle, int holeKind) {
  if (!handle || !handle->present || !handle->values || !handle->context) return -1;
  // Only present slots up to the smaller of itemCount and the last context slot are re-read; slots
  // 723 and 724 are handled after the loop.
  const int last = handle->itemCount < kExcLastContextSlot ? handle->itemCount : kExcLastContextSlot;
  for (int n = 1; n <= last; ++n)
    if (handle->present[n - 1])
      handle->values[n - 1] = static_cast<int>(ItemGet(handle->context, static_cast<WORD>(n), nullptr));
  if (ExcSlotPresent(handle, kItemDuplexType) && ExcSlotPresent(handle, kExcSlotBooklet)) {
    const int type = ExcSlotValue(handle, kItemDuplexType);
    // Example: item 94 = 19 gives offset 2 and base 17, so slot 724 becomes 1. A base that no row
    // names leaves slot 724 unchanged.
    const int base = type - BookletOffset(type);
    for (const ExcBookletTypeRow& row : ExcBookletTypeTable)
      if (row.typeBase == base) {
        handle->values[kExcSlotBooklet - 1] = row.booklet;
        break;
      }
  }
  // Slot 723 is re-derived from item 120 only when the caller asks for it, because a just-applied
  // PUNCHHOLE value has already set it.
  if (holeKind && ExcSlotPresent(handle, kItemPunchType) && ExcSlotPresent(handle, kExcSlotPunchHole))
    handle->values[kExcSlotPunchHole - 1] = ExcHoleKind(handle, ExcSlotValue(handle, kItemPunchType));
  return 0;
}

int ExcPunchType(const ExclusionHandle* handle, int position) {
  // Position 0 passes through unchanged, as does any position when slot 723 is absent.
  if (position == 0 || !ExcSlotPresent(handle, kExcSlotPunchHole)) return position;
  const int kind = ExcSlotValue(handle, kExcSlotPunchHole);
  // Hole kind 6 has the single type 66, whatever the position.
  if (kind == 6) return 66;
  for (const ExcPunchTypeRow& row : ExcPunchTypeTable)
    if (row.holeKind == kind) return row.typeBase + PunchOffset(position);
  return position;
}

int ExcHoleKind(const ExclusionHandle* handle, int type) {
  const int current = ExcSlotValue(handle, kExcSlotPunchHole);
  // Type 66 is its own base. Any other type drops its position offset, so 35 gives 33 and then
  // kind 4.
  const int base = type == 66 ? type : type - PunchOffset(type);
  for (const ExcPunchTypeRow& row : ExcPunchTypeTable) {
    if (row.typeBase != base) continue;
    // Base 1 stands for kind 1 or 2; a slot already holding 2 or 3 resolves to 2, otherwise the
    // row's kind 1 is used.
    if (base == 1 && (current == 2 || current == 3)) return 2;
    return row.holeKind;
  }
  // A type with no known base leaves the hole kind as slot 723 holds it.
  return current;
}

int ExcBookletType(const ExclusionHandle* handle, int side) {
  // Without slot 724 the side passes through unchanged.
  if (!ExcSlotPresent(handle, kExcSlotBooklet)) return side;
  const int booklet = ExcSlotValue(handle, kExcSlotBooklet);
  for (const ExcBookletTypeRow& row : ExcBookletTypeTable)
    if (row.booklet == booklet) return row.typeBase + BookletOffset(side);
  return side;
}

int ExcApplyCommand(ExclusionHandle* handle, const PjlCommandDef* row, const char* name, const char* value,
                    int propagate) {
  if (!handle || !row || !handle->context) return kExcApplyOrdinary;
  SettingsContext* context = handle->context;
  // The row's extra slots are set before anything else, model commands included, so the conditions
  // they feed already hold when the value is resolved.
  SetExtraSlots(handle, row->extra, propagate);
  if (row->flags & PJLROW_MODEL) return ApplyModelCommand(handle, row, value, propagate);
  const int item = static_cast<int>(row->item);
  // A row with item 0 names no slot, so apart from its extra slots it applies nothing.
  if (item == 0) return kExcApplyOrdinary;
  if (row->kind == PJLKIND_NAMED || row->kind == PJLKIND_BOOLEAN) {
    const PjlCommandValue* chosen = FindValueRow(context, row, name, value);
    if (!chosen) return kExcApplyOrdinary;
    SetExtraSlots(handle, chosen->extra, propagate);
    // An OFF value changes nothing; it records the current value so the slot counts as present.
    // Context items are read from the context, other items from the handle.
    if (chosen->flags & PJLVAL_OFF) {
      const int current = item <= kExcLastContextSlot
                              ? static_cast<int>(ItemGet(context, static_cast<WORD>(item), nullptr))
                              : ExcSlotValue(handle, item);
      RecordSlot(handle, item, current);
      return kExcApplyOrdinary;
    }
    int code = kExcApplyOrdinary;
    int c = static_cast<int>(chosen->raw);
    // For PUNCH the raw value is a position, combined with the hole kind in slot 723 to form the
    // type.
    if (FlagsAre(row, PJLROW_PUNCH)) {
      c = ExcPunchType(handle, c);
      code = kExcApplyPunch;
    } else if (FlagsAre(row, PJLROW_PUNCHHOLE)) {
      // For PUNCHHOLE the hole kind goes to slot 723, and item 120 is rebuilt from its own
      // position. This happens only when item 120 has a slot; the row's own item is set below as
      // usual.
      c = ChosenHoleKind(context, row, chosen);
      if (ExcSlotPresent(handle, kItemPunchType)) {
        ExcSetSlot(handle, kExcSlotPunchHole, c, propagate);
        ExcSetSlot(handle, kItemPunchType, ExcPunchType(handle, ExcSlotValue(handle, kItemPunchType)), propagate);
      }
      code = kExcApplyPunchHole;
    } else if (FlagsAre(row, PJLROW_BINDING)) {
      // For BINDING the raw value is a side, combined with the booklet kind in slot 724.
      c = ExcBookletType(handle, c);
    } else if (FlagsAre(row, PJLROW_BOOKLET)) {
      // For BOOKLET, slot 724 takes the value and item 94 is rebuilt from its side, but only when
      // item 94 has a slot.
      if (ExcSlotPresent(handle, kItemDuplexType)) {
        ExcSetSlot(handle, kExcSlotBooklet, c, propagate);
        ExcSetSlot(handle, kItemDuplexType, ExcBookletType(handle, ExcSlotValue(handle, kItemDuplexType)),
                   propagate);
      }
    }
    ExcSetSlot(handle, item, c, propagate);
    // The returned code tells ExcBuildChange whether to skip the constraint pass or to re-sync the
    // punch type.
    return code;
  }
  if (row->kind == PJLKIND_NUMBER || row->kind == PJLKIND_TEXT)
    ExcSetSlot(handle, item, static_cast<int>(ExcPlainValueFromText(row, value)), propagate);
  return kExcApplyOrdinary;
}

int ExcCheckRequiredCommands(const ExclusionHandle* handle) {
  // The first absent required slot makes the check fail; the order of the table does not change
  // the result.
  for (int item : ExcRequiredCommands)
    if (!ExcSlotPresent(handle, item)) return -1;
  return 0;
}

int ExcBuildChange(ExclusionHandle* handle, const char* issued, int applyCode) {
  if (!handle || !handle->context) return -1;
  // After PUNCHHOLE the slots were set directly, so the constraint pass and the slot refresh are
  // skipped for that step.
  if (applyCode != kExcApplyPunchHole) {
    ApplyConstraintPass(handle->context);
    // Re-syncing before the refresh keeps item 120 consistent with slot 723, so re-deriving slot
    // 723 from item 120 keeps the chosen hole kind.
    if (applyCode == kExcApplyPunch) ResyncPunch(handle);
    ExcRefreshSlots(handle, 1);
  }
  TextBuffer list{};
  TextBuffer change{};
  TextBuffer merged{};
  int result = -1;
  char* changeCopy = nullptr;
  char* baseCopy = nullptr;
  int changeLength = 0;
  int baseLength = 0;
  int forceFeedIssued = 0;
  if (TextBufferInit(&list) != 0 || TextBufferInit(&change) != 0 || TextBufferInit(&merged) != 0) goto done;
  if (ExcBuildCommandList(&list, handle) < 0) goto done;
  // The full list gets the current FORCEFEED line, which is added only when the issued command is
  // not FORCEFEED itself.
  ExcForceFeedLine(&list, handle, issued, 1);
  if (ExcDiffCommandLists(&change, handle->base, list.data, issued) < 0) goto done;
  // ExcForceFeedLine returns 0 only when the issued command is FORCEFEED. The change then carries
  // at most a line restoring the base's value, and the base is kept.
  forceFeedIssued = ExcForceFeedLine(&change, handle, issued, 0) == 0;
  // Both new texts are made before either replaces the old one, so a
  // failure changes nothing.
  if (change.length > 0 && !(changeCopy = CopyText(&change, &changeLength))) goto done;
  if (!forceFeedIssued) {
    if (ExcMergeChange(&merged, handle, handle->base, list.data, issued) < 0) goto done;
    if (merged.length > 0 && !(baseCopy = CopyText(&merged, &baseLength))) goto done;
  }
  // An empty change leaves the stored change as it was and returns 0.
  result = changeCopy ? 1 : 0;
  if (changeCopy) {
    MemFree(handle->change);
    handle->change = changeCopy;
    handle->changeLength = changeLength;
    changeCopy = nullptr;
  }
  if (!forceFeedIssued) {
    MemFree(handle->base);
    handle->base = baseCopy;
    // An empty merge clears the base to null with length 0.
    handle->baseLength = baseCopy ? baseLength : 0;
    baseCopy = nullptr;
  }
// Copies already handed to the handle were reset to null above, so these frees release only copies
// left over after a failure.
done:
  MemFree(changeCopy);
  MemFree(baseCopy);
  TextBufferFree(&list);
  TextBufferFree(&change);
  TextBufferFree(&merged);
  return result;
}
