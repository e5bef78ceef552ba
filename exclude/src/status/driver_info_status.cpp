// Status 50: a small command set inside one record. The sub-id selects what
// is read or written: version texts, the user code, a stored watermark, the
// punch value names, a few switches, the private header's flag word and the
// tracking id. Each sub-id acts from its own API level; below it, and for a
// sub-id the table does not know, nothing is done and the call succeeds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/status_handlers.h"
#include "exclusion/exc_values.h"
#include "flags/api_flags.h"
#include "plugins/job_info_client.h"
#include "services/memory.h"
#include "services/os_checks.h"
#include "services/printer_data.h"
#include "services/text_convert.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/value_checks.h"
#include "status/status_records.h"
#include "store/user_stamps_sizes.h"
#include "zwin/codepage.h"
#include "zwin/registry.h"
#include "zwin/text.h"

namespace {

constexpr int kRecordSize = 300;
constexpr size_t kSubId = 4;
constexpr size_t kDriverVersion = 8;
constexpr size_t kDriverVersionWidth = 32;
constexpr size_t kValue = 24;
constexpr size_t kSize = 28;
constexpr size_t kText = 40;
constexpr size_t kUserCodeWidth = 9;      // 8 digits and the terminator
constexpr size_t kTrackingIdWidth = 21;   // 20 characters and the terminator
constexpr size_t kUserCodeDigits = 8;

constexpr WORD kPageInit = 1010;
constexpr WORD kControlUserCode = 2570;
constexpr WORD kItemPunch = 62;
constexpr WORD kItemPunchHole = 723;
constexpr WORD kItemUserCode = 203;
constexpr WORD kItemJobtrace = 598;
constexpr WORD kItemHeaderFlags = 704;
constexpr WORD kItemWmChar = 929;
constexpr WORD kItemWmImage = 930;
constexpr DWORD kJcValueUserCode = 1;
constexpr DWORD kJcBitUserCode = 1;
constexpr int kStampScratch = 256;
constexpr WCHAR kUserCodeValue[] = u"JCUserCode";
// The core version is the text between '=' and the next '*'.
constexpr char kCoreVersionConstant[] = "********CoreVersion=6.654********";

// Sub-ids and the lowest API level at which each acts.
struct SubIdRow {
  int subId;
  int level;
};
constexpr SubIdRow kSubIds[] = {
    {0, 0},    {246, 13}, {247, 12}, {248, 12}, {249, 12}, {250, 12},
    {251, 12}, {252, 12}, {253, 12}, {254, 12}, {256, 10},
};
// Sub-ids 249-253: the item read while it is neither hidden nor disabled.
constexpr WORD kSwitchItems[] = {197, 70, 88, 69, 66};

// 1 when the sub-id is known and acts at the current level.
int Acts(int subId) {
  for (const SubIdRow& row : kSubIds)
    if (row.subId == subId) return DrvCurrentApiLevel() >= row.level;
  return 0;
}

void SetError(SettingsContext* c, int code) { DrvSetLastErrorCode(DrvApiHandleOf(c), code); }

int UserCodeButtonEnabled(SettingsContext* c) { return DrvIsControlEnabled(c, kPageInit, kControlUserCode, 2); }

// The text at +40 as a user code: 1 to 8 digits. A non-digit among the first
// eight stores 11; an empty text or a ninth character fails without a code.
int UserCodeText(SettingsContext* c, const void* record, char* code) {
  const char* text = static_cast<const char*>(record) + kText;
  size_t n = 0;
  for (; n < kUserCodeDigits && text[n]; ++n) {
    if (text[n] < '0' || text[n] > '9') {
      SetError(c, ZELM_ERR_BAD_CHARACTER);
      return 0;
    }
    code[n] = text[n];
  }
  code[n] = 0;
  return n > 0 && text[n] == 0;
}

int SetUserCode(SettingsContext* c, const void* record) {
  if (!UserCodeButtonEnabled(c)) return -1;
  if (!IsUserAdmin()) {
    SetError(c, ZELM_ERR_ADMIN);
    return -1;
  }
  char code[kUserCodeWidth] = {};
  if (!UserCodeText(c, record, code)) return -1;
  WCHAR wide[kUserCodeWidth] = {};
  AnsiToWide(wide, code, static_cast<int>(kUserCodeWidth));
  ItemRecord* row = ItemFind(c, kItemUserCode);
  if (!row || !ItemIsText(row) || !ItemSetString(c, row, wide)) return -1;
  std::vector<BYTE> held(JcValueCapacity(kJcValueUserCode) + sizeof(WCHAR));
  if (!JcReadValueByPrinter(c->printerHandle, kJcValueUserCode, kJcKindText, held.data())) {
    JcStoreValues(c, kJcBitUserCode);
    return 1;
  }
  const DWORD bytes = static_cast<DWORD>((lstrlenW(wide) + 1) * sizeof(WCHAR));
  return PrinterDataSet(c->printerHandle, wide, bytes, REG_SZ, kUserCodeValue) ? 1 : -1;
}

int CopyStoredWatermark(SettingsContext* c, const void* record) {
  const LONG id = StatusRecordLong(record, kValue);
  if (id == kStampScratch) return -1;
  const int count = DrvCapWatermarkIds(c, 32, nullptr);
  if (count <= 0) return -1;
  auto* ids = static_cast<LONG*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(LONG)));
  if (!ids) {
    SetError(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  const int filled = DrvCapWatermarkIds(c, 32, ids);
  int listed = 0;
  for (int i = 0; i < filled && i < count && !listed; ++i) listed = ids[i] == id;
  MemFree(ids);
  if (!listed) return -1;
  DevmodeHistoryPush(c);
  for (WORD item : {kItemWmChar, kItemWmImage})
    if (ItemRecord* row = ItemFind(c, item); row && ItemIsText(row)) ItemSetString(c, row, u"");
  StampLoadByIndex(c, id - 1);
  StampSaveByIndex(c, kStampScratch);
  DevmodeHistoryPop(c, 1);
  return 1;
}

int SetTrackingId(SettingsContext* c, void* record) {
  char text[kTrackingIdWidth] = {};
  strncpy(text, static_cast<const char*>(record) + kText, kTrackingIdWidth - 1);
  WCHAR wide[kTrackingIdWidth] = {};
  AnsiToWide(wide, text, static_cast<int>(kTrackingIdWidth));
  ItemRecord* row = ItemFind(c, kItemJobtrace);
  return row && ItemIsText(row) && ItemSetString(c, row, wide) ? 1 : -1;
}

// One option-text list into the record (mode 0: its size at +28) or the
// caller's buffer (mode 1). 1 answered, 0 no list, -1 failure.
int PunchNames(SettingsContext* c, WORD item, LONG mode, void* record) {
  int size = 0;
  const int result = PjlOfferedValueNames(c, item, 0, nullptr, &size);
  if (result != 1) return result;
  if (size <= 0) return 0;
  if (mode == 0) {
    StatusRecordPutLong(record, kSize, size);
    return 1;
  }
  // The address is the caller's, in 32 bits: its buffer lies below 4 GB and
  // holds what a mode-0 call reported under the same settings. Never more
  // than this call's size is written.
  const uintptr_t address = static_cast<uint32_t>(StatusRecordLong(record, kSize));
  PjlOfferedValueNames(c, item, size, reinterpret_cast<char*>(address), &size);
  return 1;
}

int GetPunchNames(SettingsContext* c, void* record) {
  const LONG mode = StatusRecordLong(record, kValue);
  if ((mode != 0 && mode != 1) || (mode == 1 && StatusRecordLong(record, kSize) == 0)) {
    SetError(c, ZELM_ERR_REFUSED);
    return -1;
  }
  const int first = PunchNames(c, kItemPunch, mode, record);
  if (first == 1) return kRecordSize;
  if (first != 0) return -1;
  return PunchNames(c, kItemPunchHole, mode, record) == -1 ? -1 : kRecordSize;
}

void GetVersions(SettingsContext* c, void* record) {
  char* base = static_cast<char*>(record);
  const WCHAR* version = c->profile && c->profile->driverVersionText ? c->profile->driverVersionText : u"";
  WideToAnsi(base + kDriverVersion, version, static_cast<int>(kDriverVersionWidth));
  const char* from = strchr(kCoreVersionConstant, '=') + 1;
  const size_t length = static_cast<size_t>(strchr(from, '*') - from);
  memcpy(base + kText, from, length);
  base[kText + length] = 0;
}

}  // namespace

