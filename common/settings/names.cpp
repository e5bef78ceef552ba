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

// A path counts as absolute when PathHasDrive answers nonzero; every other path is joined to a
// folder.
bool IsAbsolute(const WCHAR* path) { return PathHasDrive(path) != 0; }

const ModelProfile* ProfileOf(const SettingsContext* context) {
  // Falls back to the template context's profile, so the handle and buffer forms, which pass null,
  // always read the template's profile. The result is null when neither has a profile.
  if (context && context->profile) return context->profile;
  const SettingsContext* base = GetTemplateContext();
  return base ? base->profile : nullptr;
}

// The context's printer record: the one given, the context's copy, else a
// fetched one (*fetched, freed by the caller).
const PRINTER_INFO_2W* PrinterRecord(SettingsContext* context, const PRINTER_INFO_2W* given,
                                     PRINTER_INFO_2W** fetched) {
  *fetched = nullptr;
  // Precondition: context and its work area are non-null, which every caller checks. Only a record
  // fetched here is returned through *fetched; the given record and the context's copy are never
  // handed over for freeing.
  if (given) return given;
  if (context->workArea->printerInfo) return context->workArea->printerInfo;
  *fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  return *fetched;
}

// Directory + name of a slot: the slot itself when absolute.
std::u16string DirectoryFile(const WCHAR* directory, const WCHAR* name) {
  // No separator is inserted, so the directory must already end with its backslash. An empty name
  // gives an empty string, and so does a relative name with an empty directory.
  if (!name || !name[0]) return std::u16string();
  if (IsAbsolute(name)) return name;
  if (!directory || !directory[0]) return std::u16string();
  return std::u16string(directory) + name;
}

// The settings ini in the folder the getter gives (empty without folder).
template <typename Getter>
std::u16string SettingsIniIn(const WCHAR* iniName, Getter getFolder) {
  // Unlike DirectoryFile, this inserts a backslash between folder and name; a getter answering 0
  // yields an empty path.
  if (!iniName || !iniName[0]) return std::u16string();
  if (IsAbsolute(iniName)) return iniName;
  WCHAR folder[kPathChars] = {};
  if (!getFolder(folder, kPathChars)) return std::u16string();
  return std::u16string(folder) + u"\\" + iniName;
}

}  // namespace

// ---------------------------------------------------------------------------
// Printer and driver names.

const WCHAR* PrinterNameGetWithInfo(SettingsContext* context, const PRINTER_INFO_2W* printerInfo) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  // The name is filled once. While the work-area buffer stays empty, every call asks again and may
  // fetch a printer record, which is freed right after.
  if (!work->printerName[0]) {
    PRINTER_INFO_2W* fetched = nullptr;
    CachePrinterFacts(PrinterRecord(context, printerInfo, &fetched), context);
    MemFree(fetched);
  }
  return work->printerName;
}

const WCHAR* PrinterNameGet(SettingsContext* context) { return PrinterNameGetWithInfo(context, nullptr); }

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

const WCHAR* PluginPrinterNameGet(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  // A cached client name wins. Without any printer record, the still-empty client buffer is
  // returned as it is, and the spooler name is not tried.
  if (work->clientPrinterName[0]) return work->clientPrinterName;
  PRINTER_INFO_2W* fetched = nullptr;
  const PRINTER_INFO_2W* record = PrinterRecord(context, nullptr, &fetched);
  if (!record) return work->clientPrinterName;
  PrinterNameClientFormBuild(context->printerHandle, work->clientPrinterName, kWorkNameChars, record);
  MemFree(fetched);
  // When no client form could be built, the spooler name answers instead. The client buffer stays
  // empty, so the next call builds again.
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
  // The profile's fallback name is copied only when the printer record gave none. It is then kept
  // like a printer-given name.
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
  // There is no context here, so the fallback comes from the template context's profile.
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
  // Per-user placement needs a terminal server and a context that is not being initialised; during
  // initialisation the data folder is used.
  bool perUser = IsTerminalServerForDriverCached(context->printerHandle, driverInfo) &&
                 !(work->creationKind & CTXK_INITIALISING);
  std::u16string path = SettingsIniIn(iniName, [&](WCHAR* folder, DWORD size) {
    // A failing per-user folder falls back to the data folder, which counts as found only when it
    // answers a positive value.
    if (perUser && UserDataFolderGetWithInfo(folder, size, context, printerInfo)) return 1;
    return DataFolderGetWithInfo(folder, size, context, printerInfo) > 0 ? 1 : 0;
  });
  CopyTextIfFits(work->settingsIniPath, kWorkPathChars, path);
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
  CopyTextIfFits(work->settingsIniPath, kWorkPathChars, path);
  return work->settingsIniPath;
}

