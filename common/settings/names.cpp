// Printer, driver and path names and the context's language codes.
#include "settings/names.h"

#include <cstring>
#include <string>

#include "settings/data_folders.h"
#include "settings/driver_values.h"
#include "settings/language.h"
#include "services/memory.h"
#include "settings/os_checks.h"
#include "settings/paths.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "zwin/kernel.h"
#include "zwin/text.h"
#include "services/path_ini.h"

namespace {

constexpr DWORD kDsValueBytes = 260;
constexpr DWORD kDsValueChars = kDsValueBytes / sizeof(WCHAR) + 1;

bool StartsWithNoCase(const WCHAR* text, const WCHAR* prefix) {
  size_t length = zwin_wcslen(prefix);
  return zwin_wcsnlen(text, length) == length && zwin_wcsnicmp(text, prefix, length) == 0;
}

bool IsAbsolute(const WCHAR* path) { return PathHasDrive(path) != 0; }

// Copies the text when it fits size characters with its NUL; else empties.
WCHAR* Put(WCHAR* buffer, size_t size, const std::u16string& text) {
  if (text.size() + 1 > size) {
    buffer[0] = 0;
  } else {
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  }
  return buffer;
}

const ModelProfile* ProfileOf(const SettingsContext* context) {
  if (context && context->profile) return context->profile;
  const SettingsContext* base = GetTemplateContext();
  return base ? base->profile : nullptr;
}

// The context's printer record: the one given, the context's copy, else a
// fetched one (*fetched, freed by the caller).
const PRINTER_INFO_2W* PrinterRecord(SettingsContext* context, const PRINTER_INFO_2W* given,
                                     PRINTER_INFO_2W** fetched) {
  *fetched = nullptr;
  if (given) return given;
  if (context->workArea->printerInfo) return context->workArea->printerInfo;
  *fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  return *fetched;
}

// The printer's "DsSpooler" text value (260 bytes at most).
bool DsSpoolerText(HANDLE printer, const WCHAR* valueName, WCHAR* buffer) {
  return PrinterDataTextRead(printer, u"DsSpooler", valueName, buffer, kDsValueChars, kDsValueBytes) && buffer[0];
}

// Directory + name of a slot: the slot itself when absolute.
std::u16string DirectoryFile(const WCHAR* directory, const WCHAR* name) {
  if (!name || !name[0]) return std::u16string();
  if (IsAbsolute(name)) return name;
  if (!directory || !directory[0]) return std::u16string();
  return std::u16string(directory) + name;
}

// The settings ini in the folder the getter gives (empty without folder).
template <typename Getter>
std::u16string SettingsIniIn(const WCHAR* iniName, Getter getFolder) {
  if (!iniName || !iniName[0]) return std::u16string();
  if (IsAbsolute(iniName)) return iniName;
  WCHAR folder[kPathChars] = {};
  if (!getFolder(folder, kPathChars)) return std::u16string();
  return std::u16string(folder) + u"\\" + iniName;
}

}  // namespace

// ---------------------------------------------------------------------------
// Printer and driver names.

void PrinterNameApplyShortServer(HANDLE printer, WCHAR* name, DWORD limit) {
  if (!name || limit == 0 || name[0] != u'\\' || name[1] != u'\\' || !IsVistaOrLater()) return;
  WCHAR server[kDsValueChars];
  WCHAR printerName[kDsValueChars];
  if (!DsSpoolerText(printer, u"shortServerName", server) || !DsSpoolerText(printer, u"printerName", printerName))
    return;
  std::u16string rewritten = std::u16string(u"\\\\") + server + u"\\" + printerName;
  if (rewritten.size() < limit) std::memcpy(name, rewritten.c_str(), (rewritten.size() + 1) * sizeof(WCHAR));
}

