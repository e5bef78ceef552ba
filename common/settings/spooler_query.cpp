// Spooler queries and the printer facts of a context.
#include "settings/spooler_query.h"

#include <cstring>

#include "services/memory.h"
#include "settings/printer_names.h"
#include "settings/settings_hooks.h"
#include "settings/setup_services.h"
#include "settings/context.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

void* GetPrinterInfoAlloc(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  void* block = MemAlloc(needed);
  if (!block) return nullptr;
  if (!GetPrinterW(printer, level, static_cast<BYTE*>(block), needed, &needed)) {
    MemFree(block);
    return nullptr;
  }
  return block;
}

void* GetDriverInfoAlloc(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed == 0)
    return nullptr;
  void* block = MemAlloc(needed);
  if (!block) return nullptr;
  if (!GetPrinterDriverW(printer, nullptr, level, static_cast<BYTE*>(block), needed, &needed)) {
    MemFree(block);
    return nullptr;
  }
  return block;
}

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
  if (!work->spoolerPrinterName[0] && printerInfo->pPrinterName)
    lstrcpynW(work->spoolerPrinterName, printerInfo->pPrinterName, kWorkNameChars);
}

int IsPrinterAttributeSet(DWORD mask, SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  if (work->attributesKnown) return (work->printerAttributes & mask) ? 1 : 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  if (!info) return 0;
  int set = (info->Attributes & mask) ? 1 : 0;
  work->attributesKnown = 1;
  work->printerAttributes = info->Attributes;
  CachePrinterFacts(info, context);
  MemFree(info);
  return set;
}

int IsPrinterBidiEnabled(SettingsContext* context) {
  return IsPrinterAttributeSet(PRINTER_ATTRIBUTE_ENABLE_BIDI, context);
}

int QueryPrinterConnection(SettingsContext* context) {
  if (!context) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  if (!info) return 0;
  CachePrinterFacts(info, context);
  int connection = info->pServerName ? 1 : 0;
  MemFree(info);
  return connection;
}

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

int IsConnectionHandle(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (!info) return 0;
  int connection = info->pServerName ? 1 : 0;
  MemFree(info);
  return connection;
}

int IsLocalPrinterHandle(HANDLE printer) { return IsConnectionHandle(printer) ? 0 : 1; }

int IsConnectionInfo(const PRINTER_INFO_2W* printerInfo) {
  return printerInfo && printerInfo->pServerName ? 1 : 0;
}

int IsLocalPrinterInfo(const PRINTER_INFO_2W* printerInfo) { return IsConnectionInfo(printerInfo) ? 0 : 1; }

DWORD PrinterDataReadText(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD chars) {
  if (!buffer || chars == 0) return ERROR_INVALID_PARAMETER;
  std::memset(buffer, 0, chars * sizeof(WCHAR));
  if (chars < 2) return ERROR_INSUFFICIENT_BUFFER;
  DWORD type = 0, needed = 0;
  DWORD bytes = (chars - 1) * sizeof(WCHAR);
  DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, reinterpret_cast<BYTE*>(buffer), bytes,
                                &needed);
  if (error != ERROR_SUCCESS) {
    buffer[0] = 0;
    return error;
  }
  // The stored text need not carry its terminator.
  buffer[(needed < bytes ? needed : bytes) / sizeof(WCHAR)] = 0;
  return ERROR_SUCCESS;
}

int IsPrinterNameChanged(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  if (!printerInfo || printerInfo->pServerName) return 0;
  if (PrinterHasClientName(printer)) return 0;
  if (up::IsManagedServerClient(printer, printerInfo->pPrinterName)) return 0;
  constexpr DWORD kChars = 261;  // 522 bytes
  auto* stored = static_cast<WCHAR*>(MemAlloc(kChars * sizeof(WCHAR)));
  if (!stored) return 0;
  int changed = 1;
  if (PrinterDataReadText(printer, u"ZELMPrinterName", stored, kChars) == ERROR_SUCCESS)
    changed = lstrcmpiW(stored, printerInfo->pPrinterName ? printerInfo->pPrinterName : u"") != 0 ? 1 : 0;
  MemFree(stored);
  return changed;
}

int IsAdminChangeSet(HANDLE printer, DWORD* value) {
  if (!value) return 0;
  DWORD type = 0, needed = 0, read = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"AdminChange"), &type, reinterpret_cast<BYTE*>(&read),
                      sizeof(read), &needed) != ERROR_SUCCESS)
    return 0;
  *value = read;
  return read != 0 ? 1 : 0;
}
