// User lists: the watermark list and the custom paper sizes of the settings
// ini, their driver-ini defaults, the work area's custom-size entries and
// their item copies, and a few small services of the same module.
#include "store/user_stamps_sizes.h"

#include <algorithm>
#include <cstring>

#include "model/mdl_cache.h"
#include "settings/settings_hooks.h"
#include "settings/language.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "settings/resource_libs.h"
#include "services/text_convert.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"
#include "store/item_store.h"
#include "store/list_walk.h"
#include "store/settings_files.h"
#include "store/user_presets.h"
#include "zelm/library_kind.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Both counts live in the section named by the display language code; ReadCount and WriteCount
// read and write them there, and the same key in the driver ini serves the driver defaults.
constexpr char16_t kKeyStampCount[] = u"StampCount";
constexpr char16_t kKeyFreeSizeCount[] = u"FreeSizeCount";

constexpr WORD kItemPaper = 8;
constexpr WORD kItemWmSwitch = 60;
constexpr WORD kItemWmKind = 117;
constexpr WORD kItemWmId = 118;
constexpr WORD kItemEditName = 915;
constexpr WORD kItemSourceName = 920;
// The first numbered item. Entry i, field f (0 width, 1 length, 2 tray, 3 orientation) is item
// 1118 + 4 * i + f, so entry 2's orientation is 1118 + 8 + 3 = 1129.
constexpr WORD kItemNumberedFirst = 1118;
// The first of four consecutive items (width, length, tray, orientation) that
// FreeSizeEntryFromUserPaper reads for paper 256; the next constant does the same for paper 448.
constexpr WORD kItemPaperFreeWidth = 340;
constexpr WORD kItemPrintFreeWidth = 344;
constexpr WORD kItemChapterMax = 994;
constexpr WORD kItemChapterTrayMax = 995;

// Entry i takes its size string from id 109 + i, so entry 9 uses string 118.
constexpr UINT kStringFirstSize = 109;
constexpr UINT kStringUserPaper = 752;
constexpr UINT kStringUserPrint = 753;
constexpr int kStringChars = 261;        // the size names: at most 260 characters
// Entry text fields are copied as whole 64-byte blocks and may fill all 64 bytes with no
// terminator, so readers add their own.
constexpr int kEntryTextBytes = 64;      // 63 bytes of text and a terminator
constexpr int kWideNameChars = kEntryTextBytes / 2;
constexpr int kClassNameChars = 48;
// The driver ini's "FreeSizeCount" counts only when it equals this exactly.
constexpr int kFreeSizeListCount = 10;   // written as "FreeSizeCount"
// Entry sizes are dots at this resolution when FreeSizeEntryExtent converts them.
constexpr int kDriverDpi = 1200;

// Every list function checks the context, its work area and its item table before it touches any
// of them.
bool Usable(SettingsContext* context) { return context && context->workArea && context->items; }

bool IsPathSet(const WCHAR* path) { return path && path[0]; }

const WCHAR* SettingsIni(SettingsContext* context) { return UserIniPath(context); }
const WCHAR* DriverIni(SettingsContext* context) { return DriverIniPath(context); }

// Custom-size slots are indexes 0 to 9.
bool IsSlot(int index) { return index >= 0 && index < kFreeSizeSlots; }

// The cached printer name stands for a list section for one transfer; the
// engine takes its section from there. Put back on every path.
class SectionAsPrinterName {
 public:
  // The whole name buffer is saved bytewise and put back the same way, so the restore returns the
  // exact name. lstrcpynW cuts a longer section name at kWorkNameChars - 1 characters and
  // terminates it.
  SectionAsPrinterName(SettingsContext* context, const WCHAR* section) : context_(context) {
    PrinterNameGet(context_);
    std::memcpy(saved_, context_->workArea->printerName, sizeof saved_);
    lstrcpynW(context_->workArea->printerName, section, kWorkNameChars);
  }
  // It runs on every way out of the transfer, early returns included.
  ~SectionAsPrinterName() { std::memcpy(context_->workArea->printerName, saved_, sizeof saved_); }
  // A copy would restore the saved name twice, so copying is deleted.
  SectionAsPrinterName(const SectionAsPrinterName&) = delete;
  SectionAsPrinterName& operator=(const SectionAsPrinterName&) = delete;

