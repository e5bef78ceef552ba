// What the driver knows of one input tray (63, get only) and the back and
// reverse covers (64, 65). The cover statuses try their settings on a copy
// of the device mode and put the copy back before they write.
#include <cstring>

#include "api/api_instance.h"
#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "api/status_set.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "model/model_tables.h"
#include "modules/setting_modules.h"
#include "services/memory.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "settings/value_checks.h"
#include "status/status_records.h"
#include "status/switch_status.h"
#include "tables/lookup_tables.h"

namespace {

constexpr int kTrayRecordSize = 56;
constexpr int kCoverRecordSize = 32;
constexpr WORD kItemDefaultSource = 13;
constexpr WORD kOptionSecondManualTray = 8;
constexpr LONG kTrayManual = 4;
constexpr int kSecondManualSlot = 28;
constexpr WORD kSlotPaper = 10175;
constexpr WORD kSlotOrient = 10143;
constexpr WORD kSlotMedia = 10207;
constexpr WORD kSlotLock = 10239;
constexpr SHORT kPlatformNt = 2;
constexpr SHORT kPlatformBoth = 3;
constexpr SHORT kOrientKindFirst = 1;
constexpr WORD kItemDuplex = 58;
constexpr WORD kItemBackSwitch = 66;
constexpr WORD kItemBackType = 126;
constexpr WORD kItemBackTray = 127;
constexpr WORD kItemReverseSwitch = 70;
constexpr WORD kItemReverseTray = 408;
constexpr WORD kItemReverseType = 410;
constexpr WORD kItemCoverOutside = 387;

void Fail(SettingsContext* context, int code) { DrvSetLastErrorCode(DrvApiHandleOf(context), code); }

// 1 when the tray is among the allowed dmDefaultSource values.
int TrayOffered(SettingsContext* context, LONG tray) {
  // Called twice: once with null to learn the count, then to fill the buffer. A count of zero or
  // less, or a failed allocation, reads as not offered. Only the smaller of the filled and
  // allocated counts is scanned.
  const int count = DrvCapDefaultSourceValues(context, 2, nullptr);
  if (count <= 0) return 0;
  auto* values = static_cast<int*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(int)));
  if (!values) return 0;
  const int fetched = DrvCapDefaultSourceValues(context, 2, values);
  int found = 0;
  for (int i = 0; i < fetched && i < count; ++i)
    if (values[i] == tray) found = 1;
  MemFree(values);
  return found;
}

// Writes four LONGs at offset, offset+4, offset+8 and offset+12, in the order length max, length
// min, width max, width min, each converted with ItemLengthToDisplay. Offset 24 fills bytes 24 to
// 39, and offset 40 fills bytes 40 to 55, the end of the 56-byte record.
void PutLimits(SettingsContext* context, void* record, size_t offset, const FreeSizeRangeRow* row) {
  const LONG lengths[4] = {row->mmLengthMax, row->mmLengthMin, row->mmWidthMax, row->mmWidthMin};
  for (int i = 0; i < 4; ++i)
    StatusRecordPutLong(record, offset + 4 * static_cast<size_t>(i), static_cast<LONG>(ItemLengthToDisplay(context, 0, lengths[i])));
}

// The cover's outside-print item counts only while shown and usable.
int CoverOutsideEnabled(SettingsContext* context) { return DrvIsItemEnabled(context, kItemCoverOutside, 0, 3); }

}  // namespace

