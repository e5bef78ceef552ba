// Command lookup and the full command list of a handle.
#include <cstring>

#include "exclusion/exc_text.h"
#include "exclusion/exc_values.h"
#include "settings/derived_items.h"
#include "settings/private_fields.h"

namespace {

// Slot 61 (sort) has no command of its own: it is written as COLLATE.
struct ExcCommandAliasRow {
  int item;
  int alias;
};
// Slot 61 has no command row; ExcBuildCommandList writes it through item 119's row using slot
// 119's value, and writes it once even when both slots are present.
constexpr ExcCommandAliasRow ExcCommandAlias[] = {
    {61, 119},
};

// FORCEFEED: no item of its own; it exists while staple or punch does.
struct ExcForceFeedRecord {
  // Index 0 or 1 follows the binding edge that holds; index 2 is used when neither holds.
  const char* values[3];  // binding edge 1, edge 2, neither
  const char* name;
  // Slots that make FORCEFEED apply; it is written when either one is present.
  int items[2];
};
constexpr ExcForceFeedRecord ExcForceFeedDef = {{"SEF", "LEF", "ALL"}, "FORCEFEED", {63, 62}};

int AliasOf(int item) {
  for (const ExcCommandAliasRow& row : ExcCommandAlias) {
    if (row.item == item) return row.alias;
  }
  // 0 means no alias; ExcBuildCommandList rejects it through its range check.
  return 0;
}

SettingsContext* ContextOf(const ExclusionHandle* handle) { return handle ? handle->context : nullptr; }

bool ValueHasSecondName(const PjlCommandDef* row, const char* name) {
  const PjlValueList* list = PjlCommandValues(row);
  if (!list || !list->rows) return false;
  for (ULONGLONG i = 0; i < list->count; ++i) {
    const char* second = list->rows[i].secondName;
    if (second && std::strcmp(second, name) == 0) return true;
  }
  return false;
}

// Every entry whose slot the handle holds has the entry's value.
bool ExtraAgrees(const ExclusionHandle* handle, const PjlCondition* list) {
  // Entries outside the slot range, and slots the handle does not hold, never disagree; only a
  // present slot with another value fails.
  for (const PjlCondition* e = list; e; e = e->next) {
    if (e->item >= 1 && e->item < kExcSlotCount && ExcSlotPresent(handle, e->item) &&
        ExcSlotValue(handle, e->item) != e->value)
      return false;
  }
  return true;
}

bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// The line of a model-described command: the descriptor's OptionCommand
// strings frame the value text; they carry the "@PJL SET" themselves.
void WriteModelLine(TextBuffer* buffer, ExclusionHandle* handle, const PjlCommandDef* row, int value) {
  const ItemDescriptor* descriptor =
      ExcFindDescriptor(handle->context, static_cast<int>(row->item), static_cast<int>(row->subId));
  // Both framing strings are required; a descriptor lacking either gives no line.
  if (!descriptor || !descriptor->commands || !descriptor->commands->first || !descriptor->commands->second) return;
  char text[kExcWordChars];
  int need = ExcValueToText(handle->context, descriptor, static_cast<ULONGLONG>(static_cast<DWORD>(value)), row->kind,
                            static_cast<int>(sizeof text), text);
  // No value text, or one that does not fit a VALUE word: no line.
  if (need <= 0 || need > static_cast<int>(sizeof text) || HasLineBreak(text)) return;
  // A partly written line is cut back to the mark, so a failed append leaves the buffer as before.
  int mark = buffer->length;
  if (TextBufferAppendText(buffer, descriptor->commands->first) != 0 || TextBufferAppendText(buffer, text) != 0 ||
      TextBufferAppendText(buffer, descriptor->commands->second) != 0)
    TextBufferCut(buffer, mark);
}

void WriteListedLine(TextBuffer* buffer, ExclusionHandle* handle, const PjlCommandDef* row, int value) {
  const PjlCommandValue* chosen = ExcMatchCommandValue(handle, row, value, nullptr);
  if (!chosen || !chosen->name) return;
  // Rows without a NAME take it from the chosen value's second name; with neither, no line is
  // written.
  const char* name = row->name ? row->name : chosen->secondName;
  if (!name) return;
  int mark = buffer->length;
  if (ExcAppendSetLine(buffer, name, chosen->name) != 0) return;
  const PjlExtraLines* extra = chosen->extraLines;
  for (ULONGLONG i = 0; extra && extra->rows && i < extra->count; ++i) {
    const PjlExtraLine& line = extra->rows[i];
    if (!line.name || !line.value) continue;
    // A failed extra line also removes the main line and any extra lines before it, so a value is
    // written with all its lines or none.
    if (ExcAppendSetLine(buffer, line.name, line.value) != 0) {
      TextBufferCut(buffer, mark);
      return;
    }
  }
}

void WritePlainLine(TextBuffer* buffer, ExclusionHandle* handle, const PjlCommandDef* row, int value) {
  char text[kExcWordChars];
  int need = ExcPlainValueToText(row, value, static_cast<int>(sizeof text), text, handle);
  if (need <= 0 || need > static_cast<int>(sizeof text) || !row->name) return;
  ExcAppendSetLine(buffer, row->name, text);
}

void WriteCommandLine(TextBuffer* buffer, ExclusionHandle* handle, const PjlCommandDef* row, int value) {
  // Model rows go first whatever their kind; only non-model rows dispatch on kind.
  if (row->flags & PJLROW_MODEL) {
    WriteModelLine(buffer, handle, row, value);
  } else if (row->kind == PJLKIND_NAMED || row->kind == PJLKIND_BOOLEAN) {
    WriteListedLine(buffer, handle, row, value);
  } else if (row->kind == PJLKIND_NUMBER || row->kind == PJLKIND_TEXT) {
    WritePlainLine(buffer, handle, row, value);
  }
}

}  // namespace

