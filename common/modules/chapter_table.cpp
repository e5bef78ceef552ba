/*
 * Keeps the chapter table: a ChapterArray created lazily in the context's work area, with capacity
 * one more than the chapter-max item. An entry whose startPage is 0 ends the table, and load,
 * merge, delete and clear leave the spare entry empty. Load and Save move entries to and from ini
 * keys named per field and 1-based index. Merge and delete rebuild the live array from a
 * duplicate, then reset the chapter-count item. Tray items are recomputed from kind-0 entries by
 * ChapterCollectTrays or FinalCheck. In the UI library kind, merge, delete and clear also move the
 * chapter dialog's list-box selection.
 */
#include "modules/chapter_table.h"

#include <cstring>

#include "model/model_lookup.h"
#include "modules/option_table.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/ui_messages.h"
#include "zelm/library_kind.h"
#include "zwin/controls.h"
#include "zwin/text.h"

namespace {

constexpr WORD kItemFuncSelectCover = 65;
constexpr WORD kItemCoverType = 124;

DWORD CountItem(SettingsContext* context) {
  // The count item is read as a WORD, so it is at most 65535. It can still exceed the array, so
  // callers clamp it.
  return static_cast<WORD>(ItemGet(context, kItemChapterNum, nullptr));
}

const WCHAR* FileOrIni(SettingsContext* context, const WCHAR* file) {
  // A null or empty file name falls back to the user ini.
  return file && file[0] ? file : UserIniPath(context);
}

bool IsEmpty(const ChapterEntry& entry) { return entry.startPage == 0; }

// The chapter list of the chapter dialog, or null.
ControlRecord* ChapterListControl(SettingsContext* context) {
  PageRecord* page = PageFind(context, kChapterDialogPage);
  return page ? ControlFindById(context, page, kChapterListControl) : nullptr;
}

bool IsUiLibrary() { return g_zelmLibraryKind == ZELM_LIBRARY_UI; }

}  // namespace

// ---------------------------------------------------------------------------
// Arrays.

ChapterArray* ChapterArrayCreate(DWORD capacity) {
  // Capacity 0x10000 is the largest allowed, which is exactly a 65535 chapter-max plus the closing
  // entry. The whole block is zeroed, so every entry starts empty.
  if (capacity == 0 || capacity > 0x10000u) return nullptr;
  SIZE_T bytes = sizeof(ChapterArray) + static_cast<SIZE_T>(capacity) * sizeof(ChapterEntry);
  auto* array = static_cast<ChapterArray*>(MemAlloc(bytes));
  if (!array) return nullptr;
  memset(array, 0, bytes);
  array->capacity = capacity;
  return array;
}

ChapterArray* ChapterArrayDuplicate(const ChapterArray* source) {
  if (!source) return nullptr;
  // The copy has the source's capacity, so CopyInto copies everything. Allocation failure returns
  // null.
  ChapterArray* copy = ChapterArrayCreate(source->capacity);
  if (copy) ChapterArrayCopyInto(copy, source);
  return copy;
}

void ChapterArrayCopyInto(ChapterArray* target, const ChapterArray* source) {
  if (!target || !source) return;
  // Copies the smaller capacity and zeroes the rest of the target: target 5, source 3 copies 3
  // entries and clears 2.
  DWORD count = target->capacity < source->capacity ? target->capacity : source->capacity;
  ChapterEntry* to = ChapterArrayEntries(target);
  memcpy(to, ChapterArrayEntries(source), count * sizeof(ChapterEntry));
  memset(to + count, 0, (target->capacity - count) * sizeof(ChapterEntry));
}

// The last entry is never counted as usable, so it can stay empty as the table's end. A null array
// or zero capacity gives 0.
DWORD ChapterArrayUsable(const ChapterArray* array) { return array && array->capacity ? array->capacity - 1 : 0; }

ChapterArray* ChapterArrayEnsure(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  auto* array = static_cast<ChapterArray*>(work->chapterList);
  if (!array) {
    // The capacity is fixed when the array is first made. A later change to the chapter-max item
    // does not resize it, and a chapter-max of 0 gives capacity 1 with 0 usable.
    array = ChapterArrayCreate(static_cast<WORD>(ItemGet(context, kItemChapterMax, nullptr)) + 1u);
    if (!array) return nullptr;
    work->chapterList = array;
  }
  return array;
}

