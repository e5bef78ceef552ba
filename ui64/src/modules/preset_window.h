// The preset module's window half (row 0): the preset combos, name edits and
// maintenance buttons of the settings tabs, the preset page (1001), the
// save-preset dialog (1032) and the maintenance dialog (1007).
#pragma once

#include "modules/window_hooks.h"

// One settings tab's preset controls.
struct PresetTabRow {
  WORD page;
  WORD combo;        // item zdmPresetNo
  WORD nameEdit;     // item wdmPresetName
  WORD maintenance;  // opens the maintenance dialog
};
static_assert(sizeof(PresetTabRow) == 8);

constexpr int kPresetTabCount = 7;
extern const PresetTabRow g_presetTabRows[kPresetTabCount];

// Value ids of zdmPresetNo: 118 no preset, 119 + n entry n.
constexpr ULONGLONG kPresetNone = 118;
constexpr ULONGLONG kPresetFirst = 119;

// Pending-change bits the preset pages read and write.
constexpr DWORD kPendingPresetChanged = 0x10000000;
constexpr DWORD kPendingConflict = 0x20000000;
constexpr DWORD kPendingSheetSaveOver = 0x40000000;  // button 22222
constexpr DWORD kPendingSheetSaveNew = 0x80000000;   // button 11111

// Row 0's control hook in the printer-interface library; page 1007 goes to
// PresetMaintenanceProc. 1 consumed, 0 left to the engine.
INT_PTR PresetControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam, void* privateData);
INT_PTR PresetMaintenanceProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam);
// The save dialog's name field takes string 564 and the current name when
// that name is an entry's.
void PresetSaveDialogPrefill(SettingsContext* context);
// 0 when the name field holds text, else 1 after message 10031.
int PresetCheckNameNotEmpty(SettingsContext* context, PageRecord* page, ControlRecord* list, int row);
// Imports the files of a multi-selection: the directory up to nameOffset - 1,
// then names split at single blanks. The number of entries appended.
int PresetImportFiles(SettingsContext* context, PageRecord* page, ControlRecord* button, ControlRecord* list,
                      const WCHAR* pathText, DWORD nameOffset);
// 1 when the file dialog's result is a multi-selection: the character before
// the name offset is a blank (a single name may hold blanks itself).
int PresetImportIsMultiSelection(const WCHAR* text, DWORD offset);
// One file imported as a new entry; 1 appended. A path the list rule does not
// read, or a missing file: message 10023 naming it, nothing appended.
int PresetImportOneFile(SettingsContext* context, HWND owner, const WCHAR* path);

// The control of that id on any page of the context, or null.
ControlRecord* PresetFindControlAnywhere(SettingsContext* context, WORD controlId, PageRecord** page);

// The device-item snapshot the maintenance dialog's refresh makes: pairs
// {item index, UI value} ended by {0, 0}.
struct PresetDevicePair {
  DWORD index;
  DWORD value;
};
static_assert(sizeof(PresetDevicePair) == 8);
void PresetSnapshotFree(SettingsContext* context);
// Builds the snapshot of the stored device items and custom-media slots; the
// number of pairs (0: none kept).
int PresetSnapshotTake(SettingsContext* context);
// Writes the pairs back and frees the snapshot; 1 when there was one.
int PresetSnapshotRestore(SettingsContext* context);

// Fills row 0's slot of the library's window hooks.
void PresetWindowHooksFill(UcfWindowHooks* hooks);
