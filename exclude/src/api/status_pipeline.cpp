// Status lookups, the walk, the shared after-set checks, the get pipeline
// and the front of the set pipeline.
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/status_table.h"
#include "settings/item_access.h"

namespace {

// Byte offset of the on/off word in a record checked by DrvCheckSetStatusFeature.
constexpr size_t kOnWordOffset = 28;

}  // namespace

const DrvStatusRow* DrvFindStatusRowAt(int id, int level) {
  const DrvIdLimitRow* limits = DrvIdLimits(kDrvKindStatus, level);
  // Both id ranges share one array: ids from 1 sit at index 0 onward and ids from 257 follow the
  // first block, so id 257 maps to DrvStatusTable[kDrvStatusFirstCount]. Ids past the level's
  // limits answer null.
  if (id >= 1 && id <= limits->low && id <= kDrvStatusFirstCount) return &DrvStatusTable[id - 1];
  if (id >= 257 && id <= limits->high && id - 257 < kDrvStatusSecondCount)
    return &DrvStatusTable[kDrvStatusFirstCount + id - 257];
  return nullptr;
}

WORD DrvFindStatusSwitch(int id, const DrvStatusSwitchRow** row) {
  for (const DrvStatusSwitchRow& r : DrvStatusSwitchTable) {
    if (r.status != static_cast<DWORD>(id)) continue;
    if (row) *row = &r;
    return r.item;
  }
  if (row) *row = nullptr;
  return 0;
}

const DrvStatusVersionRow* DrvStatusVersionLookup(int id, int version) {
  if (version < 0) return nullptr;
  // The row is looked up at the highest level, so the version limit does not depend on the
  // caller's level. Version 0 counts as 1 and a version above the row's top is clamped, so with a
  // top of 3 a request for 5 reads the entry at group.first + 3.
  const DrvStatusRow* row = DrvFindStatusRowAt(id, kDrvLevelRows - 1);
  if (!row) return nullptr;
  for (const DrvStatusVersionGroup& group : g_drvStatusVersionGroups) {
    if (group.status != id) continue;
    const int top = static_cast<int>(row->version);
    if (version == 0) version = 1;
    if (version > top) version = top;
    return &DrvStatusVersionTable[group.first + version];
  }
  return nullptr;
}

int DrvStatusWalkNext(int id) {
  const int low = DrvIdLimitLow(kDrvKindStatus);
  const int high = DrvIdLimitHigh(kDrvKindStatus);
  for (;;) {
    // Any id from the low limit up to 256 steps to 257; with a low limit of 80, 80 steps to 257.
    // Unsupported and missing ids are skipped, and 0 means the walk passed the high limit.
    id = (id >= low && id < 257) ? 257 : id + 1;
    if (id > high) return 0;
    const DrvStatusRow* row = DrvFindStatusRow(id);
    if (row && row->supported) return id;
  }
}

int DrvCheckSetStatusAlways(SettingsContext*, int, void*, BYTE*, int) { return 1; }

int DrvCheckSetStatusFeature(SettingsContext* context, int id, void* record, BYTE*, int) {
  const WORD item = DrvFindStatusSwitch(id, nullptr);
  if (!item || !record) return -1;
  int on = 0;
  memcpy(&on, static_cast<const BYTE*>(record) + kOnWordOffset, sizeof(on));
  // Passes when the record's on word is 0, or when the status's switch item is already non-zero;
  // an id with no switch item, or no record, fails.
  return on == 0 || ItemGet(context, item, nullptr) != 0 ? 1 : -1;
}

int DrvGetStatusCore(ZELMDRVHANDLE handle, int id, void* record, int version) {
  SettingsContext* context = DrvApiContext(handle);
  if (!context) return -1;
  // Checks run in order: row present (else internal), supported (else not supported), get handler
  // present, then a non-negative version.
  const DrvStatusRow* row = DrvFindStatusRow(id);
  if (!row) {
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    return -1;
  }
  if (!row->supported) {
    DrvSetLastErrorCode(handle, ZELM_ERR_NOT_SUPPORTED);
    return -1;
  }
  if (!row->get) return -1;
  // A negative version would index before the version table.
  if (version < 0) {
    DrvSetLastErrorCode(handle, ZELM_ERR_VERSION);
    return -1;
  }
  DrvSessionPrinter session{};
  if (DrvAlwaysTrue() && !DrvOpenSessionPrinter(context, &session)) {
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    return -1;
  }
  const int earlier = DrvPeekLastError(handle);
  DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
  const int top = static_cast<int>(row->version);
  int result = -1;
  if (version > top) {
    DrvSetLastErrorCode(handle, ZELM_ERR_VERSION);
  } else {
    // Version 0 is answered as version 1, size and version word alike, so
    // a caller sizing its buffer from one call gets what it was told.
    const int asked = version == 0 ? 1 : version;
    result = row->get(context, id, record, asked);
    if (record) {
      // The record's first int gets the version answered, the smaller of asked and the row's top;
      // version 0 with a top of 3 writes 1.
      const int written = asked < top ? asked : top;
      memcpy(record, &written, sizeof(written));
    }
    if (result != -1) DrvSetLastErrorCode(handle, earlier);
  }
  DrvCloseSessionPrinter(context, &session);
  return result;
}

extern "C" int ZELMDrvGetStatus(ZELMDRVHANDLE handle, int id, void* record, int version) {
  DrvApiCall call(handle);
  if (!call.context) return -1;
  // Support is checked at the caller's level before the core runs, with the not-supported code
  // recorded on failure.
  if (!DrvIsIdSupported(kDrvKindStatus, id)) {
    DrvSetLastErrorCode(handle, ZELM_ERR_NOT_SUPPORTED);
    return -1;
  }
  return DrvGetStatusCore(handle, id, record, version);
}

extern "C" int ZELMDrvSetStatus(ZELMDRVHANDLE handle, int id, void* record, unsigned char* changed, int mode) {
  DrvApiCall call(handle);
  if (!call.context) return -1;
  if (!DrvIsIdSupported(kDrvKindStatus, id)) {
    DrvSetLastErrorCode(handle, ZELM_ERR_NOT_SUPPORTED);
    return -1;
  }
  return DrvSetStatusCore(handle, id, record, changed, mode);
}
