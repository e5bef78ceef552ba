// Private device-mode fields by byte position (the 18 state-flag bytes and a
// few words of the private part), on a context's device mode or on a device
// mode given directly, and the model's constant tables with the small value
// rules over them.
#pragma once

#include "model/model_db.h"
#include "model/model_tables.h"
#include "zwin/types.h"

struct DriverDevmode;
struct PjlCommandDef;
struct PjlValueList;

// ---------------------------------------------------------------------------
// State-flag bytes 1218-1235 (items 705-722). A getter returns the byte
// zero-extended, a setter stores the low 8 bits. Context forms work on the
// context's device mode; the forms ending in Of on a device mode by pointer.
// A null context or device mode reads 0 and takes no write.

void DmSetPreviewFlag(SettingsContext* context, DWORD value);
DWORD DmGetDefaultSettingsFlag(SettingsContext* context);
void DmSetDefaultSettingsFlag(SettingsContext* context, DWORD value);
DWORD DmGetDefaultSettingsFlagOf(const DriverDevmode* devmode);
void DmSetDefaultSettingsFlagOf(DriverDevmode* devmode, DWORD value);
DWORD DmGetOsGenerationFlag(SettingsContext* context);
void DmSetOsGenerationFlag(SettingsContext* context, DWORD value);
DWORD DmGetOsGenerationFlagOf(const DriverDevmode* devmode);
void DmSetOsGenerationFlagOf(DriverDevmode* devmode, DWORD value);
void DmSetDefaultRstFlag(SettingsContext* context, DWORD value);
DWORD DmGetDefaultRstFlagOf(const DriverDevmode* devmode);
void DmSetDefaultRstFlagOf(DriverDevmode* devmode, DWORD value);
DWORD DmGetInstallUserCodeFlag(SettingsContext* context);
void DmSetInstallUserCodeFlag(SettingsContext* context, DWORD value);
DWORD DmGetInstallUserCodeFlagOf(const DriverDevmode* devmode);
void DmSetInstallUserCodeFlagOf(DriverDevmode* devmode, DWORD value);
DWORD DmGetBidiActiveFlag(SettingsContext* context);
void DmSetBidiActiveFlag(SettingsContext* context, DWORD value);
DWORD DmGetBidiActiveFlagOf(const DriverDevmode* devmode);
void DmSetBidiActiveFlagOf(DriverDevmode* devmode, DWORD value);
DWORD DmGetNoPermissionFlag(SettingsContext* context);
void DmSetNoPermissionFlag(SettingsContext* context, DWORD value);
DWORD DmGetNoPermissionFlagOf(const DriverDevmode* devmode);
void DmSetNoPermissionFlagOf(DriverDevmode* devmode, DWORD value);
DWORD DmGetUiModeChangeFlag(SettingsContext* context);
void DmSetUiModeChangeFlag(SettingsContext* context, DWORD value);
void DmSetBidiAttributeFlag(SettingsContext* context, DWORD value);
DWORD DmGetConnectionFlag(SettingsContext* context);
void DmSetConnectionFlag(SettingsContext* context, DWORD value);
DWORD DmGetConnectionFlagOf(const DriverDevmode* devmode);
void DmSetConnectionFlagOf(DriverDevmode* devmode, DWORD value);
void DmSetLogCodeUseFlag(SettingsContext* context, DWORD value);
DWORD DmGetProviderUserCodeFlag(SettingsContext* context);
void DmSetProviderUserCodeFlag(SettingsContext* context, DWORD value);
void DmSetJobBinderFlag(SettingsContext* context, DWORD value);
void DmSetDeviceSheetFlag(SettingsContext* context, DWORD value);
DWORD DmGetDeviceSheetFlagOf(const DriverDevmode* devmode);
void DmSetDeviceSheetFlagOf(DriverDevmode* devmode, DWORD value);
void DmSetProviderUserCode2Flag(SettingsContext* context, DWORD value);
DWORD DmGetTerminalServerFlag(SettingsContext* context);
void DmSetTerminalServerFlag(SettingsContext* context, DWORD value);
DWORD DmGetTerminalServerFlagOf(const DriverDevmode* devmode);
void DmSetTerminalServerFlagOf(DriverDevmode* devmode, DWORD value);
DWORD DmGetAdminFlag(SettingsContext* context);
void DmSetAdminFlag(SettingsContext* context, DWORD value);
DWORD DmGetAdminFlagOf(const DriverDevmode* devmode);
void DmSetAdminFlagOf(DriverDevmode* devmode, DWORD value);
DWORD DmGetBidiFunc(SettingsContext* context);
void DmSetBidiFunc(SettingsContext* context, DWORD value);
DWORD DmGetBidiFuncOf(const DriverDevmode* devmode);
void DmSetBidiFuncOf(DriverDevmode* devmode, DWORD value);

// ---------------------------------------------------------------------------
// Other private fields, on a device mode by pointer (0 for a null one).

