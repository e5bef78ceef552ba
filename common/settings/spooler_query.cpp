// Spooler queries and the printer facts of a context.
#include "settings/spooler_query.h"

#include <cstring>

#include "services/memory.h"
#include "settings/printer_names.h"
#include "settings/setup_services.h"
#include "settings/context.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

// Name fields count as unfilled while their first character is NUL. Attributes have their own
// known flag, because 0 is a valid attribute set and cannot mark "not read yet".
void CachePrinterFacts(const PRINTER_INFO_2W* printerInfo, SettingsContext* context) {
  if (!printerInfo || !context || !context->workArea) return;
  ContextWorkArea* work = context->workArea;
  // A fact once filled is kept for the life of the context.
  if (work->connectionState == 0) work->connectionState = printerInfo->pServerName ? 1 : 2;
  if (!work->printerName[0] && printerInfo->pPrinterName) {
    lstrcpynW(work->printerName, printerInfo->pPrinterName, kWorkNameChars);
    PrinterNameApplyShortServer(context->printerHandle, work->printerName, kWorkNameChars);
  }
  if (!work->driverName[0] && printerInfo->pDriverName)
    lstrcpynW(work->driverName, printerInfo->pDriverName, kWorkNameChars);
  if (!work->attributesKnown) {
    work->attributesKnown = 1;
    work->printerAttributes = printerInfo->Attributes;
  }
  // spoolerPrinterName keeps the record's name exactly as given. printerName has already been
  // handed to PrinterNameApplyShortServer after its copy.
  if (!work->spoolerPrinterName[0] && printerInfo->pPrinterName)
    lstrcpynW(work->spoolerPrinterName, printerInfo->pPrinterName, kWorkNameChars);
}

// When attributes are known, the answer comes from the cache alone. Otherwise level-2 info is
// fetched and every still-empty fact is cached. A failed fetch returns 0 and leaves
// attributesKnown clear, so the next call asks the spooler again.
int IsPrinterAttributeSet(DWORD mask, SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  if (work->attributesKnown) return (work->printerAttributes & mask) ? 1 : 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  if (!info) return 0;
  int set = (info->Attributes & mask) ? 1 : 0;
  // Attributes are set before CachePrinterFacts, whose attributesKnown check then leaves them as
  // they are.
  work->attributesKnown = 1;
  work->printerAttributes = info->Attributes;
  CachePrinterFacts(info, context);
  MemFree(info);
  return set;
}

int IsPrinterBidiEnabled(SettingsContext* context) {
  return IsPrinterAttributeSet(PRINTER_ATTRIBUTE_ENABLE_BIDI, context);
}

// This always asks the spooler, unlike IsPrinterConnection. CachePrinterFacts writes
// connectionState only while it is still 0, so an earlier state survives.
int QueryPrinterConnection(SettingsContext* context) {
  if (!context) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  if (!info) return 0;
  CachePrinterFacts(info, context);
  int connection = info->pServerName ? 1 : 0;
  MemFree(info);
  return connection;
}

// connectionState is 0 when unknown, 1 for a connection (the record has a server name) and 2 for a
// local printer. A failed fetch returns 0 and keeps state 0.
int IsPrinterConnection(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  if (work->connectionState == 1) return 1;
  if (work->connectionState == 2) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  if (!info) return 0;
  CachePrinterFacts(info, context);
  int connection = info->pServerName ? 1 : 0;
  work->connectionState = connection ? 1 : 2;
  MemFree(info);
  return connection;
}

int IsPrinterNameChanged(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  // Connections, printers with a ClientName and managed-server clients are never reported as
  // changed.
  if (!printerInfo || printerInfo->pServerName) return 0;
  if (PrinterHasClientName(printer)) return 0;
  if (IsManagedServerClient(printer, printerInfo->pPrinterName)) return 0;
  constexpr DWORD kChars = 261;  // 522 bytes
  auto* stored = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  if (!stored) return 0;
  // A stored name that is missing or unreadable counts as changed. A failed allocation returns 0
  // instead.
  int changed = 1;
  if (PrinterDataReadText(printer, u"ZELMPrinterName", stored, kChars) == ERROR_SUCCESS)
    changed = lstrcmpiW(stored, printerInfo->pPrinterName ? printerInfo->pPrinterName : u"") != 0 ? 1 : 0;
  MemFree(stored);
  return changed;
}
