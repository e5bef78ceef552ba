// Paper statuses: the document paper (7) and the output paper (8), standard
// codes and custom sizes given in the settings' display unit.
#include "status/status_paper.h"

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "api/status_table.h"
#include "items/item_shared.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/build_switches.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/paper_geometry.h"
#include "settings/value_checks.h"
#include "status/status_records.h"

namespace {

// Record size returned by every successful get, also with a null record.
constexpr int kSize = 32;
// Document code 256 is a custom size. For the output paper, 1024 means the same paper as the
// document and 448 is a custom output size.
constexpr LONG kPaperCustom = 256;
constexpr LONG kOutSameAsDocument = 1024;
constexpr LONG kOutCustom = 448;
constexpr LONG kPublicLimit = 32760;  // 0.1 mm, the most dmPaperWidth takes
constexpr WORD kItemPaper = 8;
constexpr WORD kItemOutPaper = 46;
constexpr WORD kItemShortOver = 85;
constexpr WORD kItemFreeWidth = 340;
constexpr WORD kItemFreeLength = 341;
constexpr WORD kItemFreeOrient = 343;
constexpr WORD kItemPrintWidth = 344;
constexpr WORD kItemPrintLength = 345;
constexpr WORD kItemPrintOrient = 347;
constexpr WORD kItemUserWidth = 916;
constexpr WORD kItemUserLength = 917;
constexpr WORD kItemUserOrient = 919;
constexpr WORD kItemUserSrcOrient = 924;
constexpr WORD kAlertLocked = 10205;
// Both public custom-size bits, always set or cleared together by this file.
constexpr DWORD kSizeFields = DM_PAPERWIDTH | DM_PAPERLENGTH;

LONG Item(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }
int Valid(SettingsContext* context, WORD item, LONG value) {
  // The value is widened through ULONG so a negative one keeps its 32-bit pattern. Only
  // kValueValid counts as valid.
  return IsItemValueValid(item, static_cast<ULONGLONG>(static_cast<ULONG>(value)), context) == kValueValid;
}
// The item area begins with the driver devmode, whose public part is a DEVMODEW.
DriverDevmode* Devmode(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(GetItemAreas(context)->bytes); }
// Codes 384 through 393 are user papers, whose sides are held in items 916 and 917.
int IsUserPaper(LONG code) { return code >= 384 && code <= 393; }

int VersionAllowed(int id, int version) {
  // A status and version with no table row are allowed. Otherwise the current API level must reach
  // the row's level.
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(id, version);
  return !row || DrvCurrentApiLevel() >= static_cast<int>(row->level);
}

// Display units <-> 0.1 mm, rounded to the nearest.
LONG ToTenthMm(SettingsContext* context, LONG value) {
  if (IsDisplayUnitMm(context)) return value;
  // Other units are scaled by 254/100 with rounding. For example, 850 gives (850*254 + 50)/100 =
  // 2159.
  return static_cast<LONG>((static_cast<LONGLONG>(value) * 254 + 50) / 100);
}
LONG FromTenthMm(SettingsContext* context, LONG value) {
  if (IsDisplayUnitMm(context)) return value;
  // The reverse of ToTenthMm. For example, 2159 gives (215900 + 127)/254 = 850, so the round trip
  // returns the starting value.
  return static_cast<LONG>((static_cast<LONGLONG>(value) * 100 + 127) / 254);
}
// Converts a display length through ItemLengthFromDisplay with item 0. Shown is the reverse: it
// converts an item's current value to display units.
LONG ToDots(SettingsContext* context, LONG value) { return static_cast<LONG>(ItemLengthFromDisplay(context, 0, value)); }
LONG Shown(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemLengthToDisplay(context, item, 0)); }

// The public fields of a custom size given in 0.1 mm.
void PutPublicSize(SettingsContext* context, LONG width, LONG length) {
  DEVMODEW& pub = Devmode(context)->pub;
  // A side above 32760 cannot fit the 16-bit public fields. Both fields are then zeroed, the size
  // bits cleared and DM_PAPERSIZE set; otherwise the size bits replace DM_PAPERSIZE. For example,
  // 2100 by 50000 gives zeros.
  if (width > kPublicLimit || length > kPublicLimit) {
    pub.dmPaperWidth = 0;
    pub.dmPaperLength = 0;
    pub.dmFields = (pub.dmFields & ~kSizeFields) | DM_PAPERSIZE;
  } else {
    pub.dmPaperWidth = static_cast<SHORT>(width);
    pub.dmPaperLength = static_cast<SHORT>(length);
    pub.dmFields = (pub.dmFields & ~(kSizeFields | DM_PAPERSIZE)) | kSizeFields;
  }
}

}  // namespace

