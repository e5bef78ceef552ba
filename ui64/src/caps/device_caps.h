// DrvDeviceCapabilities: what applications and the spooler ask the driver
// about the printer (papers, bins, resolutions, sizes, rates, N-up, ...).
#pragma once

#include "settings/devmode_layout.h"
#include "zwin/devmode.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

constexpr DWORD kCapsFailed = 0xFFFFFFFFu;  // -1

// The printer's stored default device mode copied into *copy, only when it
// is the driver's own full-size block; 1 copied, 0 no copy.
int GetPrinterDefaultDevmodeCopy(HANDLE printer, DriverDevmode* copy);
DWORD CapsDuplex(HANDLE printer);
DWORD CapsPrintRatePpm(HANDLE printer);
DWORD CapsColorDevice(HANDLE printer);
// Pages per sheet (32-bit) of the offered N-up rows; the count written, or
// without an output the most that would be.
DWORD CapsNup(HANDLE printer, BYTE lockByte, DWORD* output);
DWORD CapsMediaReady(SettingsContext* context, WCHAR* output);
// The context-backed capabilities (1, 2, 3, 6, 12, 13, 15, 16, 19-22, 29, 30).
DWORD DeviceCapsWithContext(HANDLE printer, WORD capability, void* output, const DEVMODEW* devmode);

extern "C" DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, DWORD capability, void* output,
                                       DEVMODEW* devmode);
