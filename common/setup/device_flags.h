// Device data flags: the bidi switches of the settings ini, the printer-data
// values "BidiFlag", "BidiFunc" and "BidiExFlag", the decision taken when a
// document sheet opens, and the one-time application of the device's
// default trays. The device cache itself is store/device_cache.h.
#pragma once

#include "model/model_db.h"
#include "store/device_cache.h"  // the cache's readers and writers go with the flags
#include "zwin/types.h"

// "bIsBIDISupportForZELM" / "bIsBIDISupportForZELMModel" of the language
// section of the settings ini: on when 1 (absent reads 1) and the ini path is
// absolute; off otherwise.
int IsBidiAllowed(SettingsContext* context);
int IsBidiModelCheckOn(SettingsContext* context);

// Printer data, REG_BINARY: "BidiFlag" and "BidiExFlag" 4 bytes, "BidiFunc"
// 1 byte. 1 on success; a failed read leaves the value 0.
int ReadPrinterBidiFlag(HANDLE printer, DWORD* value, SettingsContext* context);
int WritePrinterBidiFlag(HANDLE printer, DWORD value, SettingsContext* context);
int ReadPrinterBidiFunc(HANDLE printer, BYTE* value, SettingsContext* context);
int WritePrinterBidiFunc(HANDLE printer, BYTE value, SettingsContext* context);
int ReadPrinterBidiExFlag(HANDLE printer, DWORD* value, SettingsContext* context);
int WritePrinterBidiExFlag(HANDLE printer, DWORD value, SettingsContext* context);
// Bit 0 of printer data "BidiExFlag".
int IsBidiExFlagSet(HANDLE printer, SettingsContext* context);

// Raises the bidi-active flag when the build has the query and bidi is
// allowed, else clears it; 1.
int DrvSetBidiDevmodeFlag(SettingsContext* context);
// Event 17 {window, 0} to the modules; their answer (0 when none answers).
int DrvRequestDeviceQuery(SettingsContext* context, HWND owner);
// At a document sheet's opening: use the stored device data or ask the
// device. 1, or the query's result.
int DrvBidiCheckOnOpen(SettingsContext* context, HWND owner);
// The exclusion library's decision when a handle opens: no feature or model
// test and no module event; the stored flag decides, else the silent query
// (flags 8) when asking is allowed, else the bidi-active flag is cleared.
// 1 when the stored flag is set, the query's result, or 0.
int DrvBidiCheckOnOpenExclusion(SettingsContext* context, int queryAllowed);

// Whether the device's default trays were applied (cache for a
// non-connection printer with a cached flag, else printer data; a user who
// may not write printer data counts as applied).
int IsBidiExApplied(SettingsContext* context);
void DrvMarkBidiExApplied(SettingsContext* context);
// The cover, insert, back-cover and chapter trays from the device's defaults,
// once.
void DrvApplyDeviceDefaultTrays(SettingsContext* context);