const PjlCommandDef* ExcFindCommand(ExclusionHandle* handle, const char* name, ULONGLONG usage) {
  if (!name) return nullptr;
  SettingsContext* context = ContextOf(handle);
  const PjlCommandDef* rows = GetPjlCommandTable(context);
  // The count of rows searched comes from the allowed-value rule count of the same context.
  int count = GetAllowedValueRuleCount(context);
  for (int i = 0; rows && i < count; ++i) {
    const PjlCommandDef* row = &rows[i];
    bool match = row->name ? std::strcmp(row->name, name) == 0
                           : (row->kind == PJLKIND_NAMED || row->kind == PJLKIND_BOOLEAN) && ValueHasSecondName(row, name);
    if (!match) continue;
    // The first row of the NAME decides.
    if ((row->usage & usage) == 0) return nullptr;
    if ((row->usage & PJLUSE_AVAILABILITY) && row->availability && !CondChainHoldsMapped(context, row->availability))
      return nullptr;
    return row;
  }
  return nullptr;
}

const PjlCommandDef* ExcFindCommandById(ExclusionHandle* handle, int item, ULONGLONG usage) {
  if (item <= 0) return nullptr;
  SettingsContext* context = ContextOf(handle);
  const PjlCommandDef* rows = GetPjlCommandTable(context);
  int count = GetAllowedValueRuleCount(context);
  for (int i = 0; rows && i < count; ++i) {
    // The first row with the item decides; if its usage does not match, later rows for the same
    // item are not tried.
    if (rows[i].item != static_cast<ULONGLONG>(item)) continue;
    return (rows[i].usage & usage) ? &rows[i] : nullptr;
  }
  return nullptr;
}

const PjlCommandValue* ExcMatchCommandValue(const ExclusionHandle* handle, const PjlCommandDef* row, LONGLONG value,
                                            int* index) {
  if (index) *index = 0;
  const PjlValueList* list = PjlCommandValues(row);
  if (!list || !list->rows) return nullptr;
  // A row whose extra slots disagree with the handle matches nothing; without a handle no slot
  // checks are made.
  if (handle && !ExtraAgrees(handle, row->extra)) return nullptr;
  for (ULONGLONG i = 0; i < list->count; ++i) {
    const PjlCommandValue* v = &list->rows[i];
    // An OFF value matches any raw value, so the first OFF value that passes the checks wins over
    // later exact matches.
    if (!(v->flags & PJLVAL_OFF) && v->raw != value) continue;
    if (handle && !ExtraAgrees(handle, v->extra)) continue;
    if (index) *index = static_cast<int>(i);
    return v;
  }
  return nullptr;
}

