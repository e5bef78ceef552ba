// The item store: printer-scope items (area 2) in the printer's printer data
// and the items the model keeps in the settings ini, loaded into a context
// when it is opened and written back when they change; the single-item
// readers and writers in the forms the item's type asks for.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

struct ManagedServerState;

// Load mode bits and save flags.
constexpr int kStoreModeByName = 2;          // event 5 / event 4 decide; kept items stored by name in the ini
constexpr int kStoreModeServer = 0x10;       // values come from the managed print server
constexpr DWORD kSaveDeviceItems = 1;        // IsStoredDeviceItem / IsCustomMediaSlotItem only
constexpr DWORD kSaveByName = 2;
constexpr DWORD kSaveCustomFunctions = 4;    // items 1462-1493 only
constexpr DWORD kSaveForce = 0x80000000u;    // no comparison with the loaded copy

// Argument of events 18 (after a load walk) and 23 (after a save walk).
struct StoreWalkEventArgs {
  LONGLONG area;       // 1-3, or -1 for all
  ULONGLONG modeOrFlags;
};
static_assert(sizeof(StoreWalkEventArgs) == 16);

// Context creation and destruction.
int DrvLoadSettingsAtOpen(SettingsContext* context);
// Releases the context's reference to the lists of 10007, 10009 and 10005 and
// sets those items and their counts to 0. 1.
int DrvFreeFontTables(SettingsContext* context);

// Compositions; each answers 1 unless said otherwise below.
int DrvLoadStoredItems(HANDLE printer, int kind, SettingsContext* context);
// An item value in the text the settings-file writer gives it (16 characters).
void DrvFormatIniNumber(const ItemRecord* row, ULONGLONG value, WCHAR* text);
// These two: 0 when the global mutex cannot be had (nothing is read).
int DrvLoadAreaItems(HANDLE printer, SettingsContext* context, int area, int mode);
int DrvLoadPrinterItems(HANDLE printer, SettingsContext* context, int area, int mode, ManagedServerState* state);
int DrvSaveDocumentItems(HANDLE printer, SettingsContext* context);
// These two: 1 when the item save and the font save both give 1.
int DrvSavePrinterItemsAndFonts(HANDLE printer, SettingsContext* context);
int DrvSavePrinterItemsAndAllFonts(HANDLE printer, SettingsContext* context);
// 1, or 0 when the printer refused a combined lock value (the other items
// are written all the same) or the global mutex cannot be had (nothing is).
int DrvSavePrinterItems(HANDLE printer, SettingsContext* context, int area, DWORD flags);

// The combined lock values: the head row read or written under the group's
// name and type code. store 1 or 3: the settings ini, else printer data.
// The save answers the write's result: 0 when the printer refused it (a
// handle without administrator rights), the stored value then unchanged.
int DrvLoadLockBits(HANDLE printer, SettingsContext* context, ItemRecord* head, int store, UINT typeCode,
                    const WCHAR* valueName, WORD first, WORD last);
int DrvSaveLockBits(HANDLE printer, SettingsContext* context, ItemRecord* head, int store, UINT typeCode,
                    const WCHAR* valueName);

// Single items. Readers: 1 read or nothing to read, 0 failed or not applied.
// Writers: 1 written or nothing to write, 0 failed.
int DrvReadItemFromPrinterData(HANDLE printer, SettingsContext* context, ItemRecord* row, int mode,
                               ManagedServerState* state);
// cursor: a section of an in-memory ini text (then the key alone is looked up
// from *offset on), or null for the profile functions.
int DrvReadItemFromIni(SettingsContext* context, ItemRecord* row, const WCHAR* iniPath, const char* cursor,
                       DWORD* offset);
// A text item whose key the section holds with an empty value (the form a
// write gives an empty text): the item is emptied, 1. Else 0, nothing changed.
int DrvReadEmptyTextFromIni(SettingsContext* context, ItemRecord* row, const char* cursor);
int DrvWriteItemToStore(HANDLE printer, SettingsContext* context, ItemRecord* row, const WCHAR* iniPath);
int DrvWriteItemToPrinterData(HANDLE printer, SettingsContext* context, ItemRecord* row);
// buffer: an append buffer of capacity bytes (then the line is appended at
// *offset), or null for the profile functions.
int DrvWriteItemToIni(HANDLE printer, SettingsContext* context, ItemRecord* row, const WCHAR* iniPath, char* buffer,
                      DWORD* offset, DWORD capacity);
// Under the item's own name in printer data; 0 for a null row or an item
// without a name.
int DrvReadItemByName(HANDLE printer, SettingsContext* context, ItemRecord* row);
int DrvWriteItemByName(HANDLE printer, SettingsContext* context, ItemRecord* row);
