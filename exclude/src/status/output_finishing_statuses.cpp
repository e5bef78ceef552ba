// Finishing and output statuses that come as a switch plus details: manual-
// tray orientation (58), index-paper rotation (62), edge and corner marking
// (68), crop marks (70), creep margin (71) and folding (79). Records are
// 32 bytes; 68, 70 and 71 belong to the margin feature and switch it on.
#include <cstring>

#include "api/api_instance.h"
#include "api/status_handlers.h"
#include "api/status_table.h"
#include "items/item_shared.h"
#include "settings/item_access.h"
#include "settings/value_checks.h"
#include "status/status_records.h"
#include "status/switch_status.h"

namespace {

// Set, check-set and get handlers that move 32-byte status records to and from settings items,
// reading and writing LONG fields at byte offsets 4, 8, 12 and 28. Each set validates the values
// it will store before writing any of them and returns 1 or -1. Each check-set compares the record
// against the items after a set. Each get fills the record from the items and returns the record
// size, even for a null record. The edge-corner, crop and creep sets first require
// DrvMarginPrecondition and turn on item 67 when they store details. The folding and manual-tray
// sets treat a designated off value as a switch-off only when the status table gives the status a
// switch.
constexpr int kRecordSize = 32;
constexpr WORD kItemMarginSwitch = 67;
constexpr WORD kItemMediaType = 54;
constexpr ULONG kMediaIndexPaper = 272;
constexpr WORD kItemShiftPrint = 195;
constexpr WORD kItemIndexRotation = 197;
constexpr WORD kItemManualOrientSwitch = 386;
constexpr WORD kItemManualOrient = 403;
constexpr WORD kItemEdgeCorner = 537;
constexpr WORD kItemCornerPosition = 690;
constexpr WORD kItemCrops = 81;
constexpr WORD kItemCropsFirst = 82;
constexpr WORD kItemCreepInside = 691;
constexpr WORD kItemCreepOutside = 692;
constexpr WORD kItemFoldingSwitch = 543;
constexpr WORD kItemFoldingPunch = 544;
constexpr WORD kItemFoldingCorner = 545;
constexpr WORD kItemFoldingType = 693;
constexpr LONG kFoldingOff = 255;

// The folding type's detail item (types 5, 6, 7), else 0.
WORD FoldingDetailItem(LONG type) {
  // Only types 5, 6 and 7 carry a field-8 detail, each in its own item; every other type, 255
  // included, gives 0, so no detail is validated, written or reported for it.
  switch (type) {
    case 5: return 694;
    case 6: return 695;
    case 7: return 696;
    default: return 0;
  }
}

}  // namespace

// 58: item 386 is both the orientation and the status's switch.
int DrvSetStatusManualTrayOrientation(SettingsContext* c, int id, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG orientation = StatusRecordLong(r, 4);
  // Orientation 0 counts as off only when the status has a switch in the table; then only the
  // switch item is cleared and item 403 keeps its value.
  if (DrvFindStatusSwitch(id, nullptr) != 0 && orientation == 0) {
    DrvItemSetLong(c, kItemManualOrientSwitch, 0);
    return 1;
  }
  // Both values are validated before either is written: field 4 goes to item 386 and field 8 to
  // item 403.
  if (!DrvValueValid(c, kItemManualOrientSwitch, orientation) || !DrvValueValid(c, kItemManualOrient, StatusRecordLong(r, 8))) return -1;
  DrvItemSetLong(c, kItemManualOrientSwitch, orientation);
  DrvItemSetLong(c, kItemManualOrient, StatusRecordLong(r, 8));
  return 1;
}
int DrvCheckSetStatusManualTrayOrientation(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // Item 386 must match field 4 exactly; item 403 is compared only when that field is non-zero,
  // since the off path leaves it untouched.
  if (DrvItemLong(c, kItemManualOrientSwitch) != StatusRecordLong(r, 4)) return -1;
  if (StatusRecordLong(r, 4) != 0 && DrvItemLong(c, kItemManualOrient) != StatusRecordLong(r, 8)) return -1;
  return 1;
}
int DrvGetStatusManualTrayOrientation(SettingsContext* c, int, void* r, int) {
  if (r) {
    StatusRecordPutLong(r, 4, DrvItemLong(c, kItemManualOrientSwitch));
    StatusRecordPutLong(r, 8, DrvItemLong(c, kItemManualOrient));
  }
  return kRecordSize;
}