const WCHAR* PrinterNameGetWithInfo(SettingsContext* context, const PRINTER_INFO_2W* printerInfo) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (!work->printerName[0]) {
    PRINTER_INFO_2W* fetched = nullptr;
    CachePrinterFacts(PrinterRecord(context, printerInfo, &fetched), context);
    MemFree(fetched);
  }
  return work->printerName;
}

const WCHAR* PrinterNameGet(SettingsContext* context) { return PrinterNameGetWithInfo(context, nullptr); }

WCHAR* PrinterNameGetByInfo(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo) {
  if (!buffer || size == 0 || !printerInfo || !printerInfo->pPrinterName) return buffer;
  if (zwin_wcslen(printerInfo->pPrinterName) < size) {
    zwin_wcscpy(buffer, printerInfo->pPrinterName);
    PrinterNameApplyShortServer(printer, buffer, size);
  }
  return buffer;
}

WCHAR* PrinterNameGetByHandle(HANDLE printer, WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return buffer;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  PrinterNameGetByInfo(printer, buffer, size, info);
  MemFree(info);
  return buffer;
}

const WCHAR* SpoolerPrinterNameGet(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (!work->spoolerPrinterName[0]) {
    PRINTER_INFO_2W* fetched = nullptr;
    CachePrinterFacts(PrinterRecord(context, nullptr, &fetched), context);
    MemFree(fetched);
  }
  return work->spoolerPrinterName;
}

WCHAR* PrinterNameClientFormBuild(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo) {
  if (!buffer) return nullptr;
  PRINTER_INFO_2W* fetched = nullptr;
  if (!printerInfo) printerInfo = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (!printerInfo || !printerInfo->pPrinterName) {
    MemFree(fetched);
    return nullptr;
  }
  const WCHAR* name = printerInfo->pPrinterName;
  if (IsVistaOrLater() && IsConnectionInfo(printerInfo) && StartsWithNoCase(name, u"\\\\CSR|")) {
    // The server follows the first '|' up to its first '\'.
    const WCHAR* server = zwin_wcschr(name, u'|') + 1;
    const WCHAR* end = zwin_wcschr(server, u'\\');
    std::u16string serverName(server, end ? static_cast<size_t>(end - server) : zwin_wcslen(server));
    WCHAR printerName[kDsValueChars];
    if (!serverName.empty() && DsSpoolerText(printer, u"printerName", printerName) &&
        serverName.size() + zwin_wcslen(printerName) + 3 < size) {
      Put(buffer, size, u"\\\\" + serverName + u"\\" + printerName);
    }
  }
  MemFree(fetched);
  return buffer;
}

WCHAR* PrinterNameGetClientForm(HANDLE printer, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = 0;
  PrinterNameClientFormBuild(printer, buffer, size, printerInfo);
  if (!buffer[0] && printerInfo && printerInfo->pPrinterName)
    lstrcpynW(buffer, printerInfo->pPrinterName, static_cast<int>(size));
  return buffer;
}

const WCHAR* PluginPrinterNameGet(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (work->clientPrinterName[0]) return work->clientPrinterName;
  PRINTER_INFO_2W* fetched = nullptr;
  const PRINTER_INFO_2W* record = PrinterRecord(context, nullptr, &fetched);
  if (!record) return work->clientPrinterName;
  PrinterNameClientFormBuild(context->printerHandle, work->clientPrinterName, kWorkNameChars, record);
  MemFree(fetched);
  if (work->clientPrinterName[0]) return work->clientPrinterName;
  return SpoolerPrinterNameGet(context);
}

const WCHAR* DriverNameGet(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (!work->driverName[0]) {
    PRINTER_INFO_2W* fetched = nullptr;
    const PRINTER_INFO_2W* record = PrinterRecord(context, nullptr, &fetched);
    if (record && record->pDriverName) lstrcpynW(work->driverName, record->pDriverName, kWorkNameChars);
    MemFree(fetched);
  }
  const ModelProfile* profile = ProfileOf(context);
  if (!work->driverName[0] && profile && profile->fallbackDriverName)
    lstrcpynW(work->driverName, profile->fallbackDriverName, kWorkNameChars);
  return work->driverName;
}

