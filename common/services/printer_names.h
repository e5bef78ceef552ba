// Printer, driver and resource names of the context (the parts the context
// needs now; the rest of the names come with the paths and names services).
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// The work area's driver name: pDriverName of the context's PRINTER_INFO_2
// copy (fetched when there is none); model profile slot 49 when still empty.
const WCHAR* DriverNameGet(SettingsContext* context);
// At creation: the language code of the driver's (mode 1) or the printer's
// help file into the work area's language code.
const WCHAR* HelpLanguageCodeCopy(SettingsContext* context);
// The short-server rewrite of a printer name read from PRINTER_INFO_2, in
// place, within limit characters.
void PrinterNameApplyShortServer(HANDLE printer, WCHAR* name, DWORD limit);
// Frees the two resource libraries of the context and nulls their handles.
void ResourceDllsFree(SettingsContext* context);
// The driver directory (ending with '\') into a buffer of 260 characters;
// null for a null buffer.
WCHAR* DriverDirGetByHandle(HANDLE printer, WCHAR* buffer);
WCHAR* DriverDirGetByInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driverInfo);
