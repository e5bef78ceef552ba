// The settings ini's printer section filled from the driver ini.
#include "store/user_ini_merge.h"

#include <cstring>

#include "settings/settings_hooks.h"
#include "settings/data_folder_security.h"
#include "settings/data_folders.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "store/settings_files.h"
#include "store/item_store.h"
#include "zwin/files.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

// Walked top to bottom until the null-name row. Names can repeat with different kinds:
// "DefaultQst" is kind 1 and kind 3, "BatchInstQst" is kind 3 and kind 4. So mode 3 writes both
// names, mode 4 only "BatchInstQst" and mode 1 only "DefaultQst".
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

// Value buffers take one more character than this read limit.
constexpr DWORD kValueChars = 260;

bool Present(const WCHAR* text) { return text && text[0]; }

// The driver-ini key of a default: the two folder keys carry the system's suffix.
void DriverKeyName(const WCHAR* name, WCHAR* out, size_t size) {
  // The name is cut to size - 3 characters so the two-character suffix and the terminator always
  // fit. With 64 characters "DrvDefPreviewPath" becomes "DrvDefPreviewPath2k" on Windows 2000 or
  // later, else "DrvDefPreviewPathnt".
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

// A missing value or any read error gives 0; only a successful read of a nonzero DWORD gives 1.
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
        // Mode 0 writes every driver value, empty ones too. Mode 2 writes only when the driver
        // value is empty, so keys with a driver value keep the user's setting.
        if (mode == 0 || !driverValue[0]) IniWriteString(printer, row->name, driverValue, ini);
      } else if (row->kind == 2) {
        // Rows of kinds 1, 3 and 4 are skipped in these modes. Mode 2 always writes "1", while
        // mode 0 follows the printer's "PresetRefresh" data.
        const WCHAR* flag = mode == 2 ? u"1" : (PresetRefreshFlag(context->printerHandle) ? u"1" : u"0");
        IniWriteString(printer, row->name, flag, ini);
      }
    }
    // The document items are stored only after the whole table was walked, and the result of that
    // store does not change the answer 1.
    DrvSaveDocumentItems(context->printerHandle, context);
    return 1;
  }
  if (mode == 1 || mode == 3 || mode == 4) {
    const WCHAR* ini = UserIniPath(context);
    const WCHAR* printer = PrinterNameGet(context);
    // Modes 1, 3 and 4 need neither the language section nor the driver ini. Only mode 1 rejects a
    // null value; modes 3 and 4 pass it on to IniWriteString.
    if (!Present(ini) || !Present(printer) || (mode == 1 && !value)) return 0;
    for (const MergeKeyRow* row = kMergeKeyTable; row->name; ++row)
      if (row->kind == mode) IniWriteString(printer, row->name, value, ini);
    return 1;
  }
  // Unknown modes touch nothing and still answer 1.
  return 1;
}

namespace {

constexpr DWORD kListValueChars = 1024;
// The read default, so an absent "QstVersion" can be told apart from any stored number.
constexpr int kNoVersion = 0xFFFF;

// Item numbers with a terminating 0; each is turned into a key name by ItemKeyName, and numbers
// without a name are skipped.
const WORD kFreeSizeKeyList[] = {915, 916, 917, 918, 919, 0};
const WORD kWatermarkKeyList[] = {117, 935, 936, 937, 938, 939, 940, 941, 942, 943, 944, 118, 945, 946,
                                  947, 948, 949, 950, 951, 952, 929, 930, 931, 932, 933, 1081, 1098, 0};

// Copies one key; empty driver values are written too (always) or skipped.
void CopyKey(const WCHAR* section, const WCHAR* key, const WCHAR* from, const WCHAR* to, bool evenEmpty) {
  WCHAR value[kListValueChars];
  IniReadString(section, key, u"", value, kListValueChars, from);
  // Values longer than 1023 characters are cut by the 1024-character buffer.
  if (evenEmpty || value[0]) IniWriteString(section, key, value, to);
}

void CopyList(SettingsContext* context, const WCHAR* countKey, const char16_t* sectionFormat, const WORD* keys,
              const WCHAR* language, const WCHAR* driverIni, const WCHAR* settingsIni) {
  // The driver's count is written to the settings ini even when it is 0, but at most 256 entries
  // are copied. Entry 2 of the custom sizes uses the section "FreeSize2" followed by the language
  // section name.
  int count = IniReadInt(language, countKey, 0, driverIni);
  WCHAR text[16];
  wsprintfW(text, u"%d", count);
  IniWriteString(language, countKey, text, settingsIni);
  for (int i = 0; i < count && i < 256; ++i) {
    WCHAR section[64];
    wsprintfW(section, sectionFormat, i, language);
    // "QstVersion" of an entry is copied only when the driver has one, while item keys are copied
    // even when empty, so an empty driver value overwrites the user's value.
    CopyKey(section, u"QstVersion", driverIni, settingsIni, false);
    for (const WORD* item = keys; *item; ++item)
      if (const WCHAR* key = ItemKeyName(context, *item)) CopyKey(section, key, driverIni, settingsIni, true);
  }
}

}  // namespace

int DriverIniBatchInstallDone(const WCHAR* driverIni) {
  WCHAR value[8];
  IniReadString(u"BatchInstallDone", u"BatchInstallDone", u"", value, 8, driverIni);
  // Any non-empty value of up to seven characters counts as the marker.
  return value[0] ? 1 : 0;
}

