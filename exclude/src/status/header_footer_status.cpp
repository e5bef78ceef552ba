// Statuses 47 (header and footer) and 55 (copy protection): whole groups of
// items in one record, every field checked before anything is written, the
// font an installed TrueType face, and read back field by field after the set.
#include <cstddef>
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_table.h"
#include "api/status_handlers.h"
#include "api/status_table.h"
#include "items/item_shared.h"
#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "settings/cond_eval.h"
#include "settings/item_access.h"
#include "settings/value_checks.h"
#include "status/status_records.h"
#include "status/switch_status.h"

namespace {

// Status 47.
constexpr int kHfStatus = 47;
// The switches of date, page and string are 100, 101 and 102: kItemDateOn + element.
constexpr WORD kItemDateOn = 100;
constexpr WORD kItemOrder = 103;
// Element e (0 date, 1 page, 2 string) has its position item at 108+2e and its second item at
// 109+2e. The string's second item is therefore 113, stored at record offset 44+16+4 = 64, which
// is kHfForm.
constexpr WORD kItemDatePosition = 108;
constexpr WORD kItemText = 114;
constexpr WORD kItemFace = 115;
constexpr WORD kItemPoint = 116;
constexpr WORD kItemMarginSwitch = 67;
constexpr int kMarginStatus = 18;
// This capability gates the order item. While it is off, order is neither checked, set, compared
// nor reported.
constexpr int kCapOrder = 79;
// Keeps flag bits 0 to 2, one per element. Higher bits are dropped and written back cleared.
constexpr DWORD kElementMask = 7;
constexpr LONG kFormFixedText = 2;
constexpr int kHfVersion2 = 2;

// A text field in the record, given as a byte offset and a width. The width bounds both the fit
// check on set and the compare on check.
struct HfField {
  size_t offset;
  size_t width;
};
constexpr size_t kHfFlags = 4;
constexpr HfField kHfFace = {8, 32};
constexpr size_t kHfPoint = 40;
constexpr size_t kHfFirstPair = 44;  // date, page, string: position and form each
constexpr HfField kHfText = {68, 33};
constexpr size_t kHfOrder = 104;
constexpr size_t kHfForm = 64;

// Status 55.
constexpr WORD kItemCopyProtect = 79;
constexpr WORD kItemColor = 512;
constexpr WORD kItemDensity = 513;
constexpr WORD kItemSwitchPattern = 514;
constexpr WORD kItemCopyGuard = 515;
constexpr WORD kItemMaskOn = 516;
constexpr WORD kItemOutline = 517;
constexpr WORD kItemWhiteBack = 518;
constexpr WORD kItemRepeat = 519;
constexpr WORD kItemReverse = 520;
constexpr WORD kItemMask = 522;
constexpr WORD kItemPosition = 523;
constexpr WORD kItemCpText = 524;
constexpr WORD kItemCpFace = 525;
constexpr WORD kItemStyle = 526;
constexpr WORD kItemCpPoint = 527;
constexpr WORD kItemAngle = 528;
constexpr WORD kItemPitch = 529;
// The size reported by the get handler, with or without a buffer.
constexpr int kCpRecordSize = 172;
constexpr size_t kCpMode = 4;
constexpr size_t kCpColor = 8;
constexpr size_t kCpDensity = 12;
constexpr size_t kCpMask = 16;
constexpr size_t kCpSwitch = 20;
constexpr HfField kCpText = {24, 65};
// The field has 35 bytes but the item 32: a face ends within 32.
constexpr HfField kCpFace = {89, 32};
constexpr size_t kCpPoint = 124;
constexpr size_t kCpStyle = 128;
constexpr size_t kCpAngle = 132;
constexpr size_t kCpPosition = 136;
constexpr size_t kCpPitch = 140;
constexpr size_t kCpReverse = 144;
constexpr size_t kCpOutline = 148;
// The full byte span cleared for the face on get; only the first 32 bytes are written.
constexpr size_t kCpFaceField = 35;
// The position value that the position item rejects and that selects the repeat, pitch and reverse
// items instead.
constexpr LONG kPositionRepeat = 64;
constexpr LONG kOutline = 3;
// An outline value of 255 maps to the white-background item, 3 maps to the outline item, and 0
// clears both.
constexpr LONG kWhiteBackground = 255;

LONG Read(const void* record, size_t offset) { return StatusRecordLong(record, offset); }
void Write(void* record, size_t offset, LONG value) { StatusRecordPutLong(record, offset, value); }
// Numbers only ever go in as numbers.
void Put(SettingsContext* c, WORD item, LONG value) { StatusSetNumberItem(c, item, value); }
// Truncates the 64-bit item value to LONG so it compares directly with record fields.
LONG Get(SettingsContext* c, WORD item) { return static_cast<LONG>(ItemGet(c, item, nullptr)); }
// Both -1 and 0 count as off, so a failed query disables the capability.
int CapOn(SettingsContext* c, int cap) {
  const int answer = DrvGetCapsCore(DrvApiHandleOf(c), cap, nullptr);
  return answer != -1 && answer != 0;
}
void SetError(SettingsContext* c, int code) { DrvSetLastErrorCode(DrvApiHandleOf(c), code); }

// Lowest API level of a record version of status 47: 0 none, 1 and 2 from
// the version table, above 2 as 2.
DWORD HfVersionLevel(int version) {
  for (const DrvStatusVersionGroup& group : g_drvStatusVersionGroups) {
    if (group.status != kHfStatus) continue;
    // Versions above 2 use the version-2 row. For example, version 5 reads entry first+2, and
    // version 0 reads first+0.
    return DrvStatusVersionTable[group.first + (version > kHfVersion2 ? kHfVersion2 : version)].level;
  }
  // Returns 0 when no group belongs to status 47, so every API level passes the comparison.
  return 0;
}

// The numeric range of the item's model value list, unsigned.
int InRange(SettingsContext* c, WORD item, LONG value) {
  if (!(MdlGetItemType(item, c) & MDL_TYPE_NUMERIC)) return 0;
  const auto* range = static_cast<const NumericRange*>(MdlGetValueList(item, c, nullptr));
  if (!range) return 0;
  // The comparison is unsigned, so a negative record value such as -1 becomes 0xFFFFFFFF before it
  // meets the bounds.
  const ULONG v = static_cast<ULONG>(value);
  return v >= static_cast<ULONG>(range->minimum) && v <= static_cast<ULONG>(range->maximum);
}

// The item's text equals the record's field, byte for byte.
int TextEquals(SettingsContext* c, WORD item, const void* r, HfField field) {
  // The buffer is sized to the widest field, 65 bytes, so it holds any of the four text fields.
  char text[kCpText.width] = {};
  if (!StatusPutItemText(c, item, text, 0, field.width, 0)) return 0;
  // strncmp stops at the first NUL, so bytes after the end of the text are not compared.
  return strncmp(text, static_cast<const char*>(r) + field.offset, field.width) == 0;
}

int TextEmpty(SettingsContext* c, WORD item) {
  // Only the first character is fetched; the text counts as empty when it begins with NUL.
  WCHAR text[2] = {};
  ItemGetString(c, ItemFind(c, item), text, 2);
  return text[0] == 0;
}

void ClearText(SettingsContext* c, WORD item) {
  // Only an existing text item is cleared; an unknown or non-text item is left alone.
  if (ItemRecord* row = ItemFind(c, item); row && ItemIsText(row)) ItemSetString(c, row, u"");
}

// A field already known to end inside its width.
const char* Text(const void* r, HfField field) { return static_cast<const char*>(r) + field.offset; }

// A face: not empty (-1), an installed TrueType face (else error 8).
int FaceUsable(SettingsContext* c, const char* face) {
  if (!face[0]) return 0;
  if (!IsTrueTypeFontInstalled(c, face)) {
    SetError(c, ZELM_ERR_NOT_TRUETYPE);
    return 0;
  }
  return 1;
}

// Status 47: margin switch (when the status has one) not disabled; a
// missing descriptor passes.
int HfMarginFree(SettingsContext* c) {
  // If status 18 has no switch, there is nothing that could disable the margin.
  if (DrvFindStatusSwitch(kMarginStatus, nullptr) == 0) return 1;
  const ItemDescriptor* d = DrvItemDescriptor(kItemMarginSwitch, c);
  // Refused only when option 0 of the margin switch is reported disabled, with the result exactly
  // 1.
  return !d || CondIsOptionDisabled(d, 0, c) != 1;
}

int HfVersion(const void* record) {
  const LONG version = Read(record, 0);
  // Any version of 2 or more reads as 2; 1, 0 and negatives read as 1. This clamped value picks
  // the fields, while the set checks the raw value against the API level.
  return version >= kHfVersion2 ? kHfVersion2 : 1;
}

}  // namespace