int UserIniPathByInfo(WCHAR* buffer, int perUser, HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  if (!buffer) return 0;
  buffer[0] = 0;
  const ModelProfile* profile = ProfileOf(nullptr);
  std::u16string path = SettingsIniIn(profile ? profile->settingsIniName : nullptr, [&](WCHAR* folder, DWORD size) {
    // Only perUser 1 selects the per-user folder; any other value selects the data folder. Unlike
    // the context forms, a failing per-user folder has no fallback here.
    return perUser == 1 ? UserDataFolderGetByInfo(folder, size, printer, printerInfo)
                        : DataFolderGetByInfo(folder, size, printer, printerInfo);
  });
  CopyTextIfFits(buffer, kPathChars, path);
  // 1 exactly when something was copied into the buffer.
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
  CopyTextIfFits(buffer, kPathChars, path);
  return buffer[0] ? 1 : 0;
}

const WCHAR* DriverIniPathWithInfo(SettingsContext* context, const DRIVER_INFO_3W* driverInfo) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (!work->driverIniPath[0]) {
    const ModelProfile* profile = ProfileOf(context);
    const WCHAR* name = profile ? profile->driverIniName : nullptr;
    // The driver directory is asked for only when the name is relative; an absolute name is used
    // as it is.
    const WCHAR* directory = IsAbsolute(name) ? nullptr : DriverDirGetWithInfo(context, driverInfo);
    CopyTextIfFits(work->driverIniPath, kWorkPathChars, DirectoryFile(directory, name));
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
  // The directory buffer starts zeroed, so if the handle yields no directory, a relative name
  // gives an empty path.
  if (!IsAbsolute(name)) DriverDirGetByHandle(printer, directory);
  return CopyTextIfFits(buffer, kPathChars, DirectoryFile(directory, name));
}

const WCHAR* InstallIniPath(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  if (!work->installIniPath[0]) {
    const ModelProfile* profile = ProfileOf(context);
    const WCHAR* name = profile ? profile->installIniName : nullptr;
    const WCHAR* directory = IsAbsolute(name) ? nullptr : DriverDirGet(context);
    CopyTextIfFits(work->installIniPath, kWorkPathChars, DirectoryFile(directory, name));
  }
  return work->installIniPath;
}

const WCHAR* DriverDirGetWithInfo(SettingsContext* context, const DRIVER_INFO_3W* driverInfo) {
  if (!context || !context->workArea) return nullptr;
  // The answer is written into the work area's driverDir buffer on each call.
  return DriverDirGetByInfo(context->printerHandle, context->workArea->driverDir, driverInfo);
}

const WCHAR* DriverDirGet(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  return DriverDirGetWithInfo(context, context->workArea->driverInfo);
}

const WCHAR* DriverDirFilePath(SettingsContext* context, const WCHAR* name) {
  // DriverDirGet hands back the work-area buffer itself, so the joined path is built from a copy
  // before being written over that same buffer.
  WCHAR* directory = const_cast<WCHAR*>(DriverDirGet(context));
  if (!directory) return nullptr;
  if (!name || !directory[0]) {
    // A null name or an empty directory leaves the buffer empty and returns it.
    directory[0] = 0;
    return directory;
  }
  return CopyTextIfFits(directory, kWorkPathChars, std::u16string(directory) + name);
}

// ---------------------------------------------------------------------------
// Languages.

const WCHAR* HelpLanguageCodeCopy(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  // Work-area mode 1 takes the driver's help language; any other mode takes the printer's.
  const WCHAR* code = work->mode == 1 ? DriverHelpLanguageCode(context) : PrinterHelpLanguageCode(context);
  lstrcpynW(work->displayLanguage, code, static_cast<int>(sizeof(work->displayLanguage) / sizeof(WCHAR)));
  return work->displayLanguage;
}