ChapterEntry* ChapterEntryAt(SettingsContext* context, int index) {
  if (!context || !context->workArea || index < 0) return nullptr;
  // An index must be below both the count item and the capacity, so the spare entry is reachable
  // only when the count item reaches it.
  if (static_cast<DWORD>(index) >= CountItem(context)) return nullptr;
  ChapterArray* array = ChapterArrayEnsure(context);
  if (!array) return nullptr;
  if (static_cast<DWORD>(index) >= array->capacity) return nullptr;
  return ChapterArrayEntries(array) + index;
}

// ---------------------------------------------------------------------------
// Ini keys.

void ChapterFormatKey(int index, int field, WCHAR* key) {
  // Any field other than page, tray, kind or range formats as a print key. Indexes are written
  // 1-based: index 0 with kChapterFieldPage gives "wdmChapterPage1".
  const WCHAR* format = u"wdmChapterPrint%d";
  switch (field) {
    case kChapterFieldPage: format = u"wdmChapterPage%d"; break;
    case kChapterFieldTray: format = u"wdmChapterTray%d"; break;
    case kChapterFieldKind: format = u"wdmChapterKind%d"; break;
    case kChapterFieldRange: format = u"wdmChapterPageRange%d"; break;
    default: break;
  }
  wsprintfW(key, format, index + 1);
}

namespace {

const WCHAR* ReadSection(SettingsContext* context, DWORD flags) {
  // With kChapterXferLanguage the keys are read from the language section, otherwise from the
  // printer name's section. Writing always uses the printer name.
  return (flags & kChapterXferLanguage) ? GetLanguageSection(context) : PrinterNameGet(context);
}

}  // namespace

int ChapterReadInt(SettingsContext* context, int index, int field, const WCHAR* file, DWORD flags) {
  const WCHAR* path = FileOrIni(context, file);
  const WCHAR* section = ReadSection(context, flags);
  // A missing path or section reads as 0, like a missing key.
  if (!path || !path[0] || !section) return 0;
  WCHAR key[kChapterKeyChars];
  ChapterFormatKey(index, field, key);
  return IniReadInt(section, key, 0, path);
}

void ChapterReadString(SettingsContext* context, int index, int field, const WCHAR* file, WCHAR* buffer,
                       DWORD flags) {
  if (!buffer) return;
  // The buffer is emptied first, so every early return leaves an empty string. It must hold
  // kChapterRangeChars characters, and the last one is forced to NUL.
  buffer[0] = 0;
  const WCHAR* path = FileOrIni(context, file);
  const WCHAR* section = ReadSection(context, flags);
  if (!path || !path[0] || !section) return;
  WCHAR key[kChapterKeyChars];
  ChapterFormatKey(index, field, key);
  IniReadString(section, key, u"", buffer, kChapterRangeChars, path);
  buffer[kChapterRangeChars - 1] = 0;
}

void ChapterWriteString(SettingsContext* context, int index, int field, const WCHAR* text, const WCHAR* file) {
  const WCHAR* path = FileOrIni(context, file);
  const WCHAR* section = PrinterNameGet(context);
  if (!path || !path[0] || !section) return;
  WCHAR key[kChapterKeyChars];
  ChapterFormatKey(index, field, key);
  IniWriteString(section, key, text ? text : u"", path);
}

void ChapterWriteInt(SettingsContext* context, int index, int field, LONG value, const WCHAR* file) {
  WCHAR text[16];
  // Sixteen characters hold any 32-bit value in "%d", sign included.
  wsprintfW(text, u"%d", static_cast<int>(value));
  ChapterWriteString(context, index, field, text, file);
}

// ---------------------------------------------------------------------------
// Load and save.

