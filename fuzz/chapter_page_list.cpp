// Fuzz target: arbitrary bytes as the page list typed on the chapter dialog,
// with wdmChapterMax and the kind from the input; the start pages found are
// sorted and merged into the chapter table. Whatever the text, the list
// stays within its 512 slots, comes out ascending, and the table's count
// stays within the array with its closing entry empty.
#include <cstdint>
#include <cstring>

#include "fuzz_printer.h"
#include "modules/chapter_page_list.h"
#include "modules/chapter_table.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "zelm/library_kind.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_EXCLUSION;

namespace {

using zelm_fuzz::Check;

struct Printer : zelm_fuzz::FuzzPrinter {
  Printer() : FuzzPrinter("zelm-fuzz-pagelist-", 0, CTXK_UI) { Check(context->workArea && context->items); }
};

// One slot past the list, poisoned: a write beyond it shows.
struct Buffers {
  ChapterPageListBuffers list;
  int guard[4];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  static Buffers buffers;
  SettingsContext* context = printer.context;
  if (size < 3) return 0;
  const DWORD max = (static_cast<DWORD>(data[0]) << 8 | data[1]) & 0x3FF;
  const int kind = data[2] & 3;
  data += 3;
  size -= 3;
  MemFree(context->workArea->chapterList);
  context->workArea->chapterList = nullptr;
  ItemSet(context, kItemChapterMax, max);
  ItemSet(context, kItemChapterNum, 0);
  ItemSet(context, kItemChapterTrayMax, 8);
  ItemSet(context, kItemChapterKind, static_cast<ULONGLONG>(kind));

  // The text: one character per byte, a NUL only where the input has one.
  WCHAR text[kChapterPageTextChars + 64];
  const size_t chars = size < kChapterPageTextChars + 63 ? size : kChapterPageTextChars + 63;
  for (size_t n = 0; n < chars; ++n) text[n] = data[n];
  text[chars] = 0;

  std::memset(&buffers, 0x5A, sizeof buffers);
  ChapterCheckPageChars(context, nullptr, text);
  const int count = ChapterParsePages(context, nullptr, buffers.list.pages, text, buffers.list.texts);
  Check(count >= -1 && count <= static_cast<int>(kChapterPageListMost));
  Check(count <= static_cast<int>(max));
  for (int g : buffers.guard) Check(g == 0x5A5A5A5A);
  if (count <= 0) return 0;
  ChapterSortPages(context, buffers.list.pages, count, buffers.list.texts);
  for (int n = 0; n < count; ++n) {
    Check(buffers.list.pages[n] >= 1 && buffers.list.pages[n] <= kChapterLastPage);
    if (n) Check(buffers.list.pages[n - 1] <= buffers.list.pages[n]);
    bool ended = false;
    for (WCHAR c : buffers.list.texts[n]) ended = ended || c == 0;
    Check(ended);
  }
  for (int n = count; n < kChapterPageListSlots; ++n) Check(buffers.list.pages[n] == 0);
  ChapterMergePagesQuiet(context, buffers.list.pages, buffers.list.texts, nullptr);
  const ChapterArray* array = ChapterArrayEnsure(context);
  Check(array != nullptr);
  Check(static_cast<WORD>(ItemGet(context, kItemChapterNum, nullptr)) <= ChapterArrayUsable(array));
  Check(ChapterArrayEntries(array)[array->capacity - 1].startPage == 0);
  return 0;
}
