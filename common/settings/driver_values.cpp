// The driver's own printer-data values, its registry values, the folder kept
// in printer data, the printer's default device mode and the wrappers.
#include "settings/driver_values.h"

#include <cstring>
#include <string>
#include <vector>

#include "settings/data_folders.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/devmode_build.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "settings/paths.h"
#include "services/registry_read.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/registry.h"
#include "zwin/text.h"

namespace {

const WCHAR* const kPrintLogKey = u"Software\\QUELT\\PrintLog";
const WCHAR* const kCustomSetupKey = u"Software\\QUELT\\ZelmDrvCustomSetup";
const WCHAR* const kJobBinderKey = u"Software\\QUELT\\Fundrix\\JobBinder";
const WCHAR* const kPreviewKey = u"Software\\QUELT\\Fundrix\\Preview";

constexpr DWORD kValueBytes = 520;  // a 260-character text read from the stores
constexpr DWORD kValueChars = kValueBytes / sizeof(WCHAR) + 1;

// The byte count includes the terminating NUL, unlike the two profile names in
// DrvWriteDriverFileNames. For example, "abc" is written as (3 + 1) * 2 = 8 bytes.
int WriteText(HANDLE printer, const WCHAR* valueName, const WCHAR* text) {
  DWORD bytes = static_cast<DWORD>((zwin_wcslen(text) + 1) * sizeof(WCHAR));
  return PrinterDataSetString(printer, text, bytes, valueName);
}

// The file-name part of a path of the context's driver record.
int DriverRecordFileName(WCHAR* buffer, DWORD chars, SettingsContext* context, bool helpFile) {
  // A null buffer or zero size returns before anything is touched. Otherwise the buffer is emptied
  // first, so every later failure leaves an empty string rather than old text.
  if (!buffer || chars == 0 || !context) return 0;
  buffer[0] = 0;
  auto* info = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(context->printerHandle, 3));
  int result = 0;
  const WCHAR* path = info ? (helpFile ? info->pHelpFile : info->pDriverPath) : nullptr;
  const WCHAR* slash = path ? zwin_wcsrchr(path, u'\\') : nullptr;
  // The name is copied only when its length is strictly below chars, so it fits with its NUL. A
  // path with no backslash gives 0. For example, "C:\drv\ab.dll" with chars 8 yields "ab.dll",
  // since 6 is below 8.
  if (slash && zwin_wcslen(slash + 1) < chars) {
    lstrcpynW(buffer, slash + 1, static_cast<int>(chars));
    result = 1;
  }
  MemFree(info);
  return result;
}

