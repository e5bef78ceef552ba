// Statuses 54, 59 and 60: the printer's user authentication. The mode lives
// in two printer-scope items; status 60 writes them to printer data at once
// and undoes the change when a write fails. Names, passwords and keys also
// go to the job-information plug-in.
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_table.h"
#include "api/status_handlers.h"
#include "api/status_set.h"
#include "plugins/job_info_client.h"
#include "services/os_checks.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "status/status_records.h"
#include "store/item_store.h"
#include "zwin/codepage.h"

namespace {

// Mode() reads this item and the next as one of three modes: 0 when this one is zero, 1 when only
// this one is set, and 2 when both are set. DrvSetStatusAuthenticationKey writes the pair in that
// same shape.
constexpr WORD kItemMode = 10354;
constexpr WORD kItemSecureMode = 10355;
constexpr WORD kItemUserName = 1112;
constexpr WORD kItemPassword = 1113;
constexpr WORD kItemNetworkKey = 1114;
constexpr int kCapEnabled = 82;
constexpr int kCapModeOn = 89;
constexpr int kCapNameLength = 90;
constexpr int kCapPasswordLength = 91;
constexpr int kModeRecordSize = 32;
constexpr int kUserRecordSize = 524;
constexpr int kKeyRecordSize = 44;
// These are byte offsets and widths inside the status record. The password field starts right
// after the name field (8 + 257 = 265), and it ends at the user record's size (265 + 259 = 524).
constexpr size_t kMode = 4;
constexpr size_t kName = 8;
constexpr size_t kNameField = 257;
constexpr size_t kPassword = 265;
constexpr size_t kPasswordField = 259;
constexpr size_t kKey = 8;
constexpr size_t kKeyField = 33;
constexpr size_t kKeyChars = 32;
// Only at exactly this API level does mode 2 refuse an empty password.
constexpr int kEmptyPasswordLevel = 12;
// These are the bits handed to JcStoreValues after the matching item has been written.
constexpr DWORD kJcBitUserName = 0x800;
constexpr DWORD kJcBitPassword = 0x1000;
constexpr DWORD kJcBitNetworkKey = 0x2000;

LONG Get(SettingsContext* c, WORD item) { return static_cast<LONG>(ItemGet(c, item, nullptr)); }
void SetError(SettingsContext* c, int code) { DrvSetLastErrorCode(DrvApiHandleOf(c), code); }

LONG Mode(SettingsContext* c) {
  if (Get(c, kItemMode) == 0) return 0;
  return Get(c, kItemSecureMode) == 0 ? 1 : 2;
}

// The dispatch opens and closes printers of its own: the context's printer
// is put back after every call into it and on every exit.
class PrinterKeeper {
 public:
  // Captures the context's printer handle once, at construction; each later Restore writes that
  // same handle back.
  explicit PrinterKeeper(SettingsContext* c) : c_(c), printer_(c->printerHandle) {}
  ~PrinterKeeper() { Restore(); }
  void Restore() { c_->printerHandle = printer_; }