int DrvSetStatusHeaderFooter(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG asked = Read(r, 0);
  // A negative version is refused. The raw value, not the clamped one, is checked against the
  // current API level.
  if (asked < 0 || static_cast<DWORD>(DrvCurrentApiLevel()) < HfVersionLevel(asked)) return -1;
  const int version = HfVersion(r);
  if (!HfMarginFree(c)) return -1;
  const DWORD flags = static_cast<DWORD>(Read(r, kHfFlags)) & kElementMask;
  // Written back whatever follows.
  Write(r, kHfFlags, static_cast<LONG>(flags));
  // First pass: validate the position and second item of each flagged element. Nothing has been
  // written yet except the cleaned flags in the record.
  for (int e = 0; e < 3; ++e) {
    if (!(flags & (1u << e))) continue;
    const WORD positionItem = static_cast<WORD>(kItemDatePosition + 2 * e);
    const size_t at = kHfFirstPair + 8 * static_cast<size_t>(e);
    if (!DrvValueValid(c, positionItem, Read(r, at)) || !DrvValueValid(c, static_cast<WORD>(positionItem + 1), Read(r, at + 4))) return -1;
  }
  // Text matters only when the string element (bit 2) is on and its form is fixed text. It must
  // then fit the item and be non-empty.
  const int fixedText = (flags & 4) && Read(r, kHfForm) == kFormFixedText;
  if (fixedText && (!StatusTextFits(c, kItemText, r, kHfText.offset, kHfText.width) ||
                    StatusTextLength(r, kHfText.offset, kHfText.width) == 0))
    return -1;
  const int capOrder = version >= kHfVersion2 && CapOn(c, kCapOrder);
  // Face, point and order are shared by all elements, so they are checked only if at least one
  // element is on.
  if (flags) {
    if (!StatusTextFits(c, kItemFace, r, kHfFace.offset, kHfFace.width) || !FaceUsable(c, Text(r, kHfFace))) return -1;
    if (!DrvValueValid(c, kItemPoint, Read(r, kHfPoint))) return -1;
    if (capOrder && !DrvValueValid(c, kItemOrder, Read(r, kHfOrder))) return -1;
  }
  // Second pass, which writes. An unflagged element has its switch cleared but keeps its stored
  // position and second item.
  for (int e = 0; e < 3; ++e) {
    const WORD onItem = static_cast<WORD>(kItemDateOn + e);
    if (!(flags & (1u << e))) {
      Put(c, onItem, 0);
      continue;
    }
    const WORD positionItem = static_cast<WORD>(kItemDatePosition + 2 * e);
    const size_t at = kHfFirstPair + 8 * static_cast<size_t>(e);
    Put(c, onItem, 1);
    Put(c, positionItem, Read(r, at));
    Put(c, static_cast<WORD>(positionItem + 1), Read(r, at + 4));
  }
  // This text set can still fail after the switches above have already been written.
  if (fixedText && StatusSetTextItem(c, kItemText, r, kHfText.offset, kHfText.width) != 1) return -1;
  if (flags) {
    // The margin switch is turned on only when status 18 has a switch.
    if (DrvFindStatusSwitch(kMarginStatus, nullptr)) Put(c, kItemMarginSwitch, 1);
    if (StatusSetTextItem(c, kItemFace, r, kHfFace.offset, kHfFace.width) != 1) return -1;
    Put(c, kItemPoint, Read(r, kHfPoint));
    if (capOrder) Put(c, kItemOrder, Read(r, kHfOrder));
  }
  return 1;
}