int UserIniSetDefaultJobPaths(HANDLE printer) {
  WCHAR ini[260], folder[260], name[260], path[300];
  if (!UserIniPathByHandle(ini, 1, printer) || !PrinterNameGetByHandle(printer, name, 260) || !name[0]) return 0;
  if (UserDataFolderGetByHandle(folder, 260, printer) <= 0) return 0;
  // The 300-character buffer leaves room for the folder of up to 260 characters plus the "\QMP" or
  // "\PREVIEW" suffix.
  wsprintfW(path, u"%s\\QMP", folder);
  IniWriteString(name, u"DrvDefJobMergePath", path, ini);
  wsprintfW(path, u"%s\\PREVIEW", folder);
  IniWriteString(name, u"DrvDefPreviewPath", path, ini);
  return 1;
}

int UserIniMergeDriverLists(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* context,
                            const PRINTER_INFO_2W* printerInfo) {
  if (!settingsIni || !driverIni || !context) return 0;
  const WCHAR* language = GetLanguageSection(context);
  bool merge = GetFileAttributesW(settingsIni) == INVALID_FILE_ATTRIBUTES;
  if (!merge) {
    // A null language section is read as the empty section name. Any stored version whose major
    // part differs from the model profile's version also forces a merge.
    int version = IniReadInt(language ? language : u"", u"QstVersion", kNoVersion, settingsIni);
    merge = version == kNoVersion ||
            !IsSameVersionMajor(static_cast<WORD>(version), static_cast<WORD>(g_modelProfile.userSetupDevmodeVersion));
  }
  // notMerged starts at 1, so the early return below reports that the lists were left as they
  // were.
  ListsMergedEvent event{driverIni, settingsIni, 1};
  if (!merge) {
    up::UcfNotifyModules(context, kModuleEventListsMerged, &event);
    return 1;
  }
  const WCHAR* printer = PrinterNameGetWithInfo(context, printerInfo);
  // This return sends no module event at all.
  if (!Present(printer) || !Present(language)) return 0;
  CopyList(context, u"FreeSizeCount", u"FreeSize%d%s", kFreeSizeKeyList, language, driverIni, settingsIni);
  CopyList(context, u"StampCount", u"Stamp%d%s", kWatermarkKeyList, language, driverIni, settingsIni);
  // Modules are told before the version keys are copied. "QstVersion" is written last, so if the
  // merge stops early the old version stays and the next call merges again.
  event.notMerged = 0;
  up::UcfNotifyModules(context, kModuleEventListsMerged, &event);
  for (const WCHAR* key : {u"QstVersion", u"bIsBIDISupportForZELMModel", u"bIsBIDISupportForZELMFont",
                           u"bIsBIDISupportForZELM"})
    CopyKey(language, key, driverIni, settingsIni, true);
  return 1;
}

int UserIniCopyQstVersion(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* context) {
  const WCHAR* language = GetLanguageSection(context);
  if (!settingsIni || !driverIni || !Present(language)) return 0;
  CopyKey(language, u"QstVersion", driverIni, settingsIni, true);
  return 1;
}

// The section parameter is ignored; the section is always "PrinterInformation".
int UserIniCopyPrinterInformation(const WCHAR*, const WCHAR* settingsIni, const WCHAR* driverIni) {
  if (!settingsIni || !driverIni) return 0;
  CopyKey(u"PrinterInformation", u"QUELTINFO", driverIni, settingsIni, true);
  return 1;
}

int UserIniApplyDefaultFreeSizes(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* context,
                                 const DRIVER_INFO_3W* driverInfo, int mode) {
  const WCHAR* language = GetLanguageSection(context);
  if (!settingsIni || !PathHasDrive(driverIni) || !Present(language)) return 0;
  WCHAR name[kValueChars + 1];
  IniReadString(language, u"DefaultQst", u"", name, kValueChars, driverIni);
  if (!name[0]) return 0;
  WCHAR preset[2 * kValueChars + 2];
  // A name with a drive is used as it is; any other name is joined straight onto the driver
  // directory, or stands alone when there is none.
  if (PathHasDrive(name)) {
    lstrcpynW(preset, name, 2 * kValueChars + 2);
  } else {
    const WCHAR* dir = DriverDirGetWithInfo(context, driverInfo);
    wsprintfW(preset, u"%s%s", dir ? dir : u"", name);
  }
  // The count comes from the driver ini, but the keys are read from the preset file, and empty
  // ones are not written.
  int count = IniReadInt(language, u"FreeSizeCount", 0, driverIni);
  for (int i = 0; i < count && i < 256; ++i) {
    WCHAR section[64];
    wsprintfW(section, u"FreeSize%d%s", i, language);
    for (const WORD* item = kFreeSizeKeyList; *item; ++item)
      if (const WCHAR* key = ItemKeyName(context, *item)) CopyKey(section, key, preset, settingsIni, false);
  }
  int written = IniWriteKeepFileTime(u"BatchInstallDone", u"BatchInstallDone", u"1", driverIni, mode);
  // A failed marker write only matters in mode 1; every other mode answers 1.
  return written || mode != 1 ? 1 : 0;
}

