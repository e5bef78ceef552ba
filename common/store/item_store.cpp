// The item store: load and save walks over the item table, the combined
// lock values, and the single-item readers and writers for printer data and
// the settings ini.
#include "store/item_store.h"

#include <cstring>

#include "model/model_tables.h"
#include "settings/module_events.h"
#include "settings/settings_hooks.h"
#include "settings/build_switches.h"
#include "settings/driver_values.h"
#include "services/ini_text.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "services/process_locks.h"
#include "settings/setup_services.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"
#include "store/device_cache.h"
#include "store/font_tables.h"
#include "store/lock_data.h"
#include "store/settings_sections.h"
#include "zelm/library_kind.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

namespace {

// The load walk starts at row 34, so the public device-mode fields are never read from the store.
constexpr int kFirstLoadedRow = 34;       // rows 0-33: the public device-mode fields
// Only the load walk skips rows 696 to 721; the save walk starts at row 0 and covers them too.
constexpr int kFirstSkippedRow = 696;     // items 697-722: private header and state flags
constexpr int kLastSkippedRow = 721;
// Sixteen characters hold the longest 32-bit decimal, "-2147483648", plus its terminator.
constexpr UINT kNumberChars = 16;
// The logging item is REG_DWORD both when read from the server and when written; every other value
// is REG_BINARY.
constexpr WORD kLoggingItem = 10275;      // written as REG_DWORD
// Items 211 to 226 are stored through the head's row as one 16-bit value under "zdmAction", after
// each walk.
constexpr WORD kActionHeadItem = 211;     // items 211-226: one ini key "zdmAction"
constexpr WORD kActionLastItem = 226;
constexpr const WCHAR* kActionName = u"zdmAction";
// Items on indexed list 2 are left out of the save walk; the font-table functions write them.
constexpr UINT kFontListValueList = 2;    // items 10004-10009: the font tables

// A lock run: items head to last stored as a single combined value of the given type under one
// name.
struct LockRun {
  WORD head;
  WORD last;
  UINT type;
  const WCHAR* name;
};
constexpr LockRun kLockRuns[] = {
    {10386, 10417, ITEM_TYPE_UINT32, u"zdmLockInfo"},
    {10418, 10425, ITEM_TYPE_UINT8, u"zdmLock000InfoBit"},
    {10426, 10433, ITEM_TYPE_UINT8, u"zdmLock001InfoBit"},
};

// Null when the item is in no run, so the walks then treat it as an ordinary item.
const LockRun* FindLockRun(ULONG_PTR item) {
  for (const LockRun& run : kLockRuns)
    if (item >= run.head && item <= run.last) return &run;
  return nullptr;
}

bool IsBitType(UINT type) { return type >= ITEM_TYPE_BIT_FIRST && type <= ITEM_TYPE_BIT_LAST; }
bool IsStringValueType(UINT type) {
  return type == ITEM_TYPE_WIDE_STRING_13 || type == ITEM_TYPE_ANSI_STRING || type == ITEM_TYPE_WIDE_STRING_15;
}
bool IsTextOrBlockType(UINT type) { return type >= ITEM_TYPE_ANSI && type <= ITEM_TYPE_BLOCK_12; }

// A copy of a group's head row that reads or writes under the group's name
// and type code (size, area and offset stay); the table's row is never
// rewritten for a call.
ItemRecord GroupHead(const ItemRecord* row, const WCHAR* name, UINT type) {
  ItemRecord head = *row;
  head.valueName = name;
  head.storage = StorageDescriptor(StorageArea(row->storage), type, StorageSize(row->storage));
  return head;
}

// The map block's name, or null when the row has none.
const WCHAR* ItemOwnName(const ItemRecord* row) { return row && row->mapBlock ? row->mapBlock->name : nullptr; }

// A path without a drive is unusable: the ini readers and writers then return 1 and do nothing.
bool IsUsableIniPath(const WCHAR* path) { return PathHasDrive(path) != 0; }

// Mode 2: the modules may keep a row out (event 5 on load, 4 on save);
// otherwise it is switched for the context's life to the ini under its name.
bool AskByName(SettingsContext* context, ItemRecord* row, UINT event) {
  // An answer of 1 keeps the row out; otherwise the row in the table itself is changed, so later
  // walks also find it stored in the ini.
  ChapterItemEventArgs args{static_cast<ULONGLONG>(kStoreModeByName), row, 0};
  up::UcfNotifyModules(context, event, &args);
  if (args.answer == 1) return false;
  row->valueName = ItemOwnName(row);
  row->storageKind = ITEM_STORE_INI;
  return true;
}

// Area 1 and 3 items, and area-2 ini items, are read only for callers that
// keep a document's settings.
bool ReadsIniItems(SettingsContext* context) {
  // Mode 1, device-capability and document-property contexts, and contexts of kind bit 0x10000
  // read no ini items.
  const ContextWorkArea* work = context->workArea;
  if (!work || work->mode == 1) return false;
  return (work->creationKind & (CTXK_DEVCAPS | CTXK_DOCPROPS | 0x10000u)) == 0;
}

bool CustomMediaAsBlock(SettingsContext* context) {
  // All three checks must hold for items 1495 to 1543 to go as one block.
  return IsCapabilityOn(context, 5) && IsFeatureBitOn(12) && IsDriverVariantFlagSet(context, 1);
}

// Signed types are sign-extended to 32 bits and unsigned types cut to their width: an INT8 item
// given 200 gets (signed char)-56, stored as 0xFFFFFFC8. Other types go by size, and a size other
// than 1, 2 or 4 gives 0.
ULONGLONG IniNumberToValue(const ItemRecord* row, LONG number) {
  UINT size = StorageSize(row->storage);
  switch (StorageType(row->storage)) {
    case ITEM_TYPE_INT8:
      return static_cast<UINT>(static_cast<INT>(static_cast<signed char>(number)));
    case ITEM_TYPE_INT16:
      return static_cast<UINT>(static_cast<INT>(static_cast<SHORT>(number)));
    case ITEM_TYPE_UINT32_3:
    case ITEM_TYPE_UINT32:
      return static_cast<DWORD>(number);
    case ITEM_TYPE_UINT8:
      return static_cast<BYTE>(number);
    case ITEM_TYPE_UINT16:
      return static_cast<WORD>(number);
    default:
      break;
  }
  if (size == 1) return static_cast<BYTE>(number);
  if (size == 2) return static_cast<WORD>(number);
  if (size == 4) return static_cast<DWORD>(number);
  return 0;
}

// A zeroed text of a given length: on the stack when short (numbers and
// most texts, a thousand of them per save), else in a block of its own.
struct TextRoom {
  WCHAR local[256];
  WCHAR* block = nullptr;
  // Null when memory runs out.
  WCHAR* Take(size_t chars) {
    // For example, a 300-character text gets a block of its own, freed by the destructor.
    if (chars <= sizeof local / sizeof local[0]) {
      // Only the requested characters are zeroed, not the whole local array.
      std::memset(local, 0, chars * sizeof(WCHAR));
      return local;
    }
    return block = static_cast<WCHAR*>(MemAlloc(chars * sizeof(WCHAR)));
  }
  ~TextRoom() { MemFree(block); }
};

// The 32-bit value in decimal, with '-' in front when it is taken as signed
// and negative (what "%d" or "%u" writes); a save writes a thousand of them.
void WriteDecimal(WCHAR* text, DWORD value, bool asSigned) {
  if (asSigned && static_cast<LONG>(value) < 0) {
    *text++ = u'-';
    // Negation in unsigned arithmetic: 0xFFFFFFFF becomes 1 and is written "-1"; 0x80000000 stays
    // 2147483648 and is written "-2147483648".
    value = 0u - value;
  }
  // Ten digits hold the largest 32-bit value.
  WCHAR digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<WCHAR>(u'0' + value % 10);
    value /= 10;
  } while (value);
  while (count) *text++ = digits[--count];
  *text = 0;
}

