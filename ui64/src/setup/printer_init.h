// Printer initialisation: a printer's stored state brought into line with
// the installed driver (printer created, connection added, stored device
// mode converted, a user's files older than the driver), and the carry-over
// of a renamed local printer's client state.
#pragma once

#include "model/model_db.h"
#include "zwin/devmode.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// Initialisation types (the third argument of DrvInitializePrinter).
enum PrinterInitType : int {
  kInitConvertDefault = 0,  // CDM_DRIVER_DEFAULT on a local printer; fills the output device mode
  kInitPrinter = 1,         // the initialise event, or a stored device mode a major version older
  kInitConnection = 2,      // a connection added, or the client's settings ini older
  kInitBatchConvert = 5,    // a conversion with batch-install settings for the printer
  kInitUserRefresh = 6,     // a user's files a major version older
  kInitFirstUse = 7,        // first use of a connection never batch-installed
};

// Opens an initialisation context (it takes no global mutex itself; callers
// hold it where they must) and runs every step for the type; a later step's
// failure is ignored. 1, or 0 when the context cannot be opened or, on
// Windows 2000 and later, the data folder cannot be had (a file in its place:
// last error ERROR_DIRECTORY; a link on its path: ERROR_ACCESS_DENIED). The
// settings files the steps write are checked for planted links (a link or a
// file with several names is replaced by a new file). With type 0
// and an output, the context's device mode (1,236 bytes) is copied to it.
int DrvInitializePrinter(HANDLE printer, DEVMODEW* output, int type, const PRINTER_INFO_2W* printerInfo,
                         const DRIVER_INFO_3W* driverInfo);

// A local printer whose name changed since "ZELMPrinterName" was written
// gets its settings and device cache section under the new name, a stamp and
// the new name values. 1 when carried over; 0 for a connection, a printer
// with a "ClientName", a managed-server client, equal names, a failed stamp
// or a global mutex that cannot be had (then it is tried again next time).
int DrvCarryOverClientSection(SettingsContext* context);
