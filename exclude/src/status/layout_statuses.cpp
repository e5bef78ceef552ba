// Layout feature statuses: 14 Nup, 15 Duplex and 18 MarginShift.
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "services/memory.h"
#include "settings/build_switches.h"
#include "api/status_table.h"
#include "settings/item_rules.h"
#include "status/status_paper.h"
#include "status/switch_status.h"

namespace {

// Set, check-set and get handlers for the scale, N-up, duplex and margin-shift statuses, each
// moving values between a status record and numbered settings items. A set handler reads the
// record once with DrvReadSwitchRecord, validates values with DrvValueValid before storing them,
// and returns 1 or -1; a check-set handler compares the record against the items after a set. Get
// handlers write LONG fields at fixed byte offsets through Write, which skips a null record, and
// return kDrvSwitchRecordSize. Duplex and margin-shift share item 67: the duplex set (for a type
// with margins) and the margin-shift set turn it on, and both gets read it to decide whether to
// report their distances.
constexpr WORD kCapabilityLocks = 2;
constexpr WORD kItemScaleSwitch = 55;
constexpr WORD kItemNupSwitch = 56;
constexpr WORD kItemDuplexSwitch = 58;
constexpr WORD kItemMarginSwitch = 67;
constexpr WORD kItemScaleType = 87;
constexpr WORD kItemScaleCentering = 88;
constexpr WORD kItemScaleH = 89;
constexpr WORD kItemScaleV = 90;
constexpr WORD kItemNupKind = 91;
constexpr WORD kItemNupType = 92;
constexpr WORD kItemNupLine = 93;
constexpr WORD kItemDuplexType = 94;
constexpr WORD kItemShiftDir = 95;
constexpr WORD kItemShiftX = 96;
constexpr WORD kItemShiftY = 97;
constexpr WORD kItemMarginOdd = 98;
constexpr WORD kItemMarginEven = 99;
constexpr LONG kScaleZoom = 1;
constexpr LONG kScalePaper = 2;
constexpr LONG kScaleIndependent = 3;
constexpr LONG kNupTypeFirstAll = 32769;
constexpr LONG kNupTypeLineLast = 0x8000;

// N-up type -> kind of item 91; a type without a row leaves the kind.
struct NupKindRow {
  // Inclusive range of N-up types the row covers; the rows shown do not overlap, so at most one
  // matches a type.
  LONG first;
  LONG last;
  LONG kind;
  int level;  // lowest API level
};
// Types 32769 to 32772 are those at or above kNupTypeFirstAll, for which DrvSetStatusNup reads no
// line field; only the two rows with level 15 need a raised API level.
constexpr NupKindRow kNupKinds[] = {
    {1, 3, 1, 0},       {33, 34, 2, 0},     {37, 38, 2, 0},     {65, 66, 3, 0},
    {69, 70, 3, 0},     {97, 98, 4, 0},     {101, 102, 4, 0},   {129, 130, 11, 15},
    {161, 163, 10, 15}, {32769, 32772, 9, 0},
};

// Linear scan returning the first row whose inclusive range holds the type, or nullptr; e.g. type
// 34 falls in {33, 34} and gives kind 2, while type 35 falls in no row and leaves item 91 alone.
const NupKindRow* NupKindOf(LONG type) {
  for (const NupKindRow& row : kNupKinds)
    if (type >= row.first && type <= row.last) return &row;
  return nullptr;
}

// memcpy lets the offset be unaligned; a null record makes this a no-op, so a get handler can be
// called for its size alone.
void Write(void* record, size_t offset, LONG value) {
  if (record) memcpy(static_cast<BYTE*>(record) + offset, &value, sizeof(value));
}

// Setting locks on and the duplex type locked: the type must be one the
// locked list offers.
int DuplexLockAllows(SettingsContext* c, LONG type) {
  // Without the lock capability or a duplex lock any type passes. Otherwise the list is queried
  // twice, first with a null buffer for its count and then into a buffer of that size; an empty
  // list refuses every type.
  if (!IsCapabilityOn(c, kCapabilityLocks) || !IsDuplexLocked(c)) return 1;
  const int count = DrvCapDuplexTypeList(c, 104, nullptr);
  if (count <= 0) return 0;
  auto* types = static_cast<int*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(int)));
  if (!types) {
    DrvSetLastErrorCode(DrvApiHandleOf(c), ZELM_ERR_INTERNAL);
    return 0;
  }
  const int n = DrvCapDuplexTypeList(c, 104, types);
  int found = 0;
  // Bounded by both the second call's count and the buffer size, so a list that changed between
  // the two calls never reads past the buffer.
  for (int i = 0; i < n && i < count && !found; ++i) found = types[i] == type;
  MemFree(types);
  return found;
}

// Which scale fields a type carries: zoom and independent scales the
// horizontal (and centering from version 2), independent the vertical too.
int ScalesH(LONG type) { return type == kScaleZoom || type == kScaleIndependent; }
int ScalesV(LONG type) { return type == kScaleIndependent; }

}  // namespace