 private:
  SettingsContext* context_;
  WCHAR saved_[kWorkNameChars] = {};
};

// It returns 0 without swapping the name when the path or section is empty. The flags choose read
// or write and the list kind.
int TransferSection(SettingsContext* context, const WCHAR* path, const WCHAR* section, DWORD flags) {
  if (!Usable(context) || !IsPathSet(path) || !section || !section[0]) return 0;
  SectionAsPrinterName swap(context, section);
  return DrvTransferSettingsSection(context->printerHandle, path, flags, context);
}

// A missing, zero or negative count comes back as 0.
int ReadCount(SettingsContext* context, const WCHAR* path, const WCHAR* key) {
  if (!context || !IsPathSet(path)) return 0;
  const int count = IniReadInt(LanguageCodeGet(context), key, 0, path);
  return count > 0 ? count : 0;
}

int WriteCount(SettingsContext* context, const WCHAR* key, int count) {
  const WCHAR* path = SettingsIni(context);
  if (!context || !IsPathSet(path)) return 0;
  WCHAR text[16];
  // Sixteen characters hold any int with its sign and terminator.
  zwin_snwprintf(text, 16, u"%d", count);
  return IniWriteString(LanguageCodeGet(context), key, text, path) ? 1 : 0;
}

// The item's unsigned value is reinterpreted as signed, so 0xFFFFFFFF reads as -1.
LONG SignedItem(SettingsContext* context, WORD item) {
  return static_cast<LONG>(static_cast<ULONG>(ItemGet(context, item, nullptr)));
}
LONG SignedUiItem(SettingsContext* context, WORD item) {
  return static_cast<LONG>(static_cast<ULONG>(ItemGetUi(context, item, nullptr)));
}

// Both ends are included, so a range of first to first + 4 clears five items.
void ZeroItems(SettingsContext* context, WORD first, WORD last) {
  for (WORD item = first; item <= last; ++item) ItemSet(context, item, 0);
}

// The entry's name (ANSI) into a text item.
void NameToItem(SettingsContext* context, const FreeSizeEntry* entry, WORD item) {
  // One extra byte holds a terminator the 64-byte field may lack.
  char name[kEntryTextBytes + 1];
  std::memcpy(name, entry->name, kEntryTextBytes);
  name[kEntryTextBytes] = 0;
  WCHAR wide[kEntryTextBytes + 1];
  AnsiToWide(wide, name, kEntryTextBytes + 1);
  ItemSetString(context, ItemFind(context, item), wide);
}

// It fills five consecutive items starting at first: name, width, length (set as UI values), then
// tray and orientation (plain values). It does nothing when the entry cannot be had.
void EntryToItems(SettingsContext* context, int index, WORD first) {
  const FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
  if (!entry) return;
  NameToItem(context, entry, first);
  ItemSetUi(context, static_cast<WORD>(first + 1), static_cast<ULONG>(entry->width));
  ItemSetUi(context, static_cast<WORD>(first + 2), static_cast<ULONG>(entry->length));
  ItemSet(context, static_cast<WORD>(first + 3), entry->tray);
  ItemSet(context, static_cast<WORD>(first + 4), entry->orientation);
}

// Both display names: the decorated size string, or in the graphics library
// (which loads no strings) the entry's own name.
void DisplayNames(SettingsContext* context, int index, FreeSizeEntry* entry) {
  if (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) {
    std::memcpy(entry->displayNameA, entry->name, kEntryTextBytes);
    std::memcpy(entry->displayNameB, entry->name, kEntryTextBytes);
    return;
  }
  WCHAR text[kStringChars];
  // TRUE asks for the decorated size string. Both display names get the same text, converted into
  // their 64-byte fields.
  DrvLoadString(context, kStringFirstSize + static_cast<UINT>(index), text, kStringChars, TRUE);
  WideToAnsi(entry->displayNameA, text, kEntryTextBytes);
  WideToAnsi(entry->displayNameB, text, kEntryTextBytes);
}