int DrvSetStatusDriverInfo(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const int subId = static_cast<int>(StatusRecordLong(r, kSubId));
  if (!Acts(subId)) return 1;
  switch (subId) {
    case 246:
      return SetUserCode(c, r);
    case 247:
      return CopyStoredWatermark(c, r);
    case 248:
    case 249:
    case 250:
    case 251:
    case 252:
    case 253:
      SetError(c, ZELM_ERR_SUBID_SET);
      return -1;
    case 254: {
      const LONG value = StatusRecordLong(r, kValue);
      if (IsItemValueValid(kItemHeaderFlags, static_cast<ULONG>(value), c) != kValueValid) return -1;
      return StatusSetNumberItem(c, kItemHeaderFlags, value);
    }
    case 256:
      return SetTrackingId(c, r);
    default:
      return 1;
  }
}

int DrvCheckSetStatusDriverInfo(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  if (StatusRecordLong(r, kSubId) != 254 || !Acts(254)) return 1;
  return static_cast<LONG>(ItemGet(c, kItemHeaderFlags, nullptr)) == StatusRecordLong(r, kValue) ? 1 : -1;
}

int DrvGetStatusDriverInfo(SettingsContext* c, int, void* r, int) {
  if (!r) return kRecordSize;
  const int subId = static_cast<int>(StatusRecordLong(r, kSubId));
  if (!Acts(subId)) return kRecordSize;
  switch (subId) {
    case 0:
      GetVersions(c, r);
      return kRecordSize;
    case 246:
      StatusRecordPutLong(r, kValue, UserCodeButtonEnabled(c) ? 1 : 0);
      JcFetchValues(c, kJcBitUserCode);
      StatusPutItemText(c, kItemUserCode, r, kText, kUserCodeWidth, 1);
      return kRecordSize;
    case 247:
      SetError(c, ZELM_ERR_SUBID_GET);
      return -1;
    case 248:
      return GetPunchNames(c, r);
    case 254:
      StatusRecordPutLong(r, kValue, static_cast<LONG>(ItemGet(c, kItemHeaderFlags, nullptr)));
      return kRecordSize;
    case 256:
      // Terminated inside the record, cut where a character ends.
      StatusClearField(r, kText, kTrackingIdWidth);
      StatusPutItemText(c, kItemJobtrace, r, kText, kTrackingIdWidth, 0);
      return kRecordSize;
    default: {
      const WORD item = kSwitchItems[subId - 249];
      StatusRecordPutLong(r, kValue, DrvIsItemEnabled(c, item, 0, 3) ? static_cast<LONG>(ItemGet(c, item, nullptr)) : 0);
      return kRecordSize;
    }
  }
}
