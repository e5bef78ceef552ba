// The single-item statuses: each sets, checks and reads one item (66 five)
// on the single-value record (value at +4, size 32), behind an optional
// availability gate.
#include <cstring>

#include "api/api_instance.h"
#include "api/cap_table.h"
#include "api/status_handlers.h"
#include "api/status_set.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/value_checks.h"
#include "store/item_store.h"

namespace {

// Every Get answers kRecordSize, the size of the single-value record. The LONG value sits at byte
// offset kValueOffset within that record.
constexpr int kRecordSize = 32;
constexpr size_t kValueOffset = 4;
constexpr WORD kItemColorMatching = 130;
constexpr WORD kItemMarginSwitch = 67;
constexpr WORD kItemMarginOverlap = 80;
constexpr WORD kItemMPInputMediaType = 406;
// Set validates against the first entry only. Get reads kItemMPInputMediaType, the third entry.
constexpr WORD kCoverMediaItems[] = {404, 405, 406, 407, 409};

// Gate of a status: a capability (answer neither -1 nor 0) or a
// ZELMAPIFunc1 mask. A refusal stores no code of its own.
struct Gate {
  // 0 means no capability gate.
  int capability;
  // 0 means no driver ini mask gate.
  DWORD mask;
};

int Passes(SettingsContext* context, Gate gate) {
  // The capability is asked first, through the API handle of the context, with no buffer. For
  // example, Gate{80, 0} needs capability 80's handler to answer something other than -1 or 0.
  if (gate.capability) {
    const int answer = DrvGetCapsCore(DrvApiHandleOf(context), gate.capability, nullptr);
    if (answer == -1 || answer == 0) return 0;
  }
  // The mask is read only after the capability passes. An empty Gate{} always passes.
  if (gate.mask && !DrvApiFunc1Mask(context, gate.mask)) return 0;
  return 1;
}

LONG RecordValue(const void* record) {
  LONG value = 0;
  // Copies the value bytewise, so the record needs no LONG alignment.
  memcpy(&value, static_cast<const BYTE*>(record) + kValueOffset, sizeof(value));
  return value;
}

// Zero-extends through ULONG, so -1 becomes 0xFFFFFFFF rather than a 64-bit all-ones value.
ULONGLONG Raw(LONG value) { return static_cast<ULONGLONG>(static_cast<ULONG>(value)); }

int Valid(SettingsContext* context, WORD item, LONG value) {
  // Only kValueValid counts; every other answer of the model's check refuses.
  return IsItemValueValid(item, Raw(value), context) == kValueValid;
}

int SetOne(SettingsContext* context, const void* record, WORD item, Gate gate) {
  // The order is record, then gate, then value check, then set. Any refusal returns -1 with the
  // item unchanged.
  if (!record || !Passes(context, gate)) return -1;
  const LONG value = RecordValue(record);
  if (!Valid(context, item, value)) return -1;
  ItemSet(context, item, Raw(value));
  return 1;
}

int CheckOne(SettingsContext* context, const void* record, WORD item) {
  if (!record) return -1;
  // Compares the current value, truncated to LONG, with the record's value. No gate applies, and a
  // mismatch also gives -1.
  return static_cast<LONG>(ItemGet(context, item, nullptr)) == RecordValue(record) ? 1 : -1;
}

int GetOne(SettingsContext* context, void* record, WORD item, Gate gate) {
  // The gate applies even when only the size is wanted.
  if (!Passes(context, gate)) return -1;
  // A null record still answers kRecordSize, so a caller can learn the size first. Only the four
  // value bytes are written; the rest of the record is left as it was.
  if (record) {
    const LONG value = static_cast<LONG>(ItemGet(context, item, nullptr));
    memcpy(static_cast<BYTE*>(record) + kValueOffset, &value, sizeof(value));
  }
  return kRecordSize;
}

int SetAction(SettingsContext* context, const void* record, WORD item) {
  if (SetOne(context, record, item, {}) != 1) return -1;
  // The store result is ignored: once the item is set, the answer is 1 even if the action word is
  // not written.
  DrvWriteActionItem(context, item);
  return 1;
}

}  // namespace

