// Status records built from the input (kinds, codes, unterminated status
// texts, options, trays, the no-response byte, tree shapes) through the
// text, help-name and picture exports and the dispose of both records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devstat.h"
#include "prninfoex_lists.h"
#include "query_tree.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
    return v;
  }
};

PrnInfoEx* NewRecord(DWORD size) {
  auto* record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, size));
  record->size = size;
  return record;
}

void FreeRecord(PrnInfoEx* record) {
  for (const char* name : {"pEngineStatus", "pTrayInfo", "pDeviceInfo"}) devstat::PrnInfoExClear(record, name);
  GlobalFree(record);
}

void CheckLayers(const BitmapInfo* info) {
  if (info->magic != BITMAP_INFO_MAGIC || info->entryCount != 1 || info->entrySize != 24) std::abort();
  const BitmapInfoEntry& e = info->entries[0];
  if (e.magic != BITMAP_INFO_ENTRY_MAGIC || e.layerSize != 48 || (e.layerCount && !e.layers)) std::abort();
  for (DWORD i = 0; i < e.layerCount; ++i) {
    const StatusLayer& l = e.layers[i];
    if (strnlen(l.name, sizeof(l.name)) >= sizeof(l.name) || l.key == 0) std::abort();
    if (i && l.key < e.layers[i - 1].key) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  static const uint32_t kKinds[] = {1, 0x80000001u, 0x8000, 0xFFFF8000u, 2, 0x10001};
  static const WORD kOptions[] = {104, 41, 21, 6, 38, 1, 3, 22};
  const uint32_t kind = kKinds[in.Byte() % 6];
  const uint8_t flags = in.Byte();
  PrnInfoEx* record = NewRecord((flags & 0x80) ? PRNINFOEX_MIN_SIZE - 1 : PRNINFOEX_MIN_SIZE);
  if (flags & 1) devstat::PrnInfoExAppend(record, "pTrayInfo", devstat::NewPrnListItem(sizeof(TrayInfoItem), 6));
  record->noResponse = (flags & 2) ? 1 : 0;
  for (uint8_t k = in.Byte() % 8; k; --k) {
    devstat::PrnInfoExAppend(record, "pDeviceInfo",
                             devstat::NewPrnListItem(sizeof(SmallListItem), kOptions[in.Byte() % 8]));
  }
  while (in.n >= 5) {
    int32_t code = static_cast<int32_t>(in.Word());
    devstat::PrnInfoExAddStatus(record, code);
    EngineStatusItem* item = record->pEngineStatus;
    while (item->next) item = item->next;
    // Up to the whole field, without a terminator when it is full.
    size_t length = in.Byte();
    if (length == 255) length = sizeof(item->text);
    length = length < in.n ? length : in.n;
    std::memcpy(item->text, in.p, length);
    in.p += length;
    in.n -= length;
  }

  // The record serves as common and kind record; the kind-0x8000 node's type
  // is the root's data size.
  const uint8_t rootData[8] = {};
  bool peripheral = (kind & 0xFFFF) == DEVSTAT_KIND_PERIPHERAL;
  QueryInfo* root = devstat::NewQueryNode(nullptr, QUERY_NODE_STATUS_ROOT, rootData, peripheral ? 8 : 0);
  devstat::NewQueryNode(root, STATUS_NODE_COMMON, &record, (flags & 4) ? 4 : 8);
  devstat::NewQueryNode(root, peripheral ? 8 : STATUS_NODE_ENGINE, &record, 8);

  char text[600];
  for (uint32_t textKind : {1u, 2u, 3u}) {
    uint32_t room = (flags & 8) ? 5 : sizeof(text);
    if (VokGetStatusString(kind, root, 3, textKind, text, &room) && std::strlen(text) + 1 != room) std::abort();
  }
  uint32_t room = sizeof(text);
  VokGetStatusHelpFileName(kind, record, 0, (flags & 16) ? nullptr : text, &room);
  if (BitmapInfo* info = VokCreateBitmapInfo(kind, root, 3)) {
    CheckLayers(info);
    if (flags & 32) {
      // One entry alone, then the outer block as the monitor would.
      if (!VokDisposeBitmapInfo(info->entries)) std::abort();
      GlobalFree(info);
    } else if (!VokDisposeBitmapInfo(info)) {
      std::abort();
    }
  }
  devstat::FreeQueryTree(root);
  FreeRecord(record);
  return 0;
}
