// The chapter status (67): switches chapters, adds a chapter start, deletes
// one entry or all, and reads one stored entry back. Every call reloads the
// chapter table from the settings ini first.
#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/status_handlers.h"
#include "api/status_table.h"
#include "items/item_shared.h"
#include "modules/chapter_list_op.h"
#include "modules/chapter_table.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/paper_geometry.h"
#include "settings/value_checks.h"
#include "status/status_records.h"
#include "status/switch_status.h"
#include "store/user_stamps_sizes.h"
#include "zwin/text.h"

namespace {

constexpr int kStatusChapter = 67;
constexpr WORD kItemDuplex = 58;
constexpr WORD kItemChapterSwitch = 69;
constexpr int kRangeVersion = 2;
constexpr int kRangeLevel = 15;
constexpr LONG kLastPage = 30000;
constexpr int kPageChars = 16;

enum Operation { kSwitchOnly = 0, kAdd = 1, kDeleteOne = 2, kDeleteAll = 3 };

void Fail(SettingsContext* context, int code) { DrvSetLastErrorCode(DrvApiHandleOf(context), code); }

// The unsigned subtraction folds both bounds into one test. Page 0 wraps to 0xFFFFFFFF and fails,
// page 1 gives 0 and passes, 30000 gives 29999 and passes, 30001 fails, and negative pages wrap
// high and fail.
int InPageRange(LONG page) { return static_cast<ULONG>(page) - 1u < static_cast<ULONG>(kLastPage); }

// Reloads the table from the settings ini; the count afterwards.
LONG Reload(SettingsContext* context) {
  // Clearing the loaded flag first makes the ensure call read the ini again instead of keeping the
  // list it holds.
  if (context->workArea) context->workArea->chapterListLoaded = 0;
  ChapterSettingsEnsureLoaded(context);
  return DrvItemLong(context, kItemChapterNum);
}

// Entry numbers run 1..n; n comes from an ini every user may write, so it is
// also bounded by the entries the instance's array holds.
int EntryInTable(SettingsContext* context, LONG entry, LONG count) {
  // The unsigned cast turns a negative entry into a huge number, which fails both upper bounds.
  const ULONG number = static_cast<ULONG>(entry);
  const ULONG usable = ChapterArrayUsable(ChapterArrayEnsure(context));
  return number >= 1 && number <= static_cast<ULONG>(count) && number <= usable;
}

int SetChapterPage(SettingsContext* context, LONG page) {
  ItemRecord* row = ItemFind(context, kItemChapterPage);
  if (!row || !ItemIsText(row)) return 0;
  WCHAR text[kPageChars] = {};
  // The text is decimal; 16 characters hold any page up to 30000.
  wsprintfW(text, u"%d", static_cast<int>(page));
  ItemSetString(context, row, text);
  return 1;
}

LONG ChapterPageNumber(SettingsContext* context) {
  ItemRecord* row = ItemFind(context, kItemChapterPage);
  if (!row || !ItemIsText(row)) return -1;
  WCHAR text[kPageChars] = {};
  ItemGetString(context, row, text, kPageChars);
  LONG value = 0;
  for (const WCHAR* p = text; *p; ++p) {
    // The bound is checked before each digit, so the value stays bounded, though it can pass
    // kLastPage by one digit step. Example: "300001" reaches 30000, then 300001, and is returned.
    if (*p < u'0' || *p > u'9' || value > kLastPage) return -1;
    value = value * 10 + (*p - u'0');
  }
  // An empty text answers -1, as does a missing or non-text item.
  return text[0] ? value : -1;
}

// Step 6 of an add: the checks of the new entry's fields.
int CheckAdd(SettingsContext* context, const void* record, int version) {
  // Record offsets: start page at 20, kind at 24, tray at 28, print at 32, and end page at 36
  // (version 2 and later).
  const LONG start = StatusRecordLong(record, 20);
  const LONG kind = StatusRecordLong(record, 24);
  const LONG tray = StatusRecordLong(record, 28);
  if (!InPageRange(start)) return 0;
  if (kind != 0 && kind != 1 && kind != 3) return 0;
  if (kind == 3 && DrvCurrentApiLevel() < kRangeLevel) return 0;
  if (kind == 0) {
    const LONG print = StatusRecordLong(record, 32);
    if (IsItemValueValid(kItemChapterTray, static_cast<ULONG>(tray), context) != kValueValid) return 0;
    if (print < 0 || print > 2) return 0;
    // Print value 2 needs the duplex item set.
    if (print == 2 && DrvItemLong(context, kItemDuplex) == 0) {
      Fail(context, ZELM_ERR_COMBINATION);
      return 0;
    }
    // The tray is set first, so the print value is checked against the new tray.
    DrvItemSetLong(context, kItemChapterTray, tray);
    const ItemRecord* row = ItemFind(context, kItemChapterPrint);
    if (MdlCheckItemValueByItem(row, kItemChapterPrint, static_cast<ULONG>(print), context) == kCheckHidden) {
      Fail(context, ZELM_ERR_COMBINATION);
      return 0;
    }
  } else if (kind == 3) {
    if (IsItemValueValid(kItemChapterTray, static_cast<ULONG>(tray), context) != kValueValid) return 0;
    if (version >= kRangeVersion) {
      const LONG end = StatusRecordLong(record, 36);
      // A range needs an end page in range and no earlier than its start.
      if (!InPageRange(end) || end < start) return 0;
    }
  }
  return 1;
}

}  // namespace

