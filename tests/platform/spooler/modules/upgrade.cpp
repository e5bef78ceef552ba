// A configuration file whose upgrade call writes one value through a printer
// handle, as a driver's DrvUpgradePrinter writes its settings.
#include "zwin/printui.h"
#include "zwin/spooler.h"

extern "C" __attribute__((visibility("default"))) BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (level != 1 || !OpenPrinterW(upgrade->pPrinterName, &h, &defaults)) return FALSE;
  DWORD value = 1;
  const DWORD written = SetPrinterDataW(h, const_cast<LPWSTR>(u"Upgraded"), REG_DWORD,
                                        reinterpret_cast<LPBYTE>(&value), sizeof value);
  ClosePrinter(h);
  return written == ERROR_SUCCESS;
}
