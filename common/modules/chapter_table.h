// The chapter table: the context's array of chapters, held by the work
// area's chapter-list pointer. Only its access lives here; the covers and
// chapters module loads, edits and saves it.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

#pragma pack(push, 1)
struct ChapterEntry {
  SHORT startPage;      // 0: an empty entry
  SHORT tray;           // raw wdmChapterTray value (kinds 0 and 3)
  BYTE kind;            // raw wdmChapterKind value, 0..3
  BYTE print;           // raw wdmChapterPrint value, 0..2 (kinds 0 and 3)
  WCHAR pageRange[16];  // kind 3: "%d" or "%d-%d"
};
#pragma pack(pop)
static_assert(sizeof(ChapterEntry) == 38);
static_assert(offsetof(ChapterEntry, kind) == 4 && offsetof(ChapterEntry, pageRange) == 6);

// The block behind the chapter-list pointer: the number of entries it was
// allocated with, then the entries. wdmChapterNum may later exceed
// wdmChapterMax, so the capacity travels with the array.
struct ChapterArray {
  DWORD capacity;
  DWORD zero;
  // capacity ChapterEntry records follow
};
static_assert(sizeof(ChapterArray) == 8);

// The context's chapter array, allocated on first use (wdmChapterMax + 1
// entries, zero-filled); null without work area or memory.
ChapterArray* ChapterArrayEnsure(SettingsContext* context);

// Entry index of the context's chapter array, or null: index below 0, at or
// beyond wdmChapterNum or the allocated array, no work area, or no memory.
// Allocates the array (wdmChapterMax + 1 entries, zero-filled) on first use.
ChapterEntry* ChapterEntryAt(SettingsContext* context, int index);
