// The changed-status report: the before-state taken ahead of a set handler,
// the model's follow-up rules after it and the walk that tells the caller
// which other statuses changed.
#include <cstring>

#include "api/api_devmode.h"
#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/status_set.h"
#include "status/status_paper.h"
#include "api/status_table.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "model/mdl_image.h"
#include "modules/chapter_list_op.h"
#include "modules/chapter_table.h"
#include "services/memory.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/devmode_public.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/paper_geometry.h"
#include "store/item_store.h"
#include "store/lock_data.h"

namespace {

constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemPaperLength = 9;
constexpr WORD kItemPaperWidth = 10;
constexpr WORD kItemUiModeChange = 36;
constexpr WORD kItemFuncChapter = 69;
constexpr WORD kItemScaleType = 87;
constexpr WORD kItemNupType = 92;
constexpr WORD kItemDuplexType = 94;
constexpr WORD kItemUseUserMacro = 176;
constexpr WORD kItemPrnMethod = 209;
constexpr WORD kItemReverseCoverOutside = 387;
constexpr WORD kItemSeparationSheet = 388;
constexpr WORD kItemSeparationCycle = 411;
constexpr WORD kItemRotationMode = 602;
constexpr WORD kItemNupLayout = 679;
constexpr WORD kItemBookLayout = 680;
constexpr WORD kItemUiStart = 989;
constexpr WORD kItemWorkPrompt = 1010;
// The paper-size value under which the width and length items feed the public paper fields.
constexpr LONG kPaperCustom = 256;
// Each status row lists up to eight items, ended early by a 0; the availability table holds one
// Cell per listed item, and the static_assert ties eight Cells to one row.
constexpr int kCellsPerStatus = 8;

struct Cell {
  // 1 when the item's option was hidden, or disabled, at the time the before-state was taken.
  int hidden;
  int disabled;
};
static_assert(sizeof(Cell) * kCellsPerStatus == kDrvAvailabilityRowBytes);

LONG Get(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }
// The value goes through ULONG, so a negative LONG is zero-extended: -1 is stored as 0xFFFFFFFF.
void Set(SettingsContext* context, WORD item, LONG value) {
  ItemSet(context, item, static_cast<ULONGLONG>(static_cast<ULONG>(value)));
}
int RecordWord(const void* record, size_t offset) {
  int value = 0;
  memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof(value));
  return value;
}

// Runs the actions of every model descriptor for the item, in list order; without a model image
// nothing runs.
void Rules(SettingsContext* context, WORD item) {
  if (!context->modelImage) return;
  for (const ItemDescriptor* d = context->modelImage->header.descriptors; d; d = d->next)
    if (d->item == item) RuleRunItemActions(d, context);
}

void Mark(BYTE* changed, int id) { DrvBitmapSet(changed, id); }

// Status 10: which item's rules a method and its flags ask for, in order.
struct MethodRule {
  // A rule applies when the record's method word (offset 4) equals method and its flag word
  // (offset 8) shares a bit with flags; for method 3 with flags 0x9, item 202's rules run and then
  // item 204's.
  int method;
  int flags;
  WORD item;
};
constexpr MethodRule kMethodRules[] = {
    {0, 0x1, 202},
    {1, 0x1, 202},   {1, 0x82, 207},
    {2, 0x1, 202},
    {3, 0x1, 202},   {3, 0x104, 208},  {3, 0x8, 204},   {3, 0x10, 206},
    {5, 0x20, 205},
    {7, 0x40, 953},
    {8, 0x1, 202},   {8, 0x200, 206},
    {9, 0x1, 202},   {9, 0x400, 206},  {9, 0x800, 208}, {9, 0x4000, 607},
    {10, 0x1, 202},  {10, 0x1000, 206}, {10, 0x2000, 208}, {10, 0x4000, 607},
};

