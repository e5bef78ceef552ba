// Single-value statuses: the enumerated ones (one item, some with a public
// device-mode field), the job actions, the user ID and the paper rotation.
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/status_handlers.h"
#include "api/status_table.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "model/mdl_lexer.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "plugins/job_info_client.h"
#include "settings/value_checks.h"
#include "status/status_records.h"

namespace {

// The size reported by every single-value getter and by the paper rotation getter.
constexpr int kValueSize = 32;
// The size of the user ID record; its flags word lies at 8 and its 9-byte text at 12.
constexpr int kUserIdSize = 392;
constexpr size_t kValue = 4;
constexpr size_t kUserIdFlags = 8;
constexpr size_t kUserIdText = 12;
constexpr size_t kUserIdWidth = 9;
constexpr WORD kItemUserId = 202;
constexpr WORD kItemPrnMethod = 209;
constexpr DWORD kJobUserId = 0x8;
constexpr WORD kItemRotation = 194;
constexpr WORD kItemRotationMode = 602;
constexpr WORD kItemNupLayout = 679;
constexpr WORD kItemBookLayout = 680;

LONG Item(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }

int Valid(SettingsContext* context, WORD item, LONG value) {
  return IsItemValueValid(item, static_cast<ULONGLONG>(static_cast<ULONG>(value)), context) == kValueValid;
}

// Sets one item from the record's value; dmFields gains `field` (0: none).
int SetValue(SettingsContext* context, const void* record, WORD item, DWORD field) {
  if (!record) return -1;
  const LONG value = StatusRecordLong(record, kValue);
  if (!Valid(context, item, value)) return -1;
  if (StatusSetNumberItem(context, item, value) != 1) return -1;
  // The bit is set in the public device-mode part of the item areas only after the item itself was
  // stored.
  if (field) reinterpret_cast<DriverDevmode*>(GetItemAreas(context)->bytes)->pub.dmFields |= field;
  return 1;
}

int CheckValue(SettingsContext* context, const void* record, WORD item) {
  if (!record) return -1;
  return Item(context, item) == StatusRecordLong(record, kValue) ? 1 : -1;
}

// The size is returned even for a null record, which serves as the size query.
int GetValue(SettingsContext* context, void* record, WORD item) {
  if (record) StatusRecordPutLong(record, kValue, Item(context, item));
  return kValueSize;
}

int SetAction(SettingsContext* context, const void* record, WORD item) {
  if (SetValue(context, record, item, 0) != 1) return -1;
  // The action is written only after SetValue has validated and stored the item.
  DrvWriteActionItem(context, item);
  return 1;
}

// The level a record version needs; a version the table lacks needs none.
int VersionAllowed(int id, int version) {
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(id, version);
  // A missing row is accepted here, unlike in the print method file.
  return !row || DrvCurrentApiLevel() >= static_cast<int>(row->level);
}

}  // namespace

// Each status maps to one item. Only input tray, color, orientation and copies also set a dmFields
// bit.
int DrvSetStatusInputTray(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 13, DM_DEFAULTSOURCE); }
int DrvCheckSetStatusInputTray(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 13); }
int DrvGetStatusInputTray(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 13); }
int DrvSetStatusMediaType(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 54, 0); }
int DrvCheckSetStatusMediaType(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 54); }
int DrvGetStatusMediaType(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 54); }
int DrvSetStatusOutputTray(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 53, 0); }
int DrvCheckSetStatusOutputTray(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 53); }
int DrvGetStatusOutputTray(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 53); }
int DrvSetStatusColor(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 15, DM_COLOR); }
int DrvCheckSetStatusColor(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 15); }
int DrvGetStatusColor(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 15); }
int DrvSetStatusOrientation(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 7, DM_ORIENTATION); }
int DrvCheckSetStatusOrientation(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 7); }
int DrvGetStatusOrientation(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 7); }
int DrvSetStatusCopies(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 12, DM_COPIES); }
int DrvCheckSetStatusCopies(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 12); }
int DrvGetStatusCopies(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 12); }
int DrvSetStatusOutputDirection(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 183, 0); }
int DrvCheckSetStatusOutputDirection(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 183); }
int DrvGetStatusOutputDirection(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 183); }
int DrvSetStatusOutputOrderly(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 184, 0); }
int DrvCheckSetStatusOutputOrderly(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 184); }
int DrvGetStatusOutputOrderly(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 184); }
int DrvSetStatusWhitePaper(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 187, 0); }
int DrvCheckSetStatusWhitePaper(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 187); }
int DrvGetStatusWhitePaper(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 187); }
int DrvSetStatusEmulation(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 201, 0); }
int DrvCheckSetStatusEmulation(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 201); }
int DrvGetStatusEmulation(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 201); }
int DrvSetStatusPrintArea(SettingsContext* c, int, void* r, BYTE*, int) { return SetValue(c, r, 173, 0); }
int DrvCheckSetStatusPrintArea(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 173); }
int DrvGetStatusPrintArea(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 173); }

