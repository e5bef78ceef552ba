// Status records as a monitor fills them for the text and picture calls:
// exactly 404 bytes, list items appended at the end. Public header only (the
// module tests share it).
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devstat.h"
#include "monitor_tree.h"
#include "record_view.h"
#include "zwin/kernel.h"

namespace devstat_test {

template <typename Item>
Item* AppendItem(Item** head, uint32_t* count, WORD key) {
  auto* item = static_cast<Item*>(GlobalAlloc(GPTR, sizeof(Item)));
  item->size = sizeof(Item);
  item->key = key;
  Item** at = head;
  while (*at) at = &(*at)->next;
  *at = item;
  ++*count;
  return item;
}

// A status item; `text` is copied into the 260-byte field (at most 260
// bytes, unterminated when it fills the field).
inline void AddStatus(PrnInfoEx* record, LONG code, const std::string& text = "") {
  EngineStatusItem* item = AppendItem(&record->pEngineStatus, &record->engineStatusCount,
                                      static_cast<WORD>(static_cast<DWORD>(code) & 0xFFFF));
  item->code = code;
  std::memcpy(item->text, text.data(), std::min(text.size(), sizeof(item->text)));
}
inline void AddOption(PrnInfoEx* record, WORD option) {
  AppendItem(&record->pDeviceInfo, &record->deviceInfoCount, option);
}
inline void AddTray(PrnInfoEx* record, WORD tray) { AppendItem(&record->pTrayInfo, &record->trayInfoCount, tray); }

using Record = std::unique_ptr<PrnInfoEx, RecordDeleter>;

// What a monitor shows: the codes, the options, tray 4 (tray number 6) or
// not, the no-response byte.
struct StatusShape {
  std::vector<LONG> codes;
  std::vector<WORD> options = {};
  bool tray4 = true;
  bool noResponse = false;
  std::string text = "";  // every status item's text
};

inline Record StatusRecord(const StatusShape& shape, DWORD size = PRNINFOEX_MIN_SIZE) {
  Record record(MonitorRecord(size));
  for (LONG code : shape.codes) AddStatus(record.get(), code, shape.text);
  for (WORD option : shape.options) AddOption(record.get(), option);
  if (shape.tray4) AddTray(record.get(), 6);
  record->noResponse = shape.noResponse ? 1 : 0;
  return record;
}

// One record serves as both the common and the kind-1 record.
struct StatusCase {
  Record record;
  Tree tree;
};
inline StatusCase MakeStatus(const StatusShape& shape) {
  StatusCase c{StatusRecord(shape), nullptr};
  c.tree = StatusTree(c.record.get(), c.record.get());
  return c;
}

}  // namespace devstat_test