void FollowUps(SettingsContext* context, int id, const void* record) {
  switch (id) {
    case 3:
      Set(context, kItemUiStart, 1);
      Rules(context, 54);
      Set(context, kItemUiStart, 0);
      break;
    case 10: {
      const int method = RecordWord(record, 4);
      const int flags = RecordWord(record, 8);
      for (const MethodRule& rule : kMethodRules)
        if (rule.method == method && (flags & rule.flags)) Rules(context, rule.item);
      break;
    }
    case 11:
      Rules(context, 87);
      // The scale type is read after item 87's rules ran; type 3 runs item 90's rules and then
      // item 89's, type 1 only item 89's.
      if (Get(context, kItemScaleType) == 1 || Get(context, kItemScaleType) == 3) {
        if (Get(context, kItemScaleType) == 3) Rules(context, 90);
        Rules(context, 89);
      }
      break;
    case 14: Rules(context, 91); Rules(context, 92); break;
    case 15: Rules(context, 94); break;
    case 19: Rules(context, 119); break;
    case 20: Rules(context, 121); break;
    case 21: Rules(context, 120); break;
    case 35: Rules(context, 145); Rules(context, 146); Rules(context, 147); break;
    case 51: Rules(context, 511); break;
    case 79:
      for (WORD item : {544, 545, 693, 694, 695, 696}) Rules(context, item);
      break;
    case 262:
      // The work-prompt item is 1 only while the rules of items 176 to 179 run.
      Set(context, kItemWorkPrompt, 1);
      for (WORD item : {176, 177, 178, 179}) Rules(context, item);
      Set(context, kItemWorkPrompt, 0);
      break;
    default:
      break;
  }
}

void FixDevmode(SettingsContext* context, int id, const void* record) {
  // The print-method item, when present, is noted in the journal and written to the user store
  // before the devmode work.
  if (ItemRecord* row = ItemFind(context, kItemPrnMethod)) {
    DrvJournalNoteItem(context, kDrvJournalItem, kItemPrnMethod);
    DrvWriteItemToStore(context->printerHandle, context, row, UserIniPath(context));
  }
  // Custom width and length are read before the derived devmode fields are refreshed and copied
  // into the public fields after it.
  const int custom = Get(context, kItemPaperSize) == kPaperCustom;
  const LONG width = custom ? Get(context, kItemPaperWidth) : 0;
  const LONG length = custom ? Get(context, kItemPaperLength) : 0;
  auto* devmode = reinterpret_cast<DriverDevmode*>(GetItemAreas(context)->bytes);
  DmRefreshDerivedFields(devmode, context, 3);
  auto setPublic = [&](LONG w, LONG l) {
    devmode->pub.dmPaperWidth = static_cast<SHORT>(w);
    devmode->pub.dmPaperLength = static_cast<SHORT>(l);
    devmode->pub.dmFields = (devmode->pub.dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
  };
  // A status 7 set whose record asks for the custom size takes DrvApplyCustomPaperSize; otherwise
  // a custom size held by the items is copied to the public fields.
  if (id == 7 && RecordWord(record, 4) == kPaperCustom) {
    // The set's own rule: 0.1 mm, zeros and DM_PAPERSIZE above 32760.
    DrvApplyCustomPaperSize(context, record);
  } else if (Get(context, kItemPaperSize) == kPaperCustom) {
    setPublic(width, length);
  }
  // Below level 6, a status 35 set also turns on the user-macro item.
  if (DrvCurrentApiLevel() < 6 && id == 35) Set(context, kItemUseUserMacro, 1);
  DrvMergeKeepFinishing(context, nullptr);
  NotifyChapterRecheck(context);
}

int IsStringType(UINT type) {
  return type == ITEM_TYPE_ANSI || type == ITEM_TYPE_ANSI_10 || type == ITEM_TYPE_WIDE_11 ||
         type == ITEM_TYPE_WIDE_STRING_13 || type == ITEM_TYPE_ANSI_STRING || type == ITEM_TYPE_WIDE_STRING_15;
}
int IsWideType(UINT type) {
  return type == ITEM_TYPE_WIDE_11 || type == ITEM_TYPE_WIDE_STRING_13 || type == ITEM_TYPE_WIDE_STRING_15;
}

// -1 unchanged, 0 changed, 1 changed and marks at once (the print-method
// texts).
int Changed(SettingsContext* context, WORD x) {
  // Compares the current value with the loaded one. For string types the values are pointers and
  // the texts are compared up to the storage size or the first terminator, in 2-byte units for
  // wide types, so bytes after a shared terminator never count. A null pointer on either side
  // counts as unchanged.
  ItemRecord* row = nullptr;
  const ULONGLONG now = ItemGet(context, x, &row);
  const ULONGLONG before = ItemGetLoaded(context, x, nullptr);
  if (!row) return -1;
  const UINT type = StorageType(row->storage);
  if (!IsStringType(type)) return before != now ? 0 : -1;
  if (!before || !now) return -1;
  const size_t size = StorageSize(row->storage);
  const auto* a = reinterpret_cast<const BYTE*>(static_cast<ULONG_PTR>(before));
  const auto* b = reinterpret_cast<const BYTE*>(static_cast<ULONG_PTR>(now));
  int differ = 0;
  if (IsWideType(type)) {
    for (size_t i = 0; i + 1 < size; i += 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) { differ = 1; break; }
      if (!a[i] && !a[i + 1]) break;
    }
  } else {
    for (size_t i = 0; i < size; ++i) {
      if (a[i] != b[i]) { differ = 1; break; }
      if (!a[i]) break;
    }
  }
  if (!differ) return -1;
  // Items 202, 204 to 208 and 953 answer 1, so any change of their text marks the status at once.
  switch (x) {
    case 202: case 204: case 205: case 206: case 207: case 208: case 953: return 1;
    default: return 0;
  }
}