WCHAR* DriverNameGetByHandle(HANDLE printer, WCHAR* buffer) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (info && info->pDriverName) lstrcpynW(buffer, info->pDriverName, kPathChars);
  MemFree(info);
  const ModelProfile* profile = ProfileOf(nullptr);
  if (!buffer[0] && profile && profile->fallbackDriverName) lstrcpynW(buffer, profile->fallbackDriverName, kPathChars);
  return buffer;
}

// ---------------------------------------------------------------------------
// Paths.

const WCHAR* UserIniPathWithInfo(SettingsContext* context, const PRINTER_INFO_2W* printerInfo,
                                 const DRIVER_INFO_3W* driverInfo) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (work->settingsIniPath[0]) return work->settingsIniPath;
  const WCHAR* iniName = ProfileOf(context) ? ProfileOf(context)->settingsIniName : nullptr;
  bool perUser = IsTerminalServerForDriverCached(context->printerHandle, driverInfo) &&
                 !(work->creationKind & CTXK_INITIALISING);
  std::u16string path = SettingsIniIn(iniName, [&](WCHAR* folder, DWORD size) {
    if (perUser && UserDataFolderGetWithInfo(folder, size, context, printerInfo)) return 1;
    return DataFolderGetWithInfo(folder, size, context, printerInfo) > 0 ? 1 : 0;
  });
  Put(work->settingsIniPath, kWorkPathChars, path);
  return work->settingsIniPath;
}

const WCHAR* UserIniPath(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (work->settingsIniPath[0]) return work->settingsIniPath;
  const WCHAR* iniName = ProfileOf(context) ? ProfileOf(context)->settingsIniName : nullptr;
  bool perUser = IsTerminalServerCached(context->printerHandle) && !(work->creationKind & CTXK_INITIALISING);
  std::u16string path = SettingsIniIn(iniName, [&](WCHAR* folder, DWORD size) {
    if (perUser && UserDataFolderGet(folder, size, context)) return 1;
    return DataFolderGet(folder, size, context) > 0 ? 1 : 0;
  });
  Put(work->settingsIniPath, kWorkPathChars, path);
  return work->settingsIniPath;
}

int UserIniPathByInfo(WCHAR* buffer, int perUser, HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  if (!buffer) return 0;
  buffer[0] = 0;
  const ModelProfile* profile = ProfileOf(nullptr);
  std::u16string path = SettingsIniIn(profile ? profile->settingsIniName : nullptr, [&](WCHAR* folder, DWORD size) {
    return perUser == 1 ? UserDataFolderGetByInfo(folder, size, printer, printerInfo)
                        : DataFolderGetByInfo(folder, size, printer, printerInfo);
  });
  Put(buffer, kPathChars, path);
  return buffer[0] ? 1 : 0;
}

int UserIniPathByHandle(WCHAR* buffer, int perUser, HANDLE printer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  const ModelProfile* profile = ProfileOf(nullptr);
  std::u16string path = SettingsIniIn(profile ? profile->settingsIniName : nullptr, [&](WCHAR* folder, DWORD size) {
    return perUser == 1 ? UserDataFolderGetByHandle(folder, size, printer)
                        : DataFolderGetByHandle(folder, size, printer);
  });
  Put(buffer, kPathChars, path);
  return buffer[0] ? 1 : 0;
}

const WCHAR* DriverIniPathWithInfo(SettingsContext* context, const DRIVER_INFO_3W* driverInfo) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (!work->driverIniPath[0]) {
    const ModelProfile* profile = ProfileOf(context);
    const WCHAR* name = profile ? profile->driverIniName : nullptr;
    const WCHAR* directory = IsAbsolute(name) ? nullptr : DriverDirGetWithInfo(context, driverInfo);
    Put(work->driverIniPath, kWorkPathChars, DirectoryFile(directory, name));
  }
  return work->driverIniPath;
}