// A null record returns 56 so the caller can size its buffer. Word 0 receives the version, and
// word 4 is the input tray. A tray not offered fails with a refusal before anything past the
// version is written.
int DrvGetStatusTrayInfo(SettingsContext* c, int, void* r, int version) {
  if (!r) return kTrayRecordSize;
  StatusRecordPutLong(r, 0, version);
  const LONG tray = StatusRecordLong(r, 4);
  if (!TrayOffered(c, tray)) {
    Fail(c, ZELM_ERR_REFUSED);
    return -1;
  }
  // Clears bytes 8 to 55, so any field that no slot or range row fills reads as 0.
  memset(static_cast<BYTE*>(r) + 8, 0, kTrayRecordSize - 8);
  const bool secondManualHidden = DrvIsItemOptionHidden(kItemDefaultSource, kOptionSecondManualTray, c) != 0;
  // Every slot whose table entry equals the tray writes the four fields, so the last matching slot
  // wins. Slots with a table entry of 0 never match, even for tray 0.
  for (int slot = 0; slot < kDrvTraySlotCount; ++slot) {
    if (DrvTraySlots[slot] == 0 || DrvTraySlots[slot] != tray) continue;
    // While the second manual option of the default source is hidden, slot 28 is skipped for the
    // manual tray, so an earlier manual slot's values stay.
    if (tray == kTrayManual && slot == kSecondManualSlot && secondManualHidden) continue;
    const WORD s = static_cast<WORD>(slot);
    StatusRecordPutLong(r, 8, DrvItemLong(c, kSlotPaper + s));
    StatusRecordPutLong(r, 12, DrvItemLong(c, kSlotOrient + s));
    StatusRecordPutLong(r, 16, DrvItemLong(c, kSlotMedia + s));
    StatusRecordPutLong(r, 20, DrvItemLong(c, kSlotLock + s));
  }
  // The model's range table is preferred, and the default table is the fallback. Either list ends
  // at a row whose tray is 0.
  const FreeSizeRangeRow* row = FreeSizeModelRangeTable(c);
  if (!row) row = GetDefaultFreeSizeRangeTable();
  bool first = false;
  bool second = false;
  // Only rows for this tray on platform NT or both count. Rows of orientation kind 1 go to offset
  // 24, and any other kind to offset 40. The scan stops once both have been written, and until
  // then a later row of the same kind overwrites an earlier one.
  for (; row && row->tray != 0 && !(first && second); ++row) {
    if (row->tray != tray || (row->platform != kPlatformNt && row->platform != kPlatformBoth)) continue;
    if (row->orientation == kOrientKindFirst) {
      PutLimits(c, r, 24, row);
      first = true;
    } else {
      PutLimits(c, r, 40, row);
      second = true;
    }
  }
  return kTrayRecordSize;
}