int HiddenNow(SettingsContext* context, const ItemDescriptor* d) { return CondIsOptionHidden(d, 0, context) == 1; }
int DisabledNow(SettingsContext* context, const ItemDescriptor* d) { return CondIsOptionDisabled(d, 0, context) == 1; }

Cell* CellsOf(DrvApiState* state, int id) {
  if (!state || !state->availability || id < 1 || id > state->availabilityRows) return nullptr;
  // Row id - 1 of the table; an id outside 1 to availabilityRows, or no table, gives null.
  return reinterpret_cast<Cell*>(state->availability + static_cast<size_t>(id - 1) * kDrvAvailabilityRowBytes);
}

// One item x of row i (position j): 1 marks i.
int ItemMarks(SettingsContext* context, int i, int j, WORD x, const Cell* cells, int* stopRow) {
  // x is item j of status i or an object variant of it; cells is the row's before-state, so
  // position j is used for variants too.
  const int level = DrvCurrentApiLevel();
  if ((x == kItemSeparationSheet || x == kItemSeparationCycle) && level < 10) return 0;
  if (i == 7 && (x == kItemPaperLength || x == kItemPaperWidth)) {
    const auto* devmode = reinterpret_cast<const DriverDevmode*>(GetItemAreas(context)->bytes);
    const DEVMODEW& pub = devmode->pub;
    // Status 7's length and width count only when the public devmode has both non-zero and both
    // bits of 0xC set in dmFields, and then on any change.
    if (!pub.dmPaperLength || !pub.dmPaperWidth || (pub.dmFields & 0xC) != 0xC) return 0;
    return Changed(context, x) >= 0;
  }
  if (i == 11) {
    const LONG scale = Get(context, kItemScaleType);
    // Scale types 0 to 2 ignore item 90; with type 2, item 89 counts on any change.
    if (scale >= 0 && scale <= 2) {
      if (x == 90) return 0;
      if (x == 89 && scale == 2) return Changed(context, x) >= 0;
    }
  }
  if (i == 34) {
    const int kind = GetResolutionItemKind(context);
    // Resolution kind -1 ignores every item; kind 0 ignores item 152 and the other kinds ignore
    // item 38.
    if (kind == -1 || (kind != 0 && x == 38) || (kind == 0 && x == 152)) return 0;
  }
  if (i == 18) {
    const WORD s = DrvFindStatusSwitch(18, nullptr);
    if (x == s) return 0;
    // For status 18 the switch item itself never counts, and while it is unchanged stopRow ends
    // the whole row with no mark.
    if (s && Changed(context, s) < 0) {
      *stopRow = 1;
      return 0;
    }
  }
  const int change = Changed(context, x);
  // Statuses 265 and 268 mark on any change; the rest need the checks that follow.
  if (i == 265 || i == 268) return change >= 0;
  if (change < 0) return 0;
  if (change == 1) return 1;
  const DrvStatusSwitchRow* sw = nullptr;
  const WORD s = DrvFindStatusSwitch(i, &sw);
  // With switch flag 1, a switch item now hidden or disabled blocks the mark; with flag 2, a
  // switch item of 0 blocks items 124 and 122.
  if (s && s != x && sw) {
    const ItemDescriptor* sd = DrvItemDescriptor(s, context);
    if ((sw->flags & 1) && sd && (HiddenNow(context, sd) || DisabledNow(context, sd))) return 0;
    if ((sw->flags & 2) && Get(context, s) == 0 && (x == 124 || x == 122)) return 0;
  }
  const ItemDescriptor* d = DrvItemDescriptor(x, context);
  // Without a descriptor or a before-state a change marks; otherwise an item hidden now never
  // marks, and one disabled now marks only if it was not disabled before the set.
  if (!d || !cells) return 1;
  if (HiddenNow(context, d)) return 0;
  if (DisabledNow(context, d) && cells[j].disabled) return 0;
  return 1;
}