int DrvCheckSetStatusHeaderFooter(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const int version = HfVersion(r);
  const DWORD flags = static_cast<DWORD>(Read(r, kHfFlags)) & kElementMask;
  for (int e = 0; e < 3; ++e) {
    const int on = (flags >> e) & 1;
    // Each switch must equal its flag bit. For example, flags 5 means date and string on and page
    // off.
    if (Get(c, static_cast<WORD>(kItemDateOn + e)) != on) return -1;
    if (!on) continue;
    const WORD positionItem = static_cast<WORD>(kItemDatePosition + 2 * e);
    const size_t at = kHfFirstPair + 8 * static_cast<size_t>(e);
    if (Get(c, positionItem) != Read(r, at) || Get(c, static_cast<WORD>(positionItem + 1)) != Read(r, at + 4)) return -1;
  }
  if ((flags & 4) && Read(r, kHfForm) == kFormFixedText && !TextEquals(c, kItemText, r, kHfText))
    return -1;
  if (flags) {
    if (!TextEquals(c, kItemFace, r, kHfFace)) return -1;
    if (Get(c, kItemPoint) != Read(r, kHfPoint)) return -1;
  }
  // Order is compared whenever the version is 2 and the capability is on, even with no element
  // flagged.
  if (version >= kHfVersion2 && CapOn(c, kCapOrder) && Get(c, kItemOrder) != Read(r, kHfOrder)) return -1;
  return 1;
}

