// Name lists of labelled rules (Judge, Item, Action, Transact, AlertAction,
// Alert). Process-wide and alive for one compilation; the caller serialises
// compilations.
#include <cstring>

#include "model/mdl_compile.h"

namespace {

struct MdlNameEntry {
  MdlNameEntry* next;
  char* name;
  LONG number;
};

struct MdlNameList {
  MdlNameEntry* head;
  MdlNameEntry* tail;
};

MdlNameList g_nameLists[kMdlNameListCount];

}  // namespace

// Frees every name and entry and leaves all lists empty; also runs on lists that are already
// empty.
void MdlNamesEnd() {
  for (MdlNameList& list : g_nameLists) {
    MdlNameEntry* entry = list.head;
    while (entry) {
      MdlNameEntry* next = entry->next;
      MdlFree(entry->name);
      MdlFree(entry);
      entry = next;
    }
    list.head = list.tail = nullptr;
  }
}

void MdlNamesBegin() { MdlNamesEnd(); }

// Returns 1 without adding anything for a null or empty name or an out-of-range list, and 0 only
// when an allocation fails. A duplicate name is appended after the earlier one, so MdlNameFind
// keeps returning the first.
int MdlNameAdd(const char* name, LONG number, UINT list) {
  if (!name || !*name || list >= kMdlNameListCount) return 1;
  auto* entry = static_cast<MdlNameEntry*>(MdlAlloc(sizeof(MdlNameEntry)));
  if (!entry) return 0;
  entry->name = MdlDupString(name);
  if (!entry->name) {
    MdlFree(entry);
    return 0;
  }
  entry->number = number;
  MdlNameList& target = g_nameLists[list];
  if (target.tail) {
    target.tail->next = entry;
  } else {
    target.head = entry;
  }
  target.tail = entry;
  return 1;
}

// Returns the first match's number cut to 16 bits (70000 gives 4464). It also returns 0 for no
// match, so a stored number 0 cannot be told apart from a missing name.
WORD MdlNameFind(const char* name, UINT list) {
  if (!name || list >= kMdlNameListCount) return 0;
  for (MdlNameEntry* entry = g_nameLists[list].head; entry; entry = entry->next) {
    if (std::strcmp(entry->name, name) == 0) return static_cast<WORD>(entry->number);
  }
  return 0;
}