int IsCustomSizeInRange(SettingsContext* context, LONG width, LONG length) {
  // A zero side fails before any capability is asked.
  if (width == 0 || length == 0) return 0;
  // Index 0 of each pair is the width limit and index 1 the length limit, so a size outside either
  // pair fails.
  LONG low[2] = {};
  LONG high[2] = {};
  if (DrvCurrentApiLevel() < 16) {
    SHORT pair[2] = {};
    DrvCapMaxExtent(context, 13, pair);
    high[0] = pair[0];
    high[1] = pair[1];
    DrvCapMinExtent(context, 14, pair);
    low[0] = pair[0];
    low[1] = pair[1];
  } else {
    DrvCapMaxCustomSize(context, 124, high);
    DrvCapMinCustomSize(context, 125, low);
  }
  // Whole values: a width cut to 16 bits would let 67636 pass as 2100.
  return width >= low[0] && width <= high[0] && length >= low[1] && length <= high[1] ? 1 : 0;
}

int DrvValueRaisesAlert(SettingsContext* context, WORD item, WORD textId, LONG value, int tryValue) {
  // The current value is saved first so that the trial can be undone. The alert counts only when
  // its message record's string id equals textId.
  const LONG before = Item(context, item);
  if (tryValue) ItemSetNumber(context, item, static_cast<ULONG>(value));
  int raises = 0;
  const WORD alert = CondGetActiveAlert(DrvItemDescriptor(item, context), context);
  if (alert) {
    const MessageRecord* message = MessageFind(context, alert);
    raises = message && message->stringId == textId ? 1 : 0;
  }
  // The saved value is put back whether or not an alert was found.
  if (tryValue) ItemSetNumber(context, item, static_cast<ULONG>(before));
  return raises;
}

void DrvRecomputePaperGeometry(SettingsContext* context) {
  DriverDevmode* devmode = Devmode(context);
  // Resolution comes first. The source geometry is then taken from the public width and length
  // when both size bits are set, otherwise from dmPaperSize. The destination follows from item 46.
  SyncResolutionItems(devmode, context);
  if ((devmode->pub.dmFields & kSizeFields) == kSizeFields)
    SetSrcPaperGeometryFromPublic(devmode, context);
  else
    SetSrcPaperGeometryOriented(devmode->pub.dmPaperSize, kItemPaper, context, devmode);
  SetDstPaperGeometryOriented(Item(context, kItemOutPaper), kItemOutPaper, context, devmode);
}

void DrvUpdateAfterPaperChange(SettingsContext* context) { UpdateAfterPaperChange(context, 1); }

void DrvApplyCustomPaperSize(SettingsContext* context, const void* record) {
  if (!record) return;
  // Offset 4 is the paper code. Offsets 8 and 12 are sides in display units, converted to 0.1 mm;
  // the size items are left as they are.
  Devmode(context)->pub.dmPaperSize = static_cast<SHORT>(StatusRecordLong(record, 4));
  PutPublicSize(context, ToTenthMm(context, StatusRecordLong(record, 8)), ToTenthMm(context, StatusRecordLong(record, 12)));
}

// Document paper.
int DrvSetStatusPaperSize(SettingsContext* context, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  // Record layout: 0 version, 4 code, 8 width, 12 length, 16 orientation, used from version 2.
  const int v = StatusWorkVersion(id, StatusRecordLong(record, 0));
  if (v < 1 || !VersionAllowed(id, v)) return -1;
  const LONG code = StatusRecordLong(record, 4);
  if (!Valid(context, kItemPaper, code)) return -1;
  // When capability 2 is on and a lock bit is set, a code that would raise the locked alert is
  // refused. The trial value is restored either way.
  if (IsCapabilityOn(context, 2) && IsAnyLockBitSet(context) && DrvValueRaisesAlert(context, kItemPaper, kAlertLocked, code, 1))
    return -1;
  LONG width = StatusRecordLong(record, 8);
  LONG length = StatusRecordLong(record, 12);
  const LONG orient = StatusRecordLong(record, 16);
  if (code == kPaperCustom) {
    // The limits are 0.1 mm whatever the display unit.
    if (!IsCustomSizeInRange(context, ToTenthMm(context, width), ToTenthMm(context, length))) return -1;
    // Orientation is validated, and later stored, only from version 2.
    if (v > 1 && !Valid(context, kItemFreeOrient, orient)) return -1;
  }
  // The paper item is set only after every check passes, so a refusal leaves all size items
  // unchanged.
  if (StatusSetNumberItem(context, kItemPaper, code) != 1) return -1;
  DEVMODEW& pub = Devmode(context)->pub;
  if (code == kPaperCustom) {
    // Stored portrait; the caller sees the sides as stored.
    if (length < width) {
      const LONG t = width;
      width = length;
      length = t;
      // For example, 2970 by 2100 is stored, and written back to the caller, as 2100 by 2970.
      StatusRecordPutLong(record, 8, width);
      StatusRecordPutLong(record, 12, length);
    }
    const LONG widthMm = ToTenthMm(context, width);
    const LONG lengthMm = ToTenthMm(context, length);
    // The flag is 1 when either side exceeds 32760 tenths. Check and get then use the free items
    // instead of the zeroed public fields.
    StatusSetNumberItem(context, kItemShortOver, widthMm > kPublicLimit || lengthMm > kPublicLimit ? 1 : 0);
    PutPublicSize(context, widthMm, lengthMm);
    StatusSetNumberItem(context, kItemFreeWidth, ToDots(context, width));
    StatusSetNumberItem(context, kItemFreeLength, ToDots(context, length));
    // Geometry is recomputed after the free sizes and public fields are in place; the orientation
    // is stored after that.
    DrvRecomputePaperGeometry(context);
    if (v > 1) StatusSetNumberItem(context, kItemFreeOrient, orient);
  } else {
    // Standard papers clear the size bits so that the geometry follows dmPaperSize.
    pub.dmFields = (pub.dmFields & ~kSizeFields) | DM_PAPERSIZE;
  }
  DrvUpdateAfterPaperChange(context);
  return 1;
}

