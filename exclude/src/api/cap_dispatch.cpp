// The capability dispatch: ZELMDrvGetCaps, the lookups of the capability
// table and the handler runner with its gates and last-error bookkeeping.
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/cap_table.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "services/process_locks.h"
#include "settings/os_checks.h"
#include "settings/private_fields.h"

namespace {

// Ids whose handler runs only when the row's item is visible.
int HasVisibilityGate(int id) {
  // Ids 8, 55, 61, 64, 65, 70, 72, 75 and 126 and the range 262 to 269 get the gate;
  // DrvCallCapHandler then answers 0 without running the handler when DrvIsItemVisible fails for
  // the row's item.
  switch (id) {
    case 8: case 55: case 61: case 64: case 65: case 70: case 72: case 75: case 126:
      return 1;
    default:
      return id >= 262 && id <= 269;
  }
}

// Document-server actions and the job-binder companion.
int HasTerminalServerGate(int id) { return (id >= 49 && id <= 53) || (id >= 121 && id <= 123); }

}  // namespace

// A linear scan of the keyed rows; the id is compared as a DWORD, so a negative int matches its
// unsigned key.
const DrvCapRow* DrvFindCapKeyedRow(int id) {
  for (const DrvCapRow& row : DrvCapTableKeyed)
    if (static_cast<DWORD>(id) == row.id) return &row;
  return nullptr;
}

const DrvCapRow* DrvFindCapRowAt(int id, int level) {
  if (id == 0) return nullptr;
  const DrvIdLimitRow* limits = DrvIdLimits(kDrvKindCapability, level);
  // Ids 1 to the level's low limit index the first array from 0, so id 5 reads
  // DrvCapTableFirst[4]; the second range starts at 257, so id 260 reads DrvCapTableSecond[3].
  // Every other id, including one past the level's limits, falls to the keyed rows.
  if (id >= 1 && id <= limits->low && id <= kDrvCapFirstCount) return &DrvCapTableFirst[id - 1];
  if (id >= 257 && id <= limits->high && id - 257 < kDrvCapSecondCount) return &DrvCapTableSecond[id - 257];
  return DrvFindCapKeyedRow(id);
}

int DrvSupportedStatusBitmap(void* buffer) {
  const int size = DrvCurrentApiLevel() < 6 ? 32 : 64;
  if (!buffer) return size;
  BYTE* bytes = static_cast<BYTE*>(buffer);
  memset(bytes, 0, static_cast<size_t>(size));
  const int low = DrvIdLimitLow(kDrvKindStatus);
  const int high = DrvIdLimitHigh(kDrvKindStatus);
  // Ids past the size (only 257 on at levels below 6) stay out of the buffer.
  for (int id = 1; id <= high && id <= size * 8; id = (id == low && low < 257) ? 257 : id + 1)
    if (DrvIsIdSupported(kDrvKindStatus, id)) DrvBitmapSet(bytes, id);
  return size;
}

int DrvGetCapsCore(ZELMDRVHANDLE handle, int id, void* buffer) {
  if (!DrvApiContext(handle)) return -1;
  // Id 0 and the two bundle ids are answered before the support check; the bundle ids are compared
  // as DWORD because they lie above the int range.
  if (id == ZELM_CAP_STATUS_BITMAP) return DrvSupportedStatusBitmap(buffer);
  if (static_cast<DWORD>(id) == ZELM_CAP_BUNDLE) return DrvGetAllCaps(handle, buffer);
  if (static_cast<DWORD>(id) == ZELM_CAP_BUNDLE_FREE) return DrvFreeAllCaps(handle, buffer);
  // An unsupported capability answers 0 and records no error code.
  if (!DrvIsIdSupported(kDrvKindCapability, id)) return 0;
  return DrvCallCapHandler(handle, id, buffer);
}

int DrvCallCapHandler(ZELMDRVHANDLE handle, int id, void* buffer) {
  SettingsContext* context = DrvApiContext(handle);
  if (!context) return -1;
  const DrvCapRow* row = DrvFindCapRow(id);
  if (!row || !row->supported || !row->handler) return 0;
  DrvSessionPrinter session{};
  if (DrvAlwaysTrue() && !DrvOpenSessionPrinter(context, &session)) {
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    return -1;
  }
  int result = 0;
  if (HasVisibilityGate(id) && !DrvIsItemVisible(context, static_cast<WORD>(row->item))) {
    result = 0;
  } else if (HasTerminalServerGate(id) && DrvIsTerminalServerSession(context)) {
    result = 0;
  } else {
    // The last error is set to internal before the handler runs, so a handler that returns -1
    // without a code of its own leaves internal; any other result restores the code seen before
    // the call.
    const int earlier = DrvPeekLastError(handle);
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    result = row->handler(context, id, buffer);
    if (result != -1) DrvSetLastErrorCode(handle, earlier);
  }
  DrvCloseSessionPrinter(context, &session);
  return result;
}

extern "C" int ZELMDrvGetCaps(ZELMDRVHANDLE handle, int id, void* buffer) {
  DrvApiCall call(handle);
  if (!call.context) return -1;
  // The global mutex is held around the whole core call, handler included, and released after it
  // returns on every path.
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) {
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    return -1;
  }
  const int result = DrvGetCapsCore(handle, id, buffer);
  UnlockGlobalMutex(nullptr);
  return result;
}

int DrvIsItemVisible(SettingsContext* context, WORD item) {
  const ItemDescriptor* descriptor = MdlGetDescriptor(item, context);
  if (!descriptor) return 0;
  if (!ControlFindByIdentifier(context, nullptr, descriptor->identifier)) return 0;
  // Visible means the model has a descriptor for the item, a control with its identifier exists
  // and the option is not hidden.
  return CondIsOptionHidden(descriptor, 0, context) == 1 ? 0 : 1;
}

int DrvIsTerminalServerSession(SettingsContext* context) {
  // On a Win9x platform this answers 0 whatever the flag says.
  return !IsWin9xPlatform() && DmGetTerminalServerFlag(context) ? 1 : 0;
}