// 62: rotation 0 off, 1 rotate, 2 rotate with shift; index paper only.
int DrvSetStatusIndexRotation(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG rotation = StatusRecordLong(r, 4);
  // The range is checked before the media, so an out-of-range value fails without an error code,
  // while a valid value on other media reports a combination error.
  if (rotation < 0 || rotation > 2) return -1;
  if (ItemGet(c, kItemMediaType, nullptr) != kMediaIndexPaper) {
    DrvSetLastErrorCode(DrvApiHandleOf(c), ZELM_ERR_COMBINATION);
    return -1;
  }
  // The three values map onto two flags: 0 gives rotation 0 and shift 0, 1 gives rotation 1 and
  // shift 0, and 2 gives both 1.
  DrvItemSetLong(c, kItemIndexRotation, rotation != 0 ? 1 : 0);
  DrvItemSetLong(c, kItemShiftPrint, rotation == 2 ? 1 : 0);
  return 1;
}
int DrvCheckSetStatusIndexRotation(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const bool rotate = DrvItemLong(c, kItemIndexRotation) != 0;
  const bool shift = DrvItemLong(c, kItemShiftPrint) != 0;
  switch (StatusRecordLong(r, 4)) {
    case 0: return !rotate && !shift ? 1 : -1;
    case 1: return rotate && !shift ? 1 : -1;
    case 2: return rotate && shift ? 1 : -1;
    // Values outside 0 to 2 pass the check; only the three the set accepts are compared.
    default: return 1;
  }
}
int DrvGetStatusIndexRotation(SettingsContext* c, int, void* r, int) {
  if (r) {
    LONG rotation = 0;
    // Decodes the two flags back; a shift flag without rotation reads as 0, since shift is looked
    // at only when rotation is on.
    if (DrvItemLong(c, kItemIndexRotation) != 0) rotation = DrvItemLong(c, kItemShiftPrint) != 0 ? 2 : 1;
    StatusRecordPutLong(r, 4, rotation);
  }
  return kRecordSize;
}

// 68: edge and corner marking, a margin feature.
int DrvSetStatusEdgeCorner(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r || !DrvMarginPrecondition(c)) return -1;
  // Offset 28 holds the on value; 0 clears item 537 without validating or changing the corner
  // position or item 67.
  const LONG on = StatusRecordLong(r, 28);
  if (on == 0) {
    DrvItemSetLong(c, kItemEdgeCorner, 0);
    return 1;
  }
  if (!DrvValueValid(c, kItemCornerPosition, StatusRecordLong(r, 4))) return -1;
  DrvItemSetLong(c, kItemMarginSwitch, 1);
  // The record's on value is stored as given, not reduced to 1.
  DrvItemSetLong(c, kItemEdgeCorner, on);
  DrvItemSetLong(c, kItemCornerPosition, StatusRecordLong(r, 4));
  return 1;
}
int DrvCheckSetStatusEdgeCorner(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  if (StatusRecordLong(r, 28) == 0) return 1;
  // Any non-zero item 537 matches an on record; the on value itself is not compared.
  return DrvItemLong(c, kItemEdgeCorner) != 0 && DrvItemLong(c, kItemCornerPosition) == StatusRecordLong(r, 4) ? 1 : -1;
}
int DrvGetStatusEdgeCorner(SettingsContext* c, int, void* r, int) {
  if (r) {
    StatusRecordPutLong(r, 4, DrvItemLong(c, kItemCornerPosition));
    StatusRecordPutLong(r, 28, DrvItemLong(c, kItemEdgeCorner));
  }
  return kRecordSize;
}

// 70: crop marks; the first-page detail only with crops kind 1.
int DrvSetStatusCrops(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r || !DrvMarginPrecondition(c)) return -1;
  const LONG crops = StatusRecordLong(r, 4);
  if (!DrvValueValid(c, kItemCrops, crops)) return -1;
  // Field 8 is validated and stored only for crops 1; for other values the first-page item keeps
  // its old value, which the get still reports.
  if (crops == 1 && !DrvValueValid(c, kItemCropsFirst, StatusRecordLong(r, 8))) return -1;
  DrvItemSetLong(c, kItemCrops, crops);
  if (crops == 1) DrvItemSetLong(c, kItemCropsFirst, StatusRecordLong(r, 8));
  DrvItemSetLong(c, kItemMarginSwitch, 1);
  return 1;
}
int DrvCheckSetStatusCrops(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  if (DrvItemLong(c, kItemCrops) != StatusRecordLong(r, 4)) return -1;
  if (StatusRecordLong(r, 4) == 1 && DrvItemLong(c, kItemCropsFirst) != StatusRecordLong(r, 8)) return -1;
  return 1;
}
int DrvGetStatusCrops(SettingsContext* c, int, void* r, int) {
  if (r) {
    StatusRecordPutLong(r, 4, DrvItemLong(c, kItemCrops));
    StatusRecordPutLong(r, 8, DrvItemLong(c, kItemCropsFirst));
  }
  return kRecordSize;
}