int DrvCheckSetStatusPaperSize(SettingsContext* context, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const int v = StatusWorkVersion(id, StatusRecordLong(record, 0));
  const LONG code = StatusRecordLong(record, 4);
  const DEVMODEW& pub = Devmode(context)->pub;
  if (pub.dmPaperSize != code) return -1;
  if (code != kPaperCustom) return 1;
  const LONG width = StatusRecordLong(record, 8);
  const LONG length = StatusRecordLong(record, 12);
  // The public fields are compared only when they hold the size. The free items are always
  // compared, and the orientation only from version 2.
  if (Item(context, kItemShortOver) == 0 &&
      (pub.dmPaperWidth != ToTenthMm(context, width) || pub.dmPaperLength != ToTenthMm(context, length)))
    return -1;
  if (Item(context, kItemFreeWidth) != ToDots(context, width) || Item(context, kItemFreeLength) != ToDots(context, length))
    return -1;
  if (v >= 2 && Item(context, kItemFreeOrient) != StatusRecordLong(record, 16)) return -1;
  return 1;
}

int DrvGetStatusPaperSize(SettingsContext* context, int id, void* record, int version) {
  const int c = StatusWorkVersion(id, version);
  // A version error is reported before a null record can return the size.
  if (c < 1 || !VersionAllowed(id, c)) {
    DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_VERSION);
    return -1;
  }
  if (!record) return kSize;
  const DEVMODEW& pub = Devmode(context)->pub;
  const LONG code = pub.dmPaperSize;
  LONG width = FromTenthMm(context, pub.dmPaperWidth);
  LONG length = FromTenthMm(context, pub.dmPaperLength);
  // When the flag is set the public fields are zero. Custom sides then come from the free items
  // and user papers from items 916 and 917, while standard papers keep the public fields.
  if (Item(context, kItemShortOver)) {
    if (code == kPaperCustom) {
      width = Shown(context, kItemFreeWidth);
      length = Shown(context, kItemFreeLength);
    } else if (IsUserPaper(code)) {
      width = Shown(context, kItemUserWidth);
      length = Shown(context, kItemUserLength);
    }
  }
  StatusRecordPutLong(record, 4, code);
  StatusRecordPutLong(record, 8, width);
  StatusRecordPutLong(record, 12, length);
  LONG orient = 0;
  // Orientation is reported only from version 2, and only for custom or user papers; otherwise it
  // is 0.
  if (c > 1 && code == kPaperCustom) orient = Item(context, kItemFreeOrient);
  if (c > 1 && IsUserPaper(code)) orient = Item(context, kItemUserSrcOrient);
  StatusRecordPutLong(record, 16, orient);
  return kSize;
}

