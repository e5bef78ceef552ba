// The printer facts a context keeps: connection state, attributes, names.
// The spooler queries themselves are in services/spooler_query.h.
#pragma once

#include "model/model_db.h"
#include "services/spooler_query.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// Fills the facts of the context that are still empty from the record;
// nothing when either is null.
void CachePrinterFacts(const PRINTER_INFO_2W* printerInfo, SettingsContext* context);
int IsPrinterAttributeSet(DWORD mask, SettingsContext* context);
int IsPrinterBidiEnabled(SettingsContext* context);
int IsPrinterConnection(SettingsContext* context);
int QueryPrinterConnection(SettingsContext* context);
// 1 when a local printer's name no longer matches printer data
// "ZELMPrinterName" (missing, or different without regard to case).
int IsPrinterNameChanged(HANDLE printer, const PRINTER_INFO_2W* printerInfo);
