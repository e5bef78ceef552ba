// The spooler's installation-time entries: device-mode conversion (the
// default device mode of a new printer and the conversion of stored ones),
// the printer events and the driver upgrade.
#pragma once

#include "model/model_db.h"
#include "zwin/devmode.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// Opens the printer by name with the access mask (no data type, no device
// mode); null on failure.
HANDLE OpenPrinterWithAccess(const WCHAR* name, ACCESS_MASK access);
// 1 when the printer of that name is a connection: opened with PRINTER_READ,
// its PRINTER_INFO_2 names a server.
int IsConnectionPrinterName(const WCHAR* name);

// The managed server's device mode handed out for CDM_DRIVER_DEFAULT, only
// when it is this model's own block at the driver's size: an older one
// converted in the context, a current one copied with its area offsets
// rewritten. 1 when the output was written; else it keeps the default.
int DrvApplyServerDevmode(SettingsContext* context, const DEVMODEW* fetched, DEVMODEW* output);

// The events' own work; each opens the printer itself. clientToken: what
// RevertToPrinterSelf answered for the event (or null); the steps that touch
// the user's profile run as that client and the token is replaced by a new
// one on the way back.
BOOL OnAddConnection(const WCHAR* name, HANDLE* clientToken);
BOOL OnDeleteConnection(const WCHAR* name);
BOOL OnPrinterInitialize(const WCHAR* name);
BOOL OnPrinterDelete(const WCHAR* name);

extern "C" {
BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode);
BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM parameter);
BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
}
