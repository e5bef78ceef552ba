/*
 * Turns a status query tree into a working printer record and picks the statuses to report.
 * ResolveStatus finds the common node and the kind's own node under the root and merges the common
 * record's strings and lists into a copy of the kind's record. SelectTopStatus ranks the record's
 * engine status codes, plus the no-response code, by the priority table and keeps those of the
 * best priority, sorted. MapStatusMessages turns each kept code into message records, with
 * hand-built rules for three codes, and CollectStatusMessages chains the two.
 */
#include "status_select.h"

#include <cstdio>
#include <cstring>

#include "frame.h"
#include "prninfoex_lists.h"
#include "query_tree.h"
#include "status_tables.h"
#include "text_util.h"

namespace devstat {

namespace {

// The record a status node points to: exactly 8 bytes of data, a non-null
// pointer, a record of at least 404 bytes.
const PrnInfoEx* NodeRecord(QueryInfo* node) {
  const PrnInfoEx* record = nullptr;
  if (!CopyQueryNodeData(node, &record, sizeof(record))) return nullptr;
  return PrnInfoExSizeOk(record) ? record : nullptr;
}

// A common field replaces the working one only when non-zero, so the kind's own value survives
// where the common record has none.
template <typename T>
void TakeIfSet(PrnInfoEx* work, const PrnInfoEx* common, T PrnInfoEx::*field) {
  if (common->*field) work->*field = common->*field;
}

// Head and count move together, so a list never pairs one record's head with the other's count.
template <typename T>
void TakeListIfSet(PrnInfoEx* work, const PrnInfoEx* common, T* PrnInfoEx::*head, uint32_t PrnInfoEx::*count) {
  if (common->*head) {
    work->*head = common->*head;
    work->*count = common->*count;
  }
}

// Unsigned 32-bit decimal: at most ten digits and a terminator fit the 12 bytes; -254 gives
// "4294967042".
void CodeText(LONG code, char (&text)[12]) {
  std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(static_cast<DWORD>(code)));
}

// Only these two kinds have a priority table; others make SelectTopStatus return
// DEVSTAT_ERROR_NOT_FOUND.
bool HasPriorityTable(DWORD kind) { return kind == 1 || kind == 0x80000001u; }

bool AppendCode(RecordArray* codes, LONG code) { return AppendRecord(codes, &code); }

// The record is zeroed first; CopyTextCut shortens a text that does not fit the 256-byte field.
bool AppendMessage(RecordArray* messages, LONG message, LONG part, const char* text) {
  StatusMessageRecord record{};
  record.message = message;
  record.part = part;
  CopyTextCut(record.text, sizeof(record.text), text);
  return AppendRecord(messages, &record);
}

// The service-call code of the first status item reporting 40800: its text
// from the last "SC" on, looked for only inside the item's 260-byte field.
void ServiceCallText(const PrnInfoEx* record, char (&text)[256]) {
  text[0] = '\0';
  for (const EngineStatusItem* item = record->pEngineStatus; item; item = item->next) {
    if (item->code != 40800) continue;
    size_t length = strnlen(item->text, sizeof(item->text));
    const char* last = nullptr;
    // i + 1 < length keeps the pair inside the text, and later matches overwrite earlier ones.
    // Example: "SC1 SC542" gives "SC542".
    for (size_t i = 0; i + 1 < length; ++i) {
      if (item->text[i] == 'S' && item->text[i + 1] == 'C') last = item->text + i;
    }
    if (!last) return;
    size_t n = length - static_cast<size_t>(last - item->text);
    // The item text may fill its field without a terminator; this zeroed copy, one byte longer,
    // ends it.
    char tail[sizeof(item->text) + 1] = {};
    std::memcpy(tail, last, n);
    CopyTextCut(text, sizeof(text), tail);
    return;
  }
}

}  // namespace