// This is the reverse of EntryToItems. Unlike it, it also rejects an index outside the ten slots.
// The display names are renewed from the entry's string each time.
void ItemsToEntry(SettingsContext* context, int index, WORD first) {
  FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
  if (!entry || !IsSlot(index)) return;
  WCHAR name[kEntryTextBytes + 1] = {};
  ItemGetString(context, ItemFind(context, first), name, kEntryTextBytes + 1);
  WideToAnsi(entry->name, name, kEntryTextBytes);
  entry->width = SignedUiItem(context, static_cast<WORD>(first + 1));
  entry->length = SignedUiItem(context, static_cast<WORD>(first + 2));
  entry->tray = static_cast<WORD>(ItemGet(context, static_cast<WORD>(first + 3), nullptr));
  entry->orientation = static_cast<WORD>(ItemGet(context, static_cast<WORD>(first + 4), nullptr));
  DisplayNames(context, index, entry);
}

// For example, index 1 and field 2 give 1118 + 4 + 2 = 1124.
WORD NumberedItem(int index, int field) { return static_cast<WORD>(kItemNumberedFirst + 4 * index + field); }

}  // namespace

// ---------------------------------------------------------------------------
// Watermarks.

WCHAR* StampSectionFormat(WCHAR* buffer, int index, int, SettingsContext* context) {
  // A null buffer comes back as is. Otherwise index 3 gives "Stamp3" followed by the language
  // code. The third parameter is ignored.
  if (!buffer) return buffer;
  zwin_snwprintf(buffer, kListSectionChars, u"Stamp%d%ls", index, LanguageCodeGet(context));
  return buffer;
}

int StampCountGet(SettingsContext* context) { return ReadCount(context, SettingsIni(context), kKeyStampCount); }

int StampCountSet(SettingsContext* context, int count) { return WriteCount(context, kKeyStampCount, count); }

int StampLoadSection(SettingsContext* context, const WCHAR* section) {
  return TransferSection(context, SettingsIni(context), section, kXferRead | kXferWatermark);
}

// Item 118 takes the index even when the load failed.
int StampLoadByIndex(SettingsContext* context, int index) {
  if (!Usable(context) || index < 0) return 0;
  WCHAR section[kListSectionChars];
  const int result = StampLoadSection(context, StampSectionFormat(section, index, 0, context));
  ItemSetUi(context, kItemWmId, static_cast<ULONG>(index));
  return result;
}

int StampSaveSection(SettingsContext* context, const WCHAR* section) {
  return TransferSection(context, SettingsIni(context), section, kXferWrite | kXferWatermark);
}

int StampSaveByIndex(SettingsContext* context, int index) {
  if (!Usable(context) || index < 0) return 0;
  // The scratch index 256 never changes the count. Any other index at or past the count raises it
  // to index + 1, so saving index 5 with a count of 3 writes 6.
  if (index != kStampScratchIndex && index >= StampCountGet(context)) StampCountSet(context, index + 1);
  WCHAR section[kListSectionChars];
  StampSectionFormat(section, index, 0, context);
  ItemSetUi(context, kItemWmId, static_cast<ULONG>(index));
  const int result = StampSaveSection(context, section);
  // Every preset cache slot is freed and nulled after a watermark write.
  PresetCache(context, nullptr, kPresetCacheClear);
  return result;
}

