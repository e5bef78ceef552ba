// The entry bracket of the exports.
#include "entry/entry_bracket.h"

#include "services/memory.h"
#include "settings/os_checks.h"
#include "settings/spooler_query.h"
#include "setup/printer_leftovers.h"
#include "setup/user_setup.h"

namespace {

// Compares ASCII letters without case. A shorter name fails at its terminator, which never matches
// the prefix, so it is not read past its end.
bool StartsWithCsr(const WCHAR* name) {
  static const char16_t kPrefix[] = u"\\\\CSR|";
  for (int i = 0; kPrefix[i]; ++i) {
    WCHAR c = name[i];
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 0x20);
    if (c != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

int IsDsPrinterNameMissing(HANDLE printer) {
  if (!printer || !IsVistaOrLater()) return 0;
  BYTE buffer[260];
  DWORD type = 0;
  DWORD needed = 0;
  // Any error counts as missing, including a value longer than the 260-byte buffer.
  DWORD r = GetPrinterDataExW(printer, u"DsSpooler", u"printerName", &type, buffer, sizeof(buffer), &needed);
  return r == ERROR_SUCCESS ? 0 : 1;
}

int IsCsrPrinterName(const PRINTER_INFO_2W* printerInfo) {
  if (!printerInfo || !printerInfo->pPrinterName || !IsVistaOrLater()) return 0;
  return StartsWithCsr(printerInfo->pPrinterName) ? 1 : 0;
}

int EntryBracketOpen(EntryBracket* bracket, HANDLE printer, int checkMode) {
  bracket->printer = printer;
  bracket->dsNameMissing = IsDsPrinterNameMissing(printer);
  // Either info may be null when the query fails. Both are freed in EntryBracketClose.
  bracket->printerInfo = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  bracket->driverInfo = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  bracket->csrName = IsCsrPrinterName(bracket->printerInfo);
  // A negative checkMode skips the user-setup check and returns 1.
  if (checkMode < 0) return 1;
  return DrvCheckUserSetup(printer, checkMode, bracket->printerInfo, bracket->driverInfo);
}

void EntryBracketClose(EntryBracket* bracket) {
  // A missing DS name takes the CSR cleanup, and only otherwise does a CSR name take the job-code
  // cleanup.
  if (bracket->dsNameMissing == 1)
    DrvCleanupCsrLeftovers(bracket->printer, bracket->printerInfo);
  else if (bracket->csrName == 1)
    DrvCleanupJobCodeValues(bracket->printer, bracket->printerInfo);
  MemFree(bracket->printerInfo);
  MemFree(bracket->driverInfo);
  // Nulled, so a second close frees nothing twice.
  bracket->printerInfo = nullptr;
  bracket->driverInfo = nullptr;
}
