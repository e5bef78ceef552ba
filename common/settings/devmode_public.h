// The public fields of the device mode: their validity rules and defaults,
// the merge of a caller's public fields, the push of the merged fields into
// the private items, the refresh of what derives from the items, the common
// header strings, the raw resolution accessors and the state-flag setters.
#pragma once

#include "model/model_db.h"
#include "settings/devmode_layout.h"
#include "zwin/types.h"

// Descriptor types the public fields are checked against.
constexpr WORD kTypePickOne = 1;
constexpr WORD kTypeBoolean = 4;
constexpr WORD kTypeNumeric = 8;
constexpr WORD kTypePickPage = 0x101;
constexpr WORD kTypePickSlot = 0x201;

// Type 1 validates, 2 takes the model defaults and the printer's own device
// mode first, any other sets the defaults.
void DmPublicFieldsFromModel(DriverDevmode* devmode, int type, SettingsContext* context);
// On the context's device mode; the first argument is not read.
void DmValidatePublicFields(void* ignored, SettingsContext* context);
void DmSetPublicDefaults(DriverDevmode* devmode, SettingsContext* context);

// 1 when a custom paper side (0.1 mm; the width, else the length) lies
// inside the model's custom paper range: the range the custom paper size
// pages give items 916 and 917, and the one the merge bounds a caller's
// custom size to.
int DmCustomSideInRange(SettingsContext* context, LONG tenthMm, bool width);

void DmMergePublicFields(DriverDevmode* current, const DriverDevmode* incoming, SettingsContext* context);
void DmMergePrintQuality(DriverDevmode* current, const DriverDevmode* incoming, SettingsContext* context);
void DmApplyPublicToItems(DriverDevmode* current, const DriverDevmode* incoming, SettingsContext* context);
void DmRefreshDerivedItems(DriverDevmode* devmode, SettingsContext* context, int type);
void DmRefreshDerivedFields(DriverDevmode* devmode, SettingsContext* context, int type);
void DmFinishPrivateDefaults(DriverDevmode* devmode, SettingsContext* context);
void DmInitCommonHeader(SettingsContext* context);

// Raw accessors of items 14, 17, 38 and 39 (stored values, no value maps).
LONG DmGetPrintQuality(SettingsContext* context);
LONG DmGetDstResolutionW(SettingsContext* context);
LONG DmGetDstResolutionH(SettingsContext* context);
void DmSetPrintQuality(SettingsContext* context, LONG value);
void DmSetYResolution(SettingsContext* context, LONG value);
void DmSetDstResolutionW(SettingsContext* context, LONG value);
void DmSetDstResolutionH(SettingsContext* context, LONG value);

// State-flag setters on the context's device mode.
void DmClearDefaultSettingsFlag(SettingsContext* context);
void DmRaiseDefaultSettingsFlag(SettingsContext* context);
void DmSetOsGenerationOld(SettingsContext* context);
void DmSetOsGenerationW2k(SettingsContext* context);
void DmClearDefaultRstFlag(SettingsContext* context);
void DmRaiseDefaultRstFlag(SettingsContext* context);
void DmClearInstallUserCodeFlag(SettingsContext* context);
void DmRaiseInstallUserCodeFlag(SettingsContext* context);
void DmClearBidiActiveFlag(SettingsContext* context);
void DmRaiseBidiActiveFlag(SettingsContext* context);
void DmClearNoPermissionFlag(SettingsContext* context);
void DmRaiseNoPermissionFlag(SettingsContext* context);
void DmClearUiModeChangeFlag(SettingsContext* context);
void DmRaiseUiModeChangeFlag(SettingsContext* context);
void DmClearBidiAttributeFlag(SettingsContext* context);
void DmRaiseBidiAttributeFlag(SettingsContext* context);
void DmClearConnectionFlag(SettingsContext* context);
void DmRaiseConnectionFlag(SettingsContext* context);
void DmClearLogCodeUseFlag(SettingsContext* context);
void DmRaiseLogCodeUseFlag(SettingsContext* context);
void DmClearProviderUserCodeFlag(SettingsContext* context);
void DmRaiseProviderUserCodeFlag(SettingsContext* context);
void DmClearJobBinderFlag(SettingsContext* context);
void DmRaiseJobBinderFlag(SettingsContext* context);
void DmClearPreviewFlag(SettingsContext* context);
void DmRaisePreviewFlag(SettingsContext* context);
void DmClearDeviceSheetFlag(SettingsContext* context);
void DmRaiseDeviceSheetFlag(SettingsContext* context);
void DmClearProviderUserCode2Flag(SettingsContext* context);
void DmRaiseProviderUserCode2Flag(SettingsContext* context);