int StampDeleteByIndex(SettingsContext* context, int index) {
  if (!Usable(context)) return 0;
  // Entries past 254 are never walked, whatever the ini's count says.
  const int count = std::min(StampCountGet(context), kStampWalkLimit);
  // An index outside the list would lower the count of a list it is not in.
  if (index < 0 || index >= count) return 0;
  {
    ListWalk walk(context);
    // With the count at 0, each StampSaveByIndex finds its index at or past the count and writes
    // index + 1. Example: count 4, deleting 1, loads 2 and saves it as 1, then loads 3 and saves
    // it as 2, leaving the count at 3.
    StampCountSet(context, 0);
    for (int next = index + 1; next < count; ++next) {
      StampLoadByIndex(context, next);
      StampSaveByIndex(context, next - 1);
    }
  }
  // Written after the walk's scope has ended, this sets the final count. With count 1 and index 0
  // the loop does nothing and the count becomes 0.
  StampCountSet(context, count - 1);
  PresetCache(context, nullptr, kPresetCacheClear);
  return 1;
}

// Each entry is loaded and saved back through the by-index calls, so every save also clears the
// preset cache.
int StampListReload(SettingsContext* context) {
  if (!Usable(context)) return 0;
  const int count = std::min(StampCountGet(context), kStampWalkLimit);
  ListWalk walk(context);
  for (int index = 0; index < count; ++index) {
    StampLoadByIndex(context, index);
    StampSaveByIndex(context, index);
  }
  return 1;
}

// It returns 0 when item 60 is 0 or item 117's value is not in the keyed list. The index comes
// from item 118.
int StampReloadSelected(SettingsContext* context) {
  if (!Usable(context) || ItemGet(context, kItemWmSwitch, nullptr) == 0) return 0;
  if (!IsValueInKeyedList(kItemWmKind, SignedItem(context, kItemWmKind))) return 0;
  return StampLoadByIndex(context, SignedUiItem(context, kItemWmId));
}

// The driver ini and file variants below never raise a count and never set item 118.
int StampCountGetFromDriver(SettingsContext* context) {
  return ReadCount(context, DriverIni(context), kKeyStampCount);
}

int StampLoadSectionFromDriver(SettingsContext* context, const WCHAR* section) {
  return TransferSection(context, DriverIni(context), section, kXferRead | kXferWatermark);
}

int StampLoadByIndexFromDriver(SettingsContext* context, int index) {
  if (!Usable(context) || index < 0) return 0;
  WCHAR section[kListSectionChars];
  return StampLoadSectionFromDriver(context, StampSectionFormat(section, index, 0, context));
}

int StampCountGetFromFile(const WCHAR* path, SettingsContext* context) {
  return ReadCount(context, path, kKeyStampCount);
}

int StampLoadSectionFromFile(const WCHAR* path, const WCHAR* section, SettingsContext* context) {
  return TransferSection(context, path, section, kXferRead | kXferWatermark);
}

int StampLoadByIndexFromFile(const WCHAR* path, int index, SettingsContext* context) {
  if (!Usable(context) || index < 0) return 0;
  WCHAR section[kListSectionChars];
  return StampLoadSectionFromFile(path, StampSectionFormat(section, index, 0, context), context);
}

// ---------------------------------------------------------------------------
// Custom paper sizes.

int FreeSizeCount(SettingsContext*) { return kFreeSizeSlots; }

WCHAR* FreeSizeSectionFormat(WCHAR* buffer, int index, int, SettingsContext* context) {
  if (!buffer) return buffer;
  zwin_snwprintf(buffer, kListSectionChars, u"FreeSize%d%ls", index, LanguageCodeGet(context));
  return buffer;
}

int FreeSizeCountGetFromDriver(SettingsContext* context) {
  // Any value other than exactly 10, e.g. 9 or 11, gives 0.
  return ReadCount(context, DriverIni(context), kKeyFreeSizeCount) == kFreeSizeListCount ? kFreeSizeListCount : 0;
}

int FreeSizeCountSet(SettingsContext* context, int count) { return WriteCount(context, kKeyFreeSizeCount, count); }

// The five edit items are cleared first, so a key missing from the section leaves 0 rather than
// the previous entry's value. Afterwards items 916-919 go to the numbered items of the entry whose
// section this is.
int FreeSizeLoadSection(SettingsContext* context, const WCHAR* section) {
  if (!Usable(context)) return 0;
  ZeroItems(context, kItemEditName, kItemEditName + 4);
  const int result = TransferSection(context, SettingsIni(context), section, kXferRead | kXferFreeSize);
  FreeSizeSectionToNumberedItems(context, section);
  return result;
}

