// Batch install at printer initialisation: the batch section's bundle, the
// driver's default bundle and their one-shot markers.
#include "setup/batch_install.h"

#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/devmode_public.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/paths.h"
#include "settings/devmode_history.h"
#include "plugins/job_info_client.h"
#include "store/item_store.h"
#include "settings/setup_services.h"
#include "setup/batch_values.h"
#include "setup/preset_install.h"
#include "store/preset_files.h"
#include "store/settings_files.h"
#include "store/user_ini_merge.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

constexpr WORD kItemInstallUserCodeFlag = 709;
// The capability index tested before the four authentication keys count as batch settings.
constexpr WORD kAuthenticationFeature = 0;
// The preset flags that DefaultPresetsInstall passes to both the preset install and the
// quality-file install.
constexpr DWORD kDefaultPresetsFlags = 0x0102;

// Only a drive-letter form such as "C:\x" passes. A path like "\\host\share\x" or a relative path
// fails, and the DefaultQst readers then return 0.
bool IsAbsolute(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

// True when the value read equals expected. Because the fallback is used for an absent key,
// passing the same text as fallback and expected makes an absent key count as a match.
bool ReadsAs(const WCHAR* ini, const WCHAR* section, const WCHAR* key, const WCHAR* fallback, const WCHAR* expected) {
  WCHAR value[kPathChars] = {};
  IniReadString(section, key, fallback, value, kPathChars, ini);
  return zwin_wcscmp(value, expected) == 0;
}

// Sixteen characters hold any int in decimal, "-2147483648" included. 1 when the profile write
// succeeds.
int WriteInt(const WCHAR* ini, const WCHAR* section, const WCHAR* key, int value) {
  WCHAR text[16];
  wsprintfW(text, u"%d", value);
  return IniWriteString(section, key, text, ini) ? 1 : 0;
}

}  // namespace

const WCHAR* BatchIniName() { return u"zelm.ini"; }

// The buffer must hold kPathChars characters. It is emptied first, so callers can test buffer[0]
// when SystemDirPath fails to build a path.
WCHAR* BatchIniPathToBuffer(WCHAR* buffer) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  return SystemDirPath(buffer, kPathChars, BatchIniName());
}

// 1 when every batch key is in its idle state. DefaultQst, SetUserID and SetOwnerID must be empty
// or absent, and the others "*" or absent. An empty SetUserCode therefore counts as a setting,
// because its fallback is "*". A null path or section also gives 1.
int BatchIniNothingToDo(const WCHAR* iniPath, const WCHAR* section) {
  if (!iniPath || !section) return 1;
  if (!ReadsAs(iniPath, section, u"DefaultQst", u"", u"")) return 0;
  if (!ReadsAs(iniPath, section, u"SetUserID", u"", u"")) return 0;
  if (!ReadsAs(iniPath, section, u"SetOwnerID", u"", u"")) return 0;
  if (!ReadsAs(iniPath, section, u"SetUserCode", u"*", u"*")) return 0;
  // The authentication keys count only with the feature on.
  if (IsCapabilityOn(nullptr, kAuthenticationFeature)) {
    // These four keys have "*" as their idle value, like SetUserCode; the first one holding
    // anything else makes the section count as having work.
    for (const WCHAR* key : {u"SetAuthenticationMode", u"SetAuthenticationSecureMode", u"SetAuthenticationNetworkKey",
                             u"SetAuthenticationUserName"})
      if (!ReadsAs(iniPath, section, key, u"*", u"*")) return 0;
  }
  // The ZELMDirectory keys count as settings although this file does not apply them.
  if (!ReadsAs(iniPath, section, u"ZELMDirectory", u"*", u"*")) return 0;
  if (!ReadsAs(iniPath, section, u"ZELMDirectoryClient", u"*", u"*")) return 0;
  return 1;
}

// 1 only when the batch ini in the system directory exists and the printer's section holds at
// least one setting.
int BatchIniHasSettings(const WCHAR* printerName) {
  if (!printerName) return 0;
  WCHAR ini[kPathChars];
  BatchIniPathToBuffer(ini);
  return ini[0] && CheckFileExists(ini) && !BatchIniNothingToDo(ini, printerName) ? 1 : 0;
}

int BatchIniHasSettingsForContext(SettingsContext* context) {
  return context ? BatchIniHasSettings(PrinterNameGet(context)) : 0;
}

