// The device-mode history, the item table snapshot and the font operations
// of the substitution page. Every copy of a whole block goes through
// FontListsCopyBlock, so each level holds its own references to the font
// lists it names.
#include "settings/devmode_history.h"

#include <cstring>

#include "settings/settings_hooks.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"

namespace {

// Indexes into the four pointer slots of an item-areas block. Each list's row count lives in the
// even item below its own number: 10004 for the substitution table, 10006 for device fonts and
// 10008 for option fonts.
constexpr int kSlotFontTable = 0;   // 10005 zdmFontTable
constexpr int kSlotDeviceFont = 1;  // 10007 zdmDeviceFont
constexpr int kSlotOptionFont = 2;  // 10009 zdmOptionFont
// Sent through UcfNotifyModules after every push and after a pop that restores, not after a pop
// that keeps the change.
constexpr UINT kEventHistoryPush = 26;
constexpr UINT kEventHistoryPop = 27;

// Needs the context, its work area, its item areas and every history buffer. If any one level is
// missing, push and pop do nothing and the level query answers 0.
bool HasHistory(SettingsContext* context) {
  if (!context || !context->workArea || !context->itemAreas) return false;
  for (ItemAreas* level : context->workArea->historyBuffers) {
    if (!level) return false;
  }
  return true;
}

// Moves level `from` into level `to`: block, change-group word and mark.
void CopyLevel(ContextWorkArea* work, int to, int from) {
  // Callers copy from the oldest level upward, so no level is overwritten before it has been
  // moved.
  FontListsCopyBlock(work->historyBuffers[to], work->historyBuffers[from], sizeof(ItemAreas));
  work->refreshWords[to] = work->refreshWords[from];
  work->historyFilled[to] = work->historyFilled[from];
}

// A count item read as a row count: below zero is none.
DWORD CountItem(SettingsContext* context, WORD item) {
  // The item is read as a signed 16-bit value, so a value such as 0xFFFF becomes -1 and counts as
  // no rows.
  SHORT count = static_cast<SHORT>(ItemGet(context, item, nullptr));
  return count > 0 ? static_cast<DWORD>(count) : 0;
}

// Rows of a slot's list that can be read: the count item, bounded by the
// rows the list has.
DWORD ReadableRows(SettingsContext* context, int slot, WORD countItem) {
  // The count item may claim more rows than the list holds. For example, a count of 5 over a 3-row
  // list gives 3, so no row past the list is read.
  const void* list = DmPointerSlotGet(context->itemAreas, slot);
  DWORD count = CountItem(context, countItem);
  DWORD rows = FontListRows(list);
  return count < rows ? count : rows;
}

WCHAR* CopyName(WCHAR* buffer, const WCHAR* name) {
  int n = 0;
  // At most kFontNameChars characters are copied and then a terminator, so the buffer must hold
  // kFontNameChars + 1.
  while (n < kFontNameChars && name[n]) {
    buffer[n] = name[n];
    ++n;
  }
  buffer[n] = 0;
  return buffer;
}

}  // namespace

void DevmodeHistoryPush(SettingsContext* context) {
  if (!HasHistory(context)) return;
  ContextWorkArea* work = context->workArea;
  // Level 2 is overwritten first, which drops the oldest block. Level 0 then takes the current
  // block together with the pending change-group word.
  CopyLevel(work, 2, 1);
  CopyLevel(work, 1, 0);
  FontListsCopyBlock(work->historyBuffers[0], context->itemAreas, sizeof(ItemAreas));
  work->refreshWords[0] = work->pendingRefresh;
  work->historyFilled[0] = 1;
  // The depth stops at kHistoryLevels, so a fourth push leaves it at 3.
  if (work->historyDepth < kHistoryLevels) ++work->historyDepth;
  up::UcfNotifyModules(context, kEventHistoryPush, nullptr);
}

void DevmodeHistoryPop(SettingsContext* context, int restore) {
  if (!HasHistory(context)) return;
  ContextWorkArea* work = context->workArea;
  if (restore) {
    // A level that was never pushed holds no block: the current one stays.
    if (work->historyFilled[0]) {
      // If level 0 names the saved substitution list, copying level 0 back brings that list with
      // level 0's own reference. The saved reference is therefore released and cleared, and the
      // replacement that followed the push is dropped with the block.
      void* saved = work->savedFontSubstTable;
      if (saved && DmPointerSlotGet(work->historyBuffers[0], kSlotFontTable) == saved) {
        // The replacement made after the push is undone with the block.
        FontListRelease(saved);
        work->savedFontSubstTable = nullptr;
        work->savedFontSubstCount = 0;
      }
      FontListsCopyBlock(context->itemAreas, work->historyBuffers[0], sizeof(ItemAreas));
      work->pendingRefresh = work->refreshWords[0];
    }
    // The change marks are cleared even when level 0 was never filled.
    work->settingsChanged = 0;
    if (context->items && context->items->rows) {
      // Clears the low two state bits of every item row.
      for (INT_PTR i = 0; i < context->items->count; ++i) context->items->rows[i].state &= ~static_cast<ULONG_PTR>(3);
    }
    up::UcfNotifyModules(context, kEventHistoryPop, nullptr);
  } else {
    // Keeping the change means the table put aside by ReplaceFontSubstTable is no longer needed.
    FontListRelease(work->savedFontSubstTable);
    work->savedFontSubstTable = nullptr;
    work->savedFontSubstCount = 0;
  }
  // The levels shift up and level 2 is left as it was, so afterwards levels 1 and 2 hold the same
  // block.
  CopyLevel(work, 0, 1);
  CopyLevel(work, 1, 2);
  if (work->historyDepth) --work->historyDepth;
}