// Unlike the settings-ini load, this does not update the numbered items.
int FreeSizeLoadSectionFromFile(const WCHAR* path, const WCHAR* section, SettingsContext* context) {
  if (!Usable(context)) return 0;
  ZeroItems(context, kItemEditName, kItemEditName + 4);
  return TransferSection(context, path, section, kXferRead | kXferFreeSize);
}

int FreeSizeLoadByIndex(SettingsContext* context, int index) {
  if (!Usable(context) || !IsSlot(index)) return 0;
  WCHAR section[kListSectionChars];
  return FreeSizeLoadSection(context, FreeSizeSectionFormat(section, index, 0, context));
}

// The sections carry the keys of the edit items; the source items take
// their values under those keys, as the engine reads a row.
int FreeSizeLoadSectionToSource(SettingsContext* context, const WCHAR* section) {
  if (!Usable(context) || !section) return 0;
  // The source items are zeroed even when the settings ini path turns out to be empty and 0 is
  // returned.
  ZeroItems(context, kItemSourceName, kItemSourceName + 4);
  const WCHAR* path = SettingsIni(context);
  if (!IsPathSet(path)) return 0;
  int result = 1;
  // A failed read sets the result to 0 but the remaining items are still read. An item with no row
  // or no key is skipped without counting as a failure.
  for (WORD i = 0; i < 5; ++i) {
    ItemRecord* row = ItemFind(context, static_cast<WORD>(kItemSourceName + i));
    const WCHAR* key = ItemKeyName(context, static_cast<WORD>(kItemEditName + i));
    if (!row || !key) continue;
    // A named copy of the row: the table's row is never rewritten for a read.
    ItemRecord named = *row;
    named.section = section;
    named.valueName = key;
    DWORD offset = 0;
    if (!DrvReadItemFromIni(context, &named, path, nullptr, &offset)) result = 0;
    // Only the value state read into the copy goes back into the table's row.
    row->state = named.state;
  }
  return result;
}

int FreeSizeLoadByIndexToSource(SettingsContext* context, int index) {
  if (!Usable(context) || !IsSlot(index)) return 0;
  WCHAR section[kListSectionChars];
  return FreeSizeLoadSectionToSource(context, FreeSizeSectionFormat(section, index, 0, context));
}

int FreeSizeSaveSection(SettingsContext* context, const WCHAR* section) {
  if (!Usable(context)) return 0;
  const int result = TransferSection(context, SettingsIni(context), section, kXferWrite | kXferFreeSize);
  FreeSizeSectionToNumberedItems(context, section);
  return result;
}

int FreeSizeSaveByIndex(SettingsContext* context, int index) {
  if (!Usable(context) || !IsSlot(index)) return 0;
  WCHAR section[kListSectionChars];
  return FreeSizeSaveSection(context, FreeSizeSectionFormat(section, index, 0, context));
}

int FreeSizeLoadSectionFromDriver(SettingsContext* context, const WCHAR* section) {
  if (!Usable(context)) return 0;
  // Only items 915-917 are cleared, so 918 and 919 keep their values when the section lacks their
  // keys.
  ZeroItems(context, kItemEditName, kItemEditName + 2);
  return TransferSection(context, DriverIni(context), section, kXferRead | kXferFreeSize);
}

int FreeSizeLoadByIndexFromDriver(SettingsContext* context, int index) {
  if (!Usable(context) || !IsSlot(index)) return 0;
  WCHAR section[kListSectionChars];
  return FreeSizeLoadSectionFromDriver(context, FreeSizeSectionFormat(section, index, 0, context));
}

