// Device-ID texts from printers: any bytes, read directly and through an
// answer node of exactly their size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device_id.h"
#include "devstat.h"
#include "prninfoex_lists.h"
#include "query_tree.h"

namespace {

// Checks the record that parsing left, then releases it. Each engine status item must have the
// item's own size and a key equal to the low 16 bits of its code, with text of at most 255 bytes
// inside its field, and the chain length must equal engineStatusCount. There may be at most one
// counter item and no supply or emulation items. A model name requires modelIndex 255. Lists and
// strings are cleared before GlobalFree so that what the record points to is released with it.
void CheckAndFree(PrnInfoEx* record) {
  DWORD n = 0;
  for (const EngineStatusItem* s = record->pEngineStatus; s; s = s->next, ++n) {
    if (s->size != sizeof(EngineStatusItem) || s->key != static_cast<WORD>(s->code & 0xFFFF)) std::abort();
    if (strnlen(s->text, sizeof(s->text)) > 255) std::abort();
  }
  if (n != record->engineStatusCount) std::abort();
  if (record->counterInfoCount > 1 || record->supplyInfoCount != 0 || record->loadedEmulCount != 0) std::abort();
  for (const char* text : {record->pMakerName, record->pModelName, record->pDescription}) {
    if (text && std::strlen(text) > 255) std::abort();
  }
  if (record->pModelName && record->modelIndex != 255) std::abort();
  for (const char* name : {"pEngineStatus", "pCounterInfo", "pSupplyInfo"}) devstat::PrnInfoExClear(record, name);
  for (const char* name : {"pModelName", "pMakerName", "pDescription"}) {
    devstat::PrnInfoExSetString(record, name, nullptr);
  }
  GlobalFree(record);
}

PrnInfoEx* NewRecord() {
  // GPTR memory is zero-filled, so every list head, count and string pointer starts out empty, and
  // only the size is set.
  auto* record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, PRNINFOEX_MIN_SIZE));
  record->size = PRNINFOEX_MIN_SIZE;
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The appended zero gives the parser a terminated string even when the input has none. A zero
  // inside the input ends the text early.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  PrnInfoEx* record = NewRecord();
  DWORD result = devstat::ParseDeviceId(text.data(), record);
  if (result != 0 && result != ERROR_NOT_ENOUGH_MEMORY) std::abort();
  CheckAndFree(record);

  // As the monitor hands it over: the node holds exactly the printer's
  // bytes, so a text without its zero must be refused, not over-read.
  record = NewRecord();
  auto* root = static_cast<QueryInfo*>(GlobalAlloc(GPTR, sizeof(QueryInfo)));
  root->type = QUERY_NODE_ANSWER_ROOT;
  auto* node = static_cast<QueryInfo*>(GlobalAlloc(GPTR, sizeof(QueryInfo) + size));
  node->type = QUERY_NODE_DEVICE_ID;
  node->dataSize = static_cast<DWORD>(size);
  if (size) std::memcpy(QUERY_INFO_DATA(node), data, size);
  devstat::AppendQueryNode(root, node);
  int32_t ok = VokSetCentroDataTo(root, 0, record, 2);
  // The node counts as terminated only if a zero lies inside the printer's bytes. An empty input
  // has none, so ok must be 0. For example, "MFG:X;" plus a zero (7 bytes) expects 1, while the
  // same 6 bytes without the zero expect 0.
  bool terminated = size > 0 && std::memchr(data, 0, size);
  if (ok != (terminated ? 1 : 0)) std::abort();
  CheckAndFree(record);
  devstat::FreeQueryTree(root);
  return 0;
}