// The buffer is emptied first, so a 0 result always leaves an empty string. The read happens only
// for a drive-letter batch-ini path, with the printer name as the section.
int BatchIniGetDefaultQst(WCHAR* buffer, SettingsContext* context) {
  if (!buffer) return 0;
  buffer[0] = 0;
  const WCHAR* ini = context ? BatchIniPath(context) : nullptr;
  if (!IsAbsolute(ini)) return 0;
  return IniReadStringChecked(ini, PrinterNameGet(context), u"DefaultQst", buffer);
}

// The same DefaultQst read as BatchIniGetDefaultQst, taken from the user ini; BatchInstallApply
// uses it for the per-user repeat.
int UserIniGetDefaultQst(WCHAR* buffer, SettingsContext* context) {
  if (!buffer) return 0;
  buffer[0] = 0;
  const WCHAR* ini = context ? UserIniPath(context) : nullptr;
  if (!IsAbsolute(ini)) return 0;
  return IniReadStringChecked(ini, PrinterNameGet(context), u"DefaultQst", buffer);
}

// The marker is stored as decimal text, such as "1".
int SetBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, int value) {
  return WriteInt(iniPath, section, u"BatchInstallDone", value);
}

// The two stores are independent. The ini key is written when a path and a section are given, and
// the printer-data value is written as a binary DWORD when alsoPrinterData and a context are
// given. Failed writes still return 1.
int BatchInstallDoneWrite(const WCHAR* iniPath, const WCHAR* section, int value, int alsoPrinterData,
                          SettingsContext* context) {
  if (iniPath && section) SetBatchInstallDone(iniPath, section, value);
  if (alsoPrinterData && context) {
    const DWORD data = static_cast<DWORD>(value);
    PrinterDataSetBinary(context->printerHandle, &data, sizeof data, u"BatchInstallDone");
  }
  return 1;
}

// 0 both when the printer data cannot be read and when it holds 0.
int IsBatchInstallDone(HANDLE printer) {
  DWORD value = 0;
  if (!PrinterDataGetSized(printer, &value, sizeof value, u"BatchInstallDone", nullptr)) return 0;
  return value != 0 ? 1 : 0;
}

// With settings and a named DefaultQst, the bundle is resolved against the driver directory and
// its presets installed. The result is 1 whenever a name was read, even if the resolved path is
// empty. With settings but no DefaultQst, only the done markers are set. The user code, user
// settings and spool folders are processed whenever the ini exists.
int DefaultPresetsInstall(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  const WCHAR* ini = BatchIniPath(context);
  if (!ini || !ini[0] || !CheckFileExists(ini)) return 0;
  const WCHAR* section = PrinterNameGet(context);
  // The buffer is allocated before the section check so that one free covers both failures.
  auto* bundle = static_cast<WCHAR*>(MemAlloc(kPathChars * sizeof(WCHAR)));
  if (!bundle || !section) {
    MemFree(bundle);
    return 0;
  }
  int result = 0;
  if (!BatchIniNothingToDo(ini, section)) {
    if (BatchIniGetDefaultQst(bundle, context)) {
      DriverDirAbsolutePath(bundle, kPathChars, context);
      result = 1;
      if (bundle[0]) {
        const WCHAR* language = GetLanguageSection(context);
        PresetFilesInstall(bundle, language, kDefaultPresetsFlags, context, 0, nullptr);
        DrvInstallQualityFiles(bundle, language, kDefaultPresetsFlags, context);
      }
    } else {
      // The read-only attribute is cleared so that the marker write can change the file.
      FileClearReadOnly(ini);
      SetBatchInstallDone(ini, section, 1);
      BatchInstallDoneWrite(UserIniPath(context), section, 1, 1, context);
    }
  }
  MemFree(bundle);
  int acted = 0;
  // Set to 1 by DrvApplyInstallUserCode when SetUserCode held anything other than "*".
  DrvApplyInstallUserCode(ini, section, &acted, context);
  DrvApplyInstallUserSettings(ini, section, context);
  // The marker becomes 1 when the install-user-code item is non-zero or the SetUserCode key acted.
  context->workArea->batchUserCodeMarker =
      ItemGet(context, kItemInstallUserCodeFlag, nullptr) != 0 || acted ? 1 : 0;
  // The driver ini is processed first with keepTimeMode 1, then the batch ini with 0. A valid
  // batch-ini folder is written second and so replaces one taken from the driver ini.
  BatchSpoolDirectoryApply(DriverIniPath(context), section, context, 1);
  BatchSpoolDirectoryApply(ini, section, context, 0);
  return result;
}

