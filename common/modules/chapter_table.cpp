#include "modules/chapter_table.h"

#include <cstring>

#include "services/memory.h"
#include "settings/context.h"
#include "settings/item_access.h"

namespace {

constexpr WORD kItemChapterMax = 994;
constexpr WORD kItemChapterNum = 996;

}  // namespace

ChapterArray* ChapterArrayEnsure(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  auto* array = static_cast<ChapterArray*>(work->chapterList);
  if (!array) {
    DWORD capacity = static_cast<WORD>(ItemGet(context, kItemChapterMax, nullptr)) + 1u;
    SIZE_T bytes = sizeof(ChapterArray) + capacity * sizeof(ChapterEntry);
    array = static_cast<ChapterArray*>(MemAlloc(bytes));
    if (!array) return nullptr;
    memset(array, 0, bytes);
    array->capacity = capacity;
    work->chapterList = array;
  }
  return array;
}

ChapterEntry* ChapterEntryAt(SettingsContext* context, int index) {
  if (!context || !context->workArea || index < 0) return nullptr;
  if (index >= static_cast<int>(static_cast<WORD>(ItemGet(context, kItemChapterNum, nullptr)))) return nullptr;
  ChapterArray* array = ChapterArrayEnsure(context);
  if (!array) return nullptr;
  if (static_cast<DWORD>(index) >= array->capacity) return nullptr;
  return reinterpret_cast<ChapterEntry*>(array + 1) + index;
}
