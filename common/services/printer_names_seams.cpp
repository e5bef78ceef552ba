// Names the context needs before the paths and names services are built.
// Each is replaced by that work; see docs/seams.md.
#include <cstring>

#include "services/language.h"
#include "services/memory.h"
#include "services/printer_names.h"
#include "services/spooler_query.h"
#include "settings/context.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/text.h"

const WCHAR* DriverNameGet(SettingsContext* context) {
  // seam: DriverNameGet of the printer and driver names
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (!work->driverName[0]) {
    const PRINTER_INFO_2W* info = work->printerInfo;
    PRINTER_INFO_2W* fetched = nullptr;
    if (!info) info = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
    if (info && info->pDriverName) lstrcpynW(work->driverName, info->pDriverName, kWorkNameChars);
    MemFree(fetched);
  }
  if (!work->driverName[0] && context->profile && context->profile->fallbackDriverName)
    lstrcpynW(work->driverName, context->profile->fallbackDriverName, kWorkNameChars);
  return work->driverName;
}

const WCHAR* HelpLanguageCodeCopy(SettingsContext* context) {
  // seam: HelpLanguageCodeCopy of the printer and driver names (display-language copy)
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  const WCHAR* code = work->mode == 1 ? DriverHelpLanguageCode(context) : PrinterHelpLanguageCode(context);
  lstrcpynW(work->displayLanguage, code, static_cast<int>(sizeof(work->displayLanguage) / sizeof(WCHAR)));
  return work->displayLanguage;
}

void PrinterNameApplyShortServer(HANDLE, WCHAR*, DWORD) {
  // seam: the short-server rewrite of the printer and driver names leaves the name as read
}

void ResourceDllsFree(SettingsContext* context) {
  // seam: ResourceDllsFree of the resource libraries
  if (!context) return;
  if (context->resourceDll) FreeLibrary(context->resourceDll);
  if (context->secondResourceDll) FreeLibrary(context->secondResourceDll);
  context->resourceDll = nullptr;
  context->secondResourceDll = nullptr;
}

WCHAR* DriverDirGetByInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driverInfo) {
  // seam: DriverDirGetByInfo of the printer and driver names
  if (!buffer) return nullptr;
  constexpr size_t kChars = 260;
  DRIVER_INFO_3W* fetched = nullptr;
  if (!driverInfo) driverInfo = fetched = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  buffer[0] = 0;
  if (driverInfo && driverInfo->pDriverPath && driverInfo->pDriverPath[0]) {
    const WCHAR* path = driverInfo->pDriverPath;
    const WCHAR* slash = zwin_wcsrchr(path, u'\\');
    size_t keep = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (keep < kChars) {
      std::memcpy(buffer, path, keep * sizeof(WCHAR));
      buffer[keep] = 0;
    }
  } else {
    static const WCHAR kRest[] = u"\\spool\\drivers\\w32x86\\2\\";
    UINT length = GetSystemDirectoryW(buffer, static_cast<UINT>(kChars));
    if (length == 0 || length + sizeof(kRest) / sizeof(WCHAR) > kChars) {
      buffer[0] = 0;
    } else {
      std::memcpy(buffer + length, kRest, sizeof(kRest));
    }
  }
  MemFree(fetched);
  return buffer;
}

WCHAR* DriverDirGetByHandle(HANDLE printer, WCHAR* buffer) {
  // seam: DriverDirGetByHandle of the printer and driver names
  return DriverDirGetByInfo(printer, buffer, nullptr);
}
