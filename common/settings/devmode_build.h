// The device mode of a settings context: the default one of a new context,
// the merge of any caller's device mode into the context (own, older own or
// foreign), the version comparison and the model's conversion script, and
// the size conversions of DrvConvertDevMode.
#pragma once

#include "model/model_db.h"
#include "settings/devmode_layout.h"
#include "zwin/devmode.h"
#include "zwin/types.h"

// Merge flags (the work area's merge-flag word; other parts call it the
// conversion flags). The low bits are DocumentProperties' fMode bits.
constexpr DWORD kMergeOutput = 0x2;
constexpr DWORD kMergePrompt = 0x4;               // DM_IN_PROMPT
constexpr DWORD kMergeInBuffer = 0x8;             // DM_IN_BUFFER
constexpr DWORD kMergeKeepLockedMethod = 0x10000; // graphics library's device enable
constexpr DWORD kMergeImageFormJob = 0x20000;     // graphics library's document start
constexpr DWORD kMergeKeepSupportBits = 0x400000;
constexpr DWORD kMergeDocumentSheet = 0x2000000;  // merge even without DM_IN_BUFFER
constexpr DWORD kMergeRestoreFile = 0x10000000;   // restoring a settings file
constexpr DWORD kMergeLockMask = 0x0C220004;
constexpr DWORD kMergeRulesMask = 0x1D220004;
constexpr DWORD kMergeEntryMask = 0x02000008;

// A device mode shorter than this cannot be read up to dmFields.
constexpr DWORD kDevmodeHeaderBytes = 76;

// Size-conversion modes of DrvConvertDevMode.
constexpr DWORD CDM_CONVERT = 1;
constexpr DWORD CDM_CONVERT351 = 2;
constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// The merge. 1, or 0 when memory runs out.
int DmConvertFromInput(SettingsContext* context, const DEVMODEW* input, DWORD flags);

// Default device mode of a new context (kinds 0-3): a new item-areas block
// owned by the caller, or null.
ItemAreas* DmCreateDefault(SettingsContext* context, int kind);
void DmResetToDefaults(SettingsContext* context);
void DmItemsFromModelDefaults(SettingsContext* context);
void DmWorkItemsFromModelDefaults(SettingsContext* context);
void DmSetDriverVersionItem(SettingsContext* context);
void DmTakePrinterDevmodeIfOwn(SettingsContext* context);
void DmInitStateFlags(SettingsContext* context);
void ItemSetToModelDefault(SettingsContext* context, ItemRecord* record);

// Versions: 0 use as is, 1 convert, 2 cannot be converted (-1 for null).
int DevmodeVersionCheck(const DEVMODEW* devmode);
int DevmodeVersionCompare(DWORD a, DWORD b);
int DevmodeConvertToModel(DEVMODEW* devmode, SettingsContext* context);
int DevmodeConvertSteps(DWORD from, DWORD to, SettingsContext* context);

// Size conversions. The counts are of bytes copied, -1 for refused input.
WORD DmSpecVersionFromSize(const DEVMODEW* devmode);
int ConvertDevmode(const DEVMODEW* source, DEVMODEW* destination);
int ConvertInputDevmode(const DEVMODEW* source, DEVMODEW* destination);
// The output takes the shape of the caller's device mode; without one that
// holds its header, the whole device mode (the output is sized by the size
// query). 1, or -1 without an output or a readable source.
int CopyDevmodeToCaller(const DEVMODEW* source, const DEVMODEW* caller, DEVMODEW* output, SettingsContext* context);
// Whether CDM_CONVERT would convert input into output: its checks alone,
// nothing written.
bool ConvertDevmodeWouldConvert(const DEVMODEW* input, const DEVMODEW* output, const LONG* size);
// 0 failed (last error set), 1 converted, 2 the caller builds the default.
int ConvertDevmodeByMode(const WCHAR* printerName, const DEVMODEW* input, DEVMODEW* output, LONG* size,
                         DWORD mode);

// User lists (common/store/user_presets.cpp, user_stamps_sizes.cpp): the user quality entry of the index applied to the items; the
// watermark entry of the index reloaded from the settings ini; the custom
// size entry copied into the custom-size source items 920-924.
int QualityApplyByIndex(SettingsContext* context, int index);
int StampLoadByIndex(SettingsContext* context, int index);
void FreeSizeEntryToSourceItems(SettingsContext* context, int index);
