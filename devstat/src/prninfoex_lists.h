// The library's operations on a PrnInfoEx record: its eleven named lists and
// six named strings. Items and strings are GlobalAlloc blocks; the record
// itself belongs to the monitor.
#pragma once

#include "devstat.h"
#include "zwin/kernel.h"

namespace devstat {

// Where one named list lives inside a record.
struct PrnListRef {
  PrnListItem** head;
  DWORD* count;
};

// The eleven names ("pEngineStatus", "pTrayInfo", ...), exact and
// case-sensitive; false for any other name.
bool PrnInfoExListByName(PrnInfoEx* record, const char* name, PrnListRef* list);
// A zero-filled item of `size` bytes (at least the head) with its size and
// key set, or null.
PrnListItem* NewPrnListItem(DWORD size, WORD key);
// Links the item at the end of the named list, then counts it. Inside a
// ListAppendScope of the record it links after the list's last item as the
// scope remembers it; else it walks the list to its end.
bool PrnInfoExAppend(PrnInfoEx* record, const char* name, PrnListItem* item);

// For the length of one call that fills a record: keeps the last item of
// every list the call appends to beside the record, so that replies with
// tens of thousands of list lines take linear time. Only the library's own
// appends and clears change the lists while it lives (a clear resets its
// list's tail); the record, its counts and items stay as callers see them.
// One scope per thread at a time; an inner scope hides an outer one.
class ListAppendScope {
 public:
  explicit ListAppendScope(PrnInfoEx* record);
  ~ListAppendScope();
  ListAppendScope(const ListAppendScope&) = delete;
  ListAppendScope& operator=(const ListAppendScope&) = delete;

  PrnInfoEx* record;
  PrnListItem* tails[11];
  ListAppendScope* outer;
};
// Frees every item of the named list; head null, count 0.
void PrnInfoExClear(PrnInfoEx* record, const char* name);
// First item of the chain whose 16-bit key equals `key`, or null.
PrnListItem* PrnInfoExFindItem(PrnListItem* first, WORD key);
bool PrnInfoExHasDevice(const PrnInfoEx* record, WORD key);
bool PrnInfoExAnyDevice(const PrnInfoEx* record, const WORD* keys, DWORD count);
// For the six string names: replaces the string by a copy of `text` (null
// text: no string) and returns 1; 0 for any other name (nothing changed) or
// when the copy cannot be allocated (the field is then null).
int PrnInfoExSetString(PrnInfoEx* record, const char* name, const char* text);
// Appends a 280-byte status item for `code` (key = its low 16 bits) to
// pEngineStatus; false when it cannot be allocated.
bool PrnInfoExAddStatus(PrnInfoEx* record, LONG code);

}  // namespace devstat