// True when FindFirstFileW finds any entry matching the path. The search handle is closed at once
// because only presence matters.
bool FolderExists(const std::u16string& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Folders of the system drive's root that belong to the system: the spooler
// makes no data folder in them, whatever a server's printer data says.
const WCHAR* const kSystemFolders[] = {
    u"Windows",  u"Program Files", u"Program Files (x86)", u"ProgramData", u"Users",    u"Documents and Settings",
    u"Boot",     u"Recovery",      u"PerfLogs",            u"$Recycle.Bin", u"Config.Msi", u"System Volume Information"};

// The base of a data folder named by printer data (a connection's server
// chooses it, and the spooler makes "_zelm" in it with its own rights): only
// where the driver would make one itself, the system drive's root or a single
// folder directly in it that is not a system folder and not a link.
bool IsOwnFolderBase(const std::u16string& folder) {
  // The folder is made absolute, then given its long name so it is compared by that name. A failed
  // call, or a length at or above kPathChars, rejects it.
  WCHAR full[kPathChars], longName[kPathChars], system[kPathChars], windows[kPathChars];
  DWORD length = GetFullPathNameW(folder.c_str(), kPathChars, full, nullptr);
  if (length == 0 || length >= kPathChars) return false;
  DWORD longLength = GetLongPathNameW(full, longName, kPathChars);  // an 8.3 alias hides no system folder
  if (longLength == 0 || longLength >= kPathChars) return false;
  UINT systemLength = GetSystemDirectoryW(system, kPathChars);
  // Only the first three characters of the system directory are used: the system drive's root,
  // such as "C:\".
  if (systemLength < 3 || systemLength >= kPathChars) return false;
  std::u16string path = longName;
  while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  if (path.size() < 3 || zwin_wcsnicmp(path.c_str(), system, 3) != 0) return false;
  std::u16string name = path.substr(3);
  // The drive root itself is accepted. "C:\Data" leaves the name "Data", which passes if it is not
  // listed and not a link. "C:\Data\x" leaves "Data\x", which the separator check rejects.
  if (name.empty()) return true;
  if (name.find_first_of(u"\\/") != std::u16string::npos) return false;
  for (const WCHAR* reserved : kSystemFolders)
    if (zwin_wcsicmp(name.c_str(), reserved) == 0) return false;
  UINT windowsLength = GetWindowsDirectoryW(windows, kPathChars);
  // A folder is also refused when its whole path equals the Windows directory. This covers a
  // Windows folder whose name is not in the list.
  if (windowsLength > 0 && windowsLength < kPathChars && zwin_wcsicmp(path.c_str(), windows) == 0) return false;
  return !PathRunsThroughLink(path.c_str());
}

// A value that is missing, unreadable or empty gives 0 before any macro is looked at.
int Resolve(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* printerInfo,
            bool byHandle) {
  if (!valueName) return 0;
  WCHAR value[kValueChars];
  if (!PrinterDataTextRead(printer, nullptr, valueName, value, kValueChars, kValueBytes) || !value[0]) return 0;
  static const WCHAR kRoot[] = u"%SYSTEMROOT%";
  static const WCHAR kProfile[] = u"%USERPROFILE%";
  std::u16string result;
  bool literal = true;
  if (TextStartsWithNoCase(value, kRoot)) {
    WCHAR windows[kPathChars];
    UINT length = GetWindowsDirectoryW(windows, kPathChars);
    if (length == 0 || length >= kPathChars) return 0;
    // The rest is the text after the macro; subtracting one drops the array's NUL. For example,
    // "%SYSTEMROOT%\Temp" with "C:\Windows" gives "C:\Windows\Temp".
    const WCHAR* rest = value + (sizeof(kRoot) / sizeof(WCHAR) - 1);
    if (length + zwin_wcslen(rest) >= kPathChars) return 0;
    result = std::u16string(windows, length) + rest;
  } else if (TextStartsWithNoCase(value, kProfile)) {
    // The user's data folder, whatever follows the macro.
    WCHAR user[kPathChars];
    // For the profile form, the folder comes from UserDataFolderForValue, and the text after the
    // macro is never read. A zero length from it makes the whole call return -1.
    int length = UserDataFolderForValue(user, kPathChars, printer, printerInfo, byHandle ? 1 : 0);
    if (length == 0) return -1;
    if (length + 41 >= static_cast<int>(kPathChars)) return 0;
    result = user;
    // The user folder is taken as it stands. It is neither checked for existence nor given
    // "_zelm".
    literal = false;
  } else {
    result = value;
  }
  // The %SYSTEMROOT% result and a literal path both take this branch. They must exist and pass
  // IsOwnFolderBase, then get "_zelm" with a backslash added only when missing. For example,
  // "D:\Spool" becomes "D:\Spool\_zelm".
  if (literal) {
    if (result.size() + 47 >= kPathChars || !FolderExists(result) || !IsOwnFolderBase(result)) return 0;
    if (result.back() != u'\\') result += u'\\';
    result += u"_zelm";
  }
  // The result is copied only when it and its NUL fit in size characters. A null or short buffer
  // still returns 1 without copying.
  if (buffer && result.size() < size) std::memcpy(buffer, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts.

// ---------------------------------------------------------------------------
// Printer data of the driver.

int DrvWriteDriverFileNames(HANDLE printer, SettingsContext* context) {
  if (!context || !context->profile) return 0;
  const ModelProfile* profile = context->profile;
  // Both names are stored without their NUL.
  int library = 1;
  if (profile->outputLibraryName && profile->outputLibraryName[0]) {
    library = PrinterDataSetString(printer, profile->outputLibraryName,
                                   static_cast<DWORD>(zwin_wcslen(profile->outputLibraryName) * sizeof(WCHAR)),
                                   u"SPLUserModePrinterDriver");
  }
  int ini = 1;
  if (profile->settingsIniName && profile->settingsIniName[0]) {
    ini = PrinterDataSetString(printer, profile->settingsIniName,
                               static_cast<DWORD>(zwin_wcslen(profile->settingsIniName) * sizeof(WCHAR)),
                               u"DriverIniFileName");
  }
  // The GR and ED names are written whatever happened above, and their results never count toward
  // the return value.
  DrvWriteGrFileName(context);
  DrvWriteEdFileName(context);
  return library && ini ? 1 : 0;
}

int DrvWriteGrFileName(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  // The context's shared work-area text is the buffer, so each writer overwrites what the previous
  // one left there. The write's own result is ignored once the name was obtained.
  WCHAR* text = context->workArea->text;
  if (!DriverFileNameGet(nullptr, text, kWorkTextChars, context)) return 0;
  WriteText(context->printerHandle, u"DriverGRFileName", text);
  return 1;
}

int DrvWriteEdFileName(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  WCHAR* text = context->workArea->text;
  // Emptied first, so a missing ini, section or value still writes an empty string, with its NUL,
  // to "DriverEDFileName".
  text[0] = 0;
  const WCHAR* ini = DriverIniPath(context);
  if (ini && ini[0]) IniReadString(u"DriversFileName", u"DriverEDFileName", u"", text, 26, ini);
  return WriteText(context->printerHandle, u"DriverEDFileName", text);
}

int DrvWriteHelpFileName(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  WCHAR* text = context->workArea->text;
  if (!DriverHelpFileNameGet(nullptr, text, kWorkTextChars, context)) return 0;
  WriteText(context->printerHandle, u"HelpFileName", text);
  return 1;
}

int DrvReadHelpFileName(WCHAR* buffer, DWORD size, HANDLE printer) {
  if (!buffer || size < sizeof(WCHAR)) return 0;
  return PrinterDataTextRead(printer, nullptr, u"HelpFileName", buffer, size / sizeof(WCHAR), size);
}

int DrvReadHelpFileNameCtx(WCHAR* buffer, DWORD size, SettingsContext* context) {
  if (!context) return 0;
  return DrvReadHelpFileName(buffer, size, context->printerHandle);
}

int DrvWriteLogSettings(int flag, SettingsContext* context) {
  // The print-log registry defaults are ensured whether or not flag is set, and before the flag is
  // tested.
  EnsurePrintLogDefaults(context);
  if (!flag) return 1;
  WCHAR name[kValueChars];
  if (!DriverFileNameGet(nullptr, name, kPathChars, context)) return 0;
  // The name up to and including its last '.', then "log"; a name without
  // '.' becomes "log".
  const WCHAR* extension = PathGetExtension(name, nullptr);
  name[extension - name] = 0;
  // Four characters are needed for "log" and its NUL. For example, "zdrv.dll" is cut to "zdrv."
  // and becomes "zdrv.log".
  if (zwin_wcslen(name) + 4 > kValueChars) return 0;
  zwin_wcscat(name, u"log");
  WriteText(context->printerHandle, u"LogFileName", name);
  return 1;
}

int DrvWritePermission(HANDLE printer, const void* value, DWORD size) {
  return PrinterDataSet(printer, value, size, REG_DWORD, u"Permission");
}

int DrvWritePrinterNameValue(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  // fetched holds only a record fetched here, so MemFree never releases a record the caller passed
  // in.
  PRINTER_INFO_2W* fetched = nullptr;
  if (!printerInfo) printerInfo = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  int result = printerInfo && printerInfo->pPrinterName
                   ? WriteText(printer, u"ZELMPrinterName", printerInfo->pPrinterName)
                   : 0;
  MemFree(fetched);
  return result;
}

int DrvWriteDriverNameValue(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  PRINTER_INFO_2W* fetched = nullptr;
  if (!printerInfo) printerInfo = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  int result =
      printerInfo && printerInfo->pDriverName ? WriteText(printer, u"DriverName", printerInfo->pDriverName) : 0;
  MemFree(fetched);
  return result;
}

int DrvReadPrinterNameValue(HANDLE printer, WCHAR* buffer, SettingsContext* context) {
  // With a null buffer the work area's printer-name buffer receives the text. It must hold
  // kWorkNameChars characters, the length DrvReadPrinterNameValueTo reads into.
  if (!buffer) {
    if (!context || !context->workArea) return 0;
    buffer = context->workArea->printerName;
  }
  return DrvReadPrinterNameValueTo(printer, buffer);
}

int DrvReadPrinterNameValueTo(HANDLE printer, WCHAR* buffer) {
  if (!buffer) return 0;
  return PrinterDataTextRead(printer, nullptr, u"ZELMPrinterName", buffer, kWorkNameChars,
                             kWorkNameChars * sizeof(WCHAR));
}

// The handle argument is unused; the driver record is fetched through the context's own printer
// handle.
int DriverFileNameGet(HANDLE, WCHAR* buffer, DWORD chars, SettingsContext* context) {
  return DriverRecordFileName(buffer, chars, context, false);
}

int DriverHelpFileNameGet(HANDLE, WCHAR* buffer, DWORD chars, SettingsContext* context) {
  return DriverRecordFileName(buffer, chars, context, true);
}

// ---------------------------------------------------------------------------
// Printer-data wrappers.

// ---------------------------------------------------------------------------
// Registry.

int EnsurePrintLogDefaults(SettingsContext*) {
  WCHAR text[kValueChars];
  // A directory value that reads back non-empty is left unchanged. The folder buffer has 16 spare
  // characters for "\temp\PrintLog" and its NUL. For example, "C:\Windows" becomes
  // "C:\Windows\temp\PrintLog".
  if (!HklmTextRead(kPrintLogKey, u"LogFileDirectory", text, kValueChars, kValueBytes) || !text[0]) {
    WCHAR folder[kPathChars + 16];
    UINT length = GetWindowsDirectoryW(folder, kPathChars);
    if (length > 0 && length < kPathChars) {
      zwin_wcscat(folder, u"\\temp\\PrintLog");
      WriteHklmValue(kPrintLogKey, u"LogFileDirectory", folder,
                     static_cast<DWORD>((zwin_wcslen(folder) + 1) * sizeof(WCHAR)), REG_SZ);
    }
  }
  // The text buffer is reused only as scratch space. Any successful read keeps the stored size,
  // whatever its type.
  if (!ReadHklmValue(kPrintLogKey, u"MaxLogFileSize", text, kValueBytes)) {
    DWORD size = 64;
    WriteHklmValue(kPrintLogKey, u"MaxLogFileSize", &size, sizeof(size), REG_DWORD);
  }
  return 1;
}

int IsSaveDeviceSetupOn(SettingsContext*) {
  DWORD value = 0;
  if (!ReadHklmValue(kCustomSetupKey, u"SaveDeviceSetup", &value, sizeof(value))) return 0;
  // Only the low 16 bits are compared, so 0x00010001 counts as on while 0x00000002 does not.
  return (value & 0xFFFF) == 1 ? 1 : 0;
}

int IsCompanionToolInstalled(int kind, SettingsContext*) {
  const WCHAR* key = nullptr;
  const WCHAR* name = nullptr;
  // Only the two companion kinds map to a key and value name. Any other kind returns 0 without
  // touching the registry.
  if (kind == kCompanionJobBinder) {
    key = kJobBinderKey;
    name = u"INSTALL_COUNT";
  } else if (kind == kCompanionPreview) {
    key = kPreviewKey;
    name = u"VERSION";
  } else {
    return 0;
  }
  DWORD value = 0;
  return ReadHklmValue(key, name, &value, sizeof(value)) && value != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Folder from printer data.

int ResolvePrinterDataFolder(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD size,
                             const PRINTER_INFO_2W* printerInfo) {
  return Resolve(printer, valueName, buffer, size, printerInfo, false);
}

// The by-handle form passes no printer record and sets byHandle, so a profile folder is looked up
// from the handle alone.
int ResolvePrinterDataFolderByHandle(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD size) {
  return Resolve(printer, valueName, buffer, size, nullptr, true);
}

// ---------------------------------------------------------------------------
// Default device mode.

int CopyPrinterDefaultDevmode(SettingsContext* context) {
  if (!context || !context->itemAreas) return 0;
  const SettingsContext* base = GetTemplateContext();
  if (base && context->itemAreas == base->itemAreas) return 0;  // the shared zero block
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  int copied = 0;
  const DEVMODEW* devmode = info ? info->pDevMode : nullptr;
  // The copy happens only when the spec version is recognised and both the public and private
  // sizes match exactly. Then GetTotalDevmodeSize bytes overwrite the item areas; any mismatch
  // leaves them untouched.
  if (devmode && DmSpecVersionFromSize(devmode) != 0 && devmode->dmSize == GetPublicDevmodeSize() &&
      devmode->dmDriverExtra == GetPrivateDevmodeSize()) {
    std::memcpy(context->itemAreas, devmode, GetTotalDevmodeSize());
    copied = 1;
  }
  MemFree(info);
  return copied;
}

int TakePrinterDefaultDevmode(SettingsContext* context) {
  // The copied bytes stay in place even when the ownership check fails. A 0 here can therefore
  // still mean the item areas changed.
  if (!CopyPrinterDefaultDevmode(context)) return 0;
  return DmIsOwnDevmodeAnyVersion(reinterpret_cast<const DEVMODEW*>(context->itemAreas));
}

int PrinterHasDefaultDevmode(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  // Only the presence of pDevMode is reported; its sizes and version are not checked here.
  int present = info && info->pDevMode ? 1 : 0;
  MemFree(info);
  return present;
}