// Either node missing, null or too short gives 87. The kind's record supplies the first 296 bytes;
// non-null strings and lists of the common record replace its own, and memory size and model index
// always come from the common record, even when zero.
DWORD ResolveStatus(DWORD kind, QueryInfo* tree, WorkingRecord* work) {
  if (!IsStatusKind(kind) || !tree || !work || tree->type != QUERY_NODE_STATUS_ROOT) return ERROR_INVALID_PARAMETER;
  // Kind 0x8000 has no node type of its own: its node is the child whose
  // type equals the root's data size.
  LONG kindType = (kind & 0xFFFF) == DEVSTAT_KIND_ENGINE ? kStatusEngineNode : static_cast<LONG>(tree->dataSize);
  const PrnInfoEx* common = NodeRecord(FindQueryNode(tree->firstChild, kStatusCommonNode));
  const PrnInfoEx* own = NodeRecord(FindQueryNode(tree->firstChild, kindType));
  if (!common || !own) return ERROR_INVALID_PARAMETER;

  std::memcpy(work->bytes, own, kWorkingRecordSize);
  auto* w = reinterpret_cast<PrnInfoEx*>(work->bytes);
  TakeListIfSet(w, common, &PrnInfoEx::pEngineStatus, &PrnInfoEx::engineStatusCount);
  TakeIfSet(w, common, &PrnInfoEx::pModelName);
  TakeIfSet(w, common, &PrnInfoEx::pMakerName);
  TakeIfSet(w, common, &PrnInfoEx::pDescription);
  TakeIfSet(w, common, &PrnInfoEx::pSYSVersion);
  TakeIfSet(w, common, &PrnInfoEx::pMainProgVersion);
  TakeIfSet(w, common, &PrnInfoEx::pQPSVersion);
  TakeListIfSet(w, common, &PrnInfoEx::pLoadedEmul, &PrnInfoEx::loadedEmulCount);
  TakeListIfSet(w, common, &PrnInfoEx::pLoadedFont, &PrnInfoEx::loadedFontCount);
  TakeListIfSet(w, common, &PrnInfoEx::pTrayInfo, &PrnInfoEx::trayInfoCount);
  TakeListIfSet(w, common, &PrnInfoEx::pOutBinInfo, &PrnInfoEx::outBinInfoCount);
  TakeListIfSet(w, common, &PrnInfoEx::pDeviceInfo, &PrnInfoEx::deviceInfoCount);
  TakeListIfSet(w, common, &PrnInfoEx::pEmulUniqInfo, &PrnInfoEx::emulUniqInfoCount);
  w->memoryKB = common->memoryKB;
  w->modelIndex = common->modelIndex;
  return ERROR_SUCCESS;
}

// Lengths must be equal; a lowercase letter in the pattern matches any character, any other
// character must be equal. Example: "30xx1" matches "30341" but neither "3034" nor "40341".
bool MatchCodePattern(const char* code, const char* pattern) {
  if (!code || !pattern || std::strlen(code) != std::strlen(pattern)) return false;
  for (size_t i = 0; pattern[i]; ++i) {
    if (pattern[i] != code[i] && !(pattern[i] >= 'a' && pattern[i] <= 'z')) return false;
  }
  return true;
}

// An exact row anywhere in the table wins over an earlier pattern row; otherwise the first
// matching pattern decides.
DWORD StatusPriority(LONG code) {
  char text[12];
  CodeText(code, text);
  for (const PriorityRow& row : kStatusPriorities) {
    if (std::strcmp(row.pattern, text) == 0) return row.priority;
  }
  for (const PriorityRow& row : kStatusPriorities) {
    if (MatchCodePattern(text, row.pattern)) return row.priority;
  }
  return 0xFFFF;
}