DWORD DmGetPrivateTag(const DriverDevmode* devmode);       // 349
DWORD DmGetPrivateSize(const DriverDevmode* devmode);      // 353
DWORD DmGetDevmodeVersion(const DriverDevmode* devmode);   // 357
DWORD DmGetFrontFunc(const DriverDevmode* devmode);        // 852, item 348
void DmSetFrontFunc(DriverDevmode* devmode, DWORD value);
WORD DmGetQualityFunc(const DriverDevmode* devmode);       // 576, items 153-168
void DmSetQualityFunc(DriverDevmode* devmode, WORD value);
DWORD DmGetHiddenFunc(const DriverDevmode* devmode);       // 896, items 447-478
void DmSetHiddenFunc(DriverDevmode* devmode, DWORD value);
DWORD DmGetSupportFunc(const DriverDevmode* devmode);      // 1020, items 562-593
// Bit 0 (bit 1) of the word from bit 0 (bit 1) of the value; the new word.
DWORD DmSetSupportFuncBit0(DriverDevmode* devmode, DWORD value);
DWORD DmSetSupportFuncBit1(DriverDevmode* devmode, DWORD value);
BYTE DmGetLockPrnMethod(const DriverDevmode* devmode);     // 1178, item 689
void DmSetLockPrnMethod(DriverDevmode* devmode, BYTE value);
BYTE DmGetMachineId(const DriverDevmode* devmode);         // 368, item 35
BYTE DmGetDriverType(const DriverDevmode* devmode);        // 811, item 242
BYTE DmGetMachineType(const DriverDevmode* devmode);       // 810, items 234-241
BYTE DmGetNupPosterKind(const DriverDevmode* devmode);     // 446, item 91
SHORT DmGetColor(const DriverDevmode* devmode);            // 92, item 15

// ---------------------------------------------------------------------------
// Model constant tables (read-only rows).

const CustomMediaSlotRow* GetCustomMediaSlotTable();
const LimitationRestoreRow* GetLimitationRestoreTable();
const OptionRow* GetOptionTable(int modelIndex);
const FreeSizeRangeRow* GetDefaultFreeSizeRangeTable();
const ModelFreeSizeRangeTable* GetModelFreeSizeRangeTables();
const TrayAliasRow* GetTrayAliasTable();
const LONG* GetLocalePaperList();
const NupRow* GetNupTable(DWORD* count);

// Device-code maps. The six tray maps answer the model's own map when its
// first row is not the end row, else the default map.
const DeviceCodeMapRow* GetBidiOptionCodeMap(int modelIndex);
const DeviceCodeMapRow* GetBidiTrayFieldMap();
const DeviceCodeMapRow* GetBidiTrayOrientMap();
const DeviceCodeMapRow* GetBidiTrayPaperMap();
const DeviceCodeMapRow* GetBidiTrayMediaMap();
const DeviceCodeMapRow* GetBidiTrayLockMap();
const DeviceCodeMapRow* GetBidiTraySourceMap();
const DeviceCodeMapRow* GetBidiPaperSizeMap();
const DeviceCodeMapRow* GetBidiPaperSizeMapAlt();
const DeviceCodeMapRow* GetBidiMediaTypeMap();
const DeviceCodeMapRow* GetModelBidiTrayFieldMap();
const DeviceCodeMapRow* GetModelBidiTrayOrientMap();
const DeviceCodeMapRow* GetModelBidiTrayPaperMap();
const DeviceCodeMapRow* GetModelBidiTrayMediaMap();
const DeviceCodeMapRow* GetModelBidiTrayLockMap();
const DeviceCodeMapRow* GetModelBidiTraySourceMap();

// Value lists: the indexed list n (0-12), null for another number.
const ValueListRow* GetValueListByIndex(UINT list);
// 1 when the item's keyed list holds the value, or when the item's values are
// not known (every value passes); 0 otherwise and for an item without list.
int IsValueInKeyedList(WORD item, LONG value);
int IsValueInIndexedList(UINT list, LONG value);

// ---------------------------------------------------------------------------
// Small value rules.

int IsPaperInLocaleList(SettingsContext* context, LONG paper);
int ShouldMarkSheetChanged(WORD dialogId);
int IsBidiHookOptionCode(LONG code);
void ApplyOneStepOptionRule(WORD item, LONG code, DWORD* state, SettingsContext* context);
void ApplyBalanceMacroDefault(LONG value, SettingsContext* context);
void SetOtherText(SettingsContext* context);
const CommonOptionCodeRow* FindCommonOptionCodes(SettingsContext* context);
// Kind ' ': the second code column; any other kind: the first.
int IsCommonOptionCode(LONG code, int kind);

// The PJL command table: its rows, their number (48),
// and the length of one of its value lists by identity (0 for another list).
const PjlCommandDef* GetPjlCommandTable(SettingsContext* context);
int GetAllowedValueRuleCount(SettingsContext* context);
int GetAllowedValueListLength(const PjlValueList* values);

// Build switches: the user-code store is off, the common-settings
// block and the job-information exchanges are on.
int UserCodeSwitch();
int IsBuildFeatureOn();
