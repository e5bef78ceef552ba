// Install stamps and the settings ini's version test.
#include "setup/printer_stamps.h"

#include "settings/names.h"
#include "settings/os_checks.h"
#include "services/path_ini.h"
#include "services/process_locks.h"
#include "store/settings_files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

int DrvStampInstall(HANDLE printer, int installType, int iniKind, const PRINTER_INFO_2W* printerInfo,
                    const DRIVER_INFO_3W* driverInfo) {
  // Stamps exist only under Terminal Services.
  if (!IsTerminalServerForDriverCached(printer, driverInfo)) return 1;
  if (!printerInfo || !printerInfo->pPrinterName) return 0;
  SYSTEMTIME now;
  GetLocalTime(&now);
  WCHAR stamp[32], type[16];
  // Year, month, day, hour, minute and second are each zero-padded, giving 14 digits.
  wsprintfW(stamp, u"%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
            now.wSecond);
  wsprintfW(type, u"%d", installType);
  WCHAR ini[260];
  // The stamp is formatted before the mutex is taken; when the mutex cannot be had, the function
  // returns 0 without writing.
  if (LockGlobalMutex(nullptr) != ERROR_SUCCESS) return 0;
  // Kinds 0 and 2 both write to the machine ini.
  int result = UserIniPathByInfo(ini, iniKind == kStampUser ? 1 : 0, printer, printerInfo) ? 1 : 0;
  if (result) {
    const WCHAR* section = printerInfo->pPrinterName;
    IniWriteString(section, u"DrvInstTime", stamp, ini);
    // Only kind 2 also records the first install time.
    if (iniKind == kStampMachineFirst) IniWriteString(section, u"DrvFirstInstTime", stamp, ini);
    IniWriteString(section, u"DrvInstType", type, ini);
    IniWriteString(section, u"DrvInstVersion", g_modelProfile.driverVersionText, ini);
  }
  UnlockGlobalMutex(nullptr);
  return result;
}

int IsSettingsIniStale(const WCHAR* iniPath, int* absent, SettingsContext* context) {
  // The default marks a missing key, so a stored 65535 reads the same as none.
  constexpr int kAbsent = 0xFFFF;
  const WCHAR* language = LanguageCodeCopy(context);
  int version = IniReadInt(language ? language : u"", u"QstVersion", kAbsent, iniPath);
  if (version == kAbsent) {
    if (absent) *absent = 1;
    return 1;
  }
  // The stored value is cast to WORD, so its upper bits are dropped before only the major parts
  // are compared.
  return IsSameVersionMajor(static_cast<WORD>(version), static_cast<WORD>(g_modelProfile.userSetupDevmodeVersion))
             ? 0
             : 1;
}
