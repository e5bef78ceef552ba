// Output finishing statuses: 12 Cover, 13 inserted mark paper, 19 Sort,
// 20 Staple and 21 Punch.
#include <cstring>

#include "api/api_instance.h"
#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "api/status_set.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "settings/item_access.h"
#include "status/switch_status.h"

namespace {

// Item keys read and written through the settings context; a switch item that reads 0 is treated
// as off by the check handlers below.
constexpr WORD kItemDuplexSwitch = 58;
constexpr WORD kItemPunchSwitch = 62;
constexpr WORD kItemStapleSwitch = 63;
constexpr WORD kItemMarkSwitch = 64;
constexpr WORD kItemCoverSwitch = 65;
constexpr WORD kItemSortSwitch = 61;
constexpr WORD kItemDuplexType = 94;
constexpr WORD kItemSortType = 119;
constexpr WORD kItemPunchType = 120;
constexpr WORD kItemStapleType = 121;
constexpr WORD kItemMarkPaperType = 122;
constexpr WORD kItemMarkPaperTray = 123;
constexpr WORD kItemCoverType = 124;
constexpr WORD kItemCoverTray = 125;
constexpr WORD kItemSeparationSheet = 388;
constexpr WORD kItemSeparationCycle = 411;
// This is the one cover type that DrvSetStatusCover also runs through MdlCheckItemValueByItem; any
// other type skips that model check.
constexpr LONG kCoverTypeChecked = 3;
// This is the MdlCheckItemValueByItem result that refuses the cover type; any other result lets it
// through.
constexpr int kOptionDisabled = 5;

// Copies the LONG byte by byte with memcpy, so the offset need not be aligned. A null record is
// skipped, which lets the get handlers be called with no buffer and still return the record size.
void Write(void* record, size_t offset, LONG value) {
  if (record) memcpy(static_cast<BYTE*>(record) + offset, &value, sizeof(value));
}

// Nonzero only when the value maps to an option of the item and that option is enabled. An unknown
// value gives option 0 and fails without asking DrvIsItemEnabled.
int Offered(SettingsContext* c, WORD item, LONG value) {
  const WORD option = DrvFindOptionByKey(c, item, value);
  return option && DrvIsItemEnabled(c, item, option, 3);
}

// True only when the duplex switch is on and the duplex type lies in 17..19; for example, type 18
// with the switch on gives 1, and type 20 gives 0.
int BookletDuplex(SettingsContext* c) {
  const LONG type = DrvItemLong(c, kItemDuplexType);
  return DrvItemLong(c, kItemDuplexSwitch) != 0 && type >= 17 && type <= 19;
}

// Both -1 and 0 mean unavailable, so a failed capability query counts as no separation sheet.
int SeparationSheetAvailable(SettingsContext* c) {
  const int answer = DrvCapExtOutput2SeparationSheetEnabled(c, 76, nullptr);
  return answer != -1 && answer != 0;
}

// After-set of a type and a tray under a switch.
int CheckTypeAndTray(SettingsContext* c, void* record, WORD swatch, WORD type, WORD tray) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  // A record that asks for the switch off matches whatever the items hold, so the check passes at
  // once.
  if (r.on == 0) return 1;
  if (DrvItemLong(c, swatch) == 0) return -1;
  // With the switch on, the item switch must be on and both fields must equal the items. For
  // example, a record with type 2 and tray 1, checked against items 2 and 3, gives -1.
  return r.field[0] == DrvItemLong(c, type) && r.field[1] == DrvItemLong(c, tray) ? 1 : -1;
}

// Statuses 20 and 21: a type tried with the switch on.
int SetTried(SettingsContext* c, int id, void* record, WORD swatch, WORD type) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  // When the record turns the switch off, DrvSwitchOff deals with it and the type field is never
  // validated.
  if (DrvSwitchOff(c, id, r)) return 1;
  // The type must be a valid value and must also be accepted by DrvTrySwitchValue before anything
  // is written, so a refusal changes nothing.
  if (!DrvValueValid(c, type, r.field[0]) || !DrvTrySwitchValue(c, id, swatch, type, r.field[0])) return -1;
  DrvItemSetLong(c, type, r.field[0]);
  DrvSetSwitchFromRecord(c, id, r);
  return 1;
}

int GetTypeAndSwitch(SettingsContext* c, void* record, WORD type, WORD swatch) {
  // Type goes at offset 4 and the switch at 28. The cover, mark paper and sort handlers write
  // their extra fields at 8 and 12 before calling this. The size is returned even for a null
  // record.
  Write(record, 4, DrvItemLong(c, type));
  Write(record, 28, DrvItemLong(c, swatch));
  return kDrvSwitchRecordSize;
}

}  // namespace

int DrvSetStatusCover(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  const LONG type = r.field[0];
  const LONG tray = r.field[1];
  if (DrvSwitchOff(c, id, r)) return 1;
  if (!DrvValueValid(c, kItemCoverType, type) || !DrvValueValid(c, kItemCoverTray, tray)) return -1;
  // The tray is tried on a copy; without one nothing is tried or changed.
  BYTE* copy = DrvCopyDevmode(c);
  // No item has been written yet, so failing here leaves the settings exactly as they were.
  if (!copy) {
    DrvSetLastErrorCode(DrvApiHandleOf(c), ZELM_ERR_INTERNAL);
    return -1;
  }
  // The requested tray is written before the type checks so that they see it. The restore below
  // undoes this write.
  DrvItemSetLong(c, kItemCoverTray, tray);
  int ok = 1;
  if (type == kCoverTypeChecked &&
      MdlCheckItemValueByItem(ItemFind(c, kItemCoverType), kItemCoverType, static_cast<ULONGLONG>(type), c) ==
          kOptionDisabled)
    ok = 0;
  // A cover type must be offered only while BookletDuplex holds; otherwise a valid value is
  // enough.
  if (ok && BookletDuplex(c) && !Offered(c, kItemCoverType, type)) ok = 0;
  // The copy is restored on both outcomes, so a refused type leaves no trace of the trial tray.
  DrvRestoreDevmodeCopy(c, copy, 1);
  if (!ok) return -1;
  // Only after the restore are type and tray written for real, followed by the switch.
  DrvItemSetLong(c, kItemCoverType, type);
  DrvItemSetLong(c, kItemCoverTray, tray);
  DrvSetSwitchFromRecord(c, id, r);
  return 1;
}