const WCHAR* DriverIniPath(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  return DriverIniPathWithInfo(context, context->workArea->driverInfo);
}

WCHAR* DriverIniPathByHandle(HANDLE printer, WCHAR* buffer) {
  if (!buffer) return buffer;
  const ModelProfile* profile = ProfileOf(nullptr);
  const WCHAR* name = profile ? profile->driverIniName : nullptr;
  WCHAR directory[kPathChars] = {};
  if (!IsAbsolute(name)) DriverDirGetByHandle(printer, directory);
  return Put(buffer, kPathChars, DirectoryFile(directory, name));
}

const WCHAR* InstallIniPath(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (!work->installIniPath[0]) {
    const ModelProfile* profile = ProfileOf(context);
    const WCHAR* name = profile ? profile->installIniName : nullptr;
    const WCHAR* directory = IsAbsolute(name) ? nullptr : DriverDirGet(context);
    Put(work->installIniPath, kWorkPathChars, DirectoryFile(directory, name));
  }
  return work->installIniPath;
}

WCHAR* DriverDirGetByInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driverInfo) {
  if (!buffer) return nullptr;
  DRIVER_INFO_3W* fetched = nullptr;
  if (!driverInfo) driverInfo = fetched = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  buffer[0] = 0;
  if (driverInfo && driverInfo->pDriverPath && driverInfo->pDriverPath[0]) {
    // The path cut behind its last '\'.
    const WCHAR* path = driverInfo->pDriverPath;
    Put(buffer, kPathChars, std::u16string(path, static_cast<size_t>(PathGetFileName(path) - path)));
  } else {
    WCHAR system[kPathChars];
    UINT length = GetSystemDirectoryW(system, kPathChars);
    if (length > 0 && length < kPathChars)
      Put(buffer, kPathChars, std::u16string(system) + u"\\spool\\drivers\\w32x86\\2\\");
  }
  MemFree(fetched);
  return buffer;
}

WCHAR* DriverDirGetByHandle(HANDLE printer, WCHAR* buffer) { return DriverDirGetByInfo(printer, buffer, nullptr); }

const WCHAR* DriverDirGetWithInfo(SettingsContext* context, const DRIVER_INFO_3W* driverInfo) {
  if (!context || !context->workArea) return nullptr;
  return DriverDirGetByInfo(context->printerHandle, context->workArea->driverDir, driverInfo);
}

const WCHAR* DriverDirGet(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  return DriverDirGetWithInfo(context, context->workArea->driverInfo);
}

const WCHAR* DriverDirFilePath(SettingsContext* context, const WCHAR* name) {
  WCHAR* directory = const_cast<WCHAR*>(DriverDirGet(context));
  if (!directory) return nullptr;
  if (!name || !directory[0]) {
    directory[0] = 0;
    return directory;
  }
  return Put(directory, kWorkPathChars, std::u16string(directory) + name);
}

WCHAR* DriverDirFilePathByHandle(HANDLE printer, WCHAR* buffer, const WCHAR* name) {
  if (!buffer) return buffer;
  DriverDirGetByHandle(printer, buffer);
  if (!name || !buffer[0]) {
    buffer[0] = 0;
    return buffer;
  }
  return Put(buffer, kPathChars, std::u16string(buffer) + name);
}

// ---------------------------------------------------------------------------
// Languages.

const WCHAR* HelpLanguageCodeCopy(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  const WCHAR* code = work->mode == 1 ? DriverHelpLanguageCode(context) : PrinterHelpLanguageCode(context);
  lstrcpynW(work->displayLanguage, code, static_cast<int>(sizeof(work->displayLanguage) / sizeof(WCHAR)));
  return work->displayLanguage;
}
