// The driver's own values in the printer's printer data (file names, names,
// permission), its registry values (driver key, print-log defaults, custom
// setup switch, companion tools), a folder kept in printer data, the
// printer's default device mode. The thin printer-data and HKLM wrappers are
// in services/printer_data.h.
//
// Every text read from printer data or the registry is ended after the bytes
// the store returned, whether the stored value carries its NUL or not.
#pragma once

#include "model/model_db.h"
#include "services/printer_data.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Printer data of the driver.

// "SPLUserModePrinterDriver" and "DriverIniFileName" (profile slots 3 and 2,
// stored without their NUL), then "DriverGRFileName" and "DriverEDFileName".
// 1 when the first two were written (a missing profile name counts as
// written).
int DrvWriteDriverFileNames(HANDLE printer, SettingsContext* context);
// "DriverGRFileName": the file name of pDriverPath. 1 when it could be had.
int DrvWriteGrFileName(SettingsContext* context);
// "DriverEDFileName" of section "DriversFileName" of the driver ini (at most
// 26 characters, empty when absent): the write's result.
int DrvWriteEdFileName(SettingsContext* context);
// "HelpFileName": the file name of pHelpFile. 1 when it could be had.
int DrvWriteHelpFileName(SettingsContext* context);
// "HelpFileName" into a buffer of size bytes. 1 read; 0 for a null buffer,
// size 0, failure or a text that does not fit with its NUL.
int DrvReadHelpFileName(WCHAR* buffer, DWORD size, HANDLE printer);
int DrvReadHelpFileNameCtx(WCHAR* buffer, DWORD size, SettingsContext* context);
// The print-log defaults, and with the flag "LogFileName" (the driver file's
// name with the extension "log"). 1, or 0 when the flag is set and the
// driver file name cannot be had.
int DrvWriteLogSettings(int flag, SettingsContext* context);
int DrvWritePermission(HANDLE printer, const void* value, DWORD size);
// "ZELMPrinterName" / "DriverName" from the record (fetched when null).
int DrvWritePrinterNameValue(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
int DrvWriteDriverNameValue(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
// "ZELMPrinterName" (522 bytes) into a buffer of 261 characters, or with a
// null buffer into the context's printer-name buffer. 1 on success.
int DrvReadPrinterNameValue(HANDLE printer, WCHAR* buffer, SettingsContext* context);
int DrvReadPrinterNameValueTo(HANDLE printer, WCHAR* buffer);
// The file name of pDriverPath / pHelpFile of the context's printer into a
// buffer of chars characters. 0 when the record, the path or a '\' in it is
// missing, or the name does not fit. The printer argument is not used.
int DriverFileNameGet(HANDLE printer, WCHAR* buffer, DWORD chars, SettingsContext* context);
int DriverHelpFileNameGet(HANDLE printer, WCHAR* buffer, DWORD chars, SettingsContext* context);

// ---------------------------------------------------------------------------
// Registry values of the driver.

// "LogFileDirectory" (Windows directory + "\temp\PrintLog") when it is
// missing or empty, "MaxLogFileSize" (64) when it cannot be read. 1.
int EnsurePrintLogDefaults(SettingsContext* context);
// 1 when "SaveDeviceSetup" holds 1 in its first two bytes.
int IsSaveDeviceSetupOn(SettingsContext* context);
constexpr int kCompanionJobBinder = 2;
constexpr int kCompanionPreview = 8;
// 1 when the tool's value (at most 4 bytes) reads as non-zero.
int IsCompanionToolInstalled(int kind, SettingsContext* context);

// ---------------------------------------------------------------------------
// A folder named by printer data: "%SYSTEMROOT%<rest>" or a literal path that
// must exist (then "\_zelm" is appended), or "%USERPROFILE%..." for the
// user's data folder. 1 resolved (copied into the buffer when it is shorter
// than size), 0 not usable, -1 without memory or user folder.
int ResolvePrinterDataFolder(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD size,
                             const PRINTER_INFO_2W* printerInfo);
int ResolvePrinterDataFolderByHandle(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD size);

// ---------------------------------------------------------------------------
// The printer's default device mode.

// Copies the stored default device mode over the context's device mode when
// its sizes are the driver's; 1 when copied.
int CopyPrinterDefaultDevmode(SettingsContext* context);
// 1 when copied and it is this driver's device mode.
int TakePrinterDefaultDevmode(SettingsContext* context);
int PrinterHasDefaultDevmode(HANDLE printer);
