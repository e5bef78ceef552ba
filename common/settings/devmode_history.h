// The device-mode history: three levels of the context's whole item-areas
// block, so that a tentative change can be undone (pop with restore) or kept
// (pop without restore). Also the one-level item table snapshot and the font
// operations of the substitution page, which work on the pointer items the
// history copies along.
#pragma once

#include "model/model_db.h"
#include "settings/font_lists.h"
#include "zwin/types.h"

constexpr int kHistoryLevels = 3;

// Saves the current block as level 0 (older levels move down; a fourth push
// discards the oldest) and sends event 26.
void DevmodeHistoryPush(SettingsContext* context);
// restore 1: the block of level 0 becomes current again (a level never filled
// leaves the block), change marks cleared, event 27. restore 0: the change is
// kept. Either way the levels move up; level 2 keeps its content.
void DevmodeHistoryPop(SettingsContext* context, int restore);
// 1 when a push would drop no level (fewer than three pushed and not popped).
int DevmodeHistoryLevelFree(SettingsContext* context);

// A copy of the context's item table (head and rows), or null; a snapshot
// whose row copy failed has no rows. The restore copies the rows back and
// frees the snapshot (null does nothing).
ItemTable* ItemTableSnapshot(SettingsContext* context);
void ItemTableRestore(SettingsContext* context, ItemTable* snapshot);

// Device fonts and option fonts together.
int GetPrinterFontCount(SettingsContext* context);
// The name of device font index, or of option font index minus the device
// font count, into a buffer of kFontNameChars + 1 characters, terminated;
// empty beyond both. Returns the buffer.
WCHAR* GetPrinterFontName(SettingsContext* context, int index, WCHAR* buffer);
// The substitution table becomes the given list (the context takes its
// reference) with count rows; a null table reloads the default table from
// printer data. The first replacement after a history push puts the previous
// table aside, so a pop can bring it back. 1 done, 0 failed.
int ReplaceFontSubstTable(SettingsContext* context, int count, FontSubstEntry* table);
// The substitution table becomes empty (every face printed with the
// printer's first font), unlike ReplaceFontSubstTable's null table, which
// brings the defaults back. Saved and reloaded as empty. 1 done, 0 failed.
int InstallEmptyFontSubstTable(SettingsContext* context);
// The device font for a TrueType face (exact comparison within 32
// characters), or font 0's name when no row has it, into a buffer of
// kFontNameChars + 1 characters. Returns the buffer.
WCHAR* LookupFontSubst(SettingsContext* context, const WCHAR* face, WCHAR* buffer);

// Item store: the default substitution table from printer data into the
// context's slot; 1 loaded, 0 not.
int DrvLoadDefaultFontSubstTable(SettingsContext* context);
