// Printer, driver and path names: the printer's name as the driver uses it
// (with the short-server rewrite), the client form of a connection's name,
// the driver name, the settings, driver and install ini paths, the driver
// directory and the help file, and the language codes of the context (the
// forms built from a handle or a record are in services/names.h).
//
// The context forms keep their answer in the context's work area and hand
// out a pointer into it. DriverDirGet asks the spooler at every call, and
// DriverDirGet, DriverDirFilePath, HelpFilePath and the resource-library
// names all build in the work area's driver-directory buffer: a later call of
// any of them replaces an earlier answer.
#pragma once

#include "model/model_db.h"
#include "services/names.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Printer and driver names.

// The printer name of the context (short-server form), filled on first use
// from the given record, the context's copy or a fetched one.
const WCHAR* PrinterNameGet(SettingsContext* context);
const WCHAR* PrinterNameGetWithInfo(SettingsContext* context, const PRINTER_INFO_2W* printerInfo);
// pPrinterName as the spooler gives it.
const WCHAR* SpoolerPrinterNameGet(SettingsContext* context);
// The name handed to plug-ins: the client form when there is one, else the
// spooler's name.
const WCHAR* PluginPrinterNameGet(SettingsContext* context);
// pDriverName of the context's printer; profile slot 49 when empty.
const WCHAR* DriverNameGet(SettingsContext* context);
// The same into a buffer of 260 characters (the template's profile).
WCHAR* DriverNameGetByHandle(HANDLE printer, WCHAR* buffer);

// ---------------------------------------------------------------------------
// Paths.

// The settings ini (profile slot 2): absolute as it stands, else in the
// per-user data folder on a terminal server (unless the context uses the
// machine folder), else in the data folder. Empty when no folder can be had.
const WCHAR* UserIniPath(SettingsContext* context);
const WCHAR* UserIniPathWithInfo(SettingsContext* context, const PRINTER_INFO_2W* printerInfo,
                                 const DRIVER_INFO_3W* driverInfo);
// Per-user folder (perUser 1) or data folder + "\" + slot 2 into a buffer of
// 260 characters; 1, or 0 when the folder cannot be had.
int UserIniPathByHandle(WCHAR* buffer, int perUser, HANDLE printer);
int UserIniPathByInfo(WCHAR* buffer, int perUser, HANDLE printer, const PRINTER_INFO_2W* printerInfo);
// Driver directory + profile slot 51 (slot 51 itself when absolute).
const WCHAR* DriverIniPath(SettingsContext* context);
const WCHAR* DriverIniPathWithInfo(SettingsContext* context, const DRIVER_INFO_3W* driverInfo);
// The same into a buffer of 260 characters (the template's profile).
WCHAR* DriverIniPathByHandle(HANDLE printer, WCHAR* buffer);
// Driver directory + profile slot 63 (slot 63 itself when absolute).
const WCHAR* InstallIniPath(SettingsContext* context);
// The folder of pDriverPath with its '\'; without a driver record the system
// directory + "\spool\drivers\w32x86\2\".
const WCHAR* DriverDirGet(SettingsContext* context);
const WCHAR* DriverDirGetWithInfo(SettingsContext* context, const DRIVER_INFO_3W* driverInfo);
// Driver directory + name (empty when it does not fit).
const WCHAR* DriverDirFilePath(SettingsContext* context, const WCHAR* name);
// Driver directory + printer data "HelpFileName"; without it the resource
// library's path with "hlp" for its last three characters.
const WCHAR* HelpFilePath(SettingsContext* context);

// ---------------------------------------------------------------------------
// Languages.

// The display language into the work area: item 169's code in the
// printer-interface library, the language of printer data "HelpFileName" in
// the others. The section name of per-language sections.
const WCHAR* LanguageCodeCopy(SettingsContext* context);
// At creation: the language of the driver's help file (mode 1) or of printer
// data "HelpFileName", into the same buffer.
const WCHAR* HelpLanguageCodeCopy(SettingsContext* context);
