// Spooler queries: two-call fetches into library blocks, what a handle or a
// record says about the printer, printer data read as text.
#include "services/spooler_query.h"

#include <cstring>

#include "services/memory.h"
#include "zwin/kernel.h"

void* GetPrinterInfoAlloc(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  // The first call passes no buffer and only asks for the size. Success, any error other than
  // ERROR_INSUFFICIENT_BUFFER, or a zero size all mean there is nothing to fetch, so the result is
  // null.
  if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  void* block = MemAlloc(needed);
  if (!block) return nullptr;
  // The second call fills a block of exactly the reported size. A failing second call frees the
  // block, so no path that returns null keeps it.
  if (!GetPrinterW(printer, level, static_cast<BYTE*>(block), needed, &needed)) {
    MemFree(block);
    return nullptr;
  }
  return block;
}

void* GetDriverInfoAlloc(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  // This uses the same two-call pattern as GetPrinterInfoAlloc. The null environment asks for the
  // driver of this machine's environment.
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

int IsConnectionHandle(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  // A record that cannot be fetched counts as no connection, so IsLocalPrinterHandle then answers
  // local.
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
  // One character is held back so a terminator always fits: chars 5 gives the spooler 8 bytes and
  // leaves buffer[4] for the zero.
  DWORD bytes = (chars - 1) * sizeof(WCHAR);
  DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, reinterpret_cast<BYTE*>(buffer), bytes,
                                &needed);
  // On any failure the first unit is cleared again, so the caller always sees an empty text.
  if (error != ERROR_SUCCESS) {
    buffer[0] = 0;
    return error;
  }
  // The stored text need not carry its terminator.
  buffer[(needed < bytes ? needed : bytes) / sizeof(WCHAR)] = 0;
  return ERROR_SUCCESS;
}

int IsAdminChangeSet(HANDLE printer, DWORD* value) {
  if (!value) return 0;
  DWORD type = 0, needed = 0, read = 0;
  // Any read error returns 0 and leaves *value as the caller had it.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"AdminChange"), &type, reinterpret_cast<BYTE*>(&read),
                      sizeof(read), &needed) != ERROR_SUCCESS)
    return 0;
  *value = read;
  return read != 0 ? 1 : 0;
}
