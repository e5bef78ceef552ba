// The calls that reach a printer driver's configuration file, SetPrinterW
// level 7, and the record of spooler calls the tests read.
#include <cstdio>
#include <mutex>

#include "internal/spooler_calls.h"
#include "registry/guard.h"
#include "spooler/store.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/printui.h"
#include "zwin/sheets.h"
#include "zwin/ustring.h"

namespace {

// Shared call record: RecordSpoolerCall appends to it, SpoolerCalls copies it and
// ResetSpoolerCalls clears it, all under its own mutex. refusedAccess is the mask that
// OpenPrinterW compares each request against. Zero refuses nothing, because OpenPrinterW only
// refuses a nonzero mask that matches exactly.
struct CallLog {
  std::mutex lock;
  std::vector<std::string> calls;
  ACCESS_MASK refusedAccess = 0;
};
CallLog& Log() {
  static CallLog* log = new CallLog();  // never destroyed: modules may record at exit
  return *log;
}

// The printer's configuration file, loaded; null with the error set.
HMODULE LoadConfigFile(HANDLE printer) {
  DWORD needed = 0;
  // The first call passes no buffer and a zero size, so it only reports the size of the level 2
  // block in needed. A needed of zero means the query itself failed, and its error is left as set.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  std::vector<BYTE> block(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed)) return nullptr;
  // The block starts with the DRIVER_INFO_2W record and holds the strings it points to.
  // pConfigFile therefore stays valid only while block lives, which is long enough for the
  // LoadLibraryW call below.
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(block.data());
  if (!info->pConfigFile || !*info->pConfigFile) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryW(info->pConfigFile);
}

template <typename F>
F ExportOf(HMODULE module, const char* name) {
  // GetProcAddress's result is cast through a plain function pointer type before the cast to F. A
  // missing export comes back as a null F.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

namespace zwin_internal {

void RecordSpoolerCall(const std::string& text) {
  CallLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  log.calls.push_back(text);
}

ACCESS_MASK RefusedOpenPrinterAccess() {
  CallLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  return log.refusedAccess;
}

}  // namespace zwin_internal

ZWINAPI LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                                 DEVMODEW* pDevModeInput, DWORD fMode) {
  return zwin_internal::GuardFailure([&]() -> LONG {
    // The configuration module is loaded for this one call and freed on every path once the
    // provider has run. A printer without a driver or a config file ends the call with -1.
    HMODULE module = LoadConfigFile(hPrinter);
    if (!module) return -1;
    auto provider = ExportOf<PFNPROPSHEETUI>(module, "DrvDocumentPropertySheets");
    LONG result = -1;
    if (provider) {
      DOCUMENTPROPERTYHEADER header = {};
      header.cbSize = sizeof(header);
      header.hPrinter = hPrinter;
      header.pszPrinterName = pDeviceName;
      header.pdmIn = pDevModeInput;
      header.pdmOut = pDevModeOutput;
      header.fMode = fMode;
      // With fMode zero or no output block, this is the size query. A positive provider result
      // turns into header.cbOut, the device mode size the caller must allocate. A zero or negative
      // result is passed back unchanged.
      if (fMode == 0 || !pDevModeOutput) {
        LONG r = provider(nullptr, reinterpret_cast<LPARAM>(&header));
        result = r > 0 ? static_cast<LONG>(header.cbOut) : r;
      } else if (fMode & DM_PROMPT) {
        HMODULE ui = LoadLibraryW(u"compstui.dll");
        auto common = ui ? ExportOf<PFN_CommonPropertySheetUIW>(ui, "CommonPropertySheetUIW") : nullptr;
        if (common) {
          DWORD word = CPSUI_CANCEL;
          LONG r = common(hWnd, provider, reinterpret_cast<LPARAM>(&header), &word);
          // A negative sheet result is passed through. Otherwise only a CPSUI_OK choice maps to
          // IDOK, and anything else maps to IDCANCEL.
          result = r < 0 ? r : (word == CPSUI_OK ? IDOK : IDCANCEL);
        }
        if (ui) FreeLibrary(ui);
      } else {
        LONG r = provider(nullptr, reinterpret_cast<LPARAM>(&header));
        result = r > 0 ? IDOK : (r == 0 ? IDCANCEL : r);
      }
    }
    FreeLibrary(module);
    return result;
  });
}

ZWINAPI BOOL PrinterPropertiesW(HWND hWnd, HANDLE hPrinter) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    HMODULE module = LoadConfigFile(hPrinter);
    if (!module) return FALSE;
    auto properties = ExportOf<PFN_PrinterProperties>(module, "PrinterProperties");
    // The driver's BOOL result is normalised to TRUE or FALSE. A config file without this export
    // also gives FALSE.
    BOOL result = properties ? (properties(hWnd, hPrinter) ? TRUE : FALSE) : FALSE;
    FreeLibrary(module);
    return result;
  });
}

ZWINAPI int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                const DEVMODEW* pDevMode) {
  return zwin_internal::GuardFailure([&]() -> int {
    (void)pPort;
    if (!pDevice) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return -1;
    }
    // The name is copied because OpenPrinterW and the driver entry point take a non-const string.
    std::u16string name(pDevice);
    HANDLE printer = nullptr;
    // Only PRINTER_ACCESS_USE is asked for. PRINTER_READ includes it, so Grant allows it for
    // administrators and ordinary profiles alike.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &printer, &defaults)) return -1;
    int result = -1;
    if (HMODULE module = LoadConfigFile(printer)) {
      if (auto caps = ExportOf<PFN_DrvDeviceCapabilities>(module, "DrvDeviceCapabilities"))
        result = static_cast<int>(caps(printer, name.data(), fwCapability, pOutput, const_cast<DEVMODEW*>(pDevMode)));
      FreeLibrary(module);
    }
    // The printer is closed after the module is freed. result stays -1 when no module or no
    // DrvDeviceCapabilities export was found.
    ClosePrinter(printer);
    return result;
  });
}

// The handle is checked before the level, so a bad handle reports its own error first. Only level
// 7 is accepted, and Command is ignored. Nothing is stored: the call is only recorded, as
// "SetPrinterW 7 " followed by the decimal dwAction.
ZWINAPI BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return zwin_internal::GuardFailure([&]() -> BOOL {
    (void)Command;
    std::u16string id;
    ACCESS_MASK granted = 0;
    DWORD e = zwin_internal::spooler::PrinterHandleInfo(hPrinter, &id, &granted);
    if (e != ERROR_SUCCESS) {
      SetLastError(e);
      return FALSE;
    }
    if (Level != 7) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!pPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_7W*>(pPrinter);
    // 48 bytes hold the fixed prefix plus the ten digits of the largest DWORD.
    char text[48];
    std::snprintf(text, sizeof(text), "SetPrinterW 7 %u", static_cast<unsigned>(info->dwAction));
    zwin_internal::RecordSpoolerCall(text);
    return TRUE;
  });
}

namespace zwin::test {

// Returns a copy, so callers can read it while other threads keep recording.
std::vector<std::string> SpoolerCalls() {
  CallLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  return log.calls;
}

void ResetSpoolerCalls() {
  CallLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  log.calls.clear();
}

// Pass zero to stop refusing OpenPrinterW requests.
void RefuseOpenPrinterAccess(ACCESS_MASK mask) {
  CallLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  log.refusedAccess = mask;
}

}  // namespace zwin::test
