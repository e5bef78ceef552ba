// Reading a PrnInfoEx the way a monitor does, through the public layout
// only (the module tests share it).
#pragma once

#include <string>
#include <vector>

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat_test {

inline std::string Str(const char* text) { return text ? text : "<null>"; }

inline std::vector<LONG> StatusCodes(const PrnInfoEx* record) {
  std::vector<LONG> codes;
  for (const EngineStatusItem* item = record->pEngineStatus; item; item = item->next) codes.push_back(item->code);
  return codes;
}

template <typename Item>
std::vector<WORD> Keys(const Item* first) {
  std::vector<WORD> keys;
  for (const Item* item = first; item; item = item->next) keys.push_back(item->key);
  return keys;
}

template <typename Item>
size_t Length(const Item* first) {
  size_t n = 0;
  for (const Item* item = first; item; item = item->next) ++n;
  return n;
}

inline const TrayInfoItem* FindTray(const PrnInfoEx* record, WORD key) {
  for (const TrayInfoItem* tray = record->pTrayInfo; tray; tray = tray->next) {
    if (tray->key == key) return tray;
  }
  return nullptr;
}

// A record of exactly `size` bytes, zero-filled, as the monitor allocates it.
inline PrnInfoEx* MonitorRecord(DWORD size = PRNINFOEX_MIN_SIZE) {
  auto* record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, size));
  if (record) record->size = size;
  return record;
}

// What the monitor does when it is done: every item and string one
// GlobalFree, then the record.
template <typename Item>
void FreeChain(Item* item) {
  while (item) {
    Item* next = item->next;
    GlobalFree(item);
    item = next;
  }
}
inline void FreeMonitorRecord(PrnInfoEx* record) {
  if (!record) return;
  FreeChain(record->pEngineStatus);
  FreeChain(record->pLoadedEmul);
  FreeChain(record->pLoadedFont);
  FreeChain(record->pTrayInfo);
  FreeChain(record->pOutBinInfo);
  FreeChain(record->pDeviceInfo);
  FreeChain(record->pEmulUniqInfo);
  FreeChain(record->pCounterInfo);
  FreeChain(record->pSupplyInfo);
  FreeChain(record->pColorCorrection);
  FreeChain(record->pCustomMediaInfo);
  for (char* text : {record->pModelName, record->pMakerName, record->pDescription, record->pSYSVersion,
                     record->pMainProgVersion, record->pQPSVersion}) {
    if (text) GlobalFree(text);
  }
  GlobalFree(record);
}

struct RecordDeleter {
  void operator()(PrnInfoEx* record) const { FreeMonitorRecord(record); }
};

}  // namespace devstat_test