 private:
  SettingsContext* c_;
  HANDLE printer_;
};

// Restoring after each query keeps later item and printer-data calls on the context's own printer.
int Cap(SettingsContext* c, int id, PrinterKeeper* keeper) {
  const int answer = DrvGetCapsCore(DrvApiHandleOf(c), id, nullptr);
  keeper->Restore();
  return answer;
}
// Both -1 and 0 count as not offered. Any other answer is also used as a number: a length bound,
// or the mode limit in the key set.
int Available(int answer) { return answer != -1 && answer != 0; }

// The smallest of the model's maximum, the item's characters and the field's.
size_t Bound(SettingsContext* c, int modelMax, WORD item, size_t field) {
  // Starts from the field width less its terminator. Example: field 257, model maximum 64 and item
  // storage 33 give min(256, 64, 32) = 32. A missing item, or one with no storage, gives 0.
  size_t bound = field - 1;
  if (static_cast<size_t>(modelMax) < bound) bound = static_cast<size_t>(modelMax);
  const ItemRecord* row = ItemFind(c, item);
  const size_t itemChars = row ? StorageSize(row->storage) : 0;
  if (itemChars == 0) return 0;
  return itemChars - 1 < bound ? itemChars - 1 : bound;
}

// Scans a text of at most bound characters. 1 passes with *length set; 0
// fails: a refused character or lead byte stores 11, a character past the
// bound fails without a code.
int ScanText(SettingsContext* c, const void* record, size_t offset, size_t bound, int kind, size_t* length) {
  // The bound is tested before each character, so with a bound of 0 any non-empty text fails, and
  // an empty text passes with length 0.
  const auto* text = static_cast<const BYTE*>(record) + offset;
  size_t n = 0;
  for (; text[n]; ++n) {
    if (n >= bound) return 0;
    if (IsDBCSLeadByte(text[n]) || !IsAllowedTextChar(text[n], kind)) {
      SetError(c, ZELM_ERR_BAD_CHARACTER);
      return 0;
    }
  }
  *length = n;
  return 1;
}

// A key byte: printable ASCII, never a lead byte.
int ScanKey(SettingsContext* c, const void* record) {
  // At most kKeyChars bytes are allowed, each in 0x20..0x7E. An empty key passes.
  const auto* key = static_cast<const BYTE*>(record) + kKey;
  for (size_t n = 0; key[n]; ++n) {
    if (n >= kKeyChars) return 0;
    if (IsDBCSLeadByte(key[n]) || key[n] < 0x20 || key[n] > 0x7E) {
      SetError(c, ZELM_ERR_BAD_CHARACTER);
      return 0;
    }
  }
  return 1;
}

int WritePrinterData(SettingsContext* c, WORD item) {
  ItemRecord* row = ItemFind(c, item);
  // A missing item fails before anything is noted or written.
  if (!row) return 0;
  // A call that fails later puts the stored value back too.
  DrvJournalNoteItem(c, kDrvJournalItem, item);
  return DrvWriteItemToPrinterData(c->printerHandle, c, row);
}

}  // namespace

int DrvGetStatusAuthenticationMode(SettingsContext* c, int, void* r, int) {
  PrinterKeeper keeper(c);
  // When the capability is not offered, even the size query answers -1.
  if (!Available(Cap(c, kCapEnabled, &keeper))) return -1;
  if (!r) return kModeRecordSize;
  StatusRecordPutLong(r, kMode, Mode(c));
  return kModeRecordSize;
}

int DrvSetStatusAuthenticationUser(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  PrinterKeeper keeper(c);
  // All three capability answers must be available before the record is looked at.
  if (!Available(Cap(c, kCapModeOn, &keeper))) return -1;
  const int nameMax = Cap(c, kCapNameLength, &keeper);
  const int passwordMax = Cap(c, kCapPasswordLength, &keeper);
  if (!Available(nameMax) || !Available(passwordMax)) return -1;
  size_t nameLength = 0;
  if (!ScanText(c, r, kName, Bound(c, nameMax, kItemUserName, kNameField), kTextCharKindNoQuote, &nameLength) ||
      nameLength == 0)
    return -1;
  // The current mode is read through status 59 into a local user record whose first long is 1. The
  // keeper restores the printer afterwards, because that call also goes through the dispatch.
  BYTE current[kUserRecordSize] = {};
  const LONG one = 1;
  memcpy(current, &one, sizeof(one));
  ZELMDrvGetStatus(DrvApiHandleOf(c), 59, current, 1);
  keeper.Restore();
  const LONG mode = StatusRecordLong(current, kMode);
  const char* password = static_cast<const char*>(r) + kPassword;
  // This test runs before the password scan, so at that level an empty password is refused even
  // though ScanText would pass it.
  if (DrvCurrentApiLevel() == kEmptyPasswordLevel && mode == 2 && password[0] == 0) return -1;
  size_t passwordLength = 0;
  if (!ScanText(c, r, kPassword, Bound(c, passwordMax, kItemPassword, kPasswordField), kTextCharKindPlain,
                &passwordLength))
    return -1;
  // Items are written only after both texts have passed their scans. The plug-in bits are stored
  // only when both writes return 1.
  if (StatusSetTextItem(c, kItemUserName, r, kName, kNameField) != 1 ||
      StatusSetTextItem(c, kItemPassword, r, kPassword, kPasswordField) != 1)
    return -1;
  JcStoreValues(c, kJcBitUserName);
  JcStoreValues(c, kJcBitPassword);
  return 1;
}

