// Print method (status 10): the method, the texts it needs and where they are
// kept (items, the job-information library, the user ini).
#include <cstddef>
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "api/status_set.h"
#include "api/status_table.h"
#include "flags/api_flags.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/value_checks.h"
#include "status/status_paper.h"
#include "status/status_paths.h"
#include "status/status_records.h"
#include "store/item_store.h"
#include "zwin/codepage.h"

namespace {

// The status number this file passes to DrvStatusVersionLookup; the handlers pass their own id
// parameter to StatusWorkVersion.
constexpr int kId = 10;
// Items this status reads and writes. kItemMethod holds the chosen method number, and the text
// items receive the record's fields.
constexpr WORD kItemMethod = 209;
constexpr WORD kItemUserId = 202;
constexpr WORD kItemOwner = 204;
constexpr WORD kItemMerge = 205;
constexpr WORD kItemDocument = 206;
constexpr WORD kItemJobPassword = 207;
constexpr WORD kItemStoredPassword = 208;
constexpr WORD kItemOverlay = 953;
constexpr WORD kItemShared = 607;
constexpr WORD kItemWatermark = 60;
// Alert checked through DrvValueRaisesAlert when method 3 is chosen while a custom paper is set.
constexpr WORD kAlertCustomPaper = 10075;

// Job-information bits.
constexpr DWORD kJobOwner = 0x2;
// These are the job-information bits for DrvFetchJobValues and DrvStoreJobValues, not the record's
// field flags. For example, the owner is job bit 0x2 but record flag 0x8.
constexpr DWORD kJobPassword = 0x4;
constexpr DWORD kJobUserId = 0x8;
constexpr DWORD kJobDocument = 0x10;
constexpr DWORD kJobStoredPassword = 0x80;

// Record fields: flag, offset, width.
struct Field {
  // The bit in the record's flags word (offset 8) that marks the field as carrying a value.
  DWORD flag;
  size_t offset;
  // Bytes reserved for the field. The terminator must lie inside them, so the longest text is
  // width - 1.
  size_t width;
};
// Fields lie back to back: 12+9=21, 21+5=26, 26+5=31, 31+17=48, 48+17=65, 65+65=130, 130+260=390,
// 390+9=399.
constexpr Field kUserId = {0x1, 12, 9};
constexpr Field kJobPw4 = {0x2, 21, 5};
constexpr Field kStoredPw4 = {0x4, 26, 5};
constexpr Field kOwner = {0x8, 31, 17};
constexpr Field kDocument = {0x10, 48, 17};
constexpr Field kMerge = {0x20, 65, 65};
constexpr Field kOverlay = {0x40, 130, 260};
// The 8-digit passwords take 9 bytes each (8 digits and the terminator).
constexpr Field kJobPw8 = {0x80, 390, 9};
constexpr Field kStoredPw8 = {0x100, 399, 9};
// These later-version slots are only filled by the getter: 408+17=425, 425+17=442, 442+9=451,
// 451+17=468. The shared value then sits at 480.
constexpr size_t kDocument8 = 408;
constexpr size_t kDocument9 = 425;
constexpr size_t kStoredPw9 = 442;
constexpr size_t kDocument10 = 451;
constexpr size_t kStoredPw10 = 468;
constexpr size_t kSharedOffset = 480;
// Only version 3 and later keep this bit, because VersionMask(2) is 0x1FF.
constexpr DWORD kFlagShared = 0x4000;
// These tie the constants to ZelmPrintMethodRecord, so a moved struct member fails the build
// instead of reading the wrong bytes.
static_assert(kUserId.offset == offsetof(ZelmPrintMethodRecord, userId));
static_assert(kJobPw4.offset == offsetof(ZelmPrintMethodRecord, jobPassword));
static_assert(kStoredPw4.offset == offsetof(ZelmPrintMethodRecord, storedPassword));
static_assert(kOwner.offset == offsetof(ZelmPrintMethodRecord, ownerName));
static_assert(kDocument.offset == offsetof(ZelmPrintMethodRecord, documentName));
static_assert(kMerge.offset == offsetof(ZelmPrintMethodRecord, mergeFileName));
static_assert(kOverlay.width == sizeof(ZelmPrintMethodRecord::overlayPath));
static_assert(kJobPw8.offset == offsetof(ZelmPrintMethodRecord, jobPassword8));
static_assert(kStoredPw8.offset == offsetof(ZelmPrintMethodRecord, storedPassword8));
static_assert(kStoredPw10 == offsetof(ZelmPrintMethodRecord, storedPassword10));
static_assert(kSharedOffset == offsetof(ZelmPrintMethodRecord, sharedPrintData));

LONG Item(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }
// The value is reinterpreted as unsigned 32 bits before widening, so -1 is checked as 0xFFFFFFFF,
// not as a sign-extended 64-bit value.
int Valid(SettingsContext* context, WORD item, LONG value) {
  return IsItemValueValid(item, static_cast<ULONGLONG>(static_cast<ULONG>(value)), context) == kValueValid;
}
// A version with no table row is refused here, unlike the check in status_values.cpp.
int VersionAllowed(int version) {
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(kId, version);
  return row && DrvCurrentApiLevel() >= static_cast<int>(row->level);
}
int PasswordLength(SettingsContext* context) {
  const int length = DrvCapJobPasswordLength(context, 83, nullptr);
  // Both -1 and 0 fall back to 4; any other answer is passed on. Callers only test for 4 and 8.
  return length == -1 || length == 0 ? 4 : length;
}
// Version 1 keeps flags 0x1 to 0x40, version 2 adds the 8-digit passwords 0x80 and 0x100, and
// later versions add up to 0x4000. For example, a version 2 record with flags 0x4001 is read as
// 0x1.
DWORD VersionMask(int version) { return version == 1 ? 0x7F : version == 2 ? 0x1FF : 0x7FFF; }

// No terminator check is made here, so callers use it only after FieldsUsable has passed.
const char* Text(const void* record, const Field& f) { return static_cast<const char*>(record) + f.offset; }
size_t Length(const void* record, const Field& f) { return strlen(Text(record, f)); }
// An empty text counts as all digits, so callers check length separately.
bool AllDigits(const char* text) {
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}
// Only ASCII letters and digits pass; every byte of a double-byte character is refused.
bool AllAlnum(const char* text) {
  for (; *text; ++text) {
    const char c = *text;
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}
bool HasQuote(const char* text) { return strchr(text, '"') != nullptr; }
int ItemTextLength(SettingsContext* context, WORD item) {
  // The buffer is zeroed first, so if ItemGetString writes nothing the length comes out 0.
  WCHAR text[600] = {};
  ItemGetString(context, ItemFind(context, item), text, 600);
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// The fields a method reads under the flags: each must end inside its width
// and fit its item before anything is checked further or changed.
struct Read {
  Field field;
  WORD item;
};
int FieldsUsable(SettingsContext* context, const void* record, int method, DWORD f) {
  // At most four reads are added (method 3: user ID, one password, owner, document), which fits
  // the eight slots.
  Read reads[8];
  int n = 0;
  auto add = [&](DWORD flag, const Field& field, WORD item) {
    if (f & flag) reads[n++] = {field, item};
  };
  // Methods 4, 6 and unknown ones add nothing and pass here; CheckMethod refuses them.
  switch (method) {
    case 0: case 2: add(0x1, kUserId, kItemUserId); break;
    case 1:
      add(0x1, kUserId, kItemUserId);
      // Flag 0x2 chooses the 4-digit field; only without it is the 8-digit field (0x80)
      // considered. With neither flag, no password is read.
      if (f & 0x2) add(0x2, kJobPw4, kItemJobPassword);
      else add(0x80, kJobPw8, kItemJobPassword);
      break;
    case 3:
      add(0x1, kUserId, kItemUserId);
      if (f & 0x4) add(0x4, kStoredPw4, kItemStoredPassword);
      else add(0x100, kStoredPw8, kItemStoredPassword);
      add(0x8, kOwner, kItemOwner);
      add(0x10, kDocument, kItemDocument);
      break;
    case 5: add(0x20, kMerge, kItemMerge); break;
    case 7: add(0x40, kOverlay, kItemOverlay); break;
    case 8: case 9: case 10: {
      add(0x1, kUserId, kItemUserId);
      // Methods 8, 9 and 10 each have their own document bit (0x200, 0x400, 0x1000), but all read
      // the same document field at offset 48.
      const DWORD doc = method == 8 ? 0x200 : method == 9 ? 0x400 : 0x1000;
      add(doc, kDocument, kItemDocument);
      // Method 9 uses 0x800 and method 10 uses 0x2000 for the 8-digit stored password at 399.
      // Method 8 has none.
      if (method != 8) add(method == 9 ? 0x800 : 0x2000, kStoredPw8, kItemStoredPassword);
      break;
    }
    default: break;
  }
  for (int i = 0; i < n; ++i)
    if (!StatusTextFits(context, reads[i].item, record, reads[i].field.offset, reads[i].field.width)) return 0;
  return 1;
}

// A user ID is required: the record's (flag 0x1) or the current one.
int UserIdPresent(SettingsContext* context, const void* record, DWORD f) {
  // The record's ID must be non-empty and alphanumeric. Otherwise the current ID is fetched into
  // item 202 first, so the length check sees the job-information value.
  if (f & kUserId.flag) return Length(record, kUserId) > 0 && AllAlnum(Text(record, kUserId));
  DrvFetchJobValues(context, kJobUserId);
  return ItemTextLength(context, kItemUserId) > 0;
}
int OptionalUserIdOk(const void* record, DWORD f) {
  // Passes when the flag is clear, the text is empty, or the text is alphanumeric.
  return !(f & kUserId.flag) || Length(record, kUserId) == 0 || AllAlnum(Text(record, kUserId));
}
int PasswordOk(const char* text, size_t low, size_t high) {
  const size_t n = strlen(text);
  // For example, "1234" passes with limits 4 to 8, while "12a4", "123" and "" fail.
  return n >= low && n <= high && AllDigits(text);
}

int Refuse11(SettingsContext* context) {
  // Only methods 8 to 10 use this path; other refusals store no error code.
  DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_BAD_CHARACTER);
  return -1;
}

// Step 4: the checks of each method. 1 passes; -1 refused (error 11 stored
// where the method says so).
int CheckMethod(SettingsContext* context, const void* record, int m, DWORD f, int pwLength, int* setShared) {
  switch (m) {
    // Method 0 takes an optional user ID only.
    case 0: return OptionalUserIdOk(record, f) ? 1 : -1;
    case 1:
      if (!UserIdPresent(context, record, f)) return -1;
      if (f & 0x2) return PasswordOk(Text(record, kJobPw4), 4, 4) ? 1 : -1;
      // With a capability of 4 only exactly 4 digits pass; any other answer (for example 6 or 8)
      // allows 4 to 8.
      if (f & 0x80) return PasswordOk(Text(record, kJobPw8), 4, pwLength == 4 ? 4 : 8) ? 1 : -1;
      // With no password in the record, the current job password must already hold at least 4
      // characters.
      DrvFetchJobValues(context, kJobPassword);
      return ItemTextLength(context, kItemJobPassword) >= 4 ? 1 : -1;
    case 2: return UserIdPresent(context, record, f) ? 1 : -1;
    case 3:
      if (!OptionalUserIdOk(record, f)) return -1;
      // For method 3 both passwords may be empty; a non-empty one must meet the same digit rules
      // as for method 1.
      if (f & 0x4) {
        if (Length(record, kStoredPw4) != 0 && !PasswordOk(Text(record, kStoredPw4), 4, 4)) return -1;
      } else if (f & 0x100) {
        if (Length(record, kStoredPw8) != 0 && !PasswordOk(Text(record, kStoredPw8), 4, pwLength == 4 ? 4 : 8)) return -1;
      }
      if ((f & 0x8) && HasQuote(Text(record, kOwner))) return -1;
      if ((f & 0x10) && HasQuote(Text(record, kDocument))) return -1;
      return 1;
    // The merge name goes through IsValidFileName, so it is a bare name with no folder.
    case 5: return !(f & 0x20) || IsValidFileName(Text(record, kMerge)) ? 1 : -1;
    case 7:
      // Method 7 is refused while kItemWatermark holds any nonzero value, whatever the record
      // says.
      if (Item(context, kItemWatermark) != 0) return -1;
      if (f & 0x40) return Length(record, kOverlay) > 0 && IsValidOptionFilePath(Text(record, kOverlay)) ? 1 : -1;
      // Without an overlay path in the record, an overlay path must already be stored in the item.
      return ItemTextLength(context, kItemOverlay) > 0 ? 1 : -1;
    case 8: case 9: case 10: {
      if (f & kUserId.flag) {
        // An empty ID is refused without an error code, but bad characters store error 11.
        if (Length(record, kUserId) == 0) return -1;
        if (!AllAlnum(Text(record, kUserId))) return Refuse11(context);
      } else {
        DrvFetchJobValues(context, kJobUserId);
        if (ItemTextLength(context, kItemUserId) == 0) return -1;
      }
      const DWORD doc = m == 8 ? 0x200 : m == 9 ? 0x400 : 0x1000;
      if ((f & doc) && HasQuote(Text(record, kDocument))) return Refuse11(context);
      if (m == 8) return 1;
      if (f & (m == 9 ? 0x800 : 0x2000)) {
        const size_t n = Length(record, kStoredPw8);
        // A non-empty password must have 4 to 8 characters. A wrong length is a plain refusal; a
        // non-digit stores error 11.
        if (n != 0 && (n < 4 || n > 8)) return -1;
        if (n != 0 && !AllDigits(Text(record, kStoredPw8))) return Refuse11(context);
      }
      // The shared value is only taken when its flag is set and item 607 is enabled. Otherwise it
      // is ignored without refusal, and setShared stays 0.
      if ((f & kFlagShared) && DrvIsItemEnabled(context, kItemShared, 0, 3) == 1) {
        if (!Valid(context, kItemShared, StatusRecordLong(record, kSharedOffset))) return -1;
        *setShared = 1;
      }
      return 1;
    }
    default: return -1;  // 4, 6 and unknown methods
  }
}

void WriteToStore(SettingsContext* context, WORD item) {
  // An item that cannot be found is skipped silently.
  ItemRecord* row = ItemFind(context, item);
  if (!row) return;
  DrvJournalNoteItem(context, kDrvJournalItem, item);
  DrvWriteItemToStore(context->printerHandle, context, row, UserIniPath(context));
}

void StoreText(SettingsContext* context, const void* record, const Field& field, WORD item, DWORD jobBit) {
  // The item is set before DrvStoreJobValues runs, so the new text is what gets forwarded. A job
  // bit of 0 updates the item only.
  StatusSetTextItem(context, item, record, field.offset, field.width);
  if (jobBit) DrvStoreJobValues(context, jobBit);
}

}  // namespace

// Every check (version, password length, method, custom paper, field terminators and fit, method
// rules) runs before any item changes. Refusals return -1.
int DrvSetStatusPrintMethod(SettingsContext* context, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  // The long at offset 0 is the record's version and the long at offset 4 is the method.
  const int v = StatusWorkVersion(id, StatusRecordLong(record, 0));
  if (v < 1 || !VersionAllowed(v)) return -1;
  const int pwLength = PasswordLength(context);
  // Version 1 masks off 0x80 and 0x100, so it cannot carry the 8-digit passwords the capability
  // demands.
  if (pwLength == 8 && v == 1) return -1;
  const LONG m = StatusRecordLong(record, 4);
  const DWORD f = static_cast<DWORD>(StatusRecordLong(record, 8)) & VersionMask(v);
  if (!Valid(context, kItemMethod, m)) return -1;
  // Method 3 is refused when item 46 holds a custom paper value, or holds 1024 while item 8 does,
  // and the alert would be raised.
  if (m == 3) {
    const LONG out = Item(context, 46);
    const int custom = IsCustomPaperValue(out) || (out == 1024 && IsCustomPaperValue(Item(context, 8)));
    if (custom && DrvValueRaisesAlert(context, kItemMethod, kAlertCustomPaper, 3, 1)) return -1;
  }
  if (!FieldsUsable(context, record, m, f)) return -1;
  int setShared = 0;
  if (CheckMethod(context, record, m, f, pwLength, &setShared) != 1) return -1;
  char fullPath[260] = {};
  // The overlay item receives the full path from PathFullNameForNewFile, not the record's text. A
  // failure here returns before the method item is touched.
  if (m == 7 && (f & 0x40)) {
    if (!PathFullNameForNewFile(Text(record, kOverlay), fullPath)) return -1;
    WCHAR wide[260] = {};
    // The ANSI full path is converted in the system code page into 260 wide characters for
    // ItemSetString.
    if (MultiByteToWideChar(CP_ACP, 0, fullPath, -1, wide, 260) <= 0) return -1;
    ItemRecord* row = ItemFind(context, kItemOverlay);
    if (!row || !ItemSetString(context, row, wide)) return -1;
  }
  if (StatusSetNumberItem(context, kItemMethod, m) != 1) return -1;
  WriteToStore(context, kItemMethod);
  // Methods 5 and 7 never had the user ID field checked by FieldsUsable, so it is not stored for
  // them.
  if ((f & 0x1) && m != 5 && m != 7) StoreText(context, record, kUserId, kItemUserId, kJobUserId);
  switch (m) {
    case 1:
      // As in the checks, the 4-digit field wins when both password flags are set.
      if (f & 0x2) StoreText(context, record, kJobPw4, kItemJobPassword, kJobPassword);
      else if (f & 0x80) StoreText(context, record, kJobPw8, kItemJobPassword, kJobPassword);
      break;
    case 3:
      if (f & 0x4) StoreText(context, record, kStoredPw4, kItemStoredPassword, kJobStoredPassword);
      else if (f & 0x100) StoreText(context, record, kStoredPw8, kItemStoredPassword, kJobStoredPassword);
      if (f & 0x8) StoreText(context, record, kOwner, kItemOwner, kJobOwner);
      if (f & 0x10) StoreText(context, record, kDocument, kItemDocument, kJobDocument);
      break;
    case 5:
      // The merge name has no job-information bit, so only the item changes.
      if (f & 0x20) StoreText(context, record, kMerge, kItemMerge, 0);
      break;
    case 7:
      // The overlay item was already set above; here it is only written to the user ini.
      if (f & 0x40) WriteToStore(context, kItemOverlay);
      break;
    case 8: case 9: case 10: {
      const DWORD doc = m == 8 ? 0x200 : m == 9 ? 0x400 : 0x1000;
      // For methods 8 to 10 the document and stored password go to the items only, with no
      // job-information store.
      if (f & doc) StoreText(context, record, kDocument, kItemDocument, 0);
      if (m != 8 && (f & (m == 9 ? 0x800 : 0x2000))) StoreText(context, record, kStoredPw8, kItemStoredPassword, 0);
      if (setShared) {
        // This value was already validated in CheckMethod when setShared was set.
        StatusSetNumberItem(context, kItemShared, StatusRecordLong(record, kSharedOffset));
        WriteToStore(context, kItemShared);
      }
      break;
    }
    default: break;
  }
  return 1;
}

// Only the method is compared; the texts and the shared value are not re-read.
int DrvCheckSetStatusPrintMethod(SettingsContext* context, int, void* record, BYTE*, int) {
  if (!record) return -1;
  return Item(context, kItemMethod) == StatusRecordLong(record, 4) ? 1 : -1;
}

int DrvGetStatusPrintMethod(SettingsContext* context, int id, void* record, int version) {
  const int c = StatusWorkVersion(id, version);
  if (c < 1 || !VersionAllowed(c)) {
    DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_VERSION);
    return -1;
  }
  const int size = static_cast<int>(StatusVersionSize(id, c));
  // A null record is a size query, answered after the version check.
  if (!record) return size;
  if (PasswordLength(context) == 8 && c == 1) {
    DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_VERSION);
    return -1;
  }
  // The method and shared items are reloaded from the user ini so the record reflects what was
  // last stored there.
  for (WORD item : {kItemMethod, kItemShared}) {
    if (ItemRecord* row = ItemFind(context, item)) DrvReadItemFromIni(context, row, UserIniPath(context), nullptr, nullptr);
  }
  // Version 1 gives 0x7F. Version 2 gives 0x1F9, where the 8-digit passwords 0x80 and 0x100
  // replace 0x2 and 0x4. Later versions add 0x7E00 (0x200 to 0x4000).
  const DWORD flags = c < 2 ? 0x7F : (0x1F9 | (c > 2 ? 0x7E00 : 0));
  StatusRecordPutLong(record, 4, Item(context, kItemMethod));
  StatusRecordPutLong(record, 8, static_cast<LONG>(flags));
  // Everything after the flags is zeroed first. A text that is missing or too long for its field
  // then leaves that field empty.
  StatusClearField(record, 12, static_cast<size_t>(size) - 12);
  DrvFetchJobValues(context, kJobUserId);
  StatusPutItemText(context, kItemUserId, record, kUserId.offset, kUserId.width, 1);
  DrvFetchJobValues(context, kJobPassword);
  // Version 1 flags select the 4-digit field; versions 2 and up select the 8-digit one.
  if (flags & 0x2) StatusPutItemText(context, kItemJobPassword, record, kJobPw4.offset, kJobPw4.width, 1);
  else if (flags & 0x80) StatusPutItemText(context, kItemJobPassword, record, kJobPw8.offset, kJobPw8.width, 1);
  DrvFetchJobValues(context, kJobStoredPassword);
  if (flags & 0x4) StatusPutItemText(context, kItemStoredPassword, record, kStoredPw4.offset, kStoredPw4.width, 1);
  else if (flags & 0x100) StatusPutItemText(context, kItemStoredPassword, record, kStoredPw8.offset, kStoredPw8.width, 1);
  DrvFetchJobValues(context, kJobOwner);
  StatusPutItemText(context, kItemOwner, record, kOwner.offset, kOwner.width, 0);
  DrvFetchJobValues(context, kJobDocument);
  StatusPutItemText(context, kItemDocument, record, kDocument.offset, kDocument.width, 0);
  // The merge and overlay texts come straight from their items, with no job-information fetch.
  StatusPutItemText(context, kItemMerge, record, kMerge.offset, kMerge.width, 0);
  StatusPutItemText(context, kItemOverlay, record, kOverlay.offset, kOverlay.width, 1);
  if (c >= 3) {
    // The document text is repeated into three 17-byte slots and the stored password into two
    // 9-byte slots.
    for (size_t offset : {kDocument8, kDocument9, kDocument10})
      StatusPutItemText(context, kItemDocument, record, offset, 17, 0);
    for (size_t offset : {kStoredPw9, kStoredPw10}) StatusPutItemText(context, kItemStoredPassword, record, offset, 9, 0);
    // For these versions the flags always include 0x4000, so the shared value is always written.
    if (flags & kFlagShared) StatusRecordPutLong(record, kSharedOffset, Item(context, kItemShared));
  }
  return size;
}
