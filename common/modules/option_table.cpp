/*
 * Looks up tray slots and installed-option rows, and switches options through shown-value item
 * sets. TraySlotRow scans the zero-ended slot table. TraySlotFind turns a tray value into a slot,
 * and TraySlotItem turns a slot into a per-tray item. OptionFind, OptionIsOn and OptionToggle each
 * work on one option row. After a toggle, OptionResolveDependencies walks the model-0 table and
 * switches on a member for each switched-on row whose requires-one-of list has no member on.
 */
#include "modules/option_table.h"

#include "settings/item_access.h"
#include "settings/private_fields.h"

WORD TraySlotItem(WORD base, DWORD slot) {
  // The unsigned compare keeps slots 0..31 only: slot 31 with base 10111 gives 10142, and slot 32
  // gives 0.
  return slot < static_cast<DWORD>(kTraySlotItemCount) ? static_cast<WORD>(base + slot) : 0;
}

const TraySlotRecord* TraySlotRow(LONG trayValue) {
  const TraySlotRecord* row = g_traySlotRows;
  while (row->trayValue != 0 && static_cast<LONG>(row->trayValue) != trayValue) ++row;
  return row;
}

DWORD TraySlotFind(LONG trayValue) {
  const TraySlotRecord* row = TraySlotRow(trayValue);
  // An unknown tray value ends on the end row, so the first row's slot is returned instead.
  return row->trayValue != 0 ? row->slot : g_traySlotRows[0].slot;
}

const OptionRow* OptionFind(DWORD optionId, int model) {
  // Id 0 marks the end row, so it is refused here and the scan can never return the end row.
  if (optionId == 0) return nullptr;
  for (const OptionRow* row = GetOptionTable(model); row && row->optionId != 0; ++row) {
    if (row->optionId == optionId) return row;
  }
  return nullptr;
}

int OptionIsOn(SettingsContext* context, const OptionRow* row) {
  if (!context || !row) return 0;
  // Both items are compared as signed LONG values against the row's values.
  if (static_cast<LONG>(ItemGetUi(context, static_cast<WORD>(row->item), nullptr)) != row->value) return 0;
  if (row->secondItem &&
      static_cast<LONG>(ItemGetUi(context, static_cast<WORD>(row->secondItem), nullptr)) != row->secondValue) {
    return 0;
  }
  return 1;
}

namespace {

void SetShown(SettingsContext* context, DWORD item, LONG value) {
  ItemSetUi(context, static_cast<WORD>(item), static_cast<ULONGLONG>(static_cast<LONGLONG>(value)));
}

void SetList(SettingsContext* context, const OptionItemValue* list) {
  for (; list && list->item != 0; ++list) SetShown(context, list->item, list->value);
}

void SwitchOn(SettingsContext* context, const OptionRow* row) {
  SetShown(context, row->item, row->value);
  if (row->secondItem) SetShown(context, row->secondItem, row->secondValue);
}

}  // namespace

void OptionToggle(SettingsContext* context, const OptionRow* row) {
  if (!context || !row) return;
  if (OptionIsOn(context, row)) {
    // Off writes 1 - value, so value 1 leaves 0 and value 0 leaves 1; the second item is not
    // written.
    SetShown(context, row->item, 1 - row->value);
    SetList(context, row->offList);
  } else {
    SwitchOn(context, row);
    SetList(context, row->onList);
  }
}

int OptionResolveDependencies(SettingsContext* context, const OptionRow* toggled) {
  if (!context) return 0;
  int flags = 0;
  // Only model 0's table is walked, and the member lookups below use model 0 as well.
  for (const OptionRow* row = GetOptionTable(0); row && row->optionId != 0; ++row) {
    const OptionMember* members = row->requiresOneOf;
    if (!members || !OptionIsOn(context, row)) continue;
    bool met = false;
    for (const OptionMember* m = members; m->word != 0; ++m) {
      const OptionRow* member = OptionFind(m->optionId, 0);
      if (member && OptionIsOn(context, member)) {
        met = true;
        break;
      }
    }
    if (met || members[0].word == 0) continue;
    // The first member is tried first. When it is missing or is the toggled row, the second member
    // is used if there is one; a one-member list whose only member is the toggled row picks
    // nothing.
    const OptionRow* pick = OptionFind(members[0].optionId, 0);
    // A one-member list has no second member to fall back on.
    if ((!pick || pick == toggled) && members[1].word != 0) pick = OptionFind(members[1].optionId, 0);
    else if (pick == toggled) pick = nullptr;
    if (!pick) continue;
    SwitchOn(context, pick);
    // Bits from several rows are ORed, so both 1 and 2 can come back together.
    if (pick->refresh) flags |= 1;
    if (pick->redraw) flags |= 2;
  }
  return flags;
}
