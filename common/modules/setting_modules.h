// The logic halves of the setting modules that the common settings library
// calls directly: the common module's judge item and ini rule, the custom
// paper size ranges, the lock snapshot and restore, and the hooks of the
// chapter, preset, limitation and quality rows. Hooks keep the module contract: an action hook takes
// (context, action code, private block) and answers non-zero when it handled
// the code; an event hook takes (context, event, argument record, private
// block); a judge hook takes (context, item) and answers the item's value.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "model/model_tables.h"
#include "modules/quality_hooks.h"
#include "settings/module_events.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Common settings module.

// 1 for items 524 zdmCopyProtectChar and 1112 wdmAuthenticationUserName,
// whose empty ini value empties them; else 0.
int ItemAcceptsEmptyIniString(WORD item);
// Judge items 1404-1419: 1404 is 1 when dmCopies is below
// zdmSeparationSheetCycle; every other item 0.
LONG CommonJudgeHook(SettingsContext* context, WORD item);
int IsCopiesBelowSeparationCycle(SettingsContext* context);
// Action 901: a positive dmCopies becomes the separation-sheet cycle.
void CommonCopiesToSeparationCycle(SettingsContext* context);
// The action hook of the builds without windows: 901 only.
int CommonActionHookNoUi(SettingsContext* context, WORD action, void* privateData);
// The event hook of the builds without windows: 21 (not in the graphics
// library) and 54 answer 1, 30 answers 0, 32 the model default; each of
// them is consumed (1), every other event passes (0).
int CommonEventHookNoUi(SettingsContext* context, UINT event, void* argument, void* privateData);
// The printer-interface library's: also actions 250 (device versions, then
// the job-information values) and 324 (the conflict of the control of the
// last command), and event 14 (the hidden-functions page while zdmCallSrc is
// 1). The engine calls go through the registered window hooks; without them
// event 14 passes.
int CommonActionHook(SettingsContext* context, WORD action, void* privateData);
int CommonEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);
// After a cancelled user-quality dialog (page group 0x20): the saved
// colour-matching values back (mask bits 1, 2, 4, 8: items 133, 961, 962,
// 963), event 36, the selected user-quality entry saved, event 35.
void CommonRestoreColorMatching(SettingsContext* context, PageRecord* page);
void CommonClearColorMatchingSaves(SettingsContext* context, PageRecord* page);

// ---------------------------------------------------------------------------
// Watermark module.

constexpr int kWatermarkBuiltInCount = 5;  // rows 0-4 cannot be deleted
constexpr int kWatermarkListMax = 32;      // no new watermark past this
// Action 327: the current watermark saved as stored watermark zdmWmID while
// the watermark is on and the index is counted.
int WatermarkActionHook(SettingsContext* context, WORD action, void* privateData);
// Event 3: the delete button disabled on a built-in row or no selection, the
// three new buttons at 32 rows; event 7: the previews over a page picture.
int WatermarkEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);

// ---------------------------------------------------------------------------
// Custom paper size ranges.

// The first range row of the tray and orientation for the running platform
// (the model's own table, else the default one): 1 and the maximum and
// minimum in 1/1200 inch, shrunk to lengths the display unit shows exactly;
// 0 with the outputs untouched when no row matches. lengthFlag 1: length,
// 0: width.
int FreeSizeRangeLookup(SettingsContext* context, LONG tray, LONG orientation, LONG* first, LONG* second,
                        int lengthFlag);
// The range of a custom-size length or width control on the page being shown
// (1017: items 918/919; 1041: 342/343 for the paper size, else 346/347); 0 for
// another page or control.
int FreeSizeControlRange(SettingsContext* context, const ControlRecord* control, LONG* maximum, LONG* minimum);
int FreeSizeControlRangeOnPage(SettingsContext* context, const PageRecord* page, const ControlRecord* control,
                               LONG* maximum, LONG* minimum);
// The control's range on the page in display units: the range row's, else
// the option node's numeric limits as whole display units inside them. 1
// when the outputs were set; 0 leaves them alone (callers start unbounded).
int FreeSizeDisplayRangeOnPage(SettingsContext* context, const PageRecord* page, const ControlRecord* control,
                               UINT* minimum, UINT* maximum);
// The model's own range table for the printer's driver name, or null.
const FreeSizeRangeRow* FreeSizeModelRangeTable(SettingsContext* context);
// While the paper is a user paper in inch and the input type is 1: the exact
// inch items 594/595 kept inside the usable length and width edits' ranges
// of page 1041 (nothing without the page or its edits).
void FreeSizeClamp(SettingsContext* context);
// The first usable (present, not hidden) length edit (flag 1: 2682-2684) or
// width edit (flag 0: 2689-2691) of page 1041, or null.
ControlRecord* FreeSizeInputControl(SettingsContext* context, PageRecord* page, int lengthFlag);
// 1 when that edit exists and value is its model default.
int FreeSizeIsModelDefault(SettingsContext* context, LONG value, int lengthFlag);
// Actions 200-205 (printer-interface library); the others handle none.
int FreeSizeActionHook(SettingsContext* context, WORD action, void* privateData);
int FreeSizeActionHookNoUi(SettingsContext* context, WORD action, void* privateData);
// Events 38-47, 51 and 55 (the graphics library: not 47).
int FreeSizeEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);

// ---------------------------------------------------------------------------
// Font substitution.

// Event 3 for the printer-font list 2384: disabled while a document's
// settings are edited and on page 4004 (answered 1 for 2384 in any case);
// every other control and event passes.
int TtfEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);

// ---------------------------------------------------------------------------
// Setting locks.

// Action 312: the lock-info work items 1202-1204 and 1207-1209 take the
// current values of items 13, 54, 91, 209, 10434 and 15.
void LimitationSnapshotValues(SettingsContext* context);
// Actions 10000-11976: the item of the code's row takes its raw value from
// the lock-default copy; 1 when the code has a row, else 0.
int LimitationRestoreLockedItem(SettingsContext* context, WORD action);
// Action 326: the print method outside 2, 5 and 7 is kept as the locked one.
void LimitationCopyPrintMethod(SettingsContext* context);
// The action hook of the builds without windows: 312, and 10000-11976 while
// the default lock is on.
int LimitationActionHookNoUi(SettingsContext* context, WORD action, void* privateData);
// The printer-interface library's: also 318-322 (default lock on), 323, 326.
int LimitationActionHook(SettingsContext* context, WORD action, void* privateData);
// Events 59 and 60 in the builds without windows.
int LimitationEventHookNoUi(SettingsContext* context, UINT event, void* argument, void* privateData);

// ---------------------------------------------------------------------------
// The preset list and the chapter row's event hook.

int PresetListAppend(SettingsContext* context, const WCHAR* filePath, const WCHAR* name, const WCHAR* comment);
// Empties the user's preset list ("Count" = "0"; the entries' keys stay
// until appends overwrite them) and clears the preset cache.
int PresetListReset(SettingsContext* context);
int ChapterEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);
// Events 21 and 30: {32-bit answer}; event 54: {64-bit size class}.

// The hooks of the presets and watermark rows in the builds without windows:
// nothing handled.
int PresetEventHookNoUi(SettingsContext* context, UINT event, void* argument, void* privateData);

// The chapter row's action hook (chapter_hooks.cpp), the presets row's event
// hook (preset_events.cpp), the limitation row's event hook
// (limitation_locks.cpp) and the quality row's control hook
// (quality_hooks.cpp).
int ChapterActionHook(SettingsContext* context, WORD action, void* privateData);
int PresetEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);
int LimitationEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);
INT_PTR QualityControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam, void* privateData);
