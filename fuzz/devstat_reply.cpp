// Printer replies through the answer check and the dispatcher: any reply
// under any of the library's queries, with or without its terminator. The
// record's lists must stay well formed and nothing may be read or written
// outside the nodes, items and record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devstat.h"
#include "flat_record.h"
#include "pjl_answer.h"
#include "prninfoex_lists.h"
#include "query_tree.h"

namespace {

const char* const kLists[] = {"pEngineStatus", "pLoadedEmul",   "pLoadedFont",  "pTrayInfo",  "pOutBinInfo",
                              "pDeviceInfo",   "pEmulUniqInfo", "pCounterInfo", "pSupplyInfo"};
const char* const kStrings[] = {"pModelName",  "pMakerName",       "pDescription",
                                "pSYSVersion", "pMainProgVersion", "pQPSVersion"};

// Every count matches its chain and every item has the size of its list.
void CheckRecord(PrnInfoEx* record) {
  if (record->size != PRNINFOEX_MIN_SIZE) std::abort();
  const DWORD sizes[] = {280, 32, 16, 24, 16, 16, 64, 24, 24};
  for (size_t i = 0; i < sizeof(kLists) / sizeof(kLists[0]); ++i) {
    devstat::PrnListRef list;
    if (!devstat::PrnInfoExListByName(record, kLists[i], &list)) std::abort();
    DWORD n = 0;
    for (PrnListItem* item = *list.head; item; item = item->next, ++n) {
      if (item->size != sizes[i]) std::abort();
    }
    if (n != *list.count) std::abort();
  }
  for (const EngineStatusItem* s = record->pEngineStatus; s; s = s->next) {
    if (strnlen(s->text, sizeof(s->text)) == sizeof(s->text)) std::abort();
  }
  for (const LoadedEmulItem* e = record->pLoadedEmul; e; e = e->next) {
    if (strnlen(e->version, sizeof(e->version)) > 15) std::abort();
  }
  for (const EmulUniqItem* u = record->pEmulUniqInfo; u; u = u->next) {
    if (strnlen(u->other, sizeof(u->other)) == sizeof(u->other)) std::abort();
  }
}

void FreeRecord(PrnInfoEx* record) {
  for (const char* name : kLists) devstat::PrnInfoExClear(record, name);
  for (const char* name : kStrings) devstat::PrnInfoExSetString(record, name, nullptr);
  GlobalFree(record);
}

QueryInfo* Node(LONG type, const void* data, DWORD size) {
  auto* node = static_cast<QueryInfo*>(GlobalAlloc(GPTR, sizeof(QueryInfo) + size));
  node->type = type;
  node->dataSize = size;
  if (size) std::memcpy(QUERY_INFO_DATA(node), data, size);
  return node;
}

}  // namespace

// Byte 0: query flags (0x2 device ID, 0x4 CONFIG, 0x8 trays, 0x10 bins).
// Byte 1: 0x1 the reply carries its terminator, 0x2 no query copy, 0x4 an
// emulation-unique root, 0x8 the record starts with trays 3, 4 and 11.
// The rest: the reply text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const DWORD flags = data[0] & 0x1E;
  const uint8_t options = data[1];
  const char* reply = reinterpret_cast<const char*>(data + 2);
  const DWORD replySize = static_cast<DWORD>(size - 2);

  auto* record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, PRNINFOEX_MIN_SIZE));
  record->size = PRNINFOEX_MIN_SIZE;
  if (options & 0x8) {
    for (WORD tray : {3, 4, 11}) devstat::PrnInfoExAppend(record, "pTrayInfo", devstat::NewPrnListItem(24, tray));
  }

  // The answer tree: the query the library made for the record, the reply
  // in a node of exactly its bytes, and the device ID when it was asked.
  QueryInfo* query = VokCreateQueryInfo(record, 2, flags);
  if (!query) std::abort();
  const DWORD emulation = 15;
  QueryInfo* root =
      (options & 0x4) ? Node(QUERY_NODE_EMUL_ROOT, &emulation, 4) : Node(QUERY_NODE_ANSWER_ROOT, nullptr, 0);
  if (!(options & 0x2)) devstat::AppendQueryNode(root, query);
  std::vector<char> text(reply, reply + replySize);
  if (options & 0x1) text.push_back('\0');
  devstat::AppendQueryNode(root, Node(QUERY_NODE_PJL_TEXT, text.data(), static_cast<DWORD>(text.size())));
  if (flags & 0x2) {
    static const char kId[] = "MFG:Zelm;MDL:P7;STS:10001,1;";
    devstat::AppendQueryNode(root, Node(QUERY_NODE_DEVICE_ID, kId, sizeof(kId)));
  }
  VokSetCentroDataTo(root, 0, record, 2);
  CheckRecord(record);

  // The dispatcher on its own (the check refuses most replies), and the
  // reply read as a query text by the category check.
  std::vector<char> terminated(reply, reply + replySize);
  terminated.push_back('\0');
  devstat::DispatchPjlReply(record, devstat::kSpecificReplyPaths, terminated.data());
  CheckRecord(record);
  DWORD check = devstat::CheckPjlCategories(terminated.data(), terminated.data());
  if (check != 0 && check != ERROR_INVALID_DATA && check != DEVSTAT_ERROR_ANSWER_MISMATCH) std::abort();

  PrnInfo flat;
  if (!VokPrnInfoExToPrnInfo(record, &flat, 0xFFFFFFFF)) std::abort();
  if (flat.trayLevelCount > 16 || flat.trayCount > 64 || flat.statusCount > 32) std::abort();

  devstat::FreeQueryTree(root);
  if (options & 0x2) devstat::FreeQueryTree(query);
  FreeRecord(record);
  return 0;
}