// Job actions: the action word is stored at once under "zdmAction".
int DrvSetStatusActionMarge(SettingsContext* c, int, void* r, BYTE*, int) {
  // The merge action is refused unless IsCompanionToolInstalled(2, c) answers true.
  if (!IsCompanionToolInstalled(2, c)) return -1;
  return SetAction(c, r, 215);
}
int DrvCheckSetStatusActionMarge(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 215); }
int DrvGetStatusActionMarge(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 215); }
int DrvSetStatusActionProof(SettingsContext* c, int, void* r, BYTE*, int) { return SetAction(c, r, 212); }
int DrvCheckSetStatusActionProof(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 212); }
int DrvGetStatusActionProof(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 212); }
int DrvSetStatusActionSecurity(SettingsContext* c, int, void* r, BYTE*, int) { return SetAction(c, r, 211); }
int DrvCheckSetStatusActionSecurity(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 211); }
int DrvGetStatusActionSecurity(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 211); }
int DrvSetStatusActionStored(SettingsContext* c, int, void* r, BYTE*, int) { return SetAction(c, r, 213); }
int DrvCheckSetStatusActionStored(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 213); }
int DrvGetStatusActionStored(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 213); }
int DrvSetStatusActionOverlay(SettingsContext* c, int, void* r, BYTE*, int) { return SetAction(c, r, 217); }
int DrvCheckSetStatusActionOverlay(SettingsContext* c, int, void* r, BYTE*, int) { return CheckValue(c, r, 217); }
int DrvGetStatusActionOverlay(SettingsContext* c, int, void* r, int) { return GetValue(c, r, 217); }

// User ID: letters and digits; required by the print methods 1 and 2.
int DrvSetStatusUserId(SettingsContext* context, int, void* record, BYTE*, int) {
  if (!record) return -1;
  // The text must end within 9 bytes, so the longest user ID is 8 characters.
  const int length = StatusTextLength(record, kUserIdText, kUserIdWidth);
  if (length < 0) return -1;
  const char* text = static_cast<const char*>(record) + kUserIdText;
  if (length > 0 && !StrIsAlnum(text)) return -1;
  const LONG method = Item(context, kItemPrnMethod);
  // An empty ID is refused while the print method item holds 1 or 2, the methods that require one.
  if (length == 0 && (method == 1 || method == 2)) return -1;
  if (StatusSetTextItem(context, kItemUserId, record, kUserIdText, kUserIdWidth) != 1) return -1;
  // The item is set first, so JcStoreValues forwards the new ID.
  JcStoreValues(context, kJobUserId);
  return 1;
}

int DrvGetStatusUserId(SettingsContext* context, int, void* record, int) {
  if (!record) return kUserIdSize;
  // The flags word starts at 0 and becomes 1 only when a non-empty ID that fits was copied.
  StatusRecordPutLong(record, kUserIdFlags, 0);
  StatusClearField(record, kUserIdText, kUserIdWidth);
  JcFetchValues(context, kJobUserId);
  if (StatusPutItemText(context, kItemUserId, record, kUserIdText, kUserIdWidth, 1))
    StatusRecordPutLong(record, kUserIdFlags, 1);
  return kUserIdSize;
}