// Output paper.
int DrvSetStatusOutPaperSize(SettingsContext* context, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  // Same layout as the document record. Custom sides need version 2, and orientation needs version
  // 3.
  const int v = StatusWorkVersion(id, StatusRecordLong(record, 0));
  if (v < 1 || !VersionAllowed(id, v)) return -1;
  const LONG code = StatusRecordLong(record, 4);
  if (!Valid(context, kItemOutPaper, code)) return -1;
  const LONG orient = StatusRecordLong(record, 16);
  LONG width = 0;
  LONG length = 0;
  // "Same as document" skips the model checks; every other code must pass MdlCheckItemValueByItem.
  if (code != kOutSameAsDocument) {
    if (MdlCheckItemValueByItem(nullptr, kItemOutPaper, static_cast<ULONG>(code), context) != 1) return -1;
    if (code == kOutCustom) {
      if (v < 2) return -1;
      // Custom sides are converted from display units before the model checks them.
      width = ToDots(context, StatusRecordLong(record, 8));
      length = ToDots(context, StatusRecordLong(record, 12));
      if (MdlCheckItemValueByItem(nullptr, kItemPrintWidth, static_cast<ULONG>(width), context) != 1 ||
          MdlCheckItemValueByItem(nullptr, kItemPrintLength, static_cast<ULONG>(length), context) != 1)
        return -1;
      if (v > 2 && !Valid(context, kItemPrintOrient, orient)) return -1;
    }
  }
  // The output item is set before the sizes, and the orientation is stored after the geometry.
  if (StatusSetNumberItem(context, kItemOutPaper, code) != 1) return -1;
  if (code == kOutCustom) {
    StatusSetNumberItem(context, kItemPrintWidth, width);
    StatusSetNumberItem(context, kItemPrintLength, length);
    DrvRecomputePaperGeometry(context);
    if (v > 2) StatusSetNumberItem(context, kItemPrintOrient, orient);
  }
  DrvUpdateAfterPaperChange(context);
  return 1;
}

int DrvCheckSetStatusOutPaperSize(SettingsContext* context, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const int v = StatusWorkVersion(id, StatusRecordLong(record, 0));
  const LONG code = StatusRecordLong(record, 4);
  if (Item(context, kItemOutPaper) != code) return -1;
  // For other codes, or a version 1 record, only the code is compared. Custom sides are compared
  // in display units through Shown.
  if (code != kOutCustom || v < 2) return 1;
  if (StatusRecordLong(record, 8) != Shown(context, kItemPrintWidth) ||
      StatusRecordLong(record, 12) != Shown(context, kItemPrintLength))
    return -1;
  if (v >= 3 && StatusRecordLong(record, 16) != Item(context, kItemPrintOrient)) return -1;
  return 1;
}

int DrvGetStatusOutPaperSize(SettingsContext* context, int id, void* record, int version) {
  const int c = StatusWorkVersion(id, version);
  if (c < 1 || !VersionAllowed(id, c)) {
    DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_VERSION);
    return -1;
  }
  if (!record) return kSize;
  const LONG code = Item(context, kItemOutPaper);
  // A custom output cannot be described in a version 1 record, so the get fails with a version
  // error.
  if (code == kOutCustom && c < 2) {
    DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_VERSION);
    return -1;
  }
  StatusRecordPutLong(record, 4, code);
  StatusRecordPutLong(record, 16, 0);
  // A version 1 record carries only the code, with orientation 0.
  if (c <= 1) return kSize;
  const DEVMODEW& pub = Devmode(context)->pub;
  LONG width = 0;
  LONG length = 0;
  // "Same as document" reports the document's sides by the same over-limit rules as the document
  // get.
  if (code == kOutSameAsDocument) {
    width = FromTenthMm(context, pub.dmPaperWidth);
    length = FromTenthMm(context, pub.dmPaperLength);
    if (Item(context, kItemShortOver) && pub.dmPaperSize == kPaperCustom) {
      width = Shown(context, kItemFreeWidth);
      length = Shown(context, kItemFreeLength);
    } else if (Item(context, kItemShortOver) && IsUserPaper(pub.dmPaperSize)) {
      width = Shown(context, kItemUserWidth);
      length = Shown(context, kItemUserLength);
    }
  } else if (code == kOutCustom) {
    width = Shown(context, kItemPrintWidth);
    length = Shown(context, kItemPrintLength);
    if (c > 2) StatusRecordPutLong(record, 16, Item(context, kItemPrintOrient));
  } else if (IsUserPaper(code)) {
    width = Shown(context, kItemUserWidth);
    length = Shown(context, kItemUserLength);
    if (c > 2) StatusRecordPutLong(record, 16, Item(context, kItemUserOrient));
  } else {
    // Standard papers take the model's extent in 0.1 mm, converted to dots at 1200 dpi and then to
    // display units. Without an extent both sides stay 0.
    SIZE extent = {};
    if (MdlGetPaperExtent(context, &extent, kItemOutPaper)) {
      width = static_cast<LONG>(ItemLengthToDisplay(context, 0, static_cast<LONG>(TenthMmToDots(static_cast<UINT>(extent.cx), 1200))));
      length = static_cast<LONG>(ItemLengthToDisplay(context, 0, static_cast<LONG>(TenthMmToDots(static_cast<UINT>(extent.cy), 1200))));
    }
  }
  StatusRecordPutLong(record, 8, width);
  StatusRecordPutLong(record, 12, length);
  return kSize;
}