int DrvSetStatusChapter(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // Version 0 reads as 1, a newer one as 2 (the shared record rules).
  const int work = StatusWorkVersion(kStatusChapter, static_cast<int>(StatusRecordLong(r, 0)));
  const DrvStatusVersionRow* row = work > 0 ? DrvStatusVersionLookup(kStatusChapter, work) : nullptr;
  // A version the table does not know, or one above the current API level, is refused.
  if (!row || DrvCurrentApiLevel() < static_cast<int>(row->level)) return -1;
  const LONG on = StatusRecordLong(r, 4);
  if (on != 0 && on != 1) return -1;
  // The count comes from the freshly reloaded table, so every operation below sees the ini's
  // current entries.
  const LONG count = Reload(c);
  const LONG operation = StatusRecordLong(r, 8);
  if (operation == kSwitchOnly) {
    // Chapters stay off while the table is empty.
    DrvItemSetLong(c, kItemChapterSwitch, on == 1 && count == 0 ? 0 : on);
    return 1;
  }
  // The switch is on while the entry is checked and is set to the requested value only afterwards,
  // so a refused add or delete leaves it on.
  DrvItemSetLong(c, kItemChapterSwitch, 1);
  if (operation != kAdd && operation != kDeleteOne && operation != kDeleteAll) return -1;
  // The entry number to delete is at offset 16.
  if (operation == kDeleteOne && !EntryInTable(c, StatusRecordLong(r, 16), count)) return -1;
  if (operation == kAdd && !CheckAdd(c, r, work)) return -1;

  DrvItemSetLong(c, kItemChapterSwitch, on);
  if (operation == kAdd) {
    const LONG kind = StatusRecordLong(r, 24);
    DrvItemSetLong(c, kItemChapterKind, kind);
    if (!SetChapterPage(c, StatusRecordLong(r, 20))) return -1;
    if (kind == 0 || kind == 3) DrvItemSetLong(c, kItemChapterTray, StatusRecordLong(r, 28));
    if (kind == 0) DrvItemSetLong(c, kItemChapterPrint, StatusRecordLong(r, 32));
    ChapterListBlock block{};
    block.a[0] = StatusRecordLong(r, 20);
    block.a[2] = work >= kRangeVersion ? StatusRecordLong(r, 36) : 0;
    // The merge must clear the flag it was given as 1; the same rule holds for the delete blocks
    // below.
    block.a[3] = 1;  // refused unless the merge answers
    if (!ChapterListOp(c, 2, &block) || block.a[3] != 0) {
      Fail(c, ZELM_ERR_COMBINATION);
      return -1;
    }
  } else if (operation == kDeleteOne) {
    DrvApiState* state = DrvApiStateOf(c);
    if (!state) return -1;
    // Entry numbers are one-based here and zero-based in the list: entry 3 becomes index 2.
    state->chapterIndex = static_cast<int>(StatusRecordLong(r, 16)) - 1;
    ChapterListBlock block{};
    block.a[0] = state->chapterIndex;
    block.a[1] = 1;
    if (!ChapterListOp(c, 3, &block) || block.a[1] != 0) {
      Fail(c, ZELM_ERR_INTERNAL);
      return -1;
    }
    // Removing the only entry leaves the table empty, so chapters are switched off.
    if (count == 1) DrvItemSetLong(c, kItemChapterSwitch, 0);
  } else {
    ChapterListBlock block{};
    block.a[0] = 1;
    if (!ChapterListOp(c, 4, &block) || block.a[0] != 0) {
      Fail(c, ZELM_ERR_INTERNAL);
      return -1;
    }
    DrvItemSetLong(c, kItemChapterSwitch, 0);
  }
  return 1;
}