int DrvSetStatusScale(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  const int v = DrvSwitchVersion(id, r);
  const LONG type = r.field[0];
  // The version is checked before the off test, so an unopened version is refused even for a
  // record that switches the feature off.
  if (!DrvStatusVersionOpen(id, v)) return -1;
  // When DrvSwitchOff reports the record as switching off, the handler returns 1 before any field
  // is validated or written.
  if (DrvSwitchOff(c, id, r)) return 1;
  // Centering travels in field 3 only for a type that scales horizontally and a record of version
  // 2 or later; e.g. zoom (1) at version 1 carries no centering.
  const int centering = ScalesH(type) && v > 1;
  // Every check comes before the first write, so a refused record changes no item.
  if (!DrvValueValid(c, kItemScaleType, type) || (ScalesH(type) && !DrvValueValid(c, kItemScaleH, r.field[1])) ||
      (ScalesV(type) && !DrvValueValid(c, kItemScaleV, r.field[2])) ||
      (centering && !DrvValueValid(c, kItemScaleCentering, r.field[3])))
    return -1;
  DrvItemSetLong(c, kItemScaleType, type);
  if (ScalesH(type)) DrvItemSetLong(c, kItemScaleH, r.field[1]);
  if (ScalesV(type)) DrvItemSetLong(c, kItemScaleV, r.field[2]);
  if (centering) DrvItemSetLong(c, kItemScaleCentering, r.field[3]);
  // The switch is set only after the detail items it governs have been stored.
  DrvSetSwitchFromRecord(c, id, r);
  // A paper-relative scale (type 2) writes no scale fields; DrvUpdateAfterPaperChange runs after
  // the new type is stored.
  if (type == kScalePaper) DrvUpdateAfterPaperChange(c);
  return 1;
}

int DrvCheckSetStatusScale(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  // The status's switch item comes from the status table; a status without one is refused.
  const WORD swatch = DrvFindStatusSwitch(id, nullptr);
  if (!swatch) return -1;
  // An off record is accepted without comparing anything.
  if (r.on == 0) return 1;
  // An on record needs the switch item to still be on after the set.
  if (DrvItemLong(c, swatch) == 0) return -1;
  const LONG type = r.field[0];
  if (type != DrvItemLong(c, kItemScaleType)) return -1;
  if (ScalesH(type) && r.field[1] != DrvItemLong(c, kItemScaleH)) return -1;
  if (ScalesV(type) && r.field[2] != DrvItemLong(c, kItemScaleV)) return -1;
  // Mirrors the set: centering is compared only where the set would have written it.
  if (ScalesH(type) && DrvSwitchVersion(id, r) >= 2 && r.field[3] != DrvItemLong(c, kItemScaleCentering)) return -1;
  return 1;
}

int DrvGetStatusScale(SettingsContext* c, int, void* record, int version) {
  // For a paper-relative scale the update runs before the items are read, so the fields reported
  // follow it.
  if (DrvItemLong(c, kItemScaleType) == kScalePaper) DrvUpdateAfterPaperChange(c);
  // All three scale fields are reported whatever the type; only the check uses the type to decide
  // which of them matter.
  Write(record, 4, DrvItemLong(c, kItemScaleType));
  Write(record, 8, DrvItemLong(c, kItemScaleH));
  Write(record, 12, DrvItemLong(c, kItemScaleV));
  if (version > 1) Write(record, 16, DrvItemLong(c, kItemScaleCentering));
  Write(record, 28, DrvItemLong(c, kItemScaleSwitch));
  return kDrvSwitchRecordSize;
}

int DrvSetStatusNup(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  const int v = DrvSwitchVersion(id, r);
  const LONG type = r.field[0];
  if (!DrvStatusVersionOpen(id, v)) return -1;
  // This runs before the off test, so with the N-up kind locked, type 0 is refused even in an off
  // record.
  if (IsCapabilityOn(c, kCapabilityLocks) && IsNupKindLocked(c) && type == 0) return -1;
  if (DrvSwitchOff(c, id, r)) return 1;
  if (!DrvValueValid(c, kItemNupType, type)) return -1;
  // The current kind is saved so it can be put back if the switch or line validation below fails.
  const LONG kind = DrvItemLong(c, kItemNupKind);
  if (const NupKindRow* row = NupKindOf(type)) {
    // A row above the caller's API level, or whose kind the item rules reject, refuses the type
    // before anything is written.
    if (DrvCurrentApiLevel() < row->level || !DrvValueValid(c, kItemNupKind, row->kind)) return -1;
    DrvItemSetLong(c, kItemNupKind, row->kind);
  }
  // Field 1 is the line setting only from version 2 and for types below 32769; e.g. type 33 at
  // version 2 carries a line, type 32770 does not.
  const int line = v > 1 && type < kNupTypeFirstAll;
  if (!DrvTrySwitchValue(c, id, kItemNupSwitch, kItemNupType, type) ||
      (line && !DrvValueValid(c, kItemNupLine, r.field[1]))) {
    // Restores the kind written above, so a refused type leaves item 91 as it was.
    DrvItemSetLong(c, kItemNupKind, kind);
    return -1;
  }
  DrvItemSetLong(c, kItemNupType, type);
  if (line) DrvItemSetLong(c, kItemNupLine, r.field[1]);
  DrvSetSwitchFromRecord(c, id, r);
  return 1;
}

