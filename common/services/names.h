// Printer names and the driver directory from a printer handle or record:
// the short-server rewrite, the client form of a connection's name, the
// driver directory and a file in it.
#pragma once

#include "zwin/spooler.h"
#include "zwin/types.h"

// On Vista and later, a name "\\<server>\<printer>" becomes "\\<short
// server>\<printer name>" from the printer's "DsSpooler" values
// "shortServerName" and "printerName" when both are there and not empty and
// the result fits limit characters with its NUL. In place.
void PrinterNameApplyShortServer(HANDLE printer, WCHAR* name, DWORD limit);
// pPrinterName (when shorter than size) with the short-server rewrite, into
// the buffer; nothing for a null record or name. Returns the buffer.
WCHAR* PrinterNameGetByHandle(HANDLE printer, WCHAR* buffer, DWORD size);
WCHAR* PrinterNameGetByInfo(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo);
// On Vista and later, for a connection named "\\CSR|<server>\...": writes
// "\\<server>\<DsSpooler printerName>" when it fits. The buffer, or null for
// a null buffer or when no record or printer name can be had.
WCHAR* PrinterNameClientFormBuild(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo);
// The client form, else pPrinterName.
WCHAR* PrinterNameGetClientForm(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo);
// The folder of pDriverPath with its '\'; without a driver record the system
// directory + "\spool\drivers\w32x86\2\", into a buffer of 260 characters;
// null for a null buffer.
WCHAR* DriverDirGetByHandle(HANDLE printer, WCHAR* buffer);
WCHAR* DriverDirGetByInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driverInfo);
// Driver directory + name (empty when it does not fit).
WCHAR* DriverDirFilePathByHandle(HANDLE printer, WCHAR* buffer, const WCHAR* name);
