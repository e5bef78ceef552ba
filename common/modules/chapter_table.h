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

// The entries of an array (capacity records), or null.
inline ChapterEntry* ChapterArrayEntries(ChapterArray* array) {
  return array ? reinterpret_cast<ChapterEntry*>(array + 1) : nullptr;
}
inline const ChapterEntry* ChapterArrayEntries(const ChapterArray* array) {
  return array ? reinterpret_cast<const ChapterEntry*>(array + 1) : nullptr;
}
// The one allocator of chapter arrays (the context's, the saved copies, the
// application API's): capacity entries, zero-filled; null without memory.
ChapterArray* ChapterArrayCreate(DWORD capacity);
// A new array of the source's capacity holding its entries, or null.
ChapterArray* ChapterArrayDuplicate(const ChapterArray* source);
// Copies the entries both arrays can hold; the rest of target is emptied.
void ChapterArrayCopyInto(ChapterArray* target, const ChapterArray* source);
// Entries the table may use: the capacity without the closing empty entry.
DWORD ChapterArrayUsable(const ChapterArray* array);

// Chapter items.
constexpr WORD kItemChapterMax = 994;
constexpr WORD kItemChapterTrayMax = 995;
constexpr WORD kItemChapterNum = 996;
constexpr WORD kItemChapterTrayNum = 1000;
constexpr WORD kItemChapterPage = 1001;
constexpr WORD kItemChapterKind = 1002;
constexpr WORD kItemChapterTray = 1003;
constexpr WORD kItemChapterPrint = 1004;
// The n-th distinct tray (1..8) goes to kChapterTrayItems[n - 1].
inline constexpr WORD kChapterTrayItems[8] = {997, 998, 999, 1005, 1006, 1007, 1008, 1009};

// Fields of the ini keys of one entry.
constexpr int kChapterFieldPage = 1;
constexpr int kChapterFieldTray = 2;
constexpr int kChapterFieldKind = 3;
constexpr int kChapterFieldPrint = 4;
constexpr int kChapterFieldRange = 5;
constexpr int kChapterRangeChars = 16;
constexpr int kChapterKeyChars = 40;
constexpr int kChapterLastPage = 30000;
constexpr DWORD kChapterXferLanguage = 8;  // read the display-language section

// Refusals of a merge (string ids).
constexpr WORD kChapterRefuseFull = 10065;
constexpr WORD kChapterRefuseTrays = 10066;
constexpr WORD kChapterRefusePrint = 10068;
constexpr WORD kChapterRefuseOverlap = 12045;
constexpr WORD kChapterRefuseCover = 12046;

// The chapter dialog and its list.
constexpr WORD kChapterDialogPage = 1044;
constexpr WORD kChapterListControl = 2800;

// Key of field of entry index ("wdmChapterPage%d" with index + 1, ...).
void ChapterFormatKey(int index, int field, WCHAR* key);
// A file of null is the settings ini; flags 8 read the display-language
// section, else the printer's.
int ChapterReadInt(SettingsContext* context, int index, int field, const WCHAR* file, DWORD flags);
void ChapterReadString(SettingsContext* context, int index, int field, const WCHAR* file, WCHAR* buffer,
                       DWORD flags);
// Written under the printer's name.
void ChapterWriteInt(SettingsContext* context, int index, int field, LONG value, const WCHAR* file);
void ChapterWriteString(SettingsContext* context, int index, int field, const WCHAR* text, const WCHAR* file);
// Reads the entries below wdmChapterNum (at most the array's usable
// entries; a larger count is cut down) and empties the rest; the count.
int ChapterLoad(SettingsContext* context, const WCHAR* file, DWORD flags);
// Writes the entries up to the first empty one, whose keys are written too
// and which sets wdmChapterNum; 0.
int ChapterSave(SettingsContext* context, const WCHAR* file);
int ChapterGetCount(SettingsContext* context);
DWORD ChapterTraySlot(SettingsContext* context, LONG rawTray);
void ChapterCollectTrays(SettingsContext* context);
// Adds the start pages (ascending, ended by 0; texts one range text each or
// null); 0 merged, 1 refused with the table as it was. *refusal (when given)
// takes the string id of a refusal, else 0. Shows nothing.
int ChapterMergePagesQuiet(SettingsContext* context, const int* pages, const WCHAR (*texts)[kChapterRangeChars],
                           WORD* refusal);
// The same; in the printer-interface library a refusal is shown over the
// chapter dialog.
int ChapterMergePages(SettingsContext* context, const int* pages, const WCHAR (*texts)[kChapterRangeChars]);
// 0 done, 1 nothing changed. In the printer-interface library the index is
// the chapter list's selected row.
int ChapterDeleteEntry(SettingsContext* context, int index);
int ChapterClearAll(SettingsContext* context);
// 1 when an array is missing or one of the first wdmChapterNum entries
// (within both capacities) differs in page, kind, tray or print.
int ChapterEntriesDiffer(SettingsContext* context, const ChapterArray* a, const ChapterArray* b);
// The number at the end of a range text ("12-20": 20, "12": 12), 0 for an
// empty or unreadable text; never above 65535.
LONG ChapterRangeEnd(const WCHAR* text);
