// Which controls are hidden or disabled now, which values of an item may be
// chosen now, and the PJL command table through which settings are named
// outside the driver (the command-set interface, the application API, the
// common-settings block). The table's rows are in common/data/.
#pragma once

#include <cstddef>

#include "model/mdl_image.h"
#include "model/model_db.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// PJL command table records.

// One (item, value) entry of a condition or extra list. An entry holds when
// the item's raw value equals the value.
constexpr DWORD PJLCOND_CLOSES_GROUP = 0x1;  // last entry of an OR group
constexpr DWORD PJLCOND_AND_NEXT = 0x2;      // ANDed with the next entry; flags 0: ORed with it
struct PjlCondition {
  const PjlCondition* next;
  DWORD flags;
  WORD item;
  LONG value;
};
static_assert(sizeof(PjlCondition) == 24);
static_assert(offsetof(PjlCondition, flags) == 8);
static_assert(offsetof(PjlCondition, item) == 12);
static_assert(offsetof(PjlCondition, value) == 16);

constexpr ULONGLONG PJLVAL_OFF = 0x1;     // the command's off value: matches any item value
constexpr ULONGLONG PJLVAL_SECOND = 0x10;  // a second entry of an earlier VALUE text
constexpr ULONGLONG PJLVAL_NEVER = 0x100;  // never offered

// Further "@PJL SET" lines written after a value's line.
struct PjlExtraLine {
  const char* value;
  const char* name;
};
static_assert(sizeof(PjlExtraLine) == 16);
struct PjlExtraLines {
  ULONGLONG count;
  const PjlExtraLine* rows;
};
static_assert(sizeof(PjlExtraLines) == 16);

struct PjlCommandValue {
  ULONGLONG flags;
  LONGLONG raw;                 // the item's raw value
  const char* name;             // ANSI VALUE name
  const char* secondName;       // the command NAME for a row without NAME
  const PjlCondition* extra;    // (item, value) pairs that go with this value
  const PjlCondition* offer;    // when the value is offered; null: always
  const PjlExtraLines* extraLines;
};
static_assert(sizeof(PjlCommandValue) == 56);
static_assert(offsetof(PjlCommandValue, raw) == 8);
static_assert(offsetof(PjlCommandValue, name) == 16);
static_assert(offsetof(PjlCommandValue, extra) == 32);
static_assert(offsetof(PjlCommandValue, offer) == 40);
static_assert(offsetof(PjlCommandValue, secondName) == 24);
static_assert(offsetof(PjlCommandValue, extraLines) == 48);

struct PjlValueList {
  ULONGLONG count;
  const PjlCommandValue* rows;
};
static_assert(sizeof(PjlValueList) == 16);

// Usage bits of a command.
constexpr ULONGLONG PJLUSE_JOB = 0x1;           // a job setting, offered by the allowed values
constexpr ULONGLONG PJLUSE_AVAILABILITY = 0x2;  // the availability list applies
constexpr ULONGLONG PJLUSE_PRINTER = 0x4;       // a printer-configuration value

// Value kinds.
constexpr ULONGLONG PJLKIND_NAMED = 1;
constexpr ULONGLONG PJLKIND_BOOLEAN = 4;
constexpr ULONGLONG PJLKIND_NUMBER = 8;
constexpr ULONGLONG PJLKIND_TEXT = 16;

// Row flags.
constexpr ULONGLONG PJLROW_LISTED = 0x1;         // values listed in the row
constexpr ULONGLONG PJLROW_MODEL = 0x2;          // values from the item's model description
constexpr ULONGLONG PJLROW_TRIAL = 0x8;          // a value is tried on the live settings before it is offered
constexpr ULONGLONG PJLROW_FORCEFEED = 0x100;    // members of the compound group (with PJLROW_COMPOUND)
constexpr ULONGLONG PJLROW_PUNCH = 0x200;
constexpr ULONGLONG PJLROW_PUNCHHOLE = 0x400;
constexpr ULONGLONG PJLROW_BINDING = 0x800;
constexpr ULONGLONG PJLROW_BOOKLET = 0x1000;
constexpr ULONGLONG PJLROW_COMPOUND = 0x10000;

// The range and factors of a numeric command: item value = text value x
// itemFactor / textFactor.
struct PjlNumericSpec {
  LONG maximum;
  LONG minimum;
  LONG third;
  DWORD textFactor;
  DWORD itemFactor;
  DWORD zero;
  const PjlCondition* conditions;  // when the range is offered
};
static_assert(sizeof(PjlNumericSpec) == 32);
static_assert(offsetof(PjlNumericSpec, textFactor) == 12);
static_assert(offsetof(PjlNumericSpec, conditions) == 24);

