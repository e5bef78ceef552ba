// Spooler queries: two-call fetches into library blocks, what a handle or a
// record says about the printer, printer data read as text.
#pragma once

#include "zwin/spooler.h"
#include "zwin/types.h"

// PRINTER_INFO_<level> of the printer in a new zero-filled block, or null.
void* GetPrinterInfoAlloc(HANDLE printer, DWORD level);
// DRIVER_INFO_<level> of the printer's driver for this machine's environment
// in a new block, or null. Both are freed with MemFree.
void* GetDriverInfoAlloc(HANDLE printer, DWORD level);
int IsConnectionHandle(HANDLE printer);
int IsLocalPrinterHandle(HANDLE printer);
int IsConnectionInfo(const PRINTER_INFO_2W* printerInfo);
int IsLocalPrinterInfo(const PRINTER_INFO_2W* printerInfo);
// 1 when printer data "AdminChange" can be read and is not 0; the value read
// is left in *value.
int IsAdminChangeSet(HANDLE printer, DWORD* value);

// Printer data read as text into a buffer of chars characters: at most
// chars-1 characters are read and the text ends after the bytes returned.
// ERROR_SUCCESS or the spooler's error (the buffer then holds an empty text).
DWORD PrinterDataReadText(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD chars);
