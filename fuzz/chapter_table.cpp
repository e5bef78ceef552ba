// Fuzz target: arbitrary bytes as a settings file holding chapter keys, read
// into the chapter table with a count from the input, then the application
// API's chapter sub-operations with blocks from the input. Whatever the file
// and the blocks hold, the count stays within the array, its closing entry
// stays empty, and a text buffer is written only within its given size.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_printer.h"
#include "modules/chapter_list_op.h"
#include "modules/chapter_table.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "zelm/library_kind.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_EXCLUSION;

namespace {

using zelm_fuzz::Check;

constexpr int kTextChars = 64;

struct Printer : zelm_fuzz::FuzzPrinter {
  Printer() : FuzzPrinter("zelm-fuzz-chapter-", 0, CTXK_UI) {
    Check(context->workArea && context->items);
    zwin::test::AllowUnansweredMessageBoxes(true);
  }
};

using zelm_fuzz::WriteBytes;

LONG Take(const uint8_t*& data, size_t& size) {
  LONG value = 0;
  for (int i = 0; i < 4 && size; ++i, ++data, --size) value = static_cast<LONG>(static_cast<DWORD>(value) << 8 | *data);
  return value;
}

void CheckTable(SettingsContext* context) {
  const ChapterArray* array = ChapterArrayEnsure(context);
  Check(array != nullptr);
  Check(static_cast<WORD>(ItemGet(context, kItemChapterNum, nullptr)) <= ChapterArrayUsable(array));
  Check(ChapterArrayEntries(array)[array->capacity - 1].startPage == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Printer printer;
  SettingsContext* context = printer.context;
  const char16_t* path = u"C:\\chapters.qst";
  // The first bytes: the table's size and the count the file claims.
  const LONG head = Take(data, size);
  MemFree(context->workArea->chapterList);
  context->workArea->chapterList = nullptr;
  ItemSet(context, kItemChapterMax, static_cast<ULONGLONG>(head & 0x1F));
  ItemSet(context, kItemChapterTrayMax, static_cast<ULONGLONG>((head >> 5) & 7));
  ItemSet(context, kItemChapterNum, static_cast<ULONGLONG>((head >> 8) & 0xFFFF));
  // The file: the rest up to a 0xFF byte; the blocks follow it.
  size_t fileSize = 0;
  while (fileSize < size && data[fileSize] != 0xFF) ++fileSize;
  WriteBytes(path, data, fileSize);
  const DWORD flags = (head >> 24) & 8;
  ChapterLoad(context, path, flags);
  CheckTable(context);
  data += fileSize;
  size -= fileSize;

  ChapterArray* other = ChapterArrayCreate(1 + static_cast<DWORD>((head >> 28) & 7));
  WCHAR text[kTextChars + 8];
  while (size >= 4) {
    ChapterListBlock block{};
    const int op = static_cast<int>(Take(data, size) & 7);
    for (LONG& a : block.a) a = Take(data, size);
    std::memset(text, 0xAB, sizeof text);
    if (op == 1) {
      block.a[1] = block.a[1] & 0x7F;
      if (block.a[1] > kTextChars) block.a[1] = kTextChars;
      block.text = text;
    }
    block.first = ChapterArrayEnsure(context);
    block.second = other;
    ItemSet(context, kItemChapterKind, static_cast<ULONGLONG>(block.a[4] & 3));
    ItemSet(context, kItemChapterTray, static_cast<ULONGLONG>(block.a[4] >> 8 & 0x1FF));
    ItemSet(context, kItemChapterPrint, static_cast<ULONGLONG>(block.a[4] >> 20 & 3));
    ChapterListOp(context, op, &block);
    for (int i = kTextChars; i < kTextChars + 8; ++i) Check(reinterpret_cast<uint8_t*>(&text[i])[0] == 0xAB);
    CheckTable(context);
  }
  ChapterSave(context, path);
  CheckTable(context);
  MemFree(other);
  zelm_fuzz::RestoreFile(path);
  zelm_fuzz::ForgetWindows();
  return 0;
}
