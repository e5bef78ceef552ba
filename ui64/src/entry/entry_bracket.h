// The bracket every export that works on a printer handle runs around its
// own work: the copies of the printer's records and the two name verdicts
// before, the per-user check, and the removal of leftovers after.
#pragma once

#include "zwin/spooler.h"
#include "zwin/types.h"

extern HMODULE g_uiModule;

struct EntryBracket {
  HANDLE printer;
  PRINTER_INFO_2W* printerInfo;  // each may be null
  DRIVER_INFO_3W* driverInfo;
  int dsNameMissing;
  int csrName;
};

// 1 on Vista or later when the printer's "DsSpooler" value "printerName"
// cannot be read into 260 bytes; 0 otherwise and for a null handle.
int IsDsPrinterNameMissing(HANDLE printer);
// 1 on Vista or later when the name begins with "\\CSR|" (without case).
int IsCsrPrinterName(const PRINTER_INFO_2W* printerInfo);

// Steps before the work: the verdicts and the copies; with checkMode >= 0
// the per-user check runs too and its answer is returned (else 1).
int EntryBracketOpen(EntryBracket* bracket, HANDLE printer, int checkMode);
// The clean-up the verdicts ask for (one at most), and the copies freed.
void EntryBracketClose(EntryBracket* bracket);