// 71: creep margins in 0.1 mm on the record, 1200-dpi dots in the items,
// converted in tenths of a millimetre whatever the display unit.
int DrvSetStatusCreepMargin(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r || !DrvMarginPrecondition(c)) return -1;
  const LONG inside = DrvTenthMmToDots(StatusRecordLong(r, 4));
  const LONG outside = DrvTenthMmToDots(StatusRecordLong(r, 8));
  if (!DrvValueValid(c, kItemCreepInside, inside) || !DrvValueValid(c, kItemCreepOutside, outside)) return -1;
  DrvItemSetLong(c, kItemCreepInside, inside);
  DrvItemSetLong(c, kItemCreepOutside, outside);
  DrvItemSetLong(c, kItemMarginSwitch, 1);
  return 1;
}
int DrvCheckSetStatusCreepMargin(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // The items are converted back to tenths before comparing, so a record matches when its values
  // survive the round trip through dots.
  return DrvDotsToTenthMm(DrvItemLong(c, kItemCreepInside)) == StatusRecordLong(r, 4) &&
                 DrvDotsToTenthMm(DrvItemLong(c, kItemCreepOutside)) == StatusRecordLong(r, 8)
             ? 1
             : -1;
}
int DrvGetStatusCreepMargin(SettingsContext* c, int, void* r, int) {
  if (!r) return kRecordSize;
  LONG inside = 0;
  LONG outside = 0;
  // With item 67 off, both margins report 0 even if the creep items hold values.
  if (DrvItemLong(c, kItemMarginSwitch) != 0) {
    inside = DrvDotsToTenthMm(DrvItemLong(c, kItemCreepInside));
    outside = DrvDotsToTenthMm(DrvItemLong(c, kItemCreepOutside));
  }
  StatusRecordPutLong(r, 4, inside);
  StatusRecordPutLong(r, 8, outside);
  return kRecordSize;
}

// 79: folding; type 255 turns it off and leaves the details.
int DrvSetStatusFolding(SettingsContext* c, int id, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG type = StatusRecordLong(r, 4);
  // Type 255 is an off only for a status with a switch, and then only item 543 is cleared; without
  // a switch, 255 goes on to validation as an ordinary type.
  if (DrvFindStatusSwitch(id, nullptr) != 0 && type == kFoldingOff) {
    DrvItemSetLong(c, kItemFoldingSwitch, 0);
    return 1;
  }
  // Field 12 packs two flags, bit 0 the punch and bit 1 the corner; e.g. 3 sets both and 2 only
  // the corner. Higher bits are ignored.
  const LONG bits = StatusRecordLong(r, 12);
  const WORD detail = FoldingDetailItem(type);
  // Item 543 must accept 1 even where the value written below is 0. All four checks and the detail
  // check run before any write.
  if (!DrvValueValid(c, kItemFoldingSwitch, 1) || !DrvValueValid(c, kItemFoldingPunch, bits & 1) ||
      !DrvValueValid(c, kItemFoldingCorner, (bits >> 1) & 1) || !DrvValueValid(c, kItemFoldingType, type)) {
    return -1;
  }
  if (detail && !DrvValueValid(c, detail, StatusRecordLong(r, 8))) return -1;
  // Type 255 reaches this line only for a status without a switch; it then turns item 543 off
  // while still storing the flags and the type.
  DrvItemSetLong(c, kItemFoldingSwitch, type != kFoldingOff ? 1 : 0);
  DrvItemSetLong(c, kItemFoldingPunch, bits & 1);
  DrvItemSetLong(c, kItemFoldingCorner, (bits >> 1) & 1);
  DrvItemSetLong(c, kItemFoldingType, type);
  if (detail) DrvItemSetLong(c, detail, StatusRecordLong(r, 8));
  return 1;
}
int DrvCheckSetStatusFolding(SettingsContext* c, int id, void* r, BYTE*, int) {
  // A status without a switch is always refused here.
  if (!r || DrvFindStatusSwitch(id, nullptr) == 0) return -1;
  // The details are not compared: a follow-up rule may have changed them.
  return StatusRecordLong(r, 4) == kFoldingOff || DrvItemLong(c, kItemFoldingSwitch) != 0 ? 1 : -1;
}
int DrvGetStatusFolding(SettingsContext* c, int, void* r, int) {
  if (!r) return kRecordSize;
  // Off reports 255 and so no detail.
  const LONG type = DrvItemLong(c, kItemFoldingSwitch) != 0 ? DrvItemLong(c, kItemFoldingType) : kFoldingOff;
  StatusRecordPutLong(r, 4, type);
  const WORD detail = FoldingDetailItem(type);
  // With folding off the type is 255, so FoldingDetailItem gives 0 and the detail reports 0.
  StatusRecordPutLong(r, 8, detail ? DrvItemLong(c, detail) : 0);
  // Repacks the flags as the set unpacks them: punch 1 adds 1 and corner 1 adds 2; e.g. both on
  // gives 3.
  StatusRecordPutLong(r, 12, (DrvItemLong(c, kItemFoldingPunch) == 1 ? 1 : 0) + (DrvItemLong(c, kItemFoldingCorner) == 1 ? 2 : 0));
  return kRecordSize;
}