int DrvCheckSetStatusCover(SettingsContext* c, int, void* record, BYTE*, int) {
  return CheckTypeAndTray(c, record, kItemCoverSwitch, kItemCoverType, kItemCoverTray);
}

int DrvGetStatusCover(SettingsContext* c, int, void* record, int) {
  Write(record, 8, DrvItemLong(c, kItemCoverTray));
  return GetTypeAndSwitch(c, record, kItemCoverType, kItemCoverSwitch);
}

int DrvSetStatusSlipSheet(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  if (DrvSwitchOff(c, id, r)) return 1;
  // Unlike the cover, the type must always be offered. No trial copy is needed, because nothing is
  // written until every check has passed.
  if (!DrvValueValid(c, kItemMarkPaperType, r.field[0]) || !DrvValueValid(c, kItemMarkPaperTray, r.field[1]) ||
      !Offered(c, kItemMarkPaperType, r.field[0]))
    return -1;
  DrvItemSetLong(c, kItemMarkPaperType, r.field[0]);
  DrvItemSetLong(c, kItemMarkPaperTray, r.field[1]);
  DrvSetSwitchFromRecord(c, id, r);
  return 1;
}

int DrvCheckSetStatusSlipSheet(SettingsContext* c, int, void* record, BYTE*, int) {
  return CheckTypeAndTray(c, record, kItemMarkSwitch, kItemMarkPaperType, kItemMarkPaperTray);
}

int DrvGetStatusSlipSheet(SettingsContext* c, int, void* record, int) {
  Write(record, 8, DrvItemLong(c, kItemMarkPaperTray));
  return GetTypeAndSwitch(c, record, kItemMarkPaperType, kItemMarkSwitch);
}

int DrvSetStatusSort(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  // The record version decides whether the separation fields are read. A version the status does
  // not open is refused before the switch is even looked at.
  const int v = DrvSwitchVersion(id, r);
  if (!DrvStatusVersionOpen(id, v)) return -1;
  if (DrvSwitchOff(c, id, r)) return 1;
  const LONG sheet = r.field[1];
  // Fields 1 and 2 count only from version 2 and only when the capability is on; otherwise they
  // are ignored and never written.
  const int sheets = v > 1 && SeparationSheetAvailable(c);
  if (!DrvValueValid(c, kItemSortType, r.field[0])) return -1;
  // The cycle in field 2 is validated only when the sheet is 1. For example, sheet 1 with an
  // invalid cycle gives -1, while sheet 0 leaves the cycle unread.
  if (sheets && (!DrvValueValid(c, kItemSeparationSheet, sheet) ||
                 (sheet == 1 && !DrvValueValid(c, kItemSeparationCycle, r.field[2]))))
    return -1;
  DrvItemSetLong(c, kItemSortType, r.field[0]);
  if (sheets) {
    DrvItemSetLong(c, kItemSeparationSheet, sheet);
    if (sheet == 1) DrvItemSetLong(c, kItemSeparationCycle, r.field[2]);
  }
  DrvSetSwitchFromRecord(c, id, r);
  return 1;
}

int DrvCheckSetStatusSort(SettingsContext* c, int id, void* record, BYTE*, int) {
  if (!record) return -1;
  const DrvSwitchRecord r = DrvReadSwitchRecord(record);
  if (r.on == 0) return 1;
  if (DrvItemLong(c, kItemSortSwitch) == 0) return -1;
  // Only the separation sheet is compared; the sort type and the cycle are not read back.
  if (DrvSwitchVersion(id, r) >= 2 && SeparationSheetAvailable(c) && r.field[1] != DrvItemLong(c, kItemSeparationSheet))
    return -1;
  return 1;
}

int DrvGetStatusSort(SettingsContext* c, int id, void* record, int version) {
  // The version here is the caller's argument, not a field of the record.
  if (!DrvStatusGetVersionOpen(c, id, version)) return -1;
  if (version > 1) {
    const int sheets = SeparationSheetAvailable(c);
    // When separation sheets are unavailable, both fields report 0 instead of the item values.
    Write(record, 8, sheets ? DrvItemLong(c, kItemSeparationSheet) : 0);
    Write(record, 12, sheets ? DrvItemLong(c, kItemSeparationCycle) : 0);
  }
  return GetTypeAndSwitch(c, record, kItemSortType, kItemSortSwitch);
}

int DrvSetStatusStaple(SettingsContext* c, int id, void* record, BYTE*, int) {
  return SetTried(c, id, record, kItemStapleSwitch, kItemStapleType);
}

int DrvGetStatusStaple(SettingsContext* c, int, void* record, int) {
  return GetTypeAndSwitch(c, record, kItemStapleType, kItemStapleSwitch);
}

int DrvSetStatusPunch(SettingsContext* c, int id, void* record, BYTE*, int) {
  return SetTried(c, id, record, kItemPunchSwitch, kItemPunchType);
}

int DrvGetStatusPunch(SettingsContext* c, int, void* record, int) {
  return GetTypeAndSwitch(c, record, kItemPunchType, kItemPunchSwitch);
}