// Statuses of one item each.
int DrvSetStatusAdjustMode(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 128, Gate{}); }
// Check handlers take no gate and only compare the current value.
int DrvCheckSetStatusAdjustMode(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 128); }
int DrvGetStatusAdjustMode(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 128, Gate{}); }
int DrvSetStatusA4Fit(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 383, Gate{}); }
int DrvCheckSetStatusA4Fit(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 383); }
int DrvGetStatusA4Fit(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 383, Gate{}); }
int DrvSetStatusEmfSpool(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 193, Gate{}); }
int DrvCheckSetStatusEmfSpool(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 193); }
int DrvGetStatusEmfSpool(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 193, Gate{}); }
int DrvSetStatusImagePrint(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 174, Gate{}); }
int DrvCheckSetStatusImagePrint(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 174); }
int DrvGetStatusImagePrint(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 174, Gate{}); }
// Get repeats the Set gate, so a refused capability also blocks reading.
int DrvSetStatusJobCompleteNotice(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 530, Gate{80, 0}); }
int DrvCheckSetStatusJobCompleteNotice(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 530); }
int DrvGetStatusJobCompleteNotice(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 530, Gate{80, 0}); }
int DrvSetStatusJobErrorNotice(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 531, Gate{81, 0}); }
int DrvCheckSetStatusJobErrorNotice(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 531); }
int DrvGetStatusJobErrorNotice(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 531, Gate{81, 0}); }
int DrvSetStatusPaperFace(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 393, Gate{}); }
int DrvCheckSetStatusPaperFace(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 393); }
int DrvGetStatusPaperFace(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 393, Gate{}); }
int DrvSetStatusNearStandard(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 394, Gate{}); }
int DrvCheckSetStatusNearStandard(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 394); }
int DrvGetStatusNearStandard(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 394, Gate{}); }
int DrvSetStatusAdjustObject(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 129, Gate{}); }
int DrvCheckSetStatusAdjustObject(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 129); }
int DrvGetStatusAdjustObject(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 129, Gate{}); }
int DrvSetStatusEcoColor(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 154, Gate{}); }
int DrvCheckSetStatusEcoColor(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 154); }
int DrvGetStatusEcoColor(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 154, Gate{}); }
int DrvSetStatusColorMatching(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 130, Gate{276, 0}); }
int DrvCheckSetStatusColorMatching(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 130); }
int DrvGetStatusColorMatching(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 130, Gate{276, 0}); }
int DrvSetStatusPrinterSide(SettingsContext* c, int, void* r, BYTE*, int) { return SetOne(c, r, 196, Gate{280, 0}); }
int DrvCheckSetStatusPrinterSide(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 196); }
int DrvGetStatusPrinterSide(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 196, Gate{280, 0}); }

// 57: the item goes to its store at once; a read first takes the stored one.
int DrvSetStatusPreviewPrint(SettingsContext* c, int, void* r, BYTE*, int) {
  // The gate (capability 87) and value check happen here. The store write only follows a
  // successful set.
  if (SetOne(c, r, 601, Gate{87, 0}) != 1) return -1;
  // Without a row the item is still set in memory and 1 is returned. The write's own result is
  // ignored.
  if (ItemRecord* row = ItemFind(c, 601)) {
    DrvJournalNoteItem(c, kDrvJournalItem, 601);
    DrvWriteItemToStore(c->printerHandle, c, row, UserIniPath(c));
  }
  return 1;
}
int DrvCheckSetStatusPreviewPrint(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 601); }
int DrvGetStatusPreviewPrint(SettingsContext* c, int, void* r, int) {
  // The gate is checked once here. The later GetOne is given an empty gate so it is not asked
  // again.
  if (!Passes(c, Gate{87, 0})) return -1;
  // The row is refreshed from the user ini before reading, so the answer reflects the stored
  // value.
  if (ItemRecord* row = ItemFind(c, 601)) DrvReadItemFromIni(c, row, UserIniPath(c), nullptr, nullptr);
  return GetOne(c, r, 601, Gate{});
}