int DrvGetStatusHeaderFooter(SettingsContext* c, int, void* r, int version) {
  // A version is refused exactly as in the set, but here the failure also records an error code.
  if (version < 0 || static_cast<DWORD>(DrvCurrentApiLevel()) < HfVersionLevel(version)) {
    SetError(c, ZELM_ERR_VERSION);
    return -1;
  }
  // Version 0 has size 0; any other version takes its size from the table. A null record returns
  // only the size.
  const int size = version == 0 ? 0 : static_cast<int>(DrvStatusVersionLookup(kHfStatus, version)->size);
  if (!r) return size;
  LONG flags = 0;
  for (int e = 0; e < 3; ++e)
    if (Get(c, static_cast<WORD>(kItemDateOn + e))) flags |= 1 << e;
  Write(r, kHfFlags, flags);
  // Writes six LONGs from offset 44: position then second item for date, page and string in turn.
  for (int i = 0; i < 6; ++i) Write(r, kHfFirstPair + 4 * static_cast<size_t>(i), Get(c, static_cast<WORD>(kItemDatePosition + i)));
  // Each text field is cleared first, so text shorter than the width leaves zero bytes behind it.
  StatusClearField(r, kHfText.offset, kHfText.width);
  StatusPutItemText(c, kItemText, r, kHfText.offset, kHfText.width, 0);
  StatusClearField(r, kHfFace.offset, kHfFace.width);
  StatusPutItemText(c, kItemFace, r, kHfFace.offset, kHfFace.width, 0);
  Write(r, kHfPoint, Get(c, kItemPoint));
  if (version >= kHfVersion2) Write(r, kHfOrder, CapOn(c, kCapOrder) ? Get(c, kItemOrder) : 0);
  return size;
}