// 64: modes 1, 2, 3 are back-cover types 0, 2, 3.
int DrvSetStatusBackCover(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG mode = StatusRecordLong(r, 4);
  // Mode 0 only turns the switch off. Tray, type and outside print keep their values.
  if (mode == 0) {
    DrvItemSetLong(c, kItemBackSwitch, 0);
    return 1;
  }
  // A mode outside 0 to 3 fails without setting an error code.
  if (mode < 1 || mode > 3) return -1;
  // Mode 3 needs duplex on. Otherwise it is a combination error, raised before any write.
  if (mode == 3 && DrvItemLong(c, kItemDuplex) == 0) {
    Fail(c, ZELM_ERR_COMBINATION);
    return -1;
  }
  const LONG tray = StatusRecordLong(r, 8);
  if (!DrvValueValid(c, kItemBackTray, tray)) return -1;
  // Mode 1 maps to type 0, mode 2 to type 2 and mode 3 to type 3.
  const LONG type = mode == 1 ? 0 : mode;
  // Without a copy a refused trial would keep its writes.
  BYTE* copy = DrvCopyDevmode(c);
  if (!copy) {
    Fail(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  // Switch and tray are written first, so the type check below and the outside-print enablement
  // are judged in that state.
  DrvItemSetLong(c, kItemBackSwitch, 1);
  DrvItemSetLong(c, kItemBackTray, tray);
  // Only mode 3 asks whether the type is disabled. A disabled answer restores the copy and reports
  // a combination error.
  if (mode == 3 && MdlCheckItemValueByItem(ItemFind(c, kItemBackType), kItemBackType, static_cast<ULONG>(type), c) == kCheckDisabled) {
    Fail(c, ZELM_ERR_COMBINATION);
    DrvRestoreDevmodeCopy(c, copy, 1);
    return -1;
  }
  DrvItemSetLong(c, kItemBackType, type);
  // Enablement is read in the trial state, after switch, tray and type are set, and the same
  // answer decides both the check and the final write.
  const int outside = CoverOutsideEnabled(c);
  if (outside && !DrvValueValid(c, kItemCoverOutside, StatusRecordLong(r, 12))) {
    DrvRestoreDevmodeCopy(c, copy, 1);
    return -1;
  }
  // The restore drops every trial write. The accepted values are then written again on the real
  // settings, and outside print only when it was enabled during the trial.
  DrvRestoreDevmodeCopy(c, copy, 1);
  DrvItemSetLong(c, kItemBackSwitch, 1);
  DrvItemSetLong(c, kItemBackType, type);
  DrvItemSetLong(c, kItemBackTray, tray);
  if (outside) DrvItemSetLong(c, kItemCoverOutside, StatusRecordLong(r, 12));
  return 1;
}
// Writes nothing: 1 when the current items match the record, -1 otherwise. Mode 0 matches only
// when the switch is off. A mode other than 1 to 3 skips the type comparison.
int DrvCheckSetStatusBackCover(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG mode = StatusRecordLong(r, 4);
  if (mode == 0) return DrvItemLong(c, kItemBackSwitch) == 0 ? 1 : -1;
  const LONG type = DrvItemLong(c, kItemBackType);
  if ((mode == 1 && type != 0) || (mode == 2 && type != 2) || (mode == 3 && type != 3)) return -1;
  if (DrvItemLong(c, kItemBackTray) != StatusRecordLong(r, 8)) return -1;
  // Outside print is compared only while its item is enabled, as the set writes it only then.
  if (CoverOutsideEnabled(c) && DrvItemLong(c, kItemCoverOutside) != StatusRecordLong(r, 12)) return -1;
  return 1;
}
// A null record returns 32. Types 0, 2 and 3 map back to modes 1, 2 and 3, the reverse of the
// set's mapping.
int DrvGetStatusBackCover(SettingsContext* c, int, void* r, int) {
  if (!r) return kCoverRecordSize;
  if (DrvItemLong(c, kItemBackSwitch) == 0) {
    StatusRecordPutLong(r, 4, 0);
  } else {
    switch (DrvItemLong(c, kItemBackType)) {
      case 0: StatusRecordPutLong(r, 4, 1); break;
      case 2: StatusRecordPutLong(r, 4, 2); break;
      case 3: StatusRecordPutLong(r, 4, 3); break;
      default: break;  // another type leaves the mode as it was
    }
  }
  // Tray and outside print are written whether the switch is on or off, and outside print whatever
  // its enablement.
  StatusRecordPutLong(r, 8, DrvItemLong(c, kItemBackTray));
  StatusRecordPutLong(r, 12, DrvItemLong(c, kItemCoverOutside));
  return kCoverRecordSize;
}

// 65: modes 1 and 2 are the reverse-cover types themselves.
int DrvSetStatusReverseCover(SettingsContext* c, int, void* r, BYTE*, int) {
  // Same course as the back cover: mode 0 only turns the switch off, and the others are tried on a
  // device-mode copy, restored, then written for real.
  if (!r) return -1;
  const LONG mode = StatusRecordLong(r, 4);
  if (mode == 0) {
    DrvItemSetLong(c, kItemReverseSwitch, 0);
    return 1;
  }
  // Modes other than 0, 1 and 2 fail without an error code.
  if (mode != 1 && mode != 2) return -1;
  const LONG tray = StatusRecordLong(r, 8);
  if (!DrvValueValid(c, kItemReverseTray, tray)) return -1;
  BYTE* copy = DrvCopyDevmode(c);
  if (!copy) {
    Fail(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  // Trial writes, so that outside-print enablement and validity are judged with the reverse cover
  // switched on.
  DrvItemSetLong(c, kItemReverseSwitch, 1);
  DrvItemSetLong(c, kItemReverseTray, tray);
  DrvItemSetLong(c, kItemReverseType, mode);
  const int outside = CoverOutsideEnabled(c);
  if (outside && !DrvValueValid(c, kItemCoverOutside, StatusRecordLong(r, 12))) {
    DrvRestoreDevmodeCopy(c, copy, 1);
    return -1;
  }
  // The restore discards the trial, and the accepted values are rewritten on the real settings.
  DrvRestoreDevmodeCopy(c, copy, 1);
  DrvItemSetLong(c, kItemReverseSwitch, 1);
  DrvItemSetLong(c, kItemReverseType, mode);
  DrvItemSetLong(c, kItemReverseTray, tray);
  if (outside) DrvItemSetLong(c, kItemCoverOutside, StatusRecordLong(r, 12));
  return 1;
}
int DrvCheckSetStatusReverseCover(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG mode = StatusRecordLong(r, 4);
  if (mode == 0) return DrvItemLong(c, kItemReverseSwitch) == 0 ? 1 : -1;
  // Any non-zero mode other than 1 or 2 skips the type comparison and goes on to the tray.
  if ((mode == 1 || mode == 2) && DrvItemLong(c, kItemReverseType) != mode) return -1;
  if (DrvItemLong(c, kItemReverseTray) != StatusRecordLong(r, 8)) return -1;
  if (CoverOutsideEnabled(c) && DrvItemLong(c, kItemCoverOutside) != StatusRecordLong(r, 12)) return -1;
  return 1;
}
// A null record returns 32. With the switch on, a type other than 1 or 2 leaves word 4 as the
// caller passed it.
int DrvGetStatusReverseCover(SettingsContext* c, int, void* r, int) {
  if (!r) return kCoverRecordSize;
  if (DrvItemLong(c, kItemReverseSwitch) == 0) {
    StatusRecordPutLong(r, 4, 0);
  } else {
    const LONG type = DrvItemLong(c, kItemReverseType);
    if (type == 1 || type == 2) StatusRecordPutLong(r, 4, type);
  }
  StatusRecordPutLong(r, 8, DrvItemLong(c, kItemReverseTray));
  StatusRecordPutLong(r, 12, DrvItemLong(c, kItemCoverOutside));
  return kCoverRecordSize;
}
