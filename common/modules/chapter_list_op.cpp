/*
 * Handles the application API's chapter and colour-matching profile sub-operations. ChapterListOp
 * switches on op. Each case reads its arguments from the block's six integers, or for ops 1 and 6
 * its pointers, calls the chapter table, page-merge or profile helpers, and writes results back
 * into the same integers.
 */
#include "modules/chapter_list_op.h"

#include <cstring>

#include "model/model_lookup.h"
#include "modules/cmm_profiles.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "zwin/text.h"

namespace {

int CopyProfileName(SettingsContext* context, ChapterListBlock* block) {
  // The profile is loaded into the profile items before its name is looked up, so a missing page
  // or control returns 0 after the load has already happened.
  CmmLoadEntryByItemId(context, block->a[0]);
  PageRecord* page = PageFind(context, kProfileAddPage);
  ControlRecord* control = page ? ControlFindById(context, page, kProfileNameControl) : nullptr;
  const WCHAR* name = control ? CmmEntryText(context, control->identifier) : nullptr;
  if (!name) return 0;
  // The caller's buffer has a1 characters; a profile name may be longer.
  if (!block->text || block->a[1] <= 0) return 1;
  // Copies at most a1 - 1 characters and always terminates: a1 = 4 with "Office" gives "Off".
  lstrcpynW(block->text, name, block->a[1]);
  return 1;
}

int MergeOnePage(SettingsContext* context, ChapterListBlock* block) {
  if (!PageFind(context, kChapterDialogPage)) return 0;
  const LONG start = block->a[0];
  const LONG end = block->a[2];
  // The range text holds 15 characters and the overlap tests want an
  // ordered range.
  if (start < 1 || start > kChapterLastPage || (end != 0 && (end < start || end > kChapterLastPage))) {
    block->a[3] = 1;
    return 1;
  }
  WCHAR texts[1][kChapterRangeChars] = {};
  if (end == 0 || end == start) {
    wsprintfW(texts[0], u"%d", static_cast<int>(start));
  } else {
    wsprintfW(texts[0], u"%d-%d", static_cast<int>(start), static_cast<int>(end));
  }
  // A one-entry list closed by 0. The text only matters when the chapter kind is 3, where
  // ChapterRangeEnd reads the end from it: start 5, end 7 gives "5-7" and end 7.
  const int pages[2] = {static_cast<int>(start), 0};
  block->a[3] = ChapterMergePages(context, pages, texts);
  return 1;
}

void ReadStoredEntry(SettingsContext* context, ChapterListBlock* block) {
  const LONG index = block->a[0];
  // a1..a5 are zeroed first, so an index outside 0..max-1 returns all zeros and a5 stays 0 for
  // kinds other than 3.
  for (int k = 1; k < 6; ++k) block->a[k] = 0;
  const LONG max = static_cast<WORD>(ItemGet(context, kItemChapterMax, nullptr));
  if (index < 0 || index >= max) return;
  const int i = static_cast<int>(index);
  block->a[1] = ChapterReadInt(context, i, kChapterFieldPage, nullptr, 0);
  block->a[2] = ChapterReadInt(context, i, kChapterFieldKind, nullptr, 0);
  block->a[3] = ChapterReadInt(context, i, kChapterFieldTray, nullptr, 0);
  block->a[4] = ChapterReadInt(context, i, kChapterFieldPrint, nullptr, 0);
  if (block->a[2] == 3) {
    WCHAR text[kChapterRangeChars];
    ChapterReadString(context, i, kChapterFieldRange, nullptr, text, 0);
    // An empty stored range stands for one page, so its end is the start page.
    block->a[5] = text[0] ? ChapterRangeEnd(text) : block->a[1];
  }
}

}  // namespace

int ChapterListOp(SettingsContext* context, int op, ChapterListBlock* block) {
  if (!context || !block) return 0;
  switch (op) {
    case 0:
      block->a[0] = CmmGetCount(context);
      return 1;
    case 1:
      return CopyProfileName(context, block);
    case 2:
      return MergeOnePage(context, block);
    case 3:
      block->a[1] = ChapterDeleteEntry(context, block->a[0]);
      return 1;
    case 4:
      block->a[0] = ChapterClearAll(context);
      return 1;
    case 5:
      ReadStoredEntry(context, block);
      return 1;
    case 6:
      block->a[2] = ChapterEntriesDiffer(context, block->first, block->second);
      return 1;
    default:
      return 0;
  }
}
