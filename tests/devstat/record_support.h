// Status records as a monitor makes them: exactly the 404 bytes the
// interface asks for (never sizeof(PrnInfoEx)), so a read past them fails
// under AddressSanitizer.
#pragma once

#include <initializer_list>
#include <vector>

#include "devstat.h"
#include "prninfoex_lists.h"
#include "zwin/kernel.h"

namespace devstat_test {

inline PrnInfoEx* NewRecord(DWORD size = PRNINFOEX_MIN_SIZE) {
  auto* record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, size));
  if (record) record->size = size;
  return record;
}

// What the monitor does when it is done: frees the lists, strings and record.
inline void FreeRecord(PrnInfoEx* record) {
  if (!record) return;
  for (const char* name : {"pEngineStatus", "pLoadedEmul", "pLoadedFont", "pTrayInfo", "pOutBinInfo", "pDeviceInfo",
                           "pEmulUniqInfo", "pCounterInfo", "pSupplyInfo", "pColorCorrection", "pCustomMediaInfo"}) {
    devstat::PrnInfoExClear(record, name);
  }
  for (const char* name : {"pModelName", "pMakerName", "pDescription", "pSYSVersion", "pMainProgVersion", "pQPSVersion"}) {
    devstat::PrnInfoExSetString(record, name, nullptr);
  }
  GlobalFree(record);
}

inline void AddTrays(PrnInfoEx* record, const std::vector<WORD>& trays) {
  for (WORD tray : trays) {
    devstat::PrnInfoExAppend(record, "pTrayInfo", devstat::NewPrnListItem(sizeof(TrayInfoItem), tray));
  }
}

}  // namespace devstat_test