int DrvSetStatusCopyProtect(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG mode = Read(r, kCpMode);
  const int hasSwitch = DrvFindStatusSwitch(55, nullptr) != 0;
  // With the status switch present, mode 0 turns protection off and touches no other item.
  if (hasSwitch && mode == 0) {
    Put(c, kItemCopyProtect, 0);
    return 1;
  }
  // Before any check: a refusal is rolled back by the pipeline.
  Put(c, kItemCopyProtect, 1);
  // Mode 1 sets the guard and empties the text, which is the combination the get reports back as
  // mode 1.
  if (mode == 1) {
    Put(c, kItemCopyGuard, 1);
    ClearText(c, kItemCpText);
    return 1;
  }
  // Only modes 2 and 3 go on. Mode 0 without a status switch is refused here, after protection was
  // set.
  if (mode != 2 && mode != 3) return -1;
  if (mode == 2) {
    // Color, density, mask and switch pattern are checked, and later written, only in mode 2. A
    // mask of 0 means no mask and skips its check.
    if (!DrvValueValid(c, kItemColor, Read(r, kCpColor)) || !DrvValueValid(c, kItemDensity, Read(r, kCpDensity))) return -1;
    if (Read(r, kCpMask) != 0 && !DrvValueValid(c, kItemMask, Read(r, kCpMask))) return -1;
    if (Read(r, kCpSwitch) != 0 && Read(r, kCpSwitch) != 1) return -1;
  }
  if (!StatusTextFits(c, kItemCpText, r, kCpText.offset, kCpText.width)) return -1;
  if (!StatusTextFits(c, kItemCpFace, r, kCpFace.offset, kCpFace.width) || !FaceUsable(c, Text(r, kCpFace))) return -1;
  if (!InRange(c, kItemCpPoint, Read(r, kCpPoint)) || !DrvValueValid(c, kItemStyle, Read(r, kCpStyle))) return -1;
  const LONG position = Read(r, kCpPosition);
  // A position the item rejects is taken as repeat, and only 64 is allowed. Pitch must then be in
  // range and reverse must be 0 or 1.
  const int repeat = !DrvValueValid(c, kItemPosition, position);
  if (repeat && position != kPositionRepeat) return -1;
  if (repeat && (!InRange(c, kItemPitch, Read(r, kCpPitch)) || (Read(r, kCpReverse) != 0 && Read(r, kCpReverse) != 1)))
    return -1;
  // The angle applies to repeat and to position 0; every other position stores angle 0.
  const int angled = repeat || position == 0;
  if (angled && !InRange(c, kItemAngle, Read(r, kCpAngle))) return -1;
  const LONG outline = Read(r, kCpOutline);
  if (outline != 0 && outline != kOutline && outline != kWhiteBackground) return -1;

  // a.
  Put(c, kItemCopyGuard, mode == 3 ? 1 : 0);
  if (StatusSetTextItem(c, kItemCpText, r, kCpText.offset, kCpText.width) != 1) return -1;
  // b.
  if (mode == 2) {
    Put(c, kItemColor, Read(r, kCpColor));
    Put(c, kItemDensity, Read(r, kCpDensity));
    if (Read(r, kCpMask) != 0) {
      Put(c, kItemMaskOn, 1);
      Put(c, kItemMask, Read(r, kCpMask));
    } else {
      Put(c, kItemMaskOn, 0);
    }
    Put(c, kItemSwitchPattern, Read(r, kCpSwitch));
    // White background is stored only here, in mode 2, and it clears the outline item.
    if (outline == kWhiteBackground) {
      Put(c, kItemWhiteBack, 1);
      Put(c, kItemOutline, 0);
    }
  }
  // c.
  if (repeat) {
    Put(c, kItemRepeat, 1);
    Put(c, kItemReverse, Read(r, kCpReverse));
    Put(c, kItemPitch, Read(r, kCpPitch));
  } else {
    Put(c, kItemPosition, position);
    Put(c, kItemRepeat, 0);
  }
  // d.
  Put(c, kItemAngle, angled ? Read(r, kCpAngle) : 0);
  // e.
  if (outline == kOutline) {
    Put(c, kItemOutline, 1);
    Put(c, kItemWhiteBack, 0);
  } else if (outline == 0) {
    Put(c, kItemOutline, 0);
    Put(c, kItemWhiteBack, 0);
  }
  // f.
  if (StatusSetTextItem(c, kItemCpText, r, kCpText.offset, kCpText.width) != 1 ||
      StatusSetTextItem(c, kItemCpFace, r, kCpFace.offset, kCpFace.width) != 1)
    return -1;
  // Point and style come last, after both texts were stored.
  Put(c, kItemCpPoint, Read(r, kCpPoint));
  Put(c, kItemStyle, Read(r, kCpStyle));
  return 1;
}

