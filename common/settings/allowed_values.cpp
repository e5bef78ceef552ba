// The PJL command of an item, its condition lists and the values an item
// may take now.
#include "settings/allowed_values.h"

#include "settings/build_switches.h"
#include "services/memory.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"

namespace {

constexpr WORD kItemNupType = 92;
constexpr WORD kItemLockNupKind = 10421;
constexpr WORD kItemLockNupKindAll = 10422;
constexpr WORD kItemLockNupKindValue = 1204;
// This capability must be on before either the N-up lock in PjlValueIsAllowed or the lock map in
// ItemEnumAllowedValues is consulted.
constexpr WORD kCapabilityLocks = 2;

// An entry ends its OR group only when it has the closing flag and is not ANDed onward. With both
// flags set, the AND chain runs on into the next entry.
bool ClosesGroup(const PjlCondition* e) {
  return (e->flags & PJLCOND_CLOSES_GROUP) != 0 && (e->flags & PJLCOND_AND_NEXT) == 0;
}

LONG RawValue(SettingsContext* context, WORD item) {
  // The item's value is cut to 32 bits and read as signed, the form the condition and value rows
  // compare against.
  return static_cast<LONG>(static_cast<DWORD>(ItemGet(context, item, nullptr)));
}

// The item an entry reads through the option range map; 0 outside every range.
WORD MappedItem(WORD item) {
  // Each row covers 32 items: with base 500 and target 40, item 503 reads item 43. The row with a
  // zero base ends the map.
  for (const OptionRangeRow* row = g_optionRangeRows; row->base; ++row) {
    if (item >= row->base && item <= row->base + 31) return static_cast<WORD>(row->target + (item - row->base));
  }
  return 0;
}

// The entry itself or the first one after it that the walk reads.
const PjlCondition* Readable(const PjlCondition* e, bool mapped) {
  while (mapped && e && MappedItem(e->item) == 0) e = e->next;
  return e;
}

// Entries joined by AND form chains; a chain that ends with flags 0 is ORed
// with the next one; an entry that closes a group ends an OR group; the
// groups are ANDed.
int ChainHolds(SettingsContext* context, const PjlCondition* list, bool mapped) {
  // An empty list, or a mapped list with no readable entry, never enters the loop and holds.
  int result = 1;
  const PjlCondition* e = Readable(list, mapped);
  while (e) {
    WORD item = mapped ? MappedItem(e->item) : e->item;
    // For [A and, B, C closes], meaning (A and B) or C: if A misses, the chain skip stops at B.
    // Since B does not close the group, C is tried next, and a match at C returns 1.
    if (RawValue(context, item) == e->value) {
      result = 1;
      if (e->flags & PJLCOND_AND_NEXT) {
        e = Readable(e->next, mapped);
        continue;
      }
      // The group holds: on after its end.
      while (e && !ClosesGroup(e)) e = Readable(e->next, mapped);
      // A group with no closing entry runs to the end of the list, and the whole list then holds.
      if (!e) return 1;
      e = Readable(e->next, mapped);
      continue;
    }
    // On a miss the rest of this AND chain is skipped. If that chain closed the group or ended the
    // list, no alternative is left and the list fails; otherwise the next OR chain is tried.
    result = 0;
    while (e && (e->flags & PJLCOND_AND_NEXT)) e = Readable(e->next, mapped);
    if (!e || ClosesGroup(e)) return 0;
    e = Readable(e->next, mapped);
  }
  // Only a last group left without a closing entry ends here: 1 when its last tried chain held, 0
  // when it missed.
  return result;
}

}  // namespace

int GetAllowedValueListLength(const PjlValueList* values) {
  if (!values) return 0;
  // Lengths are found by the list's address in a side table ended by a null list. A list not in
  // that table counts as empty.
  for (const PjlValueListLength* row = g_pjlValueListLengths; row->list; ++row) {
    if (row->list == values) return row->count;
  }
  return 0;
}

int CondChainHolds(SettingsContext* context, const PjlCondition* list) { return ChainHolds(context, list, false); }

int CondChainHoldsMapped(SettingsContext* context, const PjlCondition* list) {
  return ChainHolds(context, list, true);
}

