// The two page providers the common property-sheet UI (or, without a sheet
// record, the spooler) calls.
#include "entry/ui_exports.h"
#include "entry/documents.h"
#include "entry/entry_bracket.h"
#include "services/memory.h"
#include "settings/spooler_query.h"
#include "setup/user_setup.h"

ZELMUI_API LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM parameter) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : parameter);
  if (!header) return -1;
  EntryBracket bracket = {};
  bracket.printer = header->hPrinter;
  bracket.dsNameMissing = IsDsPrinterNameMissing(header->hPrinter);
  int nameChanged = 0;
  if (info || (header->fMode != 0 && header->pdmOut)) {
    bracket.printerInfo = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(header->hPrinter, 2));
    if (!bracket.printerInfo) {
      EntryBracketClose(&bracket);
      return -1;
    }
    bracket.driverInfo = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(header->hPrinter, 3));
    bracket.csrName = IsCsrPrinterName(bracket.printerInfo);
    nameChanged = IsPrinterNameChanged(header->hPrinter, bracket.printerInfo);
    if (!nameChanged && DrvCheckUserSetup(header->hPrinter, 1, bracket.printerInfo, bracket.driverInfo) != 1) {
      EntryBracketClose(&bracket);
      return -1;
    }
  }
  LONG result = -1;
  if (!info) {
    result = DocumentPropertiesNoUI(header, bracket.printerInfo, bracket.driverInfo, nameChanged);
  } else {
    // seam: the document sheet's callbacks (pages, apply, dialog engine)
    result = -1;
  }
  EntryBracketClose(&bracket);
  return result;
}

ZELMUI_API LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM parameter) {
  (void)parameter;
  if (!info || !info->lParamInit) return -1;
  // seam: the printer sheet's callbacks (pages, apply, dialog engine)
  return -1;
}
