// Rules every switch status shares: the record of size 32 with its on word
// at 28, the switch-off shortcut, the trial of a value with the switch on,
// and the lookups the layout and finishing statuses use.
#pragma once

#include <cstddef>

#include "api/api_types.h"

// The value record of the switch statuses: four fields after the version,
// the on word last.
struct DrvSwitchRecord {
  LONG version;
  LONG field[4];  // at 4, 8, 12, 16
  LONG reserved[2];
  LONG on;
};
static_assert(sizeof(DrvSwitchRecord) == 32);
static_assert(offsetof(DrvSwitchRecord, field) == 4);
static_assert(offsetof(DrvSwitchRecord, on) == 28);
constexpr int kDrvSwitchRecordSize = 32;

// The record read from the caller's bytes (never past its 32 bytes).
DrvSwitchRecord DrvReadSwitchRecord(const void* record);
// The record version the handler works on (StatusWorkVersion).
int DrvSwitchVersion(int id, const DrvSwitchRecord& record);
// 1 when the status's row for the version is open at the current level.
int DrvStatusVersionOpen(int id, int version);
// The switch-off shortcut: with a switch item and an on word of 0 the switch
// goes off and the set is done (1). 0: the set goes on.
int DrvSwitchOff(SettingsContext* context, int id, const DrvSwitchRecord& record);
// Any non-zero on word switches on; the item holds 1.
void DrvSetSwitchFromRecord(SettingsContext* context, int id, const DrvSwitchRecord& record);
// 1 when the value holds with the switch on: at once when the switch is
// already on, else tried on a device-mode copy that is always put back.
// 0 otherwise, with error 100 when no copy could be taken.
int DrvTrySwitchValue(SettingsContext* context, int id, WORD switchItem, WORD item, LONG value);
// Duplex types 1 to 3 carry margins.
int DuplexTypeHasMargins(LONG type);
// The option of a PickOne item whose value name has the value, or 0.
WORD DrvFindOptionByKey(SettingsContext* context, WORD item, LONG value);
// 1 when IsItemValueValid answers valid.
int DrvValueValid(SettingsContext* context, WORD item, LONG value);
LONG DrvItemLong(SettingsContext* context, WORD item);
// Record numbers go in through StatusSetNumberItem.
void DrvItemSetLong(SettingsContext* context, WORD item, LONG value);
// The get handlers' level check: 0 and error 6 when the caller's version
// is not open at the current level.
int DrvStatusGetVersionOpen(SettingsContext* context, int id, int version);
// Public dmDuplex from the duplex items.
void DrvSetPublicDuplex(SettingsContext* context);
// Margins and shifts: 0.1 mm <-> 1200-dpi dots, whatever the display unit.
LONG DrvTenthMmToDots(LONG value);
LONG DrvDotsToTenthMm(LONG dots);