struct PjlCommandDef {
  ULONGLONG item;                    // 0: none
  ULONGLONG subId;                   // variant of the item's model descriptor
  ULONGLONG flags;                   // PJLROW_*
  ULONGLONG usage;
  ULONGLONG kind;
  const char* name;                  // ANSI command NAME; null: found by the values' second names
  const PjlCondition* extra;         // pairs that go with every value
  const void* values;                // numeric rows: PjlNumericSpec; others: PjlValueList; null: none
  const PjlCondition* availability;  // empty in every row
};
static_assert(sizeof(PjlCommandDef) == 72);
static_assert(offsetof(PjlCommandDef, usage) == 24);
static_assert(offsetof(PjlCommandDef, name) == 40);
static_assert(offsetof(PjlCommandDef, values) == 56);
static_assert(offsetof(PjlCommandDef, availability) == 64);

// The value list of a row (null for a numeric row or a row without values)
// and the numeric spec of a numeric row.
inline const PjlValueList* PjlCommandValues(const PjlCommandDef* row) {
  return row && row->kind != PJLKIND_NUMBER ? static_cast<const PjlValueList*>(row->values) : nullptr;
}
inline const PjlNumericSpec* PjlCommandSpec(const PjlCommandDef* row) {
  return row && row->kind == PJLKIND_NUMBER ? static_cast<const PjlNumericSpec*>(row->values) : nullptr;
}

// The length of each value list of the table, found by the list's address.
struct PjlValueListLength {
  const PjlValueList* list;
  LONG count;
};

// A locked item, the lock bit that locks it and the item holding the value
// it is locked to.
struct LockMapRow {
  WORD lockedItem;  // 0: none
  WORD lockBitItem;
  WORD lockValueItem;
  WORD zero;
};
static_assert(sizeof(LockMapRow) == 8);

// Items base to base + 31 (installed options of the printer) are read as
// target + (item - base) (the option-support bits of the device mode).
struct OptionRangeRow {
  WORD base;  // 0 ends the map
  WORD target;
};
static_assert(sizeof(OptionRangeRow) == 4);

constexpr int kPjlCommandCount = 48;
constexpr int kPjlValueListCount = 21;
constexpr int kLockMapCount = 8;
constexpr int kOptionRangeCount = 5;

extern const PjlCommandDef g_pjlCommandRows[kPjlCommandCount];
extern const PjlValueListLength g_pjlValueListLengths[kPjlValueListCount + 1];
extern const LockMapRow g_lockMapRows[kLockMapCount];
extern const OptionRangeRow g_optionRangeRows[kOptionRangeCount + 1];

// ---------------------------------------------------------------------------
// Control state. State word bits 0-1: visibility (1 hidden); bits 2-3:
// enabled state (1 disabled).

constexpr WORD kControlEmfSpoolChoice = 2478;  // ZVX_IDC_OTHERS_CHOICE_EMFSPOOL

int GetControlHiddenState(SettingsContext* context, const ItemDescriptor* descriptor, WORD controlId);
// Asks the setting modules first (event 3); a module's answer stands.
int GetControlDisabledState(SettingsContext* context, PageRecord* page, ControlRecord* control);
int IsControlHiddenStale(SettingsContext* context, ControlRecord* control);
int IsControlDisabledStale(SettingsContext* context, PageRecord* page, ControlRecord* control);
// 1 when an item cell of the program names an item marked changed.
int CondReadsChangedItem(SettingsContext* context, const CondCell* program);
// The item-level hide condition of the descriptor with the identifier.
int MdlIsKeywordHidden(SettingsContext* context, WORD identifier);
// The option id of a value entry (list types: its option id; String: the
// first 16-bit unit); *rules gets the item's ItemRuleEntry list when the id
// is not 0 and the descriptor has an Exclusive entry, else null.
WORD MdlGetValueEntryId(const ItemDescriptor* descriptor, const void* entry, const ItemRuleEntry** rules);
// The next value entry of a PickOne or PickMany family list; null otherwise.
const void* MdlNextValueEntry(const ItemDescriptor* descriptor, const void* entry);

// ---------------------------------------------------------------------------
// Commands and allowed values.

const PjlCommandDef* PjlCommandFindForItem(SettingsContext* context, WORD item, ULONGLONG usage);
// 1 when the list holds (an empty list holds).
int CondChainHolds(SettingsContext* context, const PjlCondition* list);
// The same with the items of the option range map read through it; entries
// outside every range are passed over.
int CondChainHoldsMapped(SettingsContext* context, const PjlCondition* list);
int PjlValueIsAllowed(SettingsContext* context, const PjlCommandDef* command, const PjlCommandValue* value);
// 0 (the values copied when the buffer holds them), 1 (counted, not copied:
// no buffer or too small), -1 (no memory). *count gets the number of values.
int ItemEnumAllowedValues(SettingsContext* context, WORD item, int capacity, LONG* buffer, int* count,
                          int skipOff);
int ItemGetAllowedValues(SettingsContext* context, WORD item, int capacity, LONG* buffer, int* count);
int ItemHasAllowedValues(SettingsContext* context, WORD item);