void FormatIniNumber(const ItemRecord* row, ULONGLONG value, WCHAR* text) {
  switch (StorageType(row->storage)) {
    case ITEM_TYPE_UINT8:
    case ITEM_TYPE_UINT16:
      WriteDecimal(text, static_cast<UINT>(value), false);
      return;
    case ITEM_TYPE_UINT32:
      WriteDecimal(text, static_cast<ULONG>(value), false);
      return;
    // For example, an ITEM_TYPE_UINT32_3 item holding 0xFFFFFFFF is written "-1".
    default:  // the signed types and any other: the low 32 bits as signed
      WriteDecimal(text, static_cast<DWORD>(value), true);
      return;
  }
}

// The item's section, or the printer's name for the items without one.
const WCHAR* SectionOf(SettingsContext* context, const ItemRecord* row, bool withInfo) {
  // Loads pass withInfo and use the work area's printer info; writes use the plain printer name.
  if (row->section) return row->section;
  return withInfo ? PrinterNameGetWithInfo(context, context->workArea ? context->workArea->printerInfo : nullptr)
                  : PrinterNameGet(context);
}

DWORD ReadIniText(const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, UINT chars, const WCHAR* section,
                  const WCHAR* iniPath, const char* cursor, DWORD* offset) {
  // With a cursor the key is read from an in-memory ini text; a null offset is replaced by a local
  // one.
  if (cursor) {
    DWORD local = 0;
    return static_cast<DWORD>(
        IniTextGetString(key, defaultValue, buffer, chars, cursor, offset ? offset : &local));
  }
  // Without a section the text is emptied and 0 returned, which callers take as nothing read.
  if (!section) {
    buffer[0] = 0;
    return 0;
  }
  return IniReadString(section, key, defaultValue, buffer, chars, iniPath);
}