// Device items are read from the bundle before the lists. Both installs always run, and 1 needs
// both to succeed.
int BundleApplyLists(const WCHAR* bundle, const WCHAR* section, DWORD flags, SettingsContext* context) {
  if (!bundle || !context) return 0;
  DrvReadDeviceItems(bundle, kXferDevice, context);
  flags |= kPresetInstallList;
  const int presets = PresetFilesInstall(bundle, section, flags, context, 0, nullptr);
  const int qualities = DrvInstallQualityFiles(bundle, section, flags, context);
  return presets && qualities ? 1 : 0;
}

// The driver's default bundle is applied only when it is a ".qsb" file (any case), the language
// section is non-empty and the file exists. The done marker becomes 1 or 0 by the outcome; with
// type 2 it goes to the user ini only and not to printer data. The batch ini's DefaultQstName and
// BatchInstallDone for the printer are then deleted, whatever happened. Always 1.
int DriverDefaultQstApply(DWORD flags, int type, SettingsContext* context) {
  if (!context) return 0;
  auto* bundle = static_cast<WCHAR*>(MemAlloc(kPathChars * sizeof(WCHAR)));
  if (!bundle) return 0;
  const WCHAR* language = GetLanguageSection(context);
  if (DriverIniGetDefaultQst(bundle, context)) {
    DriverDirAbsolutePath(bundle, kPathChars, context);
    int count = 0;
    const WCHAR* extension = PathGetExtension(bundle, &count);
    // "D:\drv\a.QSB" passes; "a.qs" and "a.qsbx" fail on the extension length.
    const bool qsb = extension && count == 3 && lstrcmpiW(extension, u"qsb") == 0;
    if (language && language[0] && qsb && CheckFileExists(bundle)) {
      const WCHAR* settingsIni = UserIniPath(context);
      const WCHAR* section = PrinterNameGet(context);
      if (BundleApplyLists(bundle, language, flags, context)) {
        BatchInstallDoneWrite(settingsIni, section, 1, type != 2, context);
        DmRaiseDefaultRstFlag(context);
      } else {
        BatchInstallDoneWrite(settingsIni, section, 0, type != 2, context);
        DmClearDefaultRstFlag(context);
      }
      // The keys are merged with mode 1 from the bundle after success and after failure alike.
      UserIniMergeKeys(context, 1, bundle);
    }
  }
  MemFree(bundle);
  // Mode 4 runs even when the driver ini names no bundle.
  UserIniMergeKeys(context, 4, nullptr);
  const WCHAR* ini = BatchIniPath(context);
  // The printer name is taken with the work area's printer info when there is one.
  const WCHAR* printer = PrinterNameGetWithInfo(context, context->workArea ? context->workArea->printerInfo : nullptr);
  if (ini && ini[0] && printer && CheckFileExists(ini)) {
    IniWriteString(printer, u"DefaultQstName", nullptr, ini);
    IniWriteString(printer, u"BatchInstallDone", nullptr, ini);
  }
  return 1;
}

// An eight-character probe only tests whether the section has any content. A non-empty section
// must still hold a setting for the result to be 1.
int BatchIniHasPrinterSection(HANDLE printer) {
  WCHAR name[kPathChars] = {};
  PrinterNameGetByHandle(printer, name, kPathChars);
  WCHAR ini[kPathChars];
  BatchIniPathToBuffer(ini);
  if (!name[0] || !ini[0] || !CheckFileExists(ini)) return 0;
  WCHAR probe[8] = {};
  if (!GetPrivateProfileSectionW(name, probe, 8, ini)) return 0;
  return BatchIniNothingToDo(ini, name) ? 0 : 1;
}

// The same settings test against the driver ini found from the handle, with printerName as its
// section.
int DriverIniHasBatchSettings(const WCHAR* printerName, HANDLE printer) {
  if (!printerName) return 0;
  WCHAR ini[kPathChars] = {};
  DriverIniPathByHandle(printer, ini);
  if (!ini[0] || !CheckFileExists(ini)) return 0;
  return BatchIniNothingToDo(ini, printerName) ? 0 : 1;
}