int IsObjectRow(int id) {
  switch (id) {
    // These statuses are checked through four variants of each item: the item itself and
    // ObjectItemLookup indexes 0 to 2.
    case 39: case 40: case 41: case 42: case 43: case 46: case 267: case 269: return 1;
    default: return 0;
  }
}

// The status set itself: the cases that mark it.
int MarksItself(SettingsContext* context, int id, const void* record) {
  switch (id) {
    case 14: {
      const int q = RecordWord(record, 4);
      const LONG a = Get(context, kItemNupType);
      // Marks when the current NupType item and the requested value (record offset 4) form a
      // listed pair, such as a current 3 with a request of 1.
      static constexpr int kPairs[][2] = {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}};
      for (const auto& p : kPairs)
        if (a == p[0] && q == p[1]) return 1;
      return 0;
    }
    case 15: {
      const int q = RecordWord(record, 4);
      const LONG a = Get(context, kItemDuplexType);
      // The same for the DuplexType item, such as a current 17 with a request of 19.
      static constexpr int kPairs[][2] = {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}};
      for (const auto& p : kPairs)
        if (a == p[0] && q == p[1]) return 1;
      return 0;
    }
    case 19: {
      // Status 19 marks when capability 76 answers neither 0 nor -1, the separation sheet is on
      // and the record's cycle word (offset 12) differs from the cycle item.
      const int cap = DrvCapExtOutput2SeparationSheetEnabled(context, 76, nullptr);
      return cap != -1 && cap != 0 && Get(context, kItemSeparationSheet) != 0 &&
             RecordWord(record, 12) != Get(context, kItemSeparationCycle);
    }
    case 67: return RecordWord(record, 4) != Get(context, kItemFuncChapter);
    case 28:
      return DrvCurrentApiLevel() >= 14 && Changed(context, kItemRotationMode) >= 0 &&
             (Changed(context, kItemNupLayout) >= 0 || Changed(context, kItemBookLayout) >= 0);
    default: return 0;
  }
}

ChapterArray* Chapters(SettingsContext* context) {
  return context->workArea ? static_cast<ChapterArray*>(context->workArea->chapterList) : nullptr;
}
// The array with its header, at its own capacity.
size_t ArrayBytes(const ChapterArray* array) {
  return array ? sizeof(ChapterArray) + array->capacity * sizeof(ChapterEntry) : 0;
}

int ChapterListsDiffer(SettingsContext* context, const ChapterArray* copy) {
  // Two missing lists count as equal; a failing compare operation counts as different, else
  // element 2 of the block's result decides.
  if (!copy && !Chapters(context)) return 0;
  ChapterListBlock block{};
  block.first = copy;
  block.second = Chapters(context);
  if (!ChapterListOp(context, 6, &block)) return 1;
  return block.a[2] != 0;
}

}  // namespace

// Clears the rows the level can use, then for each supported status in walk order records each
// listed item's hidden and disabled state; statuses past the table's rows get no cells. Answers
// the high limit rather than the rows filled, and 0 without a table.
int DrvBuildAvailabilityTable(SettingsContext* context) {
  DrvApiState* state = DrvApiStateOf(context);
  if (!context || !context->workArea || !state || !state->availability) return 0;
  const int high = DrvIdLimitHigh(kDrvKindStatus);
  // The table was sized when the instance opened; a later level may ask
  // for more rows than it holds.
  const int rows = high < state->availabilityRows ? high : state->availabilityRows;
  if (rows > 0) memset(state->availability, 0, static_cast<size_t>(rows) * kDrvAvailabilityRowBytes);
  for (int id = DrvStatusWalkNext(0); id; id = DrvStatusWalkNext(id)) {
    Cell* cells = CellsOf(state, id);
    const DrvStatusRow* row = DrvFindStatusRow(id);
    if (!cells || !row) continue;
    for (int j = 0; j < kCellsPerStatus && row->items[j]; ++j) {
      const ItemDescriptor* d = DrvItemDescriptor(row->items[j], context);
      if (!d) continue;
      cells[j].hidden = HiddenNow(context, d);
      cells[j].disabled = DisabledNow(context, d);
    }
  }
  return high;
}