int DrvCheckSetStatusCopyProtect(SettingsContext* c, int, void* r, BYTE*, int) {
  // Without the status switch the check fails for every record, including mode 0.
  if (!r || DrvFindStatusSwitch(55, nullptr) == 0) return -1;
  const LONG mode = Read(r, kCpMode);
  if (mode == 0) return 1;
  if (Get(c, kItemCopyProtect) == 0) return -1;
  const int textEmpty = TextEmpty(c, kItemCpText);
  // Mode 1 passes only with the guard on and the text empty.
  if (mode == 1) return Get(c, kItemCopyGuard) != 0 && textEmpty ? 1 : -1;
  if (mode == 3 && Get(c, kItemCopyGuard) == 0) return -1;
  if ((mode == 2 || mode == 3) && textEmpty) return -1;
  const LONG outline = Read(r, kCpOutline);
  if (mode == 2) {
    if (Get(c, kItemColor) != Read(r, kCpColor) || Get(c, kItemDensity) != Read(r, kCpDensity) ||
        Get(c, kItemSwitchPattern) != Read(r, kCpSwitch))
      return -1;
    // With a mask of 0 the mask switch must be off; otherwise the stored mask must equal the
    // record's.
    if (Read(r, kCpMask) != 0 ? Get(c, kItemMask) != Read(r, kCpMask) : Get(c, kItemMaskOn) != 0) return -1;
    if (outline == kWhiteBackground && Get(c, kItemWhiteBack) == 0) return -1;
  }
  const LONG position = Read(r, kCpPosition);
  if (position == kPositionRepeat) {
    // Reverse is compared as a boolean, so a stored 1 matches any nonzero record value.
    if (Get(c, kItemRepeat) == 0 || (Get(c, kItemReverse) != 0) != (Read(r, kCpReverse) != 0) ||
        Get(c, kItemPitch) != Read(r, kCpPitch))
      return -1;
  } else if (Get(c, kItemPosition) != position) {
    return -1;
  }
  // The angle is compared only where the set stored it, that is for repeat or position 0.
  if ((position == kPositionRepeat || position == 0) && Get(c, kItemAngle) != Read(r, kCpAngle)) return -1;
  if (outline == kOutline && (Get(c, kItemWhiteBack) != 0 || Get(c, kItemOutline) == 0)) return -1;
  if (outline == 0 && (Get(c, kItemWhiteBack) != 0 || Get(c, kItemOutline) != 0)) return -1;
  if (!TextEquals(c, kItemCpText, r, kCpText) || !TextEquals(c, kItemCpFace, r, kCpFace))
    return -1;
  return Get(c, kItemCpPoint) == Read(r, kCpPoint) && Get(c, kItemStyle) == Read(r, kCpStyle) ? 1 : -1;
}

int DrvGetStatusCopyProtect(SettingsContext* c, int, void* r, int) {
  // Capability 84 gates the get. Without it the handler returns -1, even when only the size is
  // asked for.
  if (!CapOn(c, 84)) return -1;
  if (!r) return kCpRecordSize;
  const int textEmpty = TextEmpty(c, kItemCpText);
  LONG mode = 0;
  // The mode is derived from three items. Protection off gives 0. With the guard on, empty text
  // gives 1 and text gives 3. With the guard off, text gives 2 and empty text gives 0.
  if (Get(c, kItemCopyProtect) != 0) mode = Get(c, kItemCopyGuard) != 0 ? (textEmpty ? 1 : 3) : (textEmpty ? 0 : 2);
  Write(r, kCpMode, mode);
  Write(r, kCpColor, Get(c, kItemColor));
  Write(r, kCpDensity, Get(c, kItemDensity));
  Write(r, kCpMask, Get(c, kItemMaskOn) != 0 ? Get(c, kItemMask) : 0);
  Write(r, kCpSwitch, Get(c, kItemSwitchPattern));
  // When repeat is on, the position reports 64 instead of the position item.
  Write(r, kCpPosition, Get(c, kItemRepeat) != 0 ? kPositionRepeat : Get(c, kItemPosition));
  Write(r, kCpReverse, Get(c, kItemReverse));
  Write(r, kCpPitch, Get(c, kItemPitch));
  // Outline wins when both items are set; white background alone reports 255, and neither reports
  // 0.
  Write(r, kCpOutline, Get(c, kItemOutline) != 0 ? kOutline : Get(c, kItemWhiteBack) != 0 ? kWhiteBackground : 0);
  StatusClearField(r, kCpText.offset, kCpText.width);
  StatusPutItemText(c, kItemCpText, r, kCpText.offset, kCpText.width, 0);
  // The whole field is cleared; the face ends within the item's 32 bytes.
  StatusClearField(r, kCpFace.offset, kCpFaceField);
  // The face is written within its 32-byte item width, inside the 35 bytes just cleared.
  StatusPutItemText(c, kItemCpFace, r, kCpFace.offset, kCpFace.width, 0);
  Write(r, kCpPoint, Get(c, kItemCpPoint));
  Write(r, kCpStyle, Get(c, kItemStyle));
  Write(r, kCpAngle, Get(c, kItemAngle));
  return kCpRecordSize;
}
