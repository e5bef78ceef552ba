// The document entries: the job check, document properties with and
// without the sheet, and the printer properties launcher.
#pragma once

#include "model/model_db.h"
#include "zwin/printui.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// fMode 0 or a null output: 1,236. Otherwise 1 done, -1 failure (the
// caller's output is then left as it was).
LONG DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* printerInfo,
                            const DRIVER_INFO_3W* driverInfo, int carryOver);
// r > 0 done (IDOK), 0 cancelled, < 0 failure.
LONG DocumentPropertiesCommon(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                              DWORD fMode, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);

// Shared with the document sheet: the device-mode repair and the state
// flags of the document entries (nonUi 0: the sheet's DeviceSheet 0).
void DocumentDevmodeRepair(SettingsContext* context);
void DocumentStateFlags(SettingsContext* context, DWORD fMode, int nonUi);

extern "C" {
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                           DWORD fMode);
LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                   DEVMODEW* input);
BOOL PrinterProperties(HWND window, HANDLE printer);
LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM parameter);
LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM parameter);
}
