// Status records as a monitor makes them: exactly the 404 bytes the
// interface asks for (never sizeof(PrnInfoEx)), so a read past them fails
// under AddressSanitizer.
#pragma once

#include <vector>

#include "devstat.h"
#include "prninfoex_lists.h"
#include "record_view.h"
#include "zwin/kernel.h"

namespace devstat_test {

inline PrnInfoEx* NewRecord(DWORD size = PRNINFOEX_MIN_SIZE) { return MonitorRecord(size); }

// What the monitor does when it is done: frees the lists, strings and record.
inline void FreeRecord(PrnInfoEx* record) { FreeMonitorRecord(record); }

inline void AddTrays(PrnInfoEx* record, const std::vector<WORD>& trays) {
  for (WORD tray : trays) {
    devstat::PrnInfoExAppend(record, "pTrayInfo", devstat::NewPrnListItem(sizeof(TrayInfoItem), tray));
  }
}

}  // namespace devstat_test