int ExcBuildCommandList(TextBuffer* buffer, ExclusionHandle* handle) {
  if (!buffer || !handle || !handle->present || !handle->values || handle->itemCount <= 0) return -1;
  // The scan is capped at the slot table size, which also bounds the written flags below.
  int count = handle->itemCount < kExcSlotCount ? handle->itemCount : kExcSlotCount;
  BYTE written[kExcSlotCount] = {};
  for (int n = 1; n <= count; ++n) {
    if (!ExcSlotPresent(handle, n)) continue;
    int slot = n;
    const PjlCommandDef* row = ExcFindCommandById(handle, n, kExcUseCommand);
    if (!row) {
      slot = AliasOf(n);
      if (slot < 1 || slot > count) continue;
      row = ExcFindCommandById(handle, slot, kExcUseCommand);
    }
    // Each command row is written once, even when a slot and its alias slot are both present.
    if (!row || written[slot - 1]) continue;
    written[slot - 1] = 1;
    // The aliased slot's own value is written, not the value of the slot that led to it.
    WriteCommandLine(buffer, handle, row, handle->values[slot - 1]);
  }
  // The list's NUL is part of it.
  return TextBufferAppend(buffer, "", 1);
}

int ExcForceFeedLine(TextBuffer* buffer, ExclusionHandle* handle, const char* issued, int append) {
  if (!buffer || !handle) return 1;
  // No FORCEFEED line is produced when neither finishing slot is present.
  if (!ExcSlotPresent(handle, ExcForceFeedDef.items[0]) && !ExcSlotPresent(handle, ExcForceFeedDef.items[1])) return 1;
  char baseValue[kExcWordChars];
  // The base must already hold a FORCEFEED line; without one nothing is added and 1 is returned.
  if (!ExcFindLineValue(handle->base, ExcForceFeedDef.name, baseValue)) return 1;
  char name[kExcWordChars];
  char value[kExcWordChars];
  if (issued && ExcParseSetLine(issued, name, value) > 0 && std::strcmp(name, ExcForceFeedDef.name) == 0) {
    // FORCEFEED has no item: the value the base holds is what stays.
    if (std::strcmp(value, baseValue) != 0) ExcAppendSetLine(buffer, ExcForceFeedDef.name, baseValue);
    return 0;
  }
  const char* edge = IsBindingEdge1(handle->context)   ? ExcForceFeedDef.values[0]
                     : IsBindingEdge2(handle->context) ? ExcForceFeedDef.values[1]
                                                       : ExcForceFeedDef.values[2];
  if (append) {
    // The list ends with its NUL, so it is removed before the line is added and restored after,
    // keeping the list one terminated text.
    bool terminated = buffer->length > 0 && buffer->data[buffer->length - 1] == 0;
    if (terminated) TextBufferCut(buffer, buffer->length - 1);
    ExcAppendSetLine(buffer, ExcForceFeedDef.name, edge);
    if (terminated) TextBufferAppend(buffer, "", 1);
  }
  // 1 means the issued command was not FORCEFEED; only the issued-FORCEFEED branch above returns
  // 0.
  return 1;
}

const char* ExcForceFeedValueForEdge(ExclusionHandle* handle, int index) {
  if (!handle || index < 0 || index > 2) return nullptr;
  bool edge1 = IsBindingEdge1(handle->context) != 0;
  // Edge 1 takes precedence, so at most one edge counts as holding.
  bool edge2 = !edge1 && IsBindingEdge2(handle->context) != 0;
  bool finishing = ExcSlotPresent(handle, ExcForceFeedDef.items[0]) || ExcSlotPresent(handle, ExcForceFeedDef.items[1]);
  // The neither value is offered only while a finishing slot is present. For example, index 2 with
  // no edge and no slot 62 or 63 gives null.
  bool holds = index == 0 ? edge1 : index == 1 ? edge2 : (!edge1 && !edge2 && finishing);
  return holds ? ExcForceFeedDef.values[index] : nullptr;
}

const char* ExcForceFeedValueText(int index) {
  // Out-of-range indexes give null, which AddText skips.
  return index >= 0 && index < 3 ? ExcForceFeedDef.values[index] : nullptr;
}
