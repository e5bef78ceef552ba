// The covers-and-chapters module's action and event hooks: the chapter
// dialog's buttons, the cover media-type copies, and the chapter table kept
// in step with item loads and saves, settings files, the device-mode history
// and the trays the device reports.
#pragma once

#include "model/model_db.h"
#include "modules/chapter_table.h"
#include "zwin/types.h"

// The hooks of one library (ZelmLibraryKind); ChapterActionHook and
// ChapterEventHook are these for the library they are linked into.
int ChapterActionHookFor(int library, SettingsContext* context, WORD action, void* privateData);
int ChapterEventHookFor(int library, SettingsContext* context, UINT event, void* argument, void* privateData);

// Item (404, 405, 406, 407 or 409) copied into the other four.
void CoverMediaTypeCopy(SettingsContext* context, WORD item);
// which 1, 2, 3: bit 0x20, 0x40, 0x80 of the attribute word; 0: any of them.
int ChapterTrayCapable(DWORD attributes, DWORD which);
// The first default chapter tray the attribute word names takes the tray; the
// function bits get 4, 8 or 16.
void ChapterSetDefaultTray(SettingsContext* context, DWORD attributes, LONG tray, DWORD* functionBits);
// The three default chapter trays := the source of device tray 3.
void ChapterResetDefaultTrays(SettingsContext* context);
// Re-runs the chapter items' action lists over every entry.
void ChapterRecheckEntries(SettingsContext* context, int library);
// 1 when loaded before, else the result of the load.
int ChapterSettingsLoadOnce(SettingsContext* context);
void ChapterLoadIfEnabled(SettingsContext* context);
// Action 300: the page list typed on the chapter dialog, merged.
void ChapterAddTypedPages(SettingsContext* context);

// The saved chapter copies of the device-mode history, one per level, behind
// the module's private pointer.
struct ChapterHistory {
  ChapterArray* level[3];
};