int ChapterLoad(SettingsContext* context, const WCHAR* file, DWORD flags) {
  if (!context || !context->workArea) return 0;
  DWORD count = CountItem(context);
  ChapterArray* array = ChapterArrayEnsure(context);
  // Without an array, nothing is read and the count item is returned unchanged.
  if (!array) return static_cast<int>(count);
  // The count comes from a file: never more entries than the array holds,
  // so the closing entry stays empty.
  DWORD usable = ChapterArrayUsable(array);
  if (count > usable) {
    count = usable;
    // The clamped count is written back so later readers of the count item agree with the array.
    ItemSet(context, kItemChapterNum, count);
  }
  ChapterEntry* entries = ChapterArrayEntries(array);
  for (DWORD i = 0; i < array->capacity; ++i) {
    ChapterEntry& entry = entries[i];
    // Every entry, including those past count and the closing one, is cleared before reading, so
    // stale entries never survive a load. Values are narrowed to the entry's field types, such as
    // SHORT for page and tray.
    memset(&entry, 0, sizeof entry);
    if (i >= count) continue;
    const int index = static_cast<int>(i);
    entry.startPage = static_cast<SHORT>(ChapterReadInt(context, index, kChapterFieldPage, file, flags));
    entry.kind = static_cast<BYTE>(ChapterReadInt(context, index, kChapterFieldKind, file, flags));
    entry.tray = static_cast<SHORT>(ChapterReadInt(context, index, kChapterFieldTray, file, flags));
    entry.print = static_cast<BYTE>(ChapterReadInt(context, index, kChapterFieldPrint, file, flags));
    WCHAR text[kChapterRangeChars];
    ChapterReadString(context, index, kChapterFieldRange, file, text, flags);
    // An empty range text leaves pageRange zeroed rather than copying the empty buffer.
    if (text[0]) memcpy(entry.pageRange, text, sizeof text);
  }
  return static_cast<int>(count);
}

int ChapterSave(SettingsContext* context, const WCHAR* file) {
  ChapterArray* array = ChapterArrayEnsure(context);
  DWORD usable = ChapterArrayUsable(array);
  // Stops at the first index ChapterEntryAt refuses, which is at or past the count item, or right
  // after writing an empty entry. That empty entry's zero keys are saved, and its index becomes
  // the new count.
  for (DWORD i = 0; i < usable; ++i) {
    const ChapterEntry* entry = ChapterEntryAt(context, static_cast<int>(i));
    if (!entry) break;
    const int index = static_cast<int>(i);
    ChapterWriteInt(context, index, kChapterFieldPage, entry->startPage, file);
    ChapterWriteInt(context, index, kChapterFieldKind, entry->kind, file);
    ChapterWriteInt(context, index, kChapterFieldTray, entry->tray, file);
    ChapterWriteInt(context, index, kChapterFieldPrint, entry->print, file);
    WCHAR text[kChapterRangeChars];
    memcpy(text, entry->pageRange, sizeof text);
    text[kChapterRangeChars - 1] = 0;
    ChapterWriteString(context, index, kChapterFieldRange, text, file);
    if (IsEmpty(*entry)) {
      ItemSet(context, kItemChapterNum, i);
      break;
    }
  }
  return 0;
}

int ChapterGetCount(SettingsContext* context) { return context ? static_cast<int>(CountItem(context)) : 0; }

// ---------------------------------------------------------------------------
// Trays.

DWORD ChapterTraySlot(SettingsContext* context, LONG rawTray) {
  ItemRecord* record = ItemFind(context, kItemChapterTray);
  // The raw tray goes through the tray item's raw-to-UI conversion when that item exists,
  // sign-extended via LONGLONG, before the slot is looked up.
  ULONGLONG shown = record ? ItemRawToUi(context, record, static_cast<ULONGLONG>(static_cast<LONGLONG>(rawTray)))
                           : static_cast<ULONGLONG>(static_cast<LONGLONG>(rawTray));
  return TraySlotFind(static_cast<LONG>(shown));
}

namespace {

void SetTrayItem(SettingsContext* context, DWORD count, SHORT tray) {
  // Counts 1..8 pick kChapterTrayItems[count - 1]. Any other count uses the first item.
  WORD item = count >= 1 && count <= 8 ? kChapterTrayItems[count - 1] : kChapterTrayItems[0];
  ItemSet(context, item, static_cast<ULONGLONG>(static_cast<LONGLONG>(tray)));
}

// Entries in use: up to the first empty one, within the usable entries.
DWORD FilledEntries(const ChapterArray* array) {
  DWORD usable = ChapterArrayUsable(array);
  const ChapterEntry* entries = ChapterArrayEntries(array);
  DWORD n = 0;
  while (n < usable && !IsEmpty(entries[n])) ++n;
  return n;
}

}  // namespace