// 66: checked against the cover's media type alone, written to all five.
int DrvSetStatusCoverMediaTypes(SettingsContext* c, int, void* r, BYTE*, int) {
  // No gate applies.
  if (!r) return -1;
  const LONG value = RecordValue(r);
  if (!Valid(c, kCoverMediaItems[0], value)) return -1;
  // All five get the same raw value, so after a Set the read of the third entry returns it.
  for (WORD item : kCoverMediaItems) ItemSet(c, item, Raw(value));
  return 1;
}
int DrvGetStatusCoverMediaTypes(SettingsContext* c, int, void* r, int) {
  return GetOne(c, r, kItemMPInputMediaType, Gate{});
}

// 69: needs the margin switch usable, then turns it on.
int DrvSetStatusMarginOverlap(SettingsContext* c, int, void* r, BYTE*, int) {
  // The margin switch precondition comes before the value check.
  if (!r || !DrvMarginPrecondition(c)) return -1;
  const LONG value = RecordValue(r);
  if (!Valid(c, kItemMarginOverlap, value)) return -1;
  // The switch is turned on only after the overlap value is known to be valid, just before that
  // value is set.
  ItemSet(c, kItemMarginSwitch, 1);
  ItemSet(c, kItemMarginOverlap, Raw(value));
  return 1;
}
int DrvCheckSetStatusMarginOverlap(SettingsContext* c, int, void* r, BYTE*, int) {
  // Only the overlap value is compared; the switch is not checked.
  return CheckOne(c, r, kItemMarginOverlap);
}
int DrvGetStatusMarginOverlap(SettingsContext* c, int, void* r, int) {
  return GetOne(c, r, kItemMarginOverlap, Gate{});
}

// 73: 0 or 1 only, without asking the model.
int DrvSetStatusPageSeparation(SettingsContext* c, int, void* r, BYTE*, int) {
  // Gated by the 0x200 mask alone, with no capability.
  if (!r || !Passes(c, Gate{0, 0x200})) return -1;
  const LONG value = RecordValue(r);
  // The model's value check is not consulted. Any value other than 0 or 1 is refused.
  if (value != 0 && value != 1) return -1;
  ItemSet(c, 539, Raw(value));
  return 1;
}
int DrvCheckSetStatusPageSeparation(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 539); }
int DrvGetStatusPageSeparation(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 539, Gate{0, 0x200}); }

// Only a reader for item 10358 exists here, without a gate.
int DrvGetStatusReduceFont(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 10358, Gate{}); }

// 76-78: the action word is stored at once.
int DrvSetStatusActionPause(SettingsContext* c, int, void* r, BYTE*, int) { return SetAction(c, r, 218); }
int DrvCheckSetStatusActionPause(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 218); }
int DrvGetStatusActionPause(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 218, Gate{}); }
int DrvSetStatusActionSave(SettingsContext* c, int, void* r, BYTE*, int) { return SetAction(c, r, 219); }
int DrvCheckSetStatusActionSave(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 219); }
int DrvGetStatusActionSave(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 219, Gate{}); }
int DrvSetStatusActionPrintAndSave(SettingsContext* c, int, void* r, BYTE*, int) { return SetAction(c, r, 220); }
int DrvCheckSetStatusActionPrintAndSave(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 220); }
int DrvGetStatusActionPrintAndSave(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 220, Gate{}); }

// 266: also refused while colour matching is off.
int DrvSetStatusIcmType(SettingsContext* c, int, void* r, BYTE*, int) {
  // Capability 277 must pass and colour matching (item 130) must currently be nonzero. This gate
  // is on item 130, while the value that gets set and validated is item 131's.
  if (!r || !Passes(c, Gate{277, 0}) || ItemGet(c, kItemColorMatching, nullptr) == 0) return -1;
  // The empty gate avoids asking capability 277 a second time. SetOne still checks the record and
  // validates the value for item 131.
  return SetOne(c, r, 131, Gate{});
}
int DrvCheckSetStatusIcmType(SettingsContext* c, int, void* r, BYTE*, int) { return CheckOne(c, r, 131); }
// Reading only needs capability 277. It does not require colour matching to be on.
int DrvGetStatusIcmType(SettingsContext* c, int, void* r, int) { return GetOne(c, r, 131, Gate{277, 0}); }