int DrvCheckSetStatusNup(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  if (r.on == 0) return 1;
  // An on record needs item 56 still on. The line test below uses type <= 0x8000, which is the
  // same set as type < 32769 in the set handler, so only records the set took a line from are
  // compared.
  if (DrvItemLong(c, kItemNupSwitch) == 0) return -1;
  // The type is not compared: the change report marks a type the model
  // replaced.
  if (DrvSwitchVersion(id, r) >= 2 && r.field[0] <= kNupTypeLineLast && r.field[1] != DrvItemLong(c, kItemNupLine))
    return -1;
  return 1;
}

int DrvGetStatusNup(SettingsContext* c, int id, void* record, int version) {
  // Unlike the other gets in this file, this one checks the version and returns -1 before writing
  // anything when it is closed.
  if (!DrvStatusGetVersionOpen(c, id, version)) return -1;
  Write(record, 4, DrvItemLong(c, kItemNupType));
  Write(record, 28, DrvItemLong(c, kItemNupSwitch));
  // The line goes to offset 8 only for records of version 2 or later.
  if (version > 1) Write(record, 8, DrvItemLong(c, kItemNupLine));
  return kDrvSwitchRecordSize;
}

int DrvSetStatusDuplex(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  const LONG type = r.field[0];
  // The lock check comes first, so a locked list refuses a type even in a record that switches
  // duplex off.
  if (!DuplexLockAllows(c, type)) return -1;
  // DrvSetPublicDuplex runs on the off path too, after the switch change.
  if (DrvSwitchOff(c, id, r)) {
    DrvSetPublicDuplex(c);
    return 1;
  }
  if (!DrvValueValid(c, kItemDuplexType, type) || !DrvTrySwitchValue(c, id, kItemDuplexSwitch, kItemDuplexType, type))
    return -1;
  // Margins arrive in tenths of a millimetre and are converted to dots before validation; they are
  // validated and written only for a type DuplexTypeHasMargins accepts.
  const int margins = DuplexTypeHasMargins(type);
  const LONG odd = DrvTenthMmToDots(r.field[1]);
  const LONG even = DrvTenthMmToDots(r.field[2]);
  if (margins && (!DrvValueValid(c, kItemMarginOdd, odd) || !DrvValueValid(c, kItemMarginEven, even))) return -1;
  DrvItemSetLong(c, kItemDuplexType, type);
  DrvSetSwitchFromRecord(c, id, r);
  DrvSetPublicDuplex(c);
  if (margins) {
    // Storing margins turns on the shared item 67; a type without margins neither writes the
    // margins nor turns item 67 off.
    DrvItemSetLong(c, kItemMarginSwitch, 1);
    DrvItemSetLong(c, kItemMarginOdd, odd);
    DrvItemSetLong(c, kItemMarginEven, even);
  }
  return 1;
}

int DrvGetStatusDuplex(SettingsContext* c, int, void* record, int) {
  // With item 67 off, both margins report 0; otherwise the stored dots are converted back to
  // tenths of a millimetre.
  const int margins = DrvItemLong(c, kItemMarginSwitch) != 0;
  Write(record, 4, DrvItemLong(c, kItemDuplexType));
  Write(record, 8, margins ? DrvDotsToTenthMm(DrvItemLong(c, kItemMarginOdd)) : 0);
  Write(record, 12, margins ? DrvDotsToTenthMm(DrvItemLong(c, kItemMarginEven)) : 0);
  Write(record, 28, DrvItemLong(c, kItemDuplexSwitch));
  return kDrvSwitchRecordSize;
}

int DrvSetStatusMarginShift(SettingsContext* c, int, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  // Both distances are validated in dots. No switch is read, so every accepted record writes all
  // three items.
  const LONG x = DrvTenthMmToDots(r.field[1]);
  const LONG y = DrvTenthMmToDots(r.field[2]);
  if (!DrvValueValid(c, kItemShiftDir, r.field[0]) || !DrvValueValid(c, kItemShiftX, x) ||
      !DrvValueValid(c, kItemShiftY, y))
    return -1;
  DrvItemSetLong(c, kItemShiftDir, r.field[0]);
  DrvItemSetLong(c, kItemShiftX, x);
  DrvItemSetLong(c, kItemShiftY, y);
  // Setting a shift always turns on item 67, which also makes the duplex get report its margins.
  DrvItemSetLong(c, kItemMarginSwitch, 1);
  return 1;
}

int DrvGetStatusMarginShift(SettingsContext* c, int, void* record, int) {
  // The direction is reported regardless; the distances only while item 67 is on.
  const int on = DrvItemLong(c, kItemMarginSwitch) != 0;
  Write(record, 4, DrvItemLong(c, kItemShiftDir));
  Write(record, 8, on ? DrvDotsToTenthMm(DrvItemLong(c, kItemShiftX)) : 0);
  Write(record, 12, on ? DrvDotsToTenthMm(DrvItemLong(c, kItemShiftY)) : 0);
  return kDrvSwitchRecordSize;
}