void ChapterCollectTrays(SettingsContext* context) {
  if (!context || !context->workArea) return;
  DWORD bits = 0;
  DWORD count = 0;
  for (int i = 0;; ++i) {
    const ChapterEntry* entry = ChapterEntryAt(context, i);
    if (!entry || IsEmpty(*entry)) break;
    if (entry->kind != 0) continue;
    // Tray slots are folded modulo 32 into one bitmask, so each slot is counted once. Trays are
    // numbered in order of first appearance among kind-0 entries up to the first empty one.
    DWORD bit = 1u << (ChapterTraySlot(context, entry->tray) % 32);
    if (bits & bit) continue;
    ++count;
    SetTrayItem(context, count, entry->tray);
    bits |= bit;
  }
  ItemSet(context, kItemChapterTrayNum, count);
}

// ---------------------------------------------------------------------------
// Merge.

LONG ChapterRangeEnd(const WCHAR* text) {
  if (!text) return 0;
  // Reads the digits after the first '-', or from the start when there is none: "5-7" gives 7,
  // "12" gives 12, "" gives 0. Values above 0xFFFF stop at 0xFFFF, and reading never passes
  // kChapterRangeChars.
  const WCHAR* p = text;
  for (int n = 0; n < kChapterRangeChars && text[n]; ++n) {
    if (text[n] == u'-') {
      p = text + n + 1;
      break;
    }
  }
  LONG value = 0;
  for (int n = 0; p + n < text + kChapterRangeChars && p[n] >= u'0' && p[n] <= u'9'; ++n) {
    value = value * 10 + (p[n] - u'0');
    if (value > 0xFFFF) return 0xFFFF;
  }
  return value;
}

namespace {

WORD FinalCheck(SettingsContext* context, ChapterEntry* entries, DWORD count) {
  DWORD bits = 0;
  DWORD distinct = 0;
  const DWORD trayMax = static_cast<WORD>(ItemGet(context, kItemChapterTrayMax, nullptr));
  for (DWORD i = 0; i < count; ++i) {
    const ChapterEntry& entry = entries[i];
    if (entry.kind == 0) {
      DWORD bit = 1u << (ChapterTraySlot(context, entry.tray) % 32);
      if (!(bits & bit)) {
        bits |= bit;
        ++distinct;
        // The tray items are written as distinct trays are found. On a refusal they may be
        // part-written, and the caller restores them with ChapterCollectTrays.
        if (distinct > trayMax) return kChapterRefuseTrays;
        ItemSet(context, kItemChapterTrayNum, distinct);
        SetTrayItem(context, distinct, entry.tray);
      }
    }
    // An entry with print 2 is refused if any entry on the same tray has print 1.
    if (entry.print == 2) {
      for (DWORD j = 0; j < count; ++j) {
        if (entries[j].print == 1 && entries[j].tray == entry.tray) return kChapterRefusePrint;
      }
    }
  }
  return 0;
}

}  // namespace

