// The settings ini's printer section filled from the driver ini.
#include "store/user_ini_merge.h"

#include <cstring>

#include "services/names.h"
#include "services/os_checks.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "store/item_store.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

const MergeKeyRow kMergeKeyTable[] = {
    {u"MergeKey", 0},
    {u"MergeSubKey", 0},
    {u"MergeFilePath", 0},
    {u"MergeFileName", 0},
    {u"DrvDefJobMergeFileName", 0},
    {u"DrvDefJobMergeFileExt", 0},
    {u"DrvDefJobMergePath", 0},
    {u"APIJobMergeFileName", 0},
    {u"APIJobMergePath", 0},
    {u"APIUseFlag", 0},
    {u"DriverJobMergeFileName", 0},
    {u"DriverJobMergePath", 0},
    {u"SAVEPrnMethod", 0},
    {u"SAVEACT_FILEMERGEPRINT", 0},
    {u"APIAPLName", 0},
    {u"APIAPLInfo", 0},
    {u"DefaultQst", 1},
    {u"PresetRefresh", 2},
    {u"DefaultQst", 3},
    {u"BatchInstQst", 3},
    {u"BatchInstQst", 4},
    {u"DrvDefPreviewPath", 0},
    {nullptr, 0},
};

namespace {

constexpr DWORD kValueChars = 260;

bool Present(const WCHAR* text) { return text && text[0]; }

// The driver-ini key of a default: the two folder keys carry the system's suffix.
void DriverKeyName(const WCHAR* name, WCHAR* out, size_t size) {
  size_t n = zwin_wcsnlen(name, size - 3);
  std::memcpy(out, name, n * sizeof(WCHAR));
  out[n] = 0;
  if (zwin_wcsicmp(name, u"DrvDefJobMergePath") == 0 || zwin_wcsicmp(name, u"DrvDefPreviewPath") == 0) {
    const WCHAR* suffix = IsWindows2000OrLater() ? u"2k" : u"nt";
    out[n] = suffix[0];
    out[n + 1] = suffix[1];
    out[n + 2] = 0;
  }
}

int PresetRefreshFlag(HANDLE printer) {
  DWORD type = 0, flag = 0, needed = 0;
  WCHAR name[] = u"PresetRefresh";
  DWORD e = GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&flag), sizeof flag, &needed);
  return e == ERROR_SUCCESS && flag != 0 ? 1 : 0;
}

}  // namespace

int UserIniMergeKeys(SettingsContext* context, int mode, const WCHAR* value) {
  if (!context) return 0;
  if (mode == 0 || mode == 2) {
    const WCHAR* ini = UserIniPath(context);
    const WCHAR* printer = PrinterNameGet(context);
    const WCHAR* language = GetLanguageSection(context);
    const WCHAR* driverIni = DriverIniPath(context);
    if (!Present(ini) || !Present(printer) || !Present(language) || !Present(driverIni)) return 0;
    for (const MergeKeyRow* row = kMergeKeyTable; row->name; ++row) {
      if (row->kind == 0) {
        WCHAR key[64];
        WCHAR driverValue[kValueChars + 1];
        DriverKeyName(row->name, key, 64);
        IniReadString(language, key, u"", driverValue, kValueChars, driverIni);
        if (mode == 0 || !driverValue[0]) IniWriteString(printer, row->name, driverValue, ini);
      } else if (row->kind == 2) {
        const WCHAR* flag = mode == 2 ? u"1" : (PresetRefreshFlag(context->printerHandle) ? u"1" : u"0");
        IniWriteString(printer, row->name, flag, ini);
      }
    }
    DrvSaveDocumentItems(context->printerHandle, context);
    return 1;
  }
  if (mode == 1 || mode == 3 || mode == 4) {
    const WCHAR* ini = UserIniPath(context);
    const WCHAR* printer = PrinterNameGet(context);
    if (!Present(ini) || !Present(printer) || (mode == 1 && !value)) return 0;
    for (const MergeKeyRow* row = kMergeKeyTable; row->name; ++row)
      if (row->kind == mode) IniWriteString(printer, row->name, value, ini);
    return 1;
  }
  return 1;
}
