// User lists: the presets and quality settings of the settings ini (a name,
// a comment and a settings file per entry), applied, saved and reloaded; the
// per-preset cache; the printer-defaults section with its lock-default copy;
// and the list-path rule every writer through a list path goes by.
#pragma once

#include "model/model_db.h"
#include "store/list_paths.h"
#include "zwin/types.h"

constexpr int kPresetSlots = 16;          // indexes 0 to 15, whatever "Count" says
constexpr UINT kPresetNameBytes = 37;     // item 925
constexpr UINT kPresetCommentBytes = 513; // item 926
constexpr UINT kPresetFileNameChars = 1025;
constexpr int kPresetFileNumbers = 10000; // "user0000.qst" to "user9999.qst"
constexpr WORD kMsgPresetUnreadable = 10023;

// PresetKeyFormat kinds.
constexpr int kPresetKeyPath = 0;
constexpr int kPresetKeyName = 1;
constexpr int kPresetKeyComment = 2;

// PresetCache modes.
constexpr int kPresetCacheReset = 0;  // slots nulled, nothing freed
constexpr int kPresetCacheApply = 1;
constexpr int kPresetCacheStore = 2;
constexpr int kPresetCacheClear = 3;  // slots freed and nulled

// ---------------------------------------------------------------------------
// Presets.

const WCHAR* PrinterSectionNameGet(SettingsContext* context);
// "Count" of the printer's section, held to 0 to kPresetSlots.
int PresetCountGet(SettingsContext* context);
// "PresetList%d", with "Name" for kind 1 and "Comment" for kind 2; the buffer
// holds 48 characters. Returns the buffer.
WCHAR* PresetKeyFormat(WCHAR* buffer, int index, int kind);
BYTE* PresetNameField(SettingsContext* context);
BYTE* PresetCommentField(SettingsContext* context);

// 1 when the entry's own file (or its cached values) applied, 0 when preset 0
// stood in (message 10023 shown) or nothing could be applied.
int PresetApply(SettingsContext* context, const WCHAR* key);
// An index outside 0 to 15 empties items 925 and 926 and applies nothing (0).
int PresetApplyByIndex(SettingsContext* context, int index);
// The entry's settings-data copy ("qsd" in the data folder); 1 when applied.
int PresetApplyFromSettingsData(SettingsContext* context, int index);
// Settings, name and comment into the entry's file; 0 when nothing was
// written (no writable name could be had).
int PresetSave(SettingsContext* context, const WCHAR* key);
int PresetSaveByIndex(SettingsContext* context, int index);
int PresetSettingsSave(SettingsContext* context, const WCHAR* key);
int PresetSettingsSaveByIndex(SettingsContext* context, int index);
// The entry's path, renewed when it is empty, an installed driver preset
// ("...r") or outside the data folders, into the context's text buffer. 1,
// or 0 when a new name was needed and none was free (the key is kept).
int PresetFileNameForSave(SettingsContext* context, int index);
// The first free "<data folder>\user%04d.qst" (no non-zero "QstMachine" in
// the printer section) into a buffer of 1,025 characters: 1. All 10,000
// taken, or no data folder: 0 with an empty buffer.
int PresetFileNameNew(SettingsContext* context, WCHAR* buffer);
int PresetFileIsWritable(SettingsContext* context, const WCHAR* path);
int PresetIsWritableByIndex(SettingsContext* context, int index);
// Every entry below "Count" (at most 16) applied and saved again, "Readonly"
// kept; the device mode is left as it was.
int PresetListReload(SettingsContext* context);
int PresetCache(SettingsContext* context, const WCHAR* key, int mode);

// ---------------------------------------------------------------------------
// Quality settings.

int QualityCountGet(SettingsContext* context);
WCHAR* QualityKeyFormat(WCHAR* buffer, int index);
int QualityApply(SettingsContext* context, const WCHAR* key);
int QualityApplyByIndex(SettingsContext* context, int index);
int QualityNameLoad(SettingsContext* context, const WCHAR* key);
int QualitySave(SettingsContext* context, const WCHAR* key);
int QualitySaveByIndex(SettingsContext* context, int index);
int QualitySettingsSave(SettingsContext* context, const WCHAR* key);
int QualitySettingsSaveByIndex(SettingsContext* context, int index);
int QualityApplyInstalled(SettingsContext* context, const WCHAR* key);
int QualityApplyInstalledByIndex(SettingsContext* context, int index);
int QualityNameLoadInstalled(SettingsContext* context, const WCHAR* key);
int QualityNameLoadByIndex(SettingsContext* context, int index);
int QualityListReload(SettingsContext* context);

// ---------------------------------------------------------------------------
// Every list, the driver ini's keys and the printer-defaults section.

int UserListsReloadAll(HANDLE printer, SettingsContext* context);
int UserIniMergeFromDriver(SettingsContext* context);
int DefaultSectionLoad(SettingsContext* context);
int DefaultSectionSave(SettingsContext* context);
int DefaultSectionRefresh(SettingsContext* context);
void ItemRangeCheckAndCorrect(SettingsContext* context, WORD first, WORD last);
WCHAR* PrinterNameGetByHandleAlias(HANDLE printer, WCHAR* buffer, DWORD size);