int ChapterMergePagesQuiet(SettingsContext* context, const int* pages, const WCHAR (*texts)[kChapterRangeChars],
                           WORD* refusal) {
  if (refusal) *refusal = 0;
  ChapterArray* array = ChapterArrayEnsure(context);
  if (!array) return 1;
  // A null page list merges nothing new, but the old entries are still rewritten and rechecked.
  static const int kNoPages[1] = {0};
  if (!pages) pages = kNoPages;
  const BYTE kind = static_cast<BYTE>(ItemGet(context, kItemChapterKind, nullptr));
  const SHORT tray = static_cast<SHORT>(ItemGet(context, kItemChapterTray, nullptr));
  const BYTE print = static_cast<BYTE>(ItemGet(context, kItemChapterPrint, nullptr));
  // Bounded by the array as it was made, whatever wdmChapterMax says now.
  const DWORD max = ChapterArrayUsable(array);
  // The old entries are read from this copy while the live array is rewritten in place, so the
  // copy also lets a refusal restore the table. Failing to duplicate returns 1 with no refusal
  // set.
  ChapterArray* saved = ChapterArrayDuplicate(array);
  if (!saved) return 1;
  ChapterEntry* out = ChapterArrayEntries(array);
  const ChapterEntry* old = ChapterArrayEntries(saved);
  DWORD i = 0, r = 0, w = 0;
  WORD refuse = 0;
  // A two-way merge of the ascending new pages (i) with the old entries (r), written at w. It ends
  // when both are used up, and refuses as full only when something is still left to write.
  for (;;) {
    const bool oldEmpty = r >= max || IsEmpty(old[r]);
    const int page = pages[i];
    if (oldEmpty && page == 0) break;
    if (w >= max) {
      refuse = kChapterRefuseFull;
      break;
    }
    // Overlap and cover checks need the texts. Without texts they are skipped, and no range text
    // is stored.
    if (page != 0 && texts) {
      LONG start = page, end = page;
      if (kind == 3) end = ChapterRangeEnd(texts[i]);
      const ChapterEntry& e = out[w];
      if (e.kind == 3 && !IsEmpty(e)) {
        const LONG es = e.startPage;
        const LONG ee = ChapterRangeEnd(e.pageRange);
        // The new range start..end is tested against the kind-3 entry now in slot w. For example,
        // an entry at 5 with "5-9" refuses a new 7-12 because 7 lies within 5..9.
        if ((es <= start && start <= ee) || (es <= end && end <= ee) || (start < es && end > ee)) {
          refuse = kChapterRefuseOverlap;
          break;
        }
      } else if (kind == 3 && start <= e.startPage && e.startPage <= end) {
        refuse = kChapterRefuseOverlap;
        break;
      }
      // With the kind 3 entry at page 1, the checks refuse when kItemFuncSelectCover is non-zero
      // and kItemCoverType is not 1.
      if (kind == 3 && ItemGet(context, kItemFuncSelectCover, nullptr) != 0 &&
          ItemGet(context, kItemCoverType, nullptr) != 1 && start == 1) {
        refuse = kChapterRefuseCover;
        break;
      }
    }
    // A new page equal to the last written start page is dropped, and only i advances.
    if (page != 0 && w > 0 && out[w - 1].startPage == page) {
      ++i;
      continue;
    }
    const LONG d = oldEmpty ? 0 : old[r].startPage;
    // The new page goes in when the old entries are used up or the old start is not below it. An
    // equal old start is replaced: with old 2,8 and new 5,8 the result is 2,5, then the new 8.
    if (d == 0 || (page != 0 && d >= page)) {
      ChapterEntry& entry = out[w];
      memset(&entry, 0, sizeof entry);
      entry.startPage = static_cast<SHORT>(page);
      entry.kind = kind;
      // Only kinds 0 and 3 take the current tray and print items. Other kinds keep them zero.
      if (kind == 0 || kind == 3) {
        entry.tray = tray;
        entry.print = print;
      }
      if (kind == 3 && texts) {
        memcpy(entry.pageRange, texts[i], sizeof entry.pageRange);
        entry.pageRange[kChapterRangeChars - 1] = 0;
      }
      if (d == page) ++r;
      ++i;
    } else {
      out[w] = old[r];
      ++r;
    }
    ++w;
  }
  if (!refuse) {
    // Clearing from w to the capacity keeps the spare entry and every slot after the merge empty
    // before FinalCheck runs.
    for (DWORD k = w; k < array->capacity; ++k) memset(&out[k], 0, sizeof out[k]);
    refuse = FinalCheck(context, out, w);
  }
  if (refuse) {
    // The whole table comes back, and with it its tray items.
    ChapterArrayCopyInto(array, saved);
    MemFree(saved);
    ChapterCollectTrays(context);
    if (refusal) *refusal = refuse;
    return 1;
  }
  MemFree(saved);
  // Success sets the count item to the number of entries written and returns 0.
  ItemSet(context, kItemChapterNum, w);
  return 0;
}