// Compares the current items with the record without reloading the table. An unknown operation
// passes.
int DrvCheckSetStatusChapter(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG count = DrvItemLong(c, kItemChapterNum);
  const LONG on = StatusRecordLong(r, 4);
  const LONG sw = DrvItemLong(c, kItemChapterSwitch);
  switch (StatusRecordLong(r, 8)) {
    case kSwitchOnly:
      // This mirrors the set: an empty table expects the switch off, whatever was asked.
      return sw == (count != 0 ? on : 0) ? 1 : -1;
    case kAdd: {
      const LONG kind = StatusRecordLong(r, 24);
      if (count == 0 || sw != on || DrvItemLong(c, kItemChapterKind) != kind) return -1;
      if (ChapterPageNumber(c) != StatusRecordLong(r, 20)) return -1;
      if ((kind == 0 || kind == 3) && DrvItemLong(c, kItemChapterTray) != StatusRecordLong(r, 28)) return -1;
      if (kind == 0 && DrvItemLong(c, kItemChapterPrint) != StatusRecordLong(r, 32)) return -1;
      return 1;
    }
    case kDeleteOne:
      // After a single delete, either entries remain or the switch is off.
      return count != 0 || sw == 0 ? 1 : -1;
    case kDeleteAll:
      return count == 0 && sw == 0 ? 1 : -1;
    default:
      return 1;
  }
}

int DrvGetStatusChapter(SettingsContext* c, int, void* r, int version) {
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(kStatusChapter, version);
  if (!row || DrvCurrentApiLevel() < static_cast<int>(row->level)) {
    Fail(c, ZELM_ERR_VERSION);
    return -1;
  }
  // Version 0 answers size 0; other versions take their size from the version row.
  const int size = version == 0 ? 0 : static_cast<int>(row->size);
  if (!r) return size;
  const LONG count = Reload(c);
  const LONG entry = StatusRecordLong(r, 16);
  // 0 asks for no entry; any other number must name one (compared unsigned:
  // a negative number is never an entry).
  if (entry != 0 && !EntryInTable(c, entry, count)) {
    Fail(c, ZELM_ERR_REFUSED);
    return -1;
  }
  NotifyChapterRecheck(c);
  DrvSaveWorkItems(c);
  StatusRecordPutLong(r, 4, DrvItemLong(c, kItemChapterSwitch));
  StatusRecordPutLong(r, 12, count);
  if (entry != 0) {
    ChapterListBlock block{};
    // The list is asked for the zero-based entry; its fields come back in a[1] to a[5] and go to
    // offsets 20 to 36.
    block.a[0] = entry - 1;
    ChapterListOp(c, 5, &block);
    StatusRecordPutLong(r, 20, block.a[1]);
    StatusRecordPutLong(r, 24, block.a[2]);
    StatusRecordPutLong(r, 28, block.a[3]);
    StatusRecordPutLong(r, 32, block.a[4]);
    if (version >= kRangeVersion) StatusRecordPutLong(r, 36, block.a[5]);
  }
  return size;
}
