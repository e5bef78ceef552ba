// Font tables in printer data. Every list a context holds is a font-list
// record: a load, a reload or a free drops the context's reference, so a
// list that a history level or another holder still uses stays alive.
#include "store/font_tables.h"

#include <cstring>

#include "settings/font_id_lists.h"
#include "settings/driver_values.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/context_seams.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "zwin/errors.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

namespace {

// Stored counts are two bytes long, matching the SHORT that ReadCount reads.
constexpr DWORD kCountBytes = 2;

// One font list's names: the item pair holding its count and its list pointer in the context, the
// printer-data value names, and the model function that supplies the seed list.
struct FontListNames {
  WORD countItem;
  WORD listItem;
  const WCHAR* countName;
  const WCHAR* listName;
  DeviceFontEntry* (*modelList)(SettingsContext*, DWORD*);
};
constexpr FontListNames kDeviceFonts = {10006, 10007, u"DeviceFontNum", u"DeviceFont", MdlGetDeviceFontList};
constexpr FontListNames kOptionFonts = {10008, 10009, u"OptionFontNum", u"OptionFont", MdlGetFontCartridgeList};

// Item values are 64-bit; the list item carries the record's pointer, which is turned back into
// one here.
void* ListOf(SettingsContext* context, WORD item) {
  return reinterpret_cast<void*>(static_cast<ULONG_PTR>(ItemGet(context, item, nullptr)));
}

// Drops the context's reference to the list of the item and empties the
// pair (pointer and count).
void ReleaseListItems(SettingsContext* context, WORD countItem, WORD listItem) {
  // The record is released while the item still holds it, and only then are the pointer and count
  // zeroed, so the context never keeps a pointer to a released list.
  FontListRelease(ListOf(context, listItem));
  ItemSet(context, listItem, 0);
  ItemSet(context, countItem, 0);
}

// A stored count: signed 16-bit; 0 or below is an empty list.
bool ReadCount(HANDLE printer, const WCHAR* name, int* count) {
  // The value starts at 0, and only two bytes are read, so a stored 0xFFFF comes back as -1 and
  // counts as an empty list.
  SHORT value = 0;
  if (!PrinterDataGetSized(printer, &value, sizeof(value), name, nullptr)) return false;
  *count = value;
  return true;
}

int WriteCount(HANDLE printer, const WCHAR* name, int count) {
  // The count is cut to 16 bits so that ReadCount reads back what was written.
  SHORT value = static_cast<SHORT>(count);
  return PrinterDataSetBinary(printer, &value, kCountBytes, name);
}

// Skip rule of the saves with flag 2: a context of mode 0 whose list equals
// the loaded copy's.
bool EqualsLoadedList(SettingsContext* context, DWORD flags, WORD countItem, WORD listItem, const void* list,
                      int count, DWORD rowSize) {
  // Only a mode-0 context with a work area, saving with flag 2, may skip; any other call writes.
  if (!context->workArea || context->workArea->mode != 0 || !(flags & kFontSaveChanged)) return false;
  LONG loadedCount = static_cast<LONG>(ItemGetLoaded(context, countItem, nullptr));
  const void* loaded = reinterpret_cast<const void*>(static_cast<ULONG_PTR>(ItemGetLoaded(context, listItem, nullptr)));
  // A different count or a missing list means a change, so the memcmp runs only with both lists
  // present and equal counts.
  if (loadedCount != count || !loaded || !list) return false;
  // The loaded record must hold at least count rows, so the compare never reads past its end.
  if (FontListRows(loaded) < static_cast<DWORD>(count)) return false;
  // For example, three rows of rowSize bytes compare 3 * rowSize bytes in one call.
  return std::memcmp(list, loaded, static_cast<SIZE_T>(count) * rowSize) == 0;
}

// Drops the old list first; when printer data has no count yet, the model's list is written there
// through save with flag 1 and the count is read again, so the first load of a printer seeds its
// data.
int LoadDeviceFontList(HANDLE printer, SettingsContext* context, const FontListNames& names,
                       int (*save)(HANDLE, SettingsContext*, DWORD)) {
  if (!context) return 0;
  ReleaseListItems(context, names.countItem, names.listItem);
  int count = 0;
  bool read = ReadCount(printer, names.countName, &count);
  if (!read) {
    // A failed seed save, for example a model with no list, returns 1 with the pair left empty.
    if (!save(printer, context, kFontSaveModel)) return 1;
    read = ReadCount(printer, names.countName, &count);
  }
  // An unreadable, zero or negative count reaches the final return 0 with the pair empty.
  if (read && count > 0) {
    // For example, a count of 5 needs five DeviceFontEntry rows from the stored value.
    DWORD bytes = static_cast<DWORD>(count) * sizeof(DeviceFontEntry);
    void* list = FontListAlloc(static_cast<DWORD>(count), sizeof(DeviceFontEntry));
    DWORD returned = 0;
    // A value shorter than its count would leave rows unset: the load fails.
    if (list && PrinterDataGetSized(printer, list, bytes, names.listName, &returned) && returned == bytes) {
      // The pair is set only after a full read, so a failed read leaves it as emptied above.
      ItemSet(context, names.countItem, static_cast<ULONGLONG>(count));
      ItemSet(context, names.listItem, reinterpret_cast<ULONG_PTR>(list));
      return 1;
    }
    FontListRelease(list);
  }
  return 0;
}

int SaveDeviceFontList(HANDLE printer, SettingsContext* context, DWORD flags, const FontListNames& names) {
  if (!context) return 0;
  void* owned = nullptr;
  const void* list = nullptr;
  int count = 0;
  // With flag 1 the model's list is written and released afterwards; otherwise the context's list
  // is written, with its count item taken as signed 16-bit like a stored count.
  if (flags & kFontSaveModel) {
    DWORD modelCount = 0;
    owned = names.modelList(context, &modelCount);
    list = owned;
    count = static_cast<int>(modelCount);
  } else {
    list = ListOf(context, names.listItem);
    count = static_cast<SHORT>(ItemGet(context, names.countItem, nullptr));
  }
  // A count the list does not hold is never written past its rows.
  if (!list || count <= 0 || FontListRows(list) < static_cast<DWORD>(count)) {
    FontListRelease(owned);
    return 0;
  }
  // Both writes are tried; either one failing makes the result 0.
  int result = 1;
  if (!EqualsLoadedList(context, flags, names.countItem, names.listItem, list, count, sizeof(DeviceFontEntry))) {
    if (!WriteCount(printer, names.countName, count)) result = 0;
    if (!PrinterDataSetBinary(printer, list, static_cast<DWORD>(count) * sizeof(DeviceFontEntry), names.listName))
      result = 0;
  }
  FontListRelease(owned);
  return result;
}

// The longest name, "TTFontDefTable" with the digits of an int, stays well inside the 40-character
// buffers used below.
void EntryName(WCHAR* buffer, const WCHAR* format, int n) { wsprintfW(buffer, format, n); }

// Reads the substitution table of count entries under the names of flags.
int LoadSubstTable(HANDLE printer, SettingsContext* context, const WCHAR* countName, DWORD flags, bool seed) {
  if (!context) return 0;
  // Items 10004 and 10005 hold the substitution count and table.
  ReleaseListItems(context, 10004, 10005);
  int count = 0;
  bool read = ReadCount(printer, countName, &count);
  if (!read && seed) {
    // A failed seed returns 1 with the pair left empty.
    if (!DrvSaveFontSubstTable(printer, context, kFontSaveModel)) return 1;
    read = ReadCount(printer, countName, &count);
  }
  // A missing or empty table returns 1, leaving the pair empty.
  if (!read || count <= 0) return 1;
  auto* table = static_cast<FontSubstEntry*>(FontListAlloc(static_cast<DWORD>(count), sizeof(FontSubstEntry)));
  // The reader gives 0 only when every entry was read; any failed entry discards the whole table,
  // and the load returns 0.
  if (table && DrvReadFontSubstEntries(printer, table, count, flags) == 0) {
    ItemSet(context, 10004, static_cast<ULONGLONG>(count));
    ItemSet(context, 10005, reinterpret_cast<ULONG_PTR>(table));
    return 1;
  }
  FontListRelease(table);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Record sizes the snapshot of the item areas copies by.

DWORD DeviceFontEntrySize() { return sizeof(DeviceFontEntry); }
DWORD FontSubstEntrySize() { return sizeof(FontSubstEntry); }

// ---------------------------------------------------------------------------
// Loads.

int DrvLoadFontTables(HANDLE printer, SettingsContext* context) {
  // All three loads run even when an earlier one fails, so each list is refreshed on its own.
  int device = DrvLoadDeviceFonts(printer, context);
  int option = DrvLoadOptionFonts(printer, context);
  int subst = DrvLoadFontSubstTable(printer, context);
  return device == 1 && option == 1 && subst == 1 ? 1 : 0;
}

int DrvLoadDeviceFonts(HANDLE printer, SettingsContext* context) {
  return LoadDeviceFontList(printer, context, kDeviceFonts, DrvSaveDeviceFonts);
}

int DrvLoadOptionFonts(HANDLE printer, SettingsContext* context) {
  return LoadDeviceFontList(printer, context, kOptionFonts, DrvSaveOptionFonts);
}

int DrvLoadFontSubstTable(HANDLE printer, SettingsContext* context) {
  // kFontSaveChanged lacks the 0x100 bit, so the reader takes the live names "TTFontTable%d" and
  // "DevFontTable%d".
  return LoadSubstTable(printer, context, u"FontTableNum", kFontSaveChanged, true);
}

int DrvLoadDefaultFontSubstTable(SettingsContext* context) {
  if (!context) return 0;
  // The default table is read into the same items 10004 and 10005, so it replaces the context's
  // live table.
  return LoadSubstTable(context->printerHandle, context, u"DefFontTableNum", kFontSaveDefault, false);
}

// ---------------------------------------------------------------------------
// Saves.

int DrvSaveDeviceFonts(HANDLE printer, SettingsContext* context, DWORD flags) {
  return SaveDeviceFontList(printer, context, flags, kDeviceFonts);
}

int DrvSaveOptionFonts(HANDLE printer, SettingsContext* context, DWORD flags) {
  return SaveDeviceFontList(printer, context, flags, kOptionFonts);
}

int DrvSaveFontSubstTable(HANDLE printer, SettingsContext* context, DWORD flags) {
  if (!context) return 0;
  FontSubstEntry* owned = nullptr;
  const FontSubstEntry* table = nullptr;
  int count = 0;
  if (flags & kFontSaveModel) {
    DWORD modelCount = 0;
    owned = MdlGetFontSubstList(context, &modelCount);
    // A model without a substitution table returns 1 and writes nothing.
    if (!owned || modelCount == 0) {
      FontListRelease(owned);
      return 1;
    }
    table = owned;
    count = static_cast<int>(modelCount);
  } else {
    table = static_cast<const FontSubstEntry*>(ListOf(context, 10005));
    count = static_cast<SHORT>(ItemGet(context, 10004, nullptr));
    // A negative count is taken as 0.
    if (count < 0) count = 0;
    // Never more entries than the list holds.
    if (table && FontListRows(table) < static_cast<DWORD>(count)) count = static_cast<int>(FontListRows(table));
  }
  int result = 1;
  // The default table skips the changed-only check, and its count write is not checked here; the
  // entry writer writes "DefFontTableNum" again after the entries.
  if (flags & kFontSaveDefault) {
    WriteCount(printer, u"DefFontTableNum", count);
    result = DrvWriteFontSubstEntries(printer, table, count, flags);
  } else if (!EqualsLoadedList(context, flags, 10004, 10005, table, count, sizeof(FontSubstEntry))) {
    // "FontTableNum" is what the next load reads; the entry writer also sets "LastFontTableNum",
    // which the next write uses to delete the old entries.
    int written = WriteCount(printer, u"FontTableNum", count);
    result = DrvWriteFontSubstEntries(printer, table, count, flags);
    if (!written) result = 0;
  }
  FontListRelease(owned);
  return result;
}

int DrvSaveChangedFontTables(HANDLE printer, SettingsContext* context) {
  // The three results are ignored; this always returns 1.
  DrvSaveDeviceFonts(printer, context, kFontSaveChanged);
  DrvSaveOptionFonts(printer, context, kFontSaveChanged);
  DrvSaveFontSubstTable(printer, context, kFontSaveChanged);
  return 1;
}

int DrvSaveAllFontTables(HANDLE printer, SettingsContext* context) {
  DrvSaveDeviceFonts(printer, context, kFontSaveModel);
  DrvSaveOptionFonts(printer, context, kFontSaveModel);
  DrvSaveFontSubstTable(printer, context, kFontSaveModel);
  return 1;
}

int DrvInitDefaultFontTable(HANDLE printer, SettingsContext* context) {
  int count = 0;
  // An existing default table is kept, so the model seeds it only once per printer.
  if (ReadCount(printer, u"DefFontTableNum", &count)) return 1;
  return DrvSaveFontSubstTable(printer, context, kFontSaveModel | kFontSaveDefault);
}

// ---------------------------------------------------------------------------
// Entries.

int DrvWriteFontSubstEntries(HANDLE printer, const FontSubstEntry* table, int count, DWORD flags) {
  if (!table) return 0;
  bool byDefault = (flags & kFontSaveDefault) != 0;
  const WCHAR* firstFormat = byDefault ? u"TTFontDefTable%d" : u"TTFontTable%d";
  const WCHAR* secondFormat = byDefault ? u"DevFontDefTable%d" : u"DevFontTable%d";
  const WCHAR* countName = byDefault ? u"DefFontTableNum" : u"LastFontTableNum";
  // The old live entries go first, counted by "LastFontTableNum", so a shrinking table leaves none
  // behind: 8 entries rewritten as 5 lose entries 6 to 8. Default entries are never deleted.
  if (!byDefault) DrvDeleteFontSubstEntries(printer);
  // A count of 0 writes only the count value.
  if (count <= 0) return WriteCount(printer, countName, 0);
  // Each 128-byte entry is stored as two 64-byte values, so each half array needs count * 64
  // bytes.
  SIZE_T halfBytes = static_cast<SIZE_T>(count) * kFontSubstHalfBytes;
  auto* first = static_cast<BYTE*>(MemAlloc(halfBytes));
  auto* second = static_cast<BYTE*>(MemAlloc(halfBytes));
  if (!first || !second) {
    MemFree(first);
    MemFree(second);
    return 0;
  }
  FontSubstSplitHalves(table, first, second, count);
  int result = 1;
  WCHAR name[40];
  // Names are numbered from 1; a failed write marks the result but the loop goes on with the rest.
  for (int n = 1; n <= count; ++n) {
    EntryName(name, firstFormat, n);
    if (!PrinterDataSetBinary(printer, first + (n - 1) * kFontSubstHalfBytes, kFontSubstHalfBytes, name)) result = 0;
    EntryName(name, secondFormat, n);
    if (!PrinterDataSetBinary(printer, second + (n - 1) * kFontSubstHalfBytes, kFontSubstHalfBytes, name)) result = 0;
  }
  // The count is written last, after the entries it names.
  if (!WriteCount(printer, countName, count)) result = 0;
  MemFree(first);
  MemFree(second);
  return result;
}

DWORD DrvReadFontSubstEntries(HANDLE printer, FontSubstEntry* table, int count, DWORD flags) {
  // A null table gives ERROR_NOT_ENOUGH_MEMORY, the same code as a failed allocation.
  if (!table) return ERROR_NOT_ENOUGH_MEMORY;
  if (count <= 0) return 0;
  bool byDefault = (flags & kFontSaveDefault) != 0;
  const WCHAR* firstFormat = byDefault ? u"TTFontDefTable%d" : u"TTFontTable%d";
  const WCHAR* secondFormat = byDefault ? u"DevFontDefTable%d" : u"DevFontTable%d";
  SIZE_T halfBytes = static_cast<SIZE_T>(count) * kFontSubstHalfBytes;
  auto* first = static_cast<BYTE*>(MemAlloc(halfBytes));
  auto* second = static_cast<BYTE*>(MemAlloc(halfBytes));
  if (!first || !second) {
    MemFree(first);
    MemFree(second);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  DWORD result = 0;
  WCHAR name[40];
  for (int n = 1; n <= count; ++n) {
    BYTE* a = first + (n - 1) * kFontSubstHalfBytes;
    BYTE* b = second + (n - 1) * kFontSubstHalfBytes;
    EntryName(name, firstFormat, n);
    // Both halves are read for each entry, even when the first read fails.
    bool okA = PrinterDataGetSized(printer, a, kFontSubstHalfBytes, name, nullptr) != 0;
    DWORD errorA = okA ? 0 : GetLastError();
    EntryName(name, secondFormat, n);
    bool okB = PrinterDataGetSized(printer, b, kFontSubstHalfBytes, name, nullptr) != 0;
    DWORD errorB = okB ? 0 : GetLastError();
    if (!okA || !okB) {
      // The second half's error wins when both fail; a later failing entry overwrites an earlier
      // one, and an error of 0 becomes ERROR_FILE_NOT_FOUND so a failure never reads as success.
      result = okB ? errorA : errorB;
      if (result == 0) result = ERROR_FILE_NOT_FOUND;
      // The first two bytes of each half are zeroed so that the failed entry reads as empty.
      a[0] = a[1] = 0;
      b[0] = b[1] = 0;
    }
  }
  // Joining runs even after failures, so the table holds every entry that was read.
  FontSubstJoinHalves(table, first, second, count);
  MemFree(first);
  MemFree(second);
  return result;
}

int DrvDeleteFontSubstEntries(HANDLE printer) {
  int count = 0;
  // Only the live names are deleted, and only as many as "LastFontTableNum" says; the delete
  // results are not checked.
  if (!ReadCount(printer, u"LastFontTableNum", &count) || count <= 0) return 1;
  WCHAR name[40];
  for (int n = 1; n <= count; ++n) {
    EntryName(name, u"TTFontTable%d", n);
    DeletePrinterDataW(printer, name);
    EntryName(name, u"DevFontTable%d", n);
    DeletePrinterDataW(printer, name);
  }
  return 1;
}

// The first half of each entry is its trueTypeFace bytes and the second its deviceFont bytes, 64
// bytes each; FontSubstJoinHalves puts them back the same way.
void FontSubstSplitHalves(const FontSubstEntry* table, BYTE* firstHalves, BYTE* secondHalves, int count) {
  if (!table || !firstHalves || !secondHalves) return;
  for (int n = 0; n < count; ++n) {
    std::memcpy(firstHalves + n * kFontSubstHalfBytes, table[n].trueTypeFace, kFontSubstHalfBytes);
    std::memcpy(secondHalves + n * kFontSubstHalfBytes, table[n].deviceFont, kFontSubstHalfBytes);
  }
}

void FontSubstJoinHalves(FontSubstEntry* table, const BYTE* firstHalves, const BYTE* secondHalves, int count) {
  if (!table || !firstHalves || !secondHalves) return;
  for (int n = 0; n < count; ++n) {
    std::memcpy(table[n].trueTypeFace, firstHalves + n * kFontSubstHalfBytes, kFontSubstHalfBytes);
    std::memcpy(table[n].deviceFont, secondHalves + n * kFontSubstHalfBytes, kFontSubstHalfBytes);
  }
}
