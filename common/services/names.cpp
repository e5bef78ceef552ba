// Printer names and the driver directory from a handle or a record.
#include "services/names.h"

#include <cstring>
#include <string>

#include "services/memory.h"
#include "services/os_checks.h"
#include "services/paths.h"
#include "services/printer_data.h"
#include "services/spooler_query.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

// The value holds at most 260 bytes, that is 130 characters; one more, 131 in all, leaves room for
// a NUL.
constexpr DWORD kDsValueBytes = 260;
constexpr DWORD kDsValueChars = kDsValueBytes / sizeof(WCHAR) + 1;

// The printer's "DsSpooler" text value (260 bytes at most).
bool DsSpoolerText(HANDLE printer, const WCHAR* valueName, WCHAR* buffer) {
  // A value that is read but empty counts as absent, so no built name gets an empty part.
  return PrinterDataTextRead(printer, u"DsSpooler", valueName, buffer, kDsValueChars, kDsValueBytes) && buffer[0];
}

}  // namespace

void PrinterNameApplyShortServer(HANDLE printer, WCHAR* name, DWORD limit) {
  if (!name || limit == 0 || name[0] != u'\\' || name[1] != u'\\' || !IsVistaOrLater()) return;
  WCHAR server[kDsValueChars];
  WCHAR printerName[kDsValueChars];
  if (!DsSpoolerText(printer, u"shortServerName", server) || !DsSpoolerText(printer, u"printerName", printerName))
    return;
  std::u16string rewritten = std::u16string(u"\\\\") + server + u"\\" + printerName;
  // All or nothing: with limit 20, a result of 19 characters is copied with its NUL, and one of 20
  // leaves the name untouched.
  if (rewritten.size() < limit) std::memcpy(name, rewritten.c_str(), (rewritten.size() + 1) * sizeof(WCHAR));
}

WCHAR* PrinterNameGetByInfo(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo) {
  if (!buffer || size == 0 || !printerInfo || !printerInfo->pPrinterName) return buffer;
  // A name that does not fit with its NUL is not cut; the buffer keeps what it held.
  if (zwin_wcslen(printerInfo->pPrinterName) < size) {
    zwin_wcscpy(buffer, printerInfo->pPrinterName);
    PrinterNameApplyShortServer(printer, buffer, size);
  }
  return buffer;
}

WCHAR* PrinterNameGetByHandle(HANDLE printer, WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return buffer;
  // A failed query gives null, which both calls below accept.
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  PrinterNameGetByInfo(printer, buffer, size, info);
  MemFree(info);
  return buffer;
}

WCHAR* PrinterNameClientFormBuild(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo) {
  if (!buffer) return nullptr;
  PRINTER_INFO_2W* fetched = nullptr;
  // The record is fetched only when none is given; fetched marks the block to free on every
  // return.
  if (!printerInfo) printerInfo = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (!printerInfo || !printerInfo->pPrinterName) {
    MemFree(fetched);
    return nullptr;
  }
  const WCHAR* name = printerInfo->pPrinterName;
  if (IsVistaOrLater() && IsConnectionInfo(printerInfo) && TextStartsWithNoCase(name, u"\\\\CSR|")) {
    // The server follows the first '|' up to its first '\'.
    const WCHAR* server = zwin_wcschr(name, u'|') + 1;
    const WCHAR* end = zwin_wcschr(server, u'\\');
    // Without a '\' the server runs to the end of the name: "\\CSR|srv" gives "srv".
    std::u16string serverName(server, end ? static_cast<size_t>(end - server) : zwin_wcslen(server));
    WCHAR printerName[kDsValueChars];
    // Two leading backslashes and one middle backslash make the length server + printer + 3, which
    // must stay below size to leave room for the NUL.
    if (!serverName.empty() && DsSpoolerText(printer, u"printerName", printerName) &&
        serverName.size() + zwin_wcslen(printerName) + 3 < size) {
      CopyTextIfFits(buffer, size, u"\\\\" + serverName + u"\\" + printerName);
    }
  }
  MemFree(fetched);
  return buffer;
}

WCHAR* PrinterNameGetClientForm(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo) {
  if (!buffer || size == 0) return buffer;
  // Cleared first, so an empty buffer afterwards means the client form was not written.
  buffer[0] = 0;
  PrinterNameClientFormBuild(printer, buffer, size, printerInfo);
  // The fallback has only a caller's record to copy from, and lstrcpynW cuts the name to size - 1
  // characters.
  if (!buffer[0] && printerInfo && printerInfo->pPrinterName)
    lstrcpynW(buffer, printerInfo->pPrinterName, static_cast<int>(size));
  return buffer;
}

WCHAR* DriverDirGetByInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driverInfo) {
  if (!buffer) return nullptr;
  DRIVER_INFO_3W* fetched = nullptr;
  if (!driverInfo) driverInfo = fetched = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  buffer[0] = 0;
  if (driverInfo && driverInfo->pDriverPath && driverInfo->pDriverPath[0]) {
    // The path cut behind its last '\'.
    const WCHAR* path = driverInfo->pDriverPath;
    // For example, "C:\d\x.dll" gives "C:\d\".
    CopyTextIfFits(buffer, kPathChars, std::u16string(path, static_cast<size_t>(PathGetFileName(path) - path)));
  } else {
    WCHAR system[kPathChars];
    UINT length = GetSystemDirectoryW(system, kPathChars);
    // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is short, so
    // only a length below 260 is a whole path.
    if (length > 0 && length < kPathChars)
      CopyTextIfFits(buffer, kPathChars, std::u16string(system) + u"\\spool\\drivers\\w32x86\\2\\");
  }
  MemFree(fetched);
  return buffer;
}

WCHAR* DriverDirGetByHandle(HANDLE printer, WCHAR* buffer) { return DriverDirGetByInfo(printer, buffer, nullptr); }

WCHAR* DriverDirFilePathByHandle(HANDLE printer, WCHAR* buffer, const WCHAR* name) {
  if (!buffer) return buffer;
  DriverDirGetByHandle(printer, buffer);
  // Without a directory or a name, the result is the empty string, never a bare file name.
  if (!name || !buffer[0]) {
    buffer[0] = 0;
    return buffer;
  }
  return CopyTextIfFits(buffer, kPathChars, std::u16string(buffer) + name);
}
