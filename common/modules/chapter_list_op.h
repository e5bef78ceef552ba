// The application API's one entry into the chapter table and the
// colour-matching profile list: sub-operations on a block of six integers
// and, for ops 1 and 6, pointers.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "modules/chapter_table.h"
#include "zwin/types.h"

struct ChapterListBlock {
  LONG a[6];                    // a0 .. a5
  WCHAR* text;                  // op 1: buffer of a1 characters
  const ChapterArray* first;    // op 6
  const ChapterArray* second;   // op 6
};
static_assert(sizeof(ChapterListBlock) == 48);
static_assert(offsetof(ChapterListBlock, text) == 24);
static_assert(offsetof(ChapterListBlock, first) == 32 && offsetof(ChapterListBlock, second) == 40);

// Sub-operations:
//   0  a0 := number of colour-matching profiles
//   1  profile a0 into the profile items, then its name into text (a1
//      characters, always terminated); 0 when the name control or item is
//      missing
//   2  merge start page a0, range end a2 (0 or a0: one page); a3 := the
//      merge's result (1 for pages outside 1..30000 or an end below the
//      start); 0 without the chapter dialog
//   3  a1 := ChapterDeleteEntry(a0) (1: nothing changed)
//   4  a0 := ChapterClearAll
//   5  stored entry a0 of the settings ini: a1 page, a2 kind, a3 tray,
//      a4 print, a5 the range end for kind 3 (a1 for an empty text); all
//      zero for a0 outside 0 .. wdmChapterMax - 1
//   6  a2 := ChapterEntriesDiffer(first, second)
// 1 for a known op, else 0.
int ChapterListOp(SettingsContext* context, int op, ChapterListBlock* block);

constexpr WORD kProfileAddPage = 4011;
constexpr WORD kProfileNameControl = 2823;
