// The driver ini's lists and printer information copied into a settings ini.
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// Target 0: the machine settings ini in the data folder; 1: the user's.
// Mode 0 merges the lists, mode 1 copies the settings version only (and does
// nothing once the driver ini holds "BatchInstallDone"); then
// "PrinterInformation" and the default custom sizes. Under the global mutex:
// 0 when it cannot be had, else 1.
int DrvWritePrinterInformationEx(HANDLE printer, const WCHAR* name, int mode, SettingsContext* context, int target,
                                 const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
int DrvWritePrinterInformation(HANDLE printer, const WCHAR* name, int mode, SettingsContext* context,
                               const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