// The first pass finds the lowest priority among the items and the no-response code, which counts
// only when the record's flag is set; the second appends every code of that priority, duplicates
// included. Codes without a row rank 0xFFFF, so they are kept only when nothing ranks better.
// Example: priorities 5, 3, 3 keep the two codes of priority 3.
DWORD SelectTopStatus(DWORD kind, const PrnInfoEx* record, RecordArray* codes) {
  if (!HasPriorityTable(kind)) return DEVSTAT_ERROR_NOT_FOUND;
  DWORD best = 0xFFFF;
  for (const EngineStatusItem* item = record->pEngineStatus; item; item = item->next) {
    DWORD priority = StatusPriority(item->code);
    if (priority < best) best = priority;
  }
  bool noResponse = record->noResponse != 0;
  DWORD noResponsePriority = StatusPriority(kNoResponseCode);
  if (noResponse && noResponsePriority < best) best = noResponsePriority;

  for (const EngineStatusItem* item = record->pEngineStatus; item; item = item->next) {
    if (StatusPriority(item->code) == best && !AppendCode(codes, item->code)) return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (noResponse && noResponsePriority == best && !AppendCode(codes, kNoResponseCode)) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // Ascending as unsigned numbers, so -254 comes last. Few codes: insertion.
  DWORD count = RecordCount(codes);
  // RecordAt is 1-based; each record is swapped back while its left neighbour is greater.
  for (DWORD i = 2; i <= count; ++i) {
    for (DWORD j = i; j > 1; --j) {
      auto* a = static_cast<DWORD*>(RecordAt(codes, j - 1));
      auto* b = static_cast<DWORD*>(RecordAt(codes, j));
      if (*a <= *b) break;
      DWORD t = *a;
      *a = *b;
      *b = t;
    }
  }
  return ERROR_SUCCESS;
}

DWORD MapStatusMessages(DWORD kind, const PrnInfoEx* record, LONG code, RecordArray* messages) {
  bool ok = true;
  // Three codes are built by hand: 30341 gets part 12 when device 38 is installed, else 11; 42000
  // gets part 20 and, with device 104, also part 5; 40800 carries its service-call text.
  if (code == 30341) {
    ok = AppendMessage(messages, 30341, PrnInfoExHasDevice(record, 38) ? 12 : 11, "");
  } else if (code == 42000) {
    ok = AppendMessage(messages, 42000, 20, "");
    if (ok && PrnInfoExHasDevice(record, 104)) ok = AppendMessage(messages, 42000, 5, "");
  } else if (code == 40800) {
    char text[256];
    ServiceCallText(record, text);
    ok = AppendMessage(messages, 40800, 0, text);
  } else {
    std::span<const MessageRow> rows = StatusFamily(kind) == 2 ? kFamily2Messages : kFamily1Messages;
    char text[12];
    CodeText(code, text);
    bool exact = false;
    // Every exact row is appended in table order; pattern rows are used only when there is no
    // exact row, and then every matching one is appended.
    for (const MessageRow& row : rows) {
      if (std::strcmp(row.pattern, text) != 0) continue;
      exact = true;
      if (!(ok = AppendMessage(messages, row.message, row.part, ""))) break;
    }
    if (!exact) {
      for (const MessageRow& row : rows) {
        if (MatchCodePattern(text, row.pattern) && !(ok = AppendMessage(messages, row.message, row.part, ""))) break;
      }
    }
  }
  return ok ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// Stops at the first failing code; messages already appended stay. A kind without a priority table
// returns DEVSTAT_ERROR_NOT_FOUND and appends nothing.
DWORD CollectStatusMessages(DWORD kind, const PrnInfoEx* record, RecordArray* messages) {
  RecordArray* codes = NewRecordArray(sizeof(LONG), kStatusGrowth, 0);
  if (!codes) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD error = SelectTopStatus(kind, record, codes);
  RecordCursor cursor = StartRecords(codes);
  LONG code;
  while (error == ERROR_SUCCESS && NextRecordCopy(&cursor, &code)) {
    error = MapStatusMessages(kind, record, code, messages);
  }
  FreeRecordArray(codes);
  return error;
}

}  // namespace devstat

using namespace devstat;

// The selection runs only for its failures (memory, a kind without priority table); its codes are
// discarded.
extern "C" DEVSTAT_API int32_t VokGetStatusHelpFileName(uint32_t kind, const PrnInfoEx* record, uint32_t /*unused*/,
                                                        char* text, uint32_t* size) {
  // A record below 404 bytes would be read past its end.
  if (!size || !PrnInfoExSizeOk(record) || !IsStatusKind(kind)) return Fail(ERROR_INVALID_PARAMETER);
  RecordArray* codes = NewRecordArray(sizeof(LONG), kStatusGrowth, 0);
  if (!codes) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  DWORD error = SelectTopStatus(kind, record, codes);
  FreeRecordArray(codes);
  if (error != ERROR_SUCCESS) return Fail(error);
  // No status has a help file.
  error = HandOutText("", text, size);
  return error == ERROR_SUCCESS ? Succeed() : Fail(error);
}