const PjlCommandDef* PjlCommandFindForItem(SettingsContext* context, WORD item, ULONGLONG usage) {
  const PjlCommandDef* rows = GetPjlCommandTable(context);
  int count = GetAllowedValueRuleCount(context);
  for (int i = 0; rows && i < count; ++i) {
    const PjlCommandDef* row = &rows[i];
    // Only the first row naming the item decides. A usage mismatch or a failed availability list
    // returns null without looking at later rows.
    if (row->item == 0 || row->item != item) continue;
    if ((row->usage & usage) == 0) return nullptr;
    // Availability is checked only when the row asks for it and has a list; that list is read
    // through the option range map.
    if ((row->usage & PJLUSE_AVAILABILITY) == 0 || !row->availability ||
        CondChainHoldsMapped(context, row->availability))
      return row;
    return nullptr;
  }
  return nullptr;
}

int PjlValueIsAllowed(SettingsContext* context, const PjlCommandDef* command, const PjlCommandValue* value) {
  if (!command || !value) return 0;
  if (!CondChainHolds(context, value->offer)) return 0;
  // Without the lock capability, any lock bit, the N-up type item or a locked N-up kind, an
  // offered value is allowed.
  if (!IsCapabilityOn(context, kCapabilityLocks) || !IsAnyLockBitSet(context) || command->item != kItemNupType ||
      ItemGet(context, kItemLockNupKind, nullptr) == 0)
    return 1;
  // The N-up kind is locked: no N-up off, and only layouts of the locked kind.
  if (value->raw == 0) return 0;
  if (ItemGet(context, kItemLockNupKindAll, nullptr) != 0) return 1;
  // A layout without extra pairs passes. Otherwise only the value of its first pair is compared
  // with the locked kind value.
  if (!value->extra) return 1;
  return value->extra->value == RawValue(context, kItemLockNupKindValue) ? 1 : 0;
}

int ItemEnumAllowedValues(SettingsContext* context, WORD item, int capacity, LONG* buffer, int* count, int skipOff) {
  if (count) *count = 0;
  const PjlCommandDef* command = PjlCommandFindForItem(context, item, PJLUSE_JOB);
  const PjlValueList* list = PjlCommandValues(command);
  // No command, a numeric row or an empty list returns 0 with *count left at 0.
  if (!list || list->count == 0 || !list->rows) return 0;
  // The scratch array has room for every row of the list, so found can never run past it.
  LONG* work = static_cast<LONG*>(MemAlloc(static_cast<SIZE_T>(list->count) * sizeof(LONG)));
  if (!work) return -1;
  int found = 0;
  bool locked = false;
  // A locked item offers only its lock value. The first lock row whose bit is set and whose value
  // is in the list wins, and no value's offer list is then checked.
  if (IsCapabilityOn(context, kCapabilityLocks)) {
    for (const LockMapRow& row : g_lockMapRows) {
      if (row.lockedItem == 0 || row.lockedItem != item || ItemGet(context, row.lockBitItem, nullptr) == 0) continue;
      LONG lockValue = RawValue(context, row.lockValueItem);
      for (ULONGLONG i = 0; i < list->count; ++i) {
        if (list->rows[i].raw == lockValue) {
          work[found++] = static_cast<LONG>(list->rows[i].raw);
          locked = true;
          break;
        }
      }
      if (locked) break;
    }
  }
  if (!locked) {
    for (ULONGLONG i = 0; i < list->count; ++i) {
      const PjlCommandValue* value = &list->rows[i];
      // With skipOff the command's off value is left out, as ItemHasAllowedValues asks.
      if (skipOff && (value->flags & PJLVAL_OFF)) continue;
      if (PjlValueIsAllowed(context, command, value)) work[found++] = static_cast<LONG>(value->raw);
    }
  }
  int result = 0;
  if (found > 0) {
    if (count) *count = found;
    // Values are copied only when all of them fit. A null or short buffer returns 1 with the count
    // set, so a caller can size a buffer and call again.
    if (buffer && capacity >= found) {
      for (int i = 0; i < found; ++i) buffer[i] = work[i];
    } else {
      result = 1;
    }
  }
  MemFree(work);
  return result;
}

int ItemGetAllowedValues(SettingsContext* context, WORD item, int capacity, LONG* buffer, int* count) {
  return ItemEnumAllowedValues(context, item, capacity, buffer, count, 0);
}

int ItemHasAllowedValues(SettingsContext* context, WORD item) {
  int count = 0;
  // With zero capacity and no buffer, a result of 1 still means counted; only -1 (no memory)
  // fails.
  int result = ItemEnumAllowedValues(context, item, 0, nullptr, &count, 1);
  return result >= 0 && count > 0 ? 1 : 0;
}
