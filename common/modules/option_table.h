// The installed options and the tray slots: which items an option sets, the
// dependencies between options, and the slot and name string of a tray's
// shown value. Plain lookups, the same in the three libraries.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "model/model_tables.h"
#include "zwin/types.h"

// One row of the tray-slot table; the table ends with tray value 0.
struct TraySlotRecord {
  DWORD slot;        // index of the per-tray items (10111 + slot, ...)
  WORD trayValue;    // shown value of a tray item
  WORD nameString;   // string that names the tray
};
static_assert(sizeof(TraySlotRecord) == 8);
static_assert(offsetof(TraySlotRecord, trayValue) == 4 && offsetof(TraySlotRecord, nameString) == 6);

constexpr int kTraySlotCount = 32;
extern const TraySlotRecord g_traySlotRows[kTraySlotCount + 1];

// Per-tray items of a slot; slots above 31 have none.
constexpr int kTraySlotItemCount = 32;
constexpr WORD kItemTrayFieldBase = 10111;
constexpr WORD kItemTrayOrientBase = 10143;
constexpr WORD kItemTrayPaperBase = 10175;
constexpr WORD kItemTrayMediaBase = 10207;
constexpr WORD kItemTrayLockBase = 10239;
// The per-tray item base + slot, or 0 (no item) for a slot above 31.
WORD TraySlotItem(WORD base, DWORD slot);

// The slot of the first row with that tray value; the first row's slot when
// none has it.
DWORD TraySlotFind(LONG trayValue);
// The row with that tray value, or the end row (name string 0).
const TraySlotRecord* TraySlotRow(LONG trayValue);

// The first row of the option table with that option id, or null; never the
// end row.
const OptionRow* OptionFind(DWORD optionId, int model);
// 1 when the row's item (and its second item, when given) shows its value.
int OptionIsOn(SettingsContext* context, const OptionRow* row);
// One click on the option: off sets item := 1 - value and the off list; on
// sets the item (and the second item) and the on list. Shown-value sets.
void OptionToggle(SettingsContext* context, const OptionRow* row);
// After a toggle, switches on one member of every unmet requires-one-of
// list; bit 1: rebuild the tray list, bit 2: repaint the check list.
int OptionResolveDependencies(SettingsContext* context, const OptionRow* toggled);