namespace {

// Item ids that LoadBundle saves before the bundle load and restores over it, and that
// PushBundleValues sends to printer data.
constexpr WORD kItemUserId = 202;
constexpr WORD kItemUserCode = 203;
constexpr WORD kItemOwnerName = 204;
constexpr WORD kItemUserName = 1112;
constexpr WORD kItemNetworkKey = 1114;
constexpr WORD kItemLogCodeUse = 10002;
constexpr WORD kItemLogCode = 10003;
constexpr WORD kItemAuthMode = 10354;
constexpr WORD kItemAuthSecureMode = 10355;
// The job-information bits pushed after every successful bundle load; kJcUserCode is added when
// the bundle carries a usable user code.
constexpr DWORD kBundleJcValues = 0x389E;
constexpr DWORD kJcUserCode = 0x0001;

// Values taken before the bundle overwrites the context. Each text field holds 260 characters plus
// the terminator, which matches KeepText's limit.
struct KeptValues {
  WCHAR userId[261];
  WCHAR owner[261];
  WCHAR networkKey[261];
  WCHAR userName[261];
  ULONGLONG mode;
  ULONGLONG secureMode;
};

// The buffer is emptied first, so a missing item leaves "" and the value is not restored.
void KeepText(SettingsContext* context, WORD item, WCHAR* buffer) {
  buffer[0] = 0;
  ItemRecord* row = ItemFind(context, item);
  if (row) ItemGetString(context, row, buffer, 261);
}

void PutText(SettingsContext* context, WORD item, const WCHAR* text) {
  ItemRecord* row = ItemFind(context, item);
  if (row) ItemSetString(context, row, text);
}

void ItemToPrinterData(SettingsContext* context, WORD item) {
  ItemRecord* row = ItemFind(context, item);
  if (row) DrvWriteItemToPrinterData(context->printerHandle, context, row);
}

// An empty string counts as all digits; the caller tests code[0] first.
bool AllDigits(const WCHAR* text) {
  for (; *text; ++text)
    if (*text < u'0' || *text > u'9') return false;
  return true;
}

// Steps 3.1-3.6: the bundle into the context with the batch section's values
// kept over it. 1 when the lists were installed.
int LoadBundle(const WCHAR* bundle, const WCHAR* language, DWORD flags, SettingsContext* context) {
  // The kept values are heap-allocated rather than placed on the stack.
  auto* kept = static_cast<KeptValues*>(MemAlloc(sizeof(KeptValues)));
  if (!kept) return 0;
  // The capability state and the applied mask are read before the load. The mask was set by
  // DrvApplyInstallUserSettings during the same install.
  const bool auth = IsCapabilityOn(context, kAuthenticationFeature) != 0;
  const BYTE mask = *BatchAuthAppliedMask(context);
  // The history push is matched by a pop with 1 when the lists fail and with 0 when they succeed.
  DevmodeHistoryPush(context);
  KeepText(context, kItemUserId, kept->userId);
  KeepText(context, kItemOwnerName, kept->owner);
  KeepText(context, kItemNetworkKey, kept->networkKey);
  KeepText(context, kItemUserName, kept->userName);
  kept->mode = ItemGet(context, kItemAuthMode, nullptr);
  kept->secureMode = ItemGet(context, kItemAuthSecureMode, nullptr);
  BundleLoadSettings(bundle, language, context);
  // User ID and owner are restored whenever they were non-empty before the load, whether or not
  // the batch set them.
  if (kept->userId[0]) PutText(context, kItemUserId, kept->userId);
  if (kept->owner[0]) PutText(context, kItemOwnerName, kept->owner);
  // With the bits set, the network key and user name are restored even when empty. An empty key
  // sets 0x0F, which includes kAuthNetworkKeySet, so the bundle cannot refill a key the batch
  // cleared.
  if (auth && (mask & kAuthNetworkKeySet)) PutText(context, kItemNetworkKey, kept->networkKey);
  if (auth && (mask & kAuthUserNameSet)) PutText(context, kItemUserName, kept->userName);
  int result = 1;
  if (!BundleApplyLists(bundle, language, flags | kPresetInstallBatch, context)) {
    DevmodeHistoryPop(context, 1);
    result = 0;
  } else {
    DevmodeHistoryPop(context, 0);
  }
  // The mode values are restored after the history pop, so they survive a failed list install.
  if (auth && (mask & kAuthModeSet)) ItemSet(context, kItemAuthMode, kept->mode);
  if (auth && (mask & kAuthSecureModeSet)) ItemSet(context, kItemAuthSecureMode, kept->secureMode);
  UserIniMergeKeys(context, 3, bundle);
  MemFree(kept);
  return result;
}

// Step 4: custom sizes, watermarks and the job-information values.
void PushBundleValues(const WCHAR* ini, const WCHAR* section, const WCHAR* bundle, const WCHAR* language,
                      SettingsContext* context) {
  BundleLoadFreeSizes(bundle, language, context);
  BundleLoadStamps(bundle, language, context);
  DWORD bits = kBundleJcValues;
  WCHAR named[kPathChars] = {};
  // The bundle's user code is used only when SetUserCode did not already handle one and the ini
  // still names a DefaultQst. At most 8 characters are read into code[9]. "1234" adds kJcUserCode;
  // "12a4" does not.
  if (*BatchUserCodeHandled(context) == 0 && IniReadStringChecked(ini, section, u"DefaultQst", named)) {
    const WCHAR* key = ItemKeyName(context, kItemUserCode);
    WCHAR code[9] = {};
    if (key && key[0]) IniReadString(language, key, u"", code, 9, bundle);
    if (code[0] && AllDigits(code)) {
      DmClearInstallUserCodeFlag(context);
      bits |= kJcUserCode;
    }
  }
  JcWriteValues(context, bits);
  JcSaveItemsToPrinterData(context, bits);
  // The DrvInstSet marker is written after the job-information values are saved.
  FileClearReadOnly(ini);
  SetDrvInstSet(ini, section, 1);
  // The log-code items go to printer data only when the bundle supplied the user code.
  if (bits & kJcUserCode) {
    ItemToPrinterData(context, kItemLogCodeUse);
    ItemToPrinterData(context, kItemLogCode);
  }
}

}  // namespace