// For each slot, name and displayNameA take the plain size string. The four values come from the
// driver ini's section of that slot, and displayNameB takes the decorated string. With no driver
// ini an entry gets 9921 x 14031, tray 4, orientation 1.
void FreeSizeLoadDefaults(SettingsContext* context) {
  if (!Usable(context)) return;
  const WCHAR* path = DriverIni(context);
  for (int index = 0; index < kFreeSizeSlots; ++index) {
    FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
    WCHAR text[kStringChars];
    DrvLoadString(context, kStringFirstSize + static_cast<UINT>(index), text, kStringChars, FALSE);
    WideToAnsi(entry->name, text, kEntryTextBytes);
    WideToAnsi(entry->displayNameA, text, kEntryTextBytes);
    WCHAR section[kListSectionChars];
    FreeSizeSectionFormat(section, index, 0, context);
    struct Field {
      WORD item;
      int fallback;
    };
    const Field fields[] = {{916, kFreeSizeDefaultWidth},
                            {917, kFreeSizeDefaultLength},
                            {918, kFreeSizeDefaultTray},
                            {919, kFreeSizeDefaultOrientation}};
    int values[4];
    for (int f = 0; f < 4; ++f) {
      const WCHAR* key = ItemKeyName(context, fields[f].item);
      // The fallback is used when the item has no key name or the driver ini path is empty.
      values[f] = key && IsPathSet(path) ? IniReadInt(section, key, fields[f].fallback, path) : fields[f].fallback;
    }
    entry->width = values[0];
    entry->length = values[1];
    entry->tray = static_cast<WORD>(values[2]);
    entry->orientation = static_cast<WORD>(values[3]);
    // Decorated last: the decoration shows the entry's size.
    DrvLoadString(context, kStringFirstSize + static_cast<UINT>(index), text, kStringChars, TRUE);
    WideToAnsi(entry->displayNameB, text, kEntryTextBytes);
  }
}

void FreeSizeListLoadOnce(SettingsContext* context) {
  if (!Usable(context)) return;
  // Once the group is marked, the list is not read again.
  if (GetChangeGroups(context) & kChangeGroupFreeSizes) return;
  // Marked before the walk too: a read inside it that asks for the sizes
  // again finds them loading and does not start another walk. The push
  // keeps the mark, so the pop brings it back.
  MarkChangeGroups(context, kChangeGroupFreeSizes);
  {
    ListWalk walk(context);
    for (int index = 0; index < kFreeSizeSlots; ++index) {
      FreeSizeLoadByIndex(context, index);
      FreeSizeEditItemsToEntry(context, index);
    }
  }
  // The numbered items are rewritten from the entries after the walk's scope has ended, so they
  // hold the loaded values whatever the walk's end puts back.
  for (int index = 0; index < kFreeSizeSlots; ++index) FreeSizeEntryToNumberedItems(context, index);
  // The mark is set again after the walk.
  MarkChangeGroups(context, kChangeGroupFreeSizes);
}

int FreeSizeListSave(SettingsContext* context) {
  if (!Usable(context)) return 0;
  ListWalk walk(context);
  int result = 1;
  // Each entry goes to the edit items and is then saved. One failed save makes the result 0, but
  // every slot is still written.
  for (int index = 0; index < kFreeSizeSlots; ++index) {
    FreeSizeEntryToEditItems(context, index);
    if (!FreeSizeSaveByIndex(context, index)) result = 0;
  }
  return result;
}

// Items are loaded and saved back without passing through the entries, so the work area's entries
// stay as they were.
int FreeSizeListReload(SettingsContext* context) {
  if (!Usable(context)) return 0;
  ListWalk walk(context);
  int result = 1;
  for (int index = 0; index < kFreeSizeSlots; ++index) {
    FreeSizeLoadByIndex(context, index);
    if (!FreeSizeSaveByIndex(context, index)) result = 0;
  }
  return result;
}

// These four wrappers only choose the first item: edit items from 915, source items from 920.
void FreeSizeEntryToEditItems(SettingsContext* context, int index) { EntryToItems(context, index, kItemEditName); }

void FreeSizeEntryToSourceItems(SettingsContext* context, int index) {
  EntryToItems(context, index, kItemSourceName);
}