int DrvGetStatusAuthenticationUser(SettingsContext* c, int, void* r, int) {
  // Only the mode is filled in; the name and password fields are left as the caller passed them.
  if (!r) return kUserRecordSize;
  StatusRecordPutLong(r, kMode, Mode(c));
  return kUserRecordSize;
}

int DrvSetStatusAuthenticationKey(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  PrinterKeeper keeper(c);
  const int rc = Cap(c, kCapEnabled, &keeper);
  if (!Available(rc)) return -1;
  if (!IsUserAdmin()) {
    SetError(c, ZELM_ERR_ADMIN);
    return -1;
  }
  const LONG mode = StatusRecordLong(r, kMode);
  // The capability answer also caps the mode: mode 2 needs an answer of at least 2, so an answer
  // of 1 allows only modes 0 and 1. The unsigned cast keeps negative answers below 2.
  if (mode < 0 || mode > 2 || (mode == 2 && static_cast<ULONG>(rc) < 2)) return -1;
  if (mode == 2 && !ScanKey(c, r)) return -1;
  // The old pair is kept for the rollback below.
  const LONG oldMode = Get(c, kItemMode);
  const LONG oldSecure = Get(c, kItemSecureMode);
  auto put = [&](LONG first, LONG second) {
    ItemSetNumber(c, kItemMode, static_cast<ULONG>(first));
    ItemSetNumber(c, kItemSecureMode, static_cast<ULONG>(second));
  };
  // Mode 0 becomes (0, 0), 1 becomes (1, 0) and 2 becomes (1, 1).
  put(mode >= 1 ? 1 : 0, mode == 2 ? 1 : 0);
  if (!WritePrinterData(c, kItemMode)) {
    // Nothing has reached printer data yet, so putting the items back in memory is enough.
    put(oldMode, oldSecure);
    return -1;
  }
  if (!WritePrinterData(c, kItemSecureMode)) {
    put(oldMode, oldSecure);
    // The first item was already written, so its old value is written to printer data again.
    WritePrinterData(c, kItemMode);
    return -1;
  }
  if (mode == 2) {
    // The key is stored only for mode 2, and only after both mode items are in printer data.
    if (StatusSetTextItem(c, kItemNetworkKey, r, kKey, kKeyField) != 1) return -1;
    JcStoreValues(c, kJcBitNetworkKey);
  }
  return 1;
}

int DrvCheckSetStatusAuthenticationKey(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG mode = StatusRecordLong(r, kMode);
  const LONG first = Get(c, kItemMode) != 0;
  const LONG second = Get(c, kItemSecureMode) != 0;
  // Each known mode must match the item pair exactly; an unknown mode passes.
  switch (mode) {
    case 0: return !first && !second ? 1 : -1;
    case 1: return first && !second ? 1 : -1;
    case 2: return first && second ? 1 : -1;
    default: return 1;
  }
}

int DrvGetStatusAuthenticationKey(SettingsContext* c, int, void* r, int) {
  if (!r) return kKeyRecordSize;
  StatusRecordPutLong(r, kMode, Mode(c));
  return kKeyRecordSize;
}