int ChapterMergePages(SettingsContext* context, const int* pages, const WCHAR (*texts)[kChapterRangeChars]) {
  WORD refusal = 0;
  int result = ChapterMergePagesQuiet(context, pages, texts, &refusal);
  if (!IsUiLibrary()) return result;
  PageRecord* page = PageFind(context, kChapterDialogPage);
  if (!page || !page->window) return result;
  // Warnings are shown only in the UI library kind with a dialog window. On success the last list
  // row is selected, and the list is repainted in either case.
  if (refusal) ShowUiWarning(context, page->window, refusal);
  ControlRecord* list = ControlFindById(context, page, kChapterListControl);
  if (list && list->window) {
    if (!result) {
      LRESULT rows = SendMessageW(list->window, LB_GETCOUNT, 0, 0);
      if (rows > 0) SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(rows - 1), 0);
    }
    InvalidateRect(list->window, nullptr, TRUE);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Delete and clear.

int ChapterDeleteEntry(SettingsContext* context, int index) {
  ChapterArray* array = ChapterArrayEnsure(context);
  if (!array) return 1;
  ControlRecord* list = nullptr;
  if (IsUiLibrary()) {
    list = ChapterListControl(context);
    if (!list) return 1;
    // In the UI library kind the caller's index is replaced by the list box's selection. With no
    // selection, LB_GETCURSEL gives a negative value and nothing is deleted.
    if (list->window) index = static_cast<int>(SendMessageW(list->window, LB_GETCURSEL, 0, 0));
  }
  const DWORD usable = ChapterArrayUsable(array);
  DWORD count = CountItem(context);
  if (count > usable) count = usable;
  // An index outside the table deletes nothing.
  if (index < 0 || static_cast<DWORD>(index) >= count) return 1;
  ChapterArray* saved = ChapterArrayDuplicate(array);
  if (!saved) return 1;
  ChapterEntry* out = ChapterArrayEntries(array);
  const ChapterEntry* old = ChapterArrayEntries(saved);
  DWORD w = 0;
  for (DWORD r = 0; r < usable; ++r) {
    // Every usable entry except the deleted one is copied down, and the rest is zeroed. The count
    // item then becomes the entries before the first empty one.
    if (r != static_cast<DWORD>(index)) out[w++] = old[r];
  }
  for (; w < array->capacity; ++w) memset(&out[w], 0, sizeof out[w]);
  MemFree(saved);
  // The count before the change is kept in chapterCountKept.
  context->workArea->chapterCountKept = static_cast<LONG>(CountItem(context));
  ItemSet(context, kItemChapterNum, FilledEntries(array));
  if (list && list->window) {
    const bool wasLast = static_cast<DWORD>(index) + 1 >= count;
    // Deleting the last row selects the row above it, otherwise the same row stays selected: count
    // 3, index 2 selects row 1, while index 0 of 1 selects row 0.
    const int row = wasLast && index > 0 ? index - 1 : index;
    SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    InvalidateRect(list->window, nullptr, TRUE);
  }
  return 0;
}

int ChapterClearAll(SettingsContext* context) {
  ChapterArray* array = ChapterArrayEnsure(context);
  if (!array) return 0;
  // Every entry, the spare one included, is zeroed. The old count goes to chapterCountKept and the
  // count item to 0, and the UI list selects its first row.
  memset(ChapterArrayEntries(array), 0, array->capacity * sizeof(ChapterEntry));
  context->workArea->chapterCountKept = static_cast<LONG>(CountItem(context));
  ItemSet(context, kItemChapterNum, 0);
  if (IsUiLibrary()) {
    ControlRecord* list = ChapterListControl(context);
    if (list && list->window) {
      SendMessageW(list->window, LB_SETCURSEL, 0, 0);
      InvalidateRect(list->window, nullptr, TRUE);
    }
  }
  return 0;
}

int ChapterEntriesDiffer(SettingsContext* context, const ChapterArray* a, const ChapterArray* b) {
  if (!a || !b) return 1;
  DWORD count = CountItem(context);
  // Only the first count entries are compared, bounded by both capacities, and only startPage,
  // kind, tray and print; pageRange is not compared. Either array null counts as different.
  if (count > a->capacity) count = a->capacity;
  if (count > b->capacity) count = b->capacity;
  const ChapterEntry* x = ChapterArrayEntries(a);
  const ChapterEntry* y = ChapterArrayEntries(b);
  for (DWORD i = 0; i < count; ++i) {
    if (x[i].startPage != y[i].startPage || x[i].kind != y[i].kind || x[i].tray != y[i].tray ||
        x[i].print != y[i].print) {
      return 1;
    }
  }
  return 0;
}