void FreeSizeEditItemsToEntry(SettingsContext* context, int index) { ItemsToEntry(context, index, kItemEditName); }

void FreeSizeSourceItemsToEntry(SettingsContext* context, int index) {
  ItemsToEntry(context, index, kItemSourceName);
}

// The values go in as plain item values, not UI values.
void FreeSizeEntryToNumberedItems(SettingsContext* context, int index) {
  const FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
  if (!entry || !IsSlot(index)) return;
  ItemSet(context, NumberedItem(index, 0), static_cast<ULONG>(entry->width));
  ItemSet(context, NumberedItem(index, 1), static_cast<ULONG>(entry->length));
  ItemSet(context, NumberedItem(index, 2), entry->tray);
  ItemSet(context, NumberedItem(index, 3), entry->orientation);
}

// Section names compare case-insensitively, and the first matching slot wins. When nothing matches
// it returns 0 and copies nothing.
int FreeSizeSectionToNumberedItems(SettingsContext* context, const WCHAR* section) {
  if (!Usable(context) || !section) return 0;
  for (int index = 0; index < kFreeSizeSlots; ++index) {
    WCHAR name[kListSectionChars];
    if (lstrcmpiW(FreeSizeSectionFormat(name, index, 0, context), section) != 0) continue;
    for (int field = 0; field < 4; ++field) {
      ItemSet(context, NumberedItem(index, field), ItemGet(context, static_cast<WORD>(916 + field), nullptr));
    }
    return index;
  }
  return 0;
}

// Only codes 256 and 448 are handled. Here displayNameA takes UTF-16 text, not ANSI. The name and
// displayNameB are left untouched.
void FreeSizeEntryFromUserPaper(SettingsContext* context, LONG paper, int index) {
  FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
  if (!entry || (paper != 256 && paper != 448)) return;
  const UINT id = paper == 256 ? kStringUserPaper : kStringUserPrint;
  const WORD first = paper == 256 ? kItemPaperFreeWidth : kItemPrintFreeWidth;
  WCHAR text[kStringChars];
  DrvLoadString(context, id, text, kStringChars, TRUE);
  // UTF-16 in a 64-byte field: 31 characters keep a terminator.
  WCHAR wide[kWideNameChars] = {};
  lstrcpynW(wide, text, kWideNameChars);
  std::memcpy(entry->displayNameA, wide, sizeof wide);
  entry->width = SignedUiItem(context, first);
  entry->length = SignedUiItem(context, static_cast<WORD>(first + 1));
  entry->tray = static_cast<WORD>(ItemGet(context, static_cast<WORD>(first + 2), nullptr));
  entry->orientation = static_cast<WORD>(ItemGet(context, static_cast<WORD>(first + 3), nullptr));
}

int FreeSizeSlotCount(SettingsContext*) { return kFreeSizeSlots; }

int FreeSizePaperTableCount(SettingsContext*) { return kFreeSizePaperCount; }

// The extent is zeroed first whenever it is non-null. Accepted codes are the custom papers plus
// 256 and 448. User codes refresh their entry from items first.
int FreeSizeEntryExtent(SettingsContext* context, LONG paperCode, BOOL throughEditItems, SIZE* extent) {
  if (extent) *extent = SIZE{0, 0};
  if (!extent || !Usable(context)) return 0;
  if (!FreeSizeIsPaper(paperCode) && paperCode != 256 && paperCode != 448) return 0;
  FreeSizeListLoadOnce(context);
  const int index = FreeSizeIndexFromPaper(paperCode, context);
  if (paperCode == 256 || paperCode == 448) FreeSizeEntryFromUserPaper(context, paperCode, index);
  const FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
  if (!entry) return 0;
  LONG width = entry->width;
  LONG length = entry->length;
  // The entry is written to the edit items and 916/917 are read back as UI values, so any rules
  // those items apply take effect.
  if (throughEditItems) {
    FreeSizeEntryToEditItems(context, index);
    width = SignedUiItem(context, 916);
    length = SignedUiItem(context, 917);
  }
  // Dots at 1200 dpi become tenth-millimetre display units. A4's 9921 dots are 8.27 inches, about
  // 2100 tenths.
  extent->cx = static_cast<LONG>(DotsToDisplayUnits(kDisplayUnitTenthMm, static_cast<UINT>(width), kDriverDpi));
  extent->cy = static_cast<LONG>(DotsToDisplayUnits(kDisplayUnitTenthMm, static_cast<UINT>(length), kDriverDpi));
  return 1;
}