// The work runs when the section holds settings, or as a per-user repeat on a terminal server
// after BatchInstallDone was set. For example, perUserRefresh 1 on a terminal server with
// BatchInstallDone=1 and no settings reads DefaultQst from the user ini. All other runs read it
// from the batch ini.
int BatchInstallApply(DWORD flags, SettingsContext* context, int perUserRefresh) {
  if (!context || !context->workArea) return 0;
  const WCHAR* ini = BatchIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !ini[0] || !section || !CheckFileExists(ini)) return 0;
  const bool settings = !BatchIniNothingToDo(ini, section);
  const bool terminal = IsTerminalServerCached(context->printerHandle) != 0;
  const bool repeat = perUserRefresh == 1 && terminal && IniReadInt(section, u"BatchInstallDone", 0, ini) != 0;
  if (!settings && !repeat) return 0;
  auto* bundle = static_cast<WCHAR*>(MemAlloc(kPathChars * sizeof(WCHAR)));
  if (!bundle) return 0;
  const int named = !settings && terminal ? UserIniGetDefaultQst(bundle, context) : BatchIniGetDefaultQst(bundle, context);
  // Without a bundle name, keys are merged with mode 4 and 0 is returned before any marker is
  // written.
  if (!named) {
    UserIniMergeKeys(context, 4, nullptr);
    MemFree(bundle);
    return 0;
  }
  DriverDirAbsolutePath(bundle, kPathChars, context);
  const WCHAR* language = GetLanguageSection(context);
  int result = 0;
  // The bundle must pass PathHasShortExtension and exist, and a language section is required.
  // Otherwise mode 4 stands in for the bundle merge.
  if (language && language[0] && PathHasShortExtension(bundle) && CheckFileExists(bundle)) {
    result = LoadBundle(bundle, language, flags, context);
  } else {
    UserIniMergeKeys(context, 4, nullptr);
  }
  // Sizes, watermarks and job-information values follow only a successful LoadBundle.
  if (result) PushBundleValues(ini, section, bundle, language, context);
  // The markers in every case: the section is not applied again.
  FileClearReadOnly(ini);
  SetBatchInstallDone(ini, section, 1);
  BatchInstallDoneWrite(UserIniPath(context), section, 1, 1, context);
  // The resolved bundle path is recorded and DefaultQst is deleted, so BatchIniNothingToDo no
  // longer sees it.
  IniWriteString(section, u"DefaultQstName", bundle, ini);
  IniWriteString(section, u"DefaultQst", nullptr, ini);
  MemFree(bundle);
  return result;
}
