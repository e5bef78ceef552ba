// Font tables in printer data: the device-font and option-font lists (one
// value each) and the font-substitution table (two 64-byte values per
// entry), seeded from the model on first use, loaded into every context as
// font-list records (settings/font_lists.h) and written back when changed.
#pragma once

#include "model/model_db.h"
#include "settings/font_lists.h"
#include "zwin/types.h"

// Save flags.
constexpr DWORD kFontSaveModel = 1;        // the model's lists instead of the context's
constexpr DWORD kFontSaveChanged = 2;      // skip a list equal to the loaded copy's
constexpr DWORD kFontSaveDefault = 0x100;  // substitution table: the default table's names

constexpr DWORD kFontSubstHalfBytes = 64;

// 1 when the three loads give 1.
int DrvLoadFontTables(HANDLE printer, SettingsContext* context);
// 1 when the count item is non-zero afterwards.
int DrvLoadDeviceFonts(HANDLE printer, SettingsContext* context);
int DrvLoadOptionFonts(HANDLE printer, SettingsContext* context);
// 1 when the table is empty or loaded.
int DrvLoadFontSubstTable(HANDLE printer, SettingsContext* context);
// (Declared with the history: DrvLoadDefaultFontSubstTable.)

int DrvSaveDeviceFonts(HANDLE printer, SettingsContext* context, DWORD flags);
int DrvSaveOptionFonts(HANDLE printer, SettingsContext* context, DWORD flags);
int DrvSaveFontSubstTable(HANDLE printer, SettingsContext* context, DWORD flags);
int DrvSaveChangedFontTables(HANDLE printer, SettingsContext* context);
int DrvSaveAllFontTables(HANDLE printer, SettingsContext* context);
int DrvInitDefaultFontTable(HANDLE printer, SettingsContext* context);

// Entries n = 1..count as "TTFontTable%d" / "DevFontTable%d" (flag 0x100:
// "TTFontDefTable%d" / "DevFontDefTable%d") and the count value.
int DrvWriteFontSubstEntries(HANDLE printer, const FontSubstEntry* table, int count, DWORD flags);
// 0 when all were read; the error of the last failed read (that entry is
// left empty); 8 for a null table or no memory.
DWORD DrvReadFontSubstEntries(HANDLE printer, FontSubstEntry* table, int count, DWORD flags);
// Deletes the entries named by "LastFontTableNum". 1.
int DrvDeleteFontSubstEntries(HANDLE printer);

// 128-byte entries <-> two arrays of 64-byte halves.
void FontSubstSplitHalves(const FontSubstEntry* table, BYTE* firstHalves, BYTE* secondHalves, int count);
void FontSubstJoinHalves(FontSubstEntry* table, const BYTE* firstHalves, const BYTE* secondHalves, int count);