// Item 8 equals 256 and the display unit is not millimetres. A null context gives 0.
int IsUserPaperInch(SettingsContext* context) {
  return context && ItemGet(context, kItemPaper, nullptr) == 256 && !IsDisplayUnitMm(context) ? 1 : 0;
}

int IsUserPaperMm(SettingsContext* context) {
  return context && ItemGet(context, kItemPaper, nullptr) == 256 && IsDisplayUnitMm(context) ? 1 : 0;
}

// In 64 bits: a large value would otherwise wrap before the division.
UINT MmTenthsToInchHundredths(UINT value) {
  // For example, 2100 tenths of a millimetre give 210000 / 254 = 826 hundredths of an inch,
  // truncated.
  return static_cast<UINT>(static_cast<ULONGLONG>(value) * 100u / 254u);
}

UINT InchHundredthsToMmTenths(UINT value) {
  // Results past the 32-bit range are held at 0xFFFFFFFF.
  ULONGLONG result = static_cast<ULONGLONG>(value) * 254u / 100u;
  if (result > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  while (result < 0xFFFFFFFFull && MmTenthsToInchHundredths(static_cast<UINT>(result)) < value) ++result;
  return static_cast<UINT>(result);
}

// ---------------------------------------------------------------------------
// Other services.

int ChapterMaxLoad(SettingsContext* context) {
  // Items 994 and 995 come from the printer's section. A missing key name falls back to the
  // literal one. With no ini path or section both items are set to 0. The result is always 1 for a
  // usable context.
  if (!Usable(context)) return 0;
  const WCHAR* path = SettingsIni(context);
  const WCHAR* section = PrinterNameGet(context);
  for (WORD item : {kItemChapterMax, kItemChapterTrayMax}) {
    const WCHAR* key = ItemKeyName(context, item);
    if (!key) key = item == kItemChapterMax ? u"ChapterMax" : u"ChapterTrayMax";
    const int value = IsPathSet(path) && section ? IniReadInt(section, key, 0, path) : 0;
    ItemSet(context, item, static_cast<ULONG>(value));
  }
  return 1;
}

int ChapterSettingsEnsureLoaded(SettingsContext* context) {
  // The answer starts at 1, so 1 comes back when no module changes it. The 64-bit answer is
  // truncated to int.
  ChapterLoadEventArgs args{1};
  up::UcfNotifyModules(context, kModuleEventChapterLoad, &args);
  return static_cast<int>(args.answer);
}

const WCHAR* PrinterNameGetAlias(SettingsContext* context) { return PrinterNameGet(context); }

// The first host class found wins. With no host window or no window given, only the empty hook
// runs.
void HostCompatResetWndProcs(SettingsContext* context, HWND window) {
  HWND host = nullptr;
  for (const char16_t* name : kHostCompatClasses) {
    host = FindWindowW(name, nullptr);
    if (host) break;
  }
  if (!host || !window) {
    EmptyContextHook(context, 0);
    return;
  }
  // Only direct children are visited: GW_CHILD, then each GW_HWNDNEXT sibling.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR name[kClassNameChars + 1] = {};
    if (!GetClassNameW(child, name, kClassNameChars + 1)) continue;
    WNDCLASSW info{};
    // With no instance handle, GetClassInfoW finds system classes only. Children of any other
    // class fail the lookup and keep their procedures.
    if (!GetClassInfoW(nullptr, name, &info) || !info.lpfnWndProc) continue;
    SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(info.lpfnWndProc));
  }
}

// Does nothing with either argument.
void EmptyContextHook(SettingsContext*, int) {}