int DevmodeHistoryLevelFree(SettingsContext* context) {
  // For example, after two pushes the depth is 2 and this returns 1; after three it returns 0.
  return HasHistory(context) && context->workArea->historyDepth < kHistoryLevels ? 1 : 0;
}

ItemTable* ItemTableSnapshot(SettingsContext* context) {
  if (!context || !context->items) return nullptr;
  auto* snapshot = static_cast<ItemTable*>(MemAlloc(sizeof(ItemTable)));
  if (!snapshot) return nullptr;
  const ItemTable* table = context->items;
  if (table->rows && table->count > 0) {
    SIZE_T bytes = static_cast<SIZE_T>(table->count) * sizeof(ItemRecord);
    snapshot->rows = static_cast<ItemRecord*>(MemAlloc(bytes));
    if (snapshot->rows) {
      std::memcpy(snapshot->rows, table->rows, bytes);
      snapshot->count = table->count;
    }
  }
  return snapshot;
}

void ItemTableRestore(SettingsContext* context, ItemTable* snapshot) {
  if (!snapshot) return;
  if (context && context->items && context->items->rows && snapshot->rows) {
    // Only the smaller of the two row counts is copied back, so a table whose size changed since
    // the snapshot is not overrun.
    INT_PTR count = snapshot->count < context->items->count ? snapshot->count : context->items->count;
    if (count > 0) std::memcpy(context->items->rows, snapshot->rows, static_cast<SIZE_T>(count) * sizeof(ItemRecord));
  }
  // The restore owns the snapshot and frees its rows and its head.
  MemFree(snapshot->rows);
  MemFree(snapshot);
}

int GetPrinterFontCount(SettingsContext* context) {
  // A negative count item adds nothing. For example, 10006 = 3 and 10008 = -1 give 3.
  return static_cast<int>(CountItem(context, 10006) + CountItem(context, 10008));
}

WCHAR* GetPrinterFontName(SettingsContext* context, int index, WCHAR* buffer) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  if (!context || !context->itemAreas || index < 0) return buffer;
  DWORD at = static_cast<DWORD>(index);
  DWORD deviceCount = CountItem(context, 10006);
  int slot = kSlotDeviceFont;
  WORD countItem = 10006;
  // Indexes past the device fonts continue into the option fonts. With 4 device fonts, index 5 is
  // option font 1.
  if (at >= deviceCount) {
    at -= deviceCount;
    slot = kSlotOptionFont;
    countItem = 10008;
  }
  if (at >= ReadableRows(context, slot, countItem)) return buffer;
  const auto* rows = static_cast<const DeviceFontEntry*>(DmPointerSlotGet(context->itemAreas, slot));
  return CopyName(buffer, rows[at].name);
}

int ReplaceFontSubstTable(SettingsContext* context, int count, FontSubstEntry* table) {
  if (!context || !context->workArea || !context->itemAreas) {
    // The list is released on failure too, so the caller's reference is consumed either way.
    FontListRelease(table);
    return 0;
  }
  ContextWorkArea* work = context->workArea;
  // Only the first replacement while nothing is saved puts the list aside. Later replacements
  // release the current list at the release below.
  if (!work->savedFontSubstTable) {
    // The slot's reference moves to the saved pointer.
    work->savedFontSubstTable = DmPointerSlotGet(context->itemAreas, kSlotFontTable);
    work->savedFontSubstCount = CountItem(context, 10004);
    // Clearing the slot keeps the release below from freeing the list that was just saved.
    DmPointerSlotSet(context->itemAreas, kSlotFontTable, nullptr);
  }
  if (!table) return DrvLoadDefaultFontSubstTable(context);
  FontListRelease(DmPointerSlotGet(context->itemAreas, kSlotFontTable));
  // A negative count is stored as 0 rows.
  ItemSet(context, 10004, static_cast<ULONGLONG>(static_cast<DWORD>(count < 0 ? 0 : count)));
  DmPointerSlotSet(context->itemAreas, kSlotFontTable, table);
  return 1;
}

int InstallEmptyFontSubstTable(SettingsContext* context) {
  if (!context || !context->workArea || !context->itemAreas) return 0;
  ContextWorkArea* work = context->workArea;
  // The first call moves the slot's list aside; otherwise the current list is released. Either way
  // the slot ends up empty and the count 0.
  if (!work->savedFontSubstTable) {
    work->savedFontSubstTable = DmPointerSlotGet(context->itemAreas, kSlotFontTable);
    work->savedFontSubstCount = CountItem(context, 10004);
  } else {
    FontListRelease(DmPointerSlotGet(context->itemAreas, kSlotFontTable));
  }
  DmPointerSlotSet(context->itemAreas, kSlotFontTable, nullptr);
  ItemSet(context, 10004, 0);
  return 1;
}

WCHAR* LookupFontSubst(SettingsContext* context, const WCHAR* face, WCHAR* buffer) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  if (!context || !context->itemAreas) return buffer;
  // A null face reads no rows and falls through to font 0.
  DWORD rows = face ? ReadableRows(context, kSlotFontTable, 10004) : 0;
  const auto* table = static_cast<const FontSubstEntry*>(DmPointerSlotGet(context->itemAreas, kSlotFontTable));
  for (DWORD i = 0; i < rows; ++i) {
    const WCHAR* name = table[i].trueTypeFace;
    int k = 0;
    while (k < kFontNameChars && name[k] == face[k] && face[k]) ++k;
    // A match needs all kFontNameChars characters equal, or both strings ending at the same place.
    // "Arial" against "Arial Black" stops at k = 5, where a space meets the terminator, so it is
    // no match.
    if (k == kFontNameChars || name[k] == face[k]) return CopyName(buffer, table[i].deviceFont);
  }
  // With no device fonts at all, the buffer stays empty.
  return GetPrinterFontName(context, 0, buffer);
}