// Paper rotation: version 2 adds the rotation mode, version 3 the N-up and
// booklet layouts used with rotation mode 1.
int DrvSetStatusPaperRotation(SettingsContext* context, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const int v = StatusWorkVersion(id, StatusRecordLong(record, 0));
  if (v < 1 || !VersionAllowed(id, v)) return -1;
  const LONG rotation = StatusRecordLong(record, 4);
  // Version 1 carries only the rotation.
  if (v == 1) {
    if (!Valid(context, kItemRotation, rotation)) return -1;
    return StatusSetNumberItem(context, kItemRotation, rotation);
  }
  const LONG mode = StatusRecordLong(record, 8);
  if (!Valid(context, kItemRotationMode, mode)) return -1;
  // Mode 2 stores the rotation before the mode; the other modes leave the rotation untouched.
  if (mode == 2) {
    if (!Valid(context, kItemRotation, rotation)) return -1;
    if (StatusSetNumberItem(context, kItemRotation, rotation) != 1) return -1;
    return StatusSetNumberItem(context, kItemRotationMode, mode);
  }
  // Version 2 stores the mode alone. Version 3 with a mode other than 1 returns 1 and changes
  // nothing.
  if (v == 2) return StatusSetNumberItem(context, kItemRotationMode, mode);
  if (mode != 1) return 1;
  // Both layouts are checked before anything changes.
  const LONG nup = StatusRecordLong(record, 12);
  const LONG book = StatusRecordLong(record, 16);
  const int nupOn = DrvIsItemEnabled(context, kItemNupLayout, 0, 3) == 1;
  const int bookOn = DrvIsItemEnabled(context, kItemBookLayout, 0, 3) == 1;
  if ((nupOn && !Valid(context, kItemNupLayout, nup)) || (bookOn && !Valid(context, kItemBookLayout, book))) return -1;
  // The mode is set to 1 before the enabled layouts; disabled layouts are neither checked nor
  // stored.
  if (StatusSetNumberItem(context, kItemRotationMode, 1) != 1) return -1;
  if (nupOn && StatusSetNumberItem(context, kItemNupLayout, nup) != 1) return -1;
  if (bookOn && StatusSetNumberItem(context, kItemBookLayout, book) != 1) return -1;
  return 1;
}

int DrvCheckSetStatusPaperRotation(SettingsContext* context, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const int v = StatusWorkVersion(id, StatusRecordLong(record, 0));
  const LONG rotation = StatusRecordLong(record, 4);
  // The checks mirror the setter: version 1 compares the rotation alone.
  if (v == 1) return Item(context, kItemRotation) == rotation ? 1 : -1;
  const LONG mode = StatusRecordLong(record, 8);
  if (mode == 2 && Item(context, kItemRotation) != rotation) return -1;
  // For version 2, or for mode 2 in any version, only the mode (and for mode 2 the rotation) is
  // compared.
  if (v == 2 || mode == 2) return Item(context, kItemRotationMode) == mode ? 1 : -1;
  // Version 3 with another rotation mode changed nothing.
  if (mode != 1) return 1;
  if (Item(context, kItemRotationMode) != mode) return -1;
  // Only enabled layouts are compared, as only they were stored.
  if (DrvIsItemEnabled(context, kItemNupLayout, 0, 3) == 1 && Item(context, kItemNupLayout) != StatusRecordLong(record, 12))
    return -1;
  if (DrvIsItemEnabled(context, kItemBookLayout, 0, 3) == 1 && Item(context, kItemBookLayout) != StatusRecordLong(record, 16))
    return -1;
  return 1;
}

int DrvGetStatusPaperRotation(SettingsContext* context, int id, void* record, int version) {
  const int c = StatusWorkVersion(id, version);
  if (c < 1 || !VersionAllowed(id, c)) {
    DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_VERSION);
    return -1;
  }
  // Size queries with a null record are answered only after the version passes.
  if (!record) return kValueSize;
  // The work version is written at offset 0, so the caller sees the version actually filled in.
  StatusRecordPutLong(record, 0, c);
  StatusRecordPutLong(record, 4, Item(context, kItemRotation));
  if (c >= 2) StatusRecordPutLong(record, 8, Item(context, kItemRotationMode));
  if (c >= 3) {
    // Layouts that are not enabled leave their slots as the caller supplied them.
    if (DrvIsItemEnabled(context, kItemNupLayout, 0, 1) == 1) StatusRecordPutLong(record, 12, Item(context, kItemNupLayout));
    if (DrvIsItemEnabled(context, kItemBookLayout, 0, 1) == 1) StatusRecordPutLong(record, 16, Item(context, kItemBookLayout));
  }
  return kValueSize;
}