void DrvTakeBeforeState(SettingsContext* context, const DrvStatusRow*, void*, BYTE*) {
  // Only with a loaded copy: the old snapshot lists are freed before a new snapshot is taken, then
  // the availability table records the before-state that ItemMarks compares against.
  if (!context || !context->workArea || !context->workArea->loadedCopy) return;
  FreeItemAreasSnapshotLists(context);
  TakeItemAreasSnapshot(context);
  DrvBuildAvailabilityTable(context);
}

int DrvAfterSetStatus(SettingsContext* context, const DrvStatusRow* row, void* record, BYTE* changed) {
  if (!context || !row || !record) return 0;
  const int id = static_cast<int>(row->id);
  // The UI-mode-change item is held at 0 while the rules run and set back to 1 before returning,
  // the failed-allocation exit included.
  const int uiMode = Get(context, kItemUiModeChange) == 1;
  if (uiMode) Set(context, kItemUiModeChange, 0);
  // The chapter copy at the array's own capacity.
  ChapterArray* array = Chapters(context);
  const size_t chapterBytes = ArrayBytes(array);
  ChapterArray* chapters = nullptr;
  if (chapterBytes) {
    // Copied before any rules run, so ChapterListsDiffer can tell whether they changed the list; a
    // failed allocation answers 0 with no rules run.
    chapters = static_cast<ChapterArray*>(MemAlloc(chapterBytes));
    if (!chapters) {
      if (uiMode) Set(context, kItemUiModeChange, 1);
      return 0;
    }
    memcpy(chapters, array, chapterBytes);
  }
  // The row's own item rules run first, then the per-status follow-ups, then FixDevmode.
  if (row->item) Rules(context, static_cast<WORD>(row->item));
  FollowUps(context, id, record);
  FixDevmode(context, id, record);

  if (changed && context->workArea && context->workArea->loadedCopy) {
    // The whole bitmap is cleared first; a status past the bit count is never marked, so with a
    // 64-byte bitmap (512 bits) id 600 would stay out.
    memset(changed, 0, static_cast<size_t>(DrvChangedBitmapBytes()));
    DrvApiState* state = DrvApiStateOf(context);
    const int bits = DrvChangedBitmapBytes() * 8;
    for (int i = DrvStatusWalkNext(0); i; i = DrvStatusWalkNext(i)) {
      const DrvStatusRow* walked = DrvFindStatusRow(i);
      if (!walked) continue;
      int mark = 0;
      if (i == id) {
        mark = MarksItself(context, id, record);
        // Status 66 never marks itself: when the reverse-cover item changed it marks 64 if
        // DrvIsItemEnabled answers for 66, else 65 if it answers for 70.
        if (i == 66) {
          mark = 0;
          if (Changed(context, kItemReverseCoverOutside) >= 0) {
            if (DrvIsItemEnabled(context, 66, 0, 3))
              Mark(changed, 64);
            else if (DrvIsItemEnabled(context, 70, 0, 3))
              Mark(changed, 65);
          }
        }
        // A changed chapter list marks 67 whichever status was set; work items are saved when 67
        // was set or the list changed.
        const int differ = ChapterListsDiffer(context, chapters);
        if (differ) Mark(changed, 67);
        if (id == 67 || differ) DrvSaveWorkItems(context);
      } else {
        const Cell* cells = CellsOf(state, i);
        int stop = 0;
        for (int j = 0; j < kCellsPerStatus && walked->items[j] && !mark && !stop; ++j) {
          const WORD x = walked->items[j];
          const int variants = IsObjectRow(i) ? 4 : 1;
          for (int v = 0; v < variants && !mark && !stop; ++v) {
            const WORD item = v == 0 ? x : ObjectItemLookup(context, x, v - 1);
            mark = ItemMarks(context, i, j, item, cells, &stop);
          }
        }
      }
      if (mark && i <= bits) Mark(changed, i);
    }
  }
  if (uiMode) Set(context, kItemUiModeChange, 1);
  MemFree(chapters);
  return 1;
}
