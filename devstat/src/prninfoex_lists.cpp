/*
 * Gives named access to the lists and strings of a PrnInfoEx through offset tables built with
 * offsetof, so callers choose a field by its name. List items are singly linked GlobalAlloc blocks
 * whose head holds a size, a key and a next link. Appending links an item at the end and raises
 * the matching count; clearing frees the chain and zeroes both head and count. While a
 * thread-local ListAppendScope is open for the same record, it remembers each list's last item,
 * indexed by the list's position in kLists, so repeated appends skip the walk; a clear resets that
 * remembered tail.
 */
#include "prninfoex_lists.h"

#include <cstring>
#include <iterator>

namespace devstat {

namespace {

struct NamedList {
  const char* name;
  size_t head;
  size_t count;
};

// Each row holds the byte offsets of a list's head pointer and of its DWORD counter; the field
// name turned into a string is the lookup key.
#define DEVSTAT_LIST(field, counter) {#field, offsetof(PrnInfoEx, field), offsetof(PrnInfoEx, counter)}
const NamedList kLists[] = {
    DEVSTAT_LIST(pEngineStatus, engineStatusCount),
    DEVSTAT_LIST(pLoadedEmul, loadedEmulCount),
    DEVSTAT_LIST(pLoadedFont, loadedFontCount),
    DEVSTAT_LIST(pTrayInfo, trayInfoCount),
    DEVSTAT_LIST(pOutBinInfo, outBinInfoCount),
    DEVSTAT_LIST(pDeviceInfo, deviceInfoCount),
    DEVSTAT_LIST(pEmulUniqInfo, emulUniqInfoCount),
    DEVSTAT_LIST(pCounterInfo, counterInfoCount),
    DEVSTAT_LIST(pSupplyInfo, supplyInfoCount),
    DEVSTAT_LIST(pColorCorrection, colorCorrectionCount),
    DEVSTAT_LIST(pCustomMediaInfo, customMediaInfoCount),
};
#undef DEVSTAT_LIST

struct NamedString {
  const char* name;
  size_t offset;
};

#define DEVSTAT_STRING(field) {#field, offsetof(PrnInfoEx, field)}
const NamedString kStrings[] = {
    DEVSTAT_STRING(pModelName),  DEVSTAT_STRING(pMakerName),       DEVSTAT_STRING(pDescription),
    DEVSTAT_STRING(pSYSVersion), DEVSTAT_STRING(pMainProgVersion), DEVSTAT_STRING(pQPSVersion),
};
#undef DEVSTAT_STRING

BYTE* At(PrnInfoEx* record, size_t offset) { return reinterpret_cast<BYTE*>(record) + offset; }

// The scope's tails are indexed by position in kLists, so a list added here without growing tails
// fails to compile.
static_assert(std::size(kLists) == sizeof(ListAppendScope::tails) / sizeof(PrnListItem*));

// Each thread sees only its own innermost scope; the outer links form a stack of scopes.
thread_local ListAppendScope* t_scope = nullptr;

// The index of a list name in kLists, or -1.
int ListIndex(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < std::size(kLists); ++i) {
    if (std::strcmp(kLists[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The scope's remembered tail of list i of the record, or null.
PrnListItem** ScopeTail(PrnInfoEx* record, int i) {
  ListAppendScope* scope = t_scope;
  // A scope for another record, or an unknown name (index -1), gives null, and the append then
  // walks the whole list.
  return scope && scope->record == record && i >= 0 ? &scope->tails[i] : nullptr;
}

}  // namespace

ListAppendScope::ListAppendScope(PrnInfoEx* r) : record(r), tails{}, outer(nullptr) {
  // A null record registers no scope, and the destructor then leaves t_scope untouched.
  if (!r) return;
  outer = t_scope;
  t_scope = this;
}

ListAppendScope::~ListAppendScope() {
  // Restores the scope that was innermost before this one, which relies on scopes ending in the
  // reverse order of their creation.
  if (record) t_scope = outer;
}

bool PrnInfoExListByName(PrnInfoEx* record, const char* name, PrnListRef* list) {
  if (!record || !name || !list) return false;
  for (const NamedList& row : kLists) {
    if (std::strcmp(row.name, name) == 0) {
      list->head = reinterpret_cast<PrnListItem**>(At(record, row.head));
      list->count = reinterpret_cast<DWORD*>(At(record, row.count));
      return true;
    }
  }
  return false;
}

PrnListItem* NewPrnListItem(DWORD size, WORD key) {
  // GPTR zero-fills the block, so next and every field after the head start at zero.
  if (size < sizeof(PrnListItem)) return nullptr;
  auto* item = static_cast<PrnListItem*>(GlobalAlloc(GPTR, size));
  if (!item) return nullptr;
  item->size = size;
  item->key = key;
  return item;
}

bool PrnInfoExAppend(PrnInfoEx* record, const char* name, PrnListItem* item) {
  PrnListRef list;
  if (!item || !PrnInfoExListByName(record, name, &list)) return false;
  item->next = nullptr;
  PrnListItem** tail = ScopeTail(record, ListIndex(name));
  PrnListItem** link = list.head;
  // The remembered tail is used only when the list is not empty; the walk below still runs on to
  // the real end. For example, with the tail at item 3 of 3, link is item 3's next, which is null,
  // so the loop runs zero times.
  if (tail && *tail && *list.head) {
    link = &(*tail)->next;
  }
  while (*link) link = &(*link)->next;
  *link = item;
  if (tail) *tail = item;
  ++*list.count;
  return true;
}

void PrnInfoExClear(PrnInfoEx* record, const char* name) {
  PrnListRef list;
  if (!PrnInfoExListByName(record, name, &list)) return;
  PrnListItem* item = *list.head;
  while (item) {
    PrnListItem* next = item->next;
    GlobalFree(item);
    item = next;
  }
  *list.head = nullptr;
  *list.count = 0;
  // Without this reset, the next append would link after an item that has just been freed.
  if (PrnListItem** tail = ScopeTail(record, ListIndex(name))) *tail = nullptr;
}

PrnListItem* PrnInfoExFindItem(PrnListItem* first, WORD key) {
  for (PrnListItem* item = first; item; item = item->next) {
    if (item->key == key) return item;
  }
  return nullptr;
}

bool PrnInfoExHasDevice(const PrnInfoEx* record, WORD key) {
  if (!record) return false;
  return PrnInfoExFindItem(reinterpret_cast<PrnListItem*>(record->pDeviceInfo), key) != nullptr;
}

bool PrnInfoExAnyDevice(const PrnInfoEx* record, const WORD* keys, DWORD count) {
  // Null keys or a count of 0 give false; a null record also gives false through
  // PrnInfoExHasDevice.
  if (!keys) return false;
  for (DWORD i = 0; i < count; ++i) {
    if (PrnInfoExHasDevice(record, keys[i])) return true;
  }
  return false;
}

int PrnInfoExSetString(PrnInfoEx* record, const char* name, const char* text) {
  if (!record || !name) return 0;
  for (const NamedString& row : kStrings) {
    if (std::strcmp(row.name, name) != 0) continue;
    char** field = reinterpret_cast<char**>(At(record, row.offset));
    // The old string is freed before copying, so when the allocation fails the field is left null.
    if (*field) GlobalFree(*field);
    *field = nullptr;
    if (!text) return 1;
    size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(GlobalAlloc(GMEM_FIXED, bytes));
    if (!copy) return 0;
    std::memcpy(copy, text, bytes);
    *field = copy;
    return 1;
  }
  return 0;
}

bool PrnInfoExAddStatus(PrnInfoEx* record, LONG code) {
  if (!record) return false;
  auto* item = reinterpret_cast<EngineStatusItem*>(
      NewPrnListItem(sizeof(EngineStatusItem), static_cast<WORD>(static_cast<DWORD>(code) & 0xFFFF)));
  if (!item) return false;
  item->code = code;
  return PrnInfoExAppend(record, "pEngineStatus", reinterpret_cast<PrnListItem*>(item));
}

}  // namespace devstat