// Reads size bytes of one printer-data value into buffer (the bytes after a
// shorter value are zero).
int ReadPrinterValue(HANDLE printer, const ItemRecord* row, void* buffer, DWORD size, int mode,
                     ManagedServerState* state) {
  // Without the server mode bit the value comes straight from the printer's printer data.
  if (!(mode & kStoreModeServer)) return PrinterDataGetSized(printer, buffer, size, row->valueName, nullptr);
  DWORD type = 0;
  DWORD returned = 0;
  DWORD storeType = row->itemNumber == kLoggingItem ? REG_DWORD : REG_BINARY;
  if (!up::DrvGetServerPrinterData(printer, row->valueName, &type, static_cast<BYTE*>(buffer), size, &returned,
                                   storeType, state))
    return 0;
  // A shorter server value gets its tail zeroed, so no stale bytes reach the item.
  if (returned < size) std::memset(static_cast<BYTE*>(buffer) + returned, 0, size - returned);
  return 1;
}

// Changed-only rule of the save walk.
bool EqualsLoaded(SettingsContext* context, const ItemRecord* row) {
  // Bit items share bytes with other bits, so they compare by value; other items compare their
  // bytes.
  if (IsBitType(StorageType(row->storage))) return ItemValueReadLoaded(context, row) == ItemValueRead(context, row);
  const BYTE* live = ItemValuePtr(context, row);
  const BYTE* loaded = ItemValuePtrLoaded(context, row);
  // A missing pointer counts as changed, so the item is written.
  if (!live || !loaded) return false;
  return std::memcmp(live, loaded, StorageSize(row->storage)) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Compositions.

int DrvLoadSettingsAtOpen(SettingsContext* context) {
  if (!context) return 1;
  DrvLoadStoredItems(context->printerHandle, -1, context);
  // No cache restore for a connection, or when the cache's BidiFlag is not set.
  if (DmGetConnectionFlag(context) == 1 || IsCachedBidiFlagSet(context) == 0) return 1;
  DrvRestoreCachedDeviceItems(context);
  // The graphics library only takes the cached items into its context.
  if (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) return 1;
  // A user who may write the printer's data moves the cached items into it (forced, device items
  // only) and drops the cache section, so the printer data holds them from then on.
  if (CanWritePrinterBidiFlag(context) == 1) {
    DrvSavePrinterItems(context->printerHandle, context, ITEM_AREA_PRINTER, kSaveForce | kSaveDeviceItems);
    DrvRemoveCachedDeviceSection(context);
  }
  return 1;
}

int DrvFreeFontTables(SettingsContext* context) {
  // The template context's areas are shared, so they are never released here.
  if (!context || !context->itemAreas || context->itemAreas == GetTemplateContext()->itemAreas) return 1;
  // Each of the four slots holds one reference of the live block.
  FontListsReleaseSlots(context->itemAreas);
  // After the release, the four count items are zeroed so no count outlives its list.
  for (WORD countItem : {10004, 10006, 10008, 10010}) {
    if (ItemRecord* row = ItemFind(context, countItem)) ItemValueWriteIn(context->itemAreas, row, 0);
  }
  return 1;
}

int DrvLoadStoredItems(HANDLE printer, int kind, SettingsContext* context) {
  // Kind -1 loads every area and the fonts, 1 the work and device-mode areas, 2 the printer area
  // and the fonts; any other kind loads nothing, and 1 comes back in every case.
  switch (kind) {
    case -1:
      DrvLoadAreaItems(printer, context, -1, 0);
      DrvLoadFontTables(printer, context);
      break;
    case 1:
      DrvLoadAreaItems(printer, context, ITEM_AREA_WORK, 0);
      DrvLoadAreaItems(printer, context, ITEM_AREA_DEVMODE, 0);
      break;
    case 2:
      DrvLoadAreaItems(printer, context, ITEM_AREA_PRINTER, 0);
      DrvLoadFontTables(printer, context);
      break;
    default:
      break;
  }
  return 1;
}

int DrvLoadAreaItems(HANDLE printer, SettingsContext* context, int area, int mode) {
  return DrvLoadPrinterItems(printer, context, area, mode, nullptr);
}

int DrvSaveDocumentItems(HANDLE printer, SettingsContext* context) {
  DrvSavePrinterItems(printer, context, ITEM_AREA_WORK, 0);
  DrvSavePrinterItems(printer, context, ITEM_AREA_DEVMODE, 0);
  return 1;
}

int DrvSavePrinterItemsAndFonts(HANDLE printer, SettingsContext* context) {
  int items = DrvSavePrinterItems(printer, context, ITEM_AREA_PRINTER, 0);
  int fonts = DrvSaveChangedFontTables(printer, context);
  return items == 1 && fonts == 1 ? 1 : 0;
}

int DrvSavePrinterItemsAndAllFonts(HANDLE printer, SettingsContext* context) {
  int items = DrvSavePrinterItems(printer, context, ITEM_AREA_PRINTER, 0);
  int fonts = DrvSaveAllFontTables(printer, context);
  return items == 1 && fonts == 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The walks.

int DrvLoadPrinterItems(HANDLE printer, SettingsContext* context, int area, int mode, ManagedServerState* state) {
  // A context without its table returns 1 without taking the mutex.
  if (!context || !context->items || !context->items->rows || !context->workArea) return 1;
  // The global mutex is held for the whole walk; failing to take it returns 0 before any read.
  if (LockGlobalMutex(context) != ERROR_SUCCESS) return 0;
  const WCHAR* iniPath = UserIniPath(context);
  ItemRecord* actionHead = nullptr;
  int optionalFunctions = 0;
  bool readsIni = ReadsIniItems(context);
  bool locks = IsCapabilityOn(context, 2) != 0;
  bool mediaBlock = CustomMediaAsBlock(context);
  INT_PTR count = context->items->count;
  for (INT_PTR index = kFirstLoadedRow; index < count; ++index) {
    if (index >= kFirstSkippedRow && index <= kLastSkippedRow) continue;
    ItemRecord* row = &context->items->rows[index];
    ULONG_PTR item = row->itemNumber;
    // The modules are asked before the area filter, so they see rows of every area.
    if (mode == kStoreModeByName && !AskByName(context, row, 5)) continue;
    UINT rowArea = StorageArea(row->storage);
    if (area != -1 && static_cast<int>(rowArea) != area) continue;
    // Items 1169 to 1184 are never read; they only count the work-area items whose feature bit is
    // on, item 1171 testing bit 2.
    if (item >= 1169 && item <= 1184) {
      if (rowArea == ITEM_AREA_WORK && IsFeatureBitOn(static_cast<UINT>(item - 1169))) ++optionalFunctions;
      continue;
    }
    // Items 1201 to 1216 are not read when locks are on; the first of them runs action hook 312
    // once per walk.
    if (locks && item >= 1201 && item <= 1216) {
      if (item == 1201) up::UcfRunActionHooks(context, 312);
      continue;
    }
    // Items 1185 to 1200 take their value from the feature bits, not from a store: item 1190
    // follows bit 5.
    if (item >= 1185 && item <= 1200) {
      ItemValueWrite(context, row, IsFeatureBitOn(static_cast<UINT>(item - 1185)) ? 1 : 0);
      continue;
    }
    if (rowArea == ITEM_AREA_DEVMODE || rowArea == ITEM_AREA_WORK) {
      // Device-mode and work-area items come only from the ini, and only for contexts that read
      // ini items.
      if (row->storageKind != ITEM_STORE_INI || !readsIni) continue;
      if (item >= kActionHeadItem && item <= kActionLastItem) {
        if (item == kActionHeadItem) actionHead = row;
        continue;
      }
      DrvReadItemFromIni(context, row, iniPath, nullptr, nullptr);
      continue;
    }
    if (rowArea != ITEM_AREA_PRINTER) continue;
    if (row->storageKind == ITEM_STORE_PRINTER_DATA) {
      if (locks) {
        if (const LockRun* run = FindLockRun(item)) {
          // A run is read once, at its head; the other members are skipped.
          if (item == run->head) DrvLoadLockBits(printer, context, row, 0, run->type, run->name, run->head, run->last);
          continue;
        }
      }
      // Items 1495 to 1543 are read together when item 1495 is reached.
      if (mediaBlock && item >= 1495 && item <= 1543) {
        if (item == 1495) DrvLoadCustomMedia(printer, context);
        continue;
      }
      DrvReadItemFromPrinterData(printer, context, row, mode, state);
    } else if (row->storageKind == ITEM_STORE_INI && readsIni) {
      DrvReadItemFromIni(context, row, iniPath, nullptr, nullptr);
    }
  }
  // The action group is read after the walk through a copy of its head row, and only the copy's
  // state goes back to the row.
  if (actionHead) {
    ItemRecord head = GroupHead(actionHead, kActionName, ITEM_TYPE_UINT16);
    DrvReadItemFromIni(context, &head, iniPath, nullptr, nullptr);
    actionHead->state = head.state;
  }
  StoreWalkEventArgs args{area, static_cast<ULONGLONG>(static_cast<LONGLONG>(mode))};
  // Event 18 reaches the modules only after every item has been read.
  up::UcfNotifyModules(context, 18, &args);
  if (locks && IsDefaultLocked(context)) DrvReadLockDefaultData(printer, context);
  // The optional functions and their enabled flag load only when some work-area optional-function
  // item had its bit on.
  if (optionalFunctions > 0) {
    DrvLoadOptionalFunctions(context);
    DrvLoadSettingsEnabledFlag(context);
  }
  UnlockGlobalMutex(context);
  return 1;
}

int DrvSavePrinterItems(HANDLE printer, SettingsContext* context, int area, DWORD flags) {
  if (!context || !context->items || !context->items->rows || !context->workArea) return 1;
  bool force = (flags & kSaveForce) != 0;
  // kSaveForce is removed here, so the exact compares with kSaveByName and 0 below see only the
  // other flags.
  flags &= ~kSaveForce;
  if (LockGlobalMutex(context) != ERROR_SUCCESS) return 0;
  const WCHAR* iniPath = UserIniPath(context);
  ItemRecord* actionHead = nullptr;
  bool locks = IsCapabilityOn(context, 2) != 0;
  bool mediaBlock = CustomMediaAsBlock(context);
  // Changed-only saving needs mode 0, the printer area, a loaded copy and no force.
  bool changedOnly = context->workArea->mode == 0 && area == ITEM_AREA_PRINTER &&
                     context->workArea->loadedCopy != nullptr && !force;
  bool connection = IsPrinterConnection(context) != 0;
  int result = 1;
  INT_PTR count = context->items->count;
  for (INT_PTR index = 0; index < count; ++index) {
    ItemRecord* row = &context->items->rows[index];
    ULONG_PTR item = row->itemNumber;
    // A custom-functions save writes only items 1462 to 1493.
    if ((flags & kSaveCustomFunctions) && (item < 1462 || item > 1493)) continue;
    if (flags & kSaveDeviceItems) {
      // A device-items save writes only stored device items and custom media slots; with the media
      // block, slots not kept in the ini are left to DrvSaveCustomMedia.
      if (!IsStoredDeviceItem(row) && !IsCustomMediaSlotItem(context, row)) continue;
      if (mediaBlock && item >= 1495 && item <= 1543 && row->storageKind != ITEM_STORE_INI) continue;
    }
    // The modules are asked only when the flags are exactly kSaveByName.
    if (flags == kSaveByName && !AskByName(context, row, 4)) continue;
    if (static_cast<int>(StorageArea(row->storage)) != area) continue;
    if (IsValueInIndexedList(kFontListValueList, static_cast<LONG>(item))) continue;
    if (locks) {
      if (const LockRun* run = FindLockRun(item)) {
        // A refused lock write is the walk's failure: the printer keeps its
        // old locks, and the caller must not act as if the new ones held.
        if (item == run->head && !DrvSaveLockBits(printer, context, row, 0, run->type, run->name)) result = 0;
        continue;
      }
    }
    // On a connection, items 10002 and 10003 are not written while item 10001 is 0.
    if ((item == 10002 || item == 10003) && connection && ItemGet(context, 10001, nullptr) == 0) continue;
    // Lock runs are handled above, so they are written even when unchanged.
    if (changedOnly && EqualsLoaded(context, row)) continue;
    if (item >= kActionHeadItem && item <= kActionLastItem) {
      if (item == kActionHeadItem) actionHead = row;
      continue;
    }
    // The single writes' results do not change the walk's result; only a lock write does.
    DrvWriteItemToStore(printer, context, row, iniPath);
  }
  if (actionHead) {
    ItemRecord head = GroupHead(actionHead, kActionName, ITEM_TYPE_UINT16);
    DrvWriteItemToStore(printer, context, &head, iniPath);
  }
  // The custom media block goes out after the walk, and only in a device-items save.
  if (mediaBlock && (flags & kSaveDeviceItems)) DrvSaveCustomMedia(printer, context);
  StoreWalkEventArgs args{area, flags};
  up::UcfNotifyModules(context, 23, &args);
  UnlockGlobalMutex(context);
  // The chapter items go out by name after every plain save of area 3.
  if (area == ITEM_AREA_WORK && flags == 0) DrvSavePrinterItems(printer, context, ITEM_AREA_WORK, kSaveByName);
  return result;
}

// ---------------------------------------------------------------------------
// Combined lock values.

int DrvLoadLockBits(HANDLE printer, SettingsContext* context, ItemRecord* head, int store, UINT typeCode,
                    const WCHAR* valueName, WORD first, WORD last) {
  if (!head) return 0;
  const WCHAR* iniPath = UserIniPath(context);
  ItemRecord group = GroupHead(head, valueName, typeCode);
  // Stores 1 and 3 read the combined value from the ini; any other store reads it from printer
  // data.
  int read = (store == 1 || store == 3) ? DrvReadItemFromIni(context, &group, iniPath, nullptr, nullptr)
                                        : DrvReadItemFromPrinterData(printer, context, &group, 0, nullptr);
  head->state = group.state;
  // Without the combined value each member item is read on its own, and the combined value is then
  // written from them.
  if (!read) {
    // The item >= first test ends the loop if ++item wraps past 65535.
    for (WORD item = first; item <= last && item >= first; ++item) {
      ItemRecord* row = ItemFind(context, item);
      if (!row) continue;
      if (store == 1 || store == 3)
        DrvReadItemFromIni(context, row, iniPath, nullptr, nullptr);
      else
        DrvReadItemFromPrinterData(printer, context, row, 0, nullptr);
    }
    // A printer without the combined value gets one holding the current bits.
    group = GroupHead(head, valueName, typeCode);
    DrvWriteItemToStore(printer, context, &group, iniPath);
  }
  return 1;
}

int DrvSaveLockBits(HANDLE printer, SettingsContext* context, ItemRecord* head, int, UINT typeCode,
                    const WCHAR* valueName) {
  // The store argument is ignored; the combined value goes wherever the head's area and storage
  // kind send it.
  if (!head) return 0;
  ItemRecord group = GroupHead(head, valueName, typeCode);
  return DrvWriteItemToStore(printer, context, &group, UserIniPath(context));
}

// ---------------------------------------------------------------------------
// Single items.

int DrvReadItemFromPrinterData(HANDLE printer, SettingsContext* context, ItemRecord* row, int mode,
                               ManagedServerState* state) {
  if (!row) return 0;
  // A row without a value name returns 1 and reads nothing.
  if (!row->valueName) return 1;
  if (!context || !context->workArea) return 0;
  UINT type = StorageType(row->storage);
  // Bit items are read as a DWORD and set through ItemValueWrite, which places the bits.
  if (IsBitType(type)) {
    DWORD value = 0;
    if (!ReadPrinterValue(printer, row, &value, sizeof(value), mode, state)) return 0;
    ItemValueWrite(context, row, value);
    return 1;
  }
  UINT size = StorageSize(row->storage);
  if (size == 0) return 0;
  BYTE* target = ItemValuePtr(context, row);
  if (!target) return 0;
  if (IsStringValueType(type)) {
    // Kept as REG_SZ text: read as UTF-16 and stored through the text setter.
    DWORD chars = size + 1;
    auto* text = static_cast<WCHAR*>(MemAlloc(chars * sizeof(WCHAR)));
    if (!text) return 0;
    int ok = PrinterDataTextRead(printer, nullptr, row->valueName, text, chars, chars * sizeof(WCHAR));
    if (ok) ItemSetString(context, row, text);
    MemFree(text);
    return ok;
  }
  // Values that fit the work area's scratch are read there; larger ones get a block of their own.
  BYTE* buffer = context->workArea->valueScratch;
  BYTE* block = nullptr;
  if (size > sizeof(context->workArea->valueScratch)) {
    buffer = block = static_cast<BYTE*>(MemAlloc(size));
    if (!block) return 0;
  }
  int ok = ReadPrinterValue(printer, row, buffer, size, mode, state);
  // The item changes only on a successful read.
  if (ok) std::memcpy(target, buffer, size);
  MemFree(block);
  return ok;
}

int DrvWriteItemToPrinterData(HANDLE printer, SettingsContext* context, ItemRecord* row) {
  if (!row) return 0;
  if (!row->valueName) return 1;
  UINT type = StorageType(row->storage);
  UINT size = StorageSize(row->storage);
  DWORD valueType = row->itemNumber == kLoggingItem ? REG_DWORD : REG_BINARY;
  ULONGLONG value = ItemValueRead(context, row);
  // Numbers are written as the low 1, 2 or 4 bytes of the 32-bit value as laid out in memory; for
  // example a UINT16 holding 0x1234 writes 2 bytes.
  BYTE bytes[4] = {};
  DWORD count = 4;
  switch (type) {
    case ITEM_TYPE_INT8:
    case ITEM_TYPE_UINT8:
      count = 1;
      break;
    case ITEM_TYPE_INT16:
    case ITEM_TYPE_UINT16:
      count = 2;
      break;
    default:
      break;
  }
  if (IsStringValueType(type)) {
    DWORD chars = size + 1;
    auto* text = static_cast<WCHAR*>(MemAlloc(chars * sizeof(WCHAR)));
    if (!text) return 0;
    int ok = 1;
    // When ItemGetString fails nothing is written and 1 is returned.
    if (ItemGetString(context, row, text, chars))
      ok = PrinterDataSetString(printer, text, static_cast<DWORD>((zwin_wcslen(text) + 1) * sizeof(WCHAR)),
                                row->valueName);
    MemFree(text);
    return ok;
  }
  // Text and block types, non-bit types beyond ITEM_TYPE_UINT32, and ITEM_TYPE_BLOCK_0 take this
  // path.
  if (IsTextOrBlockType(type) || (!IsBitType(type) && type > ITEM_TYPE_UINT32) || type == ITEM_TYPE_BLOCK_0) {
    // Text and byte blocks: the item's bytes as they stand.
    const BYTE* field = ItemValuePtr(context, row);
    // A missing field or a zero size writes nothing and returns 1.
    if (!field || size == 0) return 1;
    return PrinterDataSet(printer, field, size, valueType, row->valueName);
  }
  DWORD number = static_cast<DWORD>(value);
  std::memcpy(bytes, &number, sizeof(number));
  return PrinterDataSet(printer, bytes, count, valueType, row->valueName);
}

int DrvReadItemFromIni(SettingsContext* context, ItemRecord* row, const WCHAR* iniPath, const char* cursor,
                       DWORD* offset) {
  if (!row) return 0;
  // An unusable path or a row without a name returns 1 without reading.
  if (!IsUsableIniPath(iniPath) || !row->valueName) return 1;
  if (!context) return 0;
  // Cursor reads need no section.
  const WCHAR* section = cursor ? nullptr : SectionOf(context, row, true);
  UINT type = StorageType(row->storage);
  UINT size = StorageSize(row->storage);
  // Numbers are read with an empty default, so a missing key returns 0 and leaves the item as it
  // was.
  if (!ItemIsText(row) && !IsTextOrBlockType(type)) {
    WCHAR text[kIniNumberChars] = {};
    if (ReadIniText(row->valueName, u"", text, kIniNumberChars, section, iniPath, cursor, offset) == 0) return 0;
    ItemValueWrite(context, row, IniNumberToValue(row, IniDecimalValue(text)));
    return 1;
  }
  if (size == 0) return 0;
  // For example, a 4-character item uses a default of 13 '*'; text equal to that default means the
  // key is missing, and the function returns 0 leaving the item.
  if (up::ItemAcceptsEmptyIniString(static_cast<WORD>(row->itemNumber))) {
    // A run of '*' tells a missing key (the default came back) from an
    // empty value, which empties the item.
    UINT runChars = size + 9;
    auto* run = static_cast<WCHAR*>(MemAlloc((runChars + 1) * sizeof(WCHAR)));
    auto* text = static_cast<WCHAR*>(MemAlloc((runChars + 1) * sizeof(WCHAR)));
    int result = 0;
    if (run && text) {
      for (UINT i = 0; i < runChars; ++i) run[i] = u'*';
      DWORD got = ReadIniText(row->valueName, run, text, runChars + 1, section, iniPath, cursor, offset);
      if (got == 0 || zwin_wcsncmp(text, run, runChars) != 0) {
        // Longer text is cut to the item's size before it is set.
        text[size] = 0;
        ItemSetString(context, row, text);
        result = 1;
      }
    }
    MemFree(run);
    MemFree(text);
    return result;
  }
  TextRoom room;
  WCHAR* text = room.Take(size + 1);
  if (!text) return 0;
  // A missing key or an empty value leaves the item unchanged and returns 0.
  if (ReadIniText(row->valueName, u"", text, size, section, iniPath, cursor, offset) > 0 && text[0]) {
    ItemSetString(context, row, text);
    return 1;
  }
  return 0;
}

int DrvReadEmptyTextFromIni(SettingsContext* context, ItemRecord* row, const char* cursor) {
  if (!context || !row || !row->valueName || !cursor) return 0;
  if (!ItemIsText(row) && !IsTextOrBlockType(StorageType(row->storage))) return 0;
  // A default no value can hold tells a missing key from an empty one.
  WCHAR text[2] = {};
  DWORD resume = 0;
  // The resume offset is a local one, so the caller's offset does not move.
  IniTextGetString(row->valueName, u"\x01", text, 2, cursor, &resume);
  if (text[0]) return 0;
  ItemSetString(context, row, u"");
  return 1;
}

int DrvWriteItemToIni(HANDLE, SettingsContext* context, ItemRecord* row, const WCHAR* iniPath, char* buffer,
                      DWORD* offset, DWORD capacity) {
  if (!row) return 0;
  if (!IsUsableIniPath(iniPath) || !row->valueName) return 1;
  if (!context) return 0;
  UINT type = StorageType(row->storage);
  UINT size = StorageSize(row->storage);
  bool text = ItemIsText(row) || IsTextOrBlockType(type);
  // Texts take their size plus a terminator; numbers take kNumberChars.
  UINT chars = text ? size + 1 : kNumberChars;
  TextRoom room;
  WCHAR* value = room.Take(chars);
  if (!value) return 0;
  if (text)
    ItemGetString(context, row, value, chars);
  else
    FormatIniNumber(row, ItemValueRead(context, row), value);
  int result;
  // With a buffer, the key and value are appended to an in-memory ini text instead of a file.
  if (buffer) {
    DWORD local = 0;
    result = IniTextAppend(offset ? offset : &local, row->valueName, value, buffer, capacity);
  } else {
    const WCHAR* section = SectionOf(context, row, false);
    // No section means 0, without writing.
    result = section && IniWriteString(section, row->valueName, value, iniPath) ? 1 : 0;
  }
  return result;
}

int DrvWriteItemToStore(HANDLE printer, SettingsContext* context, ItemRecord* row, const WCHAR* iniPath) {
  if (!row) return 0;
  // A null path falls back to the user's ini.
  if (!iniPath) iniPath = UserIniPath(context);
  // Device-mode and work-area items go only to the ini; printer-area items go to printer data or
  // the ini by their storage kind; anything else returns 1 unwritten.
  switch (StorageArea(row->storage)) {
    case ITEM_AREA_DEVMODE:
    case ITEM_AREA_WORK:
      if (row->storageKind == ITEM_STORE_INI)
        return DrvWriteItemToIni(printer, context, row, iniPath, nullptr, nullptr, 0);
      return 1;
    case ITEM_AREA_PRINTER:
      if (row->storageKind == ITEM_STORE_PRINTER_DATA) return DrvWriteItemToPrinterData(printer, context, row);
      if (row->storageKind == ITEM_STORE_INI)
        return DrvWriteItemToIni(printer, context, row, iniPath, nullptr, nullptr, 0);
      return 1;
    default:
      return 1;
  }
}

int DrvReadItemByName(HANDLE printer, SettingsContext* context, ItemRecord* row) {
  const WCHAR* name = ItemOwnName(row);
  if (!name) return 0;
  // The copy reads under the map block's name without renaming the row, and only its state is
  // copied back.
  ItemRecord named = *row;
  named.valueName = name;
  const int result = DrvReadItemFromPrinterData(printer, context, &named, 0, nullptr);
  row->state = named.state;
  return result;
}

int DrvWriteItemByName(HANDLE printer, SettingsContext* context, ItemRecord* row) {
  const WCHAR* name = ItemOwnName(row);
  if (!name) return 0;
  // Unlike the read, the write copies nothing back to the row.
  ItemRecord named = *row;
  named.valueName = name;
  return DrvWriteItemToPrinterData(printer, context, &named);
}

// FormatIniNumber for callers outside this file.
void DrvFormatIniNumber(const ItemRecord* row, ULONGLONG value, WCHAR* text) { FormatIniNumber(row, value, text); }
