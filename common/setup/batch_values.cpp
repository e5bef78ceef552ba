// Batch-install values applied to a printer.
#include "setup/batch_values.h"

#include <cstring>

#include "model/mdl_lexer.h"
#include "plugins/job_info_client.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/process_locks.h"
#include "services/text_convert.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/data_folder_security.h"
#include "settings/devmode_public.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "settings/setup_services.h"
#include "store/item_store.h"
#include "store/user_code_ini.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

constexpr WORD kItemUserId = 202;
constexpr WORD kItemUserCode = 203;
constexpr WORD kItemOwnerName = 204;
constexpr WORD kItemLogCodeFlag = 715;
constexpr WORD kItemUserName = 1112;
constexpr WORD kItemNetworkKey = 1114;
constexpr WORD kItemLogCodeUse = 10002;
constexpr WORD kItemLogCode = 10003;
constexpr WORD kItemAuthMode = 10354;
constexpr WORD kItemAuthSecureMode = 10355;

// Job-information bits for JcWriteValues and JcSaveItemsToPrinterData; kJcCommandClearUserName is
// the command number sent through JcSendCommand.
constexpr DWORD kJcUserCode = 0x0001;
constexpr DWORD kJcOwner = 0x0002;
constexpr DWORD kJcUserId = 0x0008;
constexpr DWORD kJcUserName = 0x0800;
constexpr DWORD kJcNetworkKey = 0x2000;
constexpr DWORD kJcCommandClearUserName = 9;

// A key read with its default, at most chars characters (the profile read
// cuts the rest), and its ANSI form.
struct KeyValue {
  WCHAR wide[261];
  // Room for 260 characters at kAnsiUnitBytes each, plus the terminator.
  char ansi[260 * kAnsiUnitBytes + 1];
};

// The read allows chars characters plus the terminator. Callers pass one more than the accepted
// maximum, for example 9 for an 8-character user ID, so an over-long value still reads longer than
// the limit and fails the length check.
void ReadKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key, const WCHAR* fallback, DWORD chars,
             KeyValue* value) {
  value->wide[0] = 0;
  IniReadString(section, key, fallback, value->wide, chars + 1, ini);
  // The length and character-class checks run on this ANSI form.
  WideToAnsi(value->ansi, value->wide, sizeof value->ansi);
}

// "*" is the fallback for keys that may be left alone, so an absent key also reads as "*".
bool IsStar(const KeyValue& value) { return zwin_wcscmp(value.wide, u"*") == 0; }
DWORD AnsiLength(const KeyValue& value) { return static_cast<DWORD>(std::strlen(value.ansi)); }

void DeleteKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key) { IniWriteString(section, key, nullptr, ini); }

void SetText(SettingsContext* context, WORD item, const WCHAR* text) {
  ItemRecord* row = ItemFind(context, item);
  if (row) ItemSetString(context, row, text);
}

void ItemToPrinterData(SettingsContext* context, WORD item) {
  ItemRecord* row = ItemFind(context, item);
  if (row) DrvWriteItemToPrinterData(context->printerHandle, context, row);
}

// The same bits are both written and saved to printer data.
void PushJobInfo(SettingsContext* context, DWORD bits) {
  JcWriteValues(context, bits);
  JcSaveItemsToPrinterData(context, bits);
}

// "0" or "1" as a number; -1 for anything else.
int ZeroOrOne(const KeyValue& value) {
  if (zwin_wcscmp(value.wide, u"0") == 0) return 0;
  if (zwin_wcscmp(value.wide, u"1") == 0) return 1;
  return -1;
}

// Only ASCII letters are folded. A text shorter than the prefix fails when its terminator meets a
// prefix character. "%systemDrive%\x" matches "%SYSTEMDRIVE%".
bool StartsWithNoCase(const WCHAR* text, const WCHAR* prefix) {
  auto fold = [](WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; };
  for (; *prefix; ++text, ++prefix)
    if (fold(*text) != fold(*prefix)) return false;
  return true;
}

}  // namespace

// Null without a context or work area; the appliers check workArea before dereferencing it.
DWORD* BatchUserCodeHandled(SettingsContext* context) {
  return context && context->workArea ? &context->workArea->batchUserCodeHandled : nullptr;
}

BYTE* BatchAuthAppliedMask(SettingsContext* context) {
  return context && context->workArea ? &context->workArea->batchAuthAppliedMask : nullptr;
}

// Four cases are handled. For "*" or an absent key, only the flag is cleared. For an empty value,
// the user-code ini is stored with mode 2, logging is turned off, both codes are blanked and
// pushed. For digits, logging is turned on, the code is set, pushed and the flag raised. For
// anything else, acted is set and only the flag is cleared. *handled becomes 1 only in the empty
// and digit cases.
int DrvApplyInstallUserCode(const WCHAR* iniPath, const WCHAR* section, int* acted, SettingsContext* context) {
  if (acted) *acted = 0;
  if (!context || !context->workArea || !iniPath || !section) return 1;
  DWORD* handled = BatchUserCodeHandled(context);
  *handled = 0;
  KeyValue code;
  // At most 8 characters are read.
  ReadKey(iniPath, section, u"SetUserCode", u"*", 8, &code);
  if (IsStar(code)) {
    DmClearInstallUserCodeFlag(context);
  } else if (!code.wide[0]) {
    UserCodeIniStore(PrinterNameGet(context), 2, context);
    ItemSet(context, kItemLogCodeUse, 0);
    ItemSet(context, kItemLogCodeFlag, 0);
    if (acted) *acted = 1;
    *handled = 1;
    SetText(context, kItemLogCode, u"");
    SetText(context, kItemUserCode, u"");
    PushJobInfo(context, kJcUserCode);
    ItemToPrinterData(context, kItemLogCodeUse);
    ItemToPrinterData(context, kItemLogCode);
    DmClearInstallUserCodeFlag(context);
  } else if (StrIsDigits(code.ansi)) {
    ItemSet(context, kItemLogCodeUse, 1);
    SetText(context, kItemLogCode, code.wide);
    SetText(context, kItemUserCode, code.wide);
    PushJobInfo(context, kJcUserCode);
    ItemToPrinterData(context, kItemLogCodeUse);
    ItemToPrinterData(context, kItemLogCode);
    if (acted) *acted = 1;
    *handled = 1;
    DmRaiseInstallUserCodeFlag(context);
  } else {
    if (acted) *acted = 1;
    DmClearInstallUserCodeFlag(context);
  }
  // The key is deleted after every case, including "*".
  DeleteKey(iniPath, section, u"SetUserCode");
  return 1;
}

// The result is 1 when any key held a value, even one that was rejected. The mask is reset and
// rebuilt from the keys accepted here.
int DrvApplyInstallUserSettings(const WCHAR* iniPath, const WCHAR* section, SettingsContext* context) {
  if (!context || !context->workArea || !iniPath || !section) return 0;
  auto* value = static_cast<KeyValue*>(MemAlloc(sizeof(KeyValue)));
  if (!value) return 0;
  BYTE* mask = BatchAuthAppliedMask(context);
  *mask = 0;
  DWORD bits = 0;
  bool given = false;
  int result = 0;

  // A user ID of up to 8 alphanumeric characters is accepted; reading 9 makes a 9-character value
  // fail.
  ReadKey(iniPath, section, u"SetUserID", u"", 9, value);
  if (value->wide[0]) {
    result = 1;
    if (StrIsAlnum(value->ansi) && AnsiLength(*value) <= 8) {
      SetText(context, kItemUserId, value->wide);
      bits |= kJcUserId;
    }
  }
  DeleteKey(iniPath, section, u"SetUserID");

  // An owner of up to 16 ANSI characters is accepted, with no character-class check.
  ReadKey(iniPath, section, u"SetOwnerID", u"", 17, value);
  if (value->wide[0]) {
    result = 1;
    if (AnsiLength(*value) <= 16) {
      SetText(context, kItemOwnerName, value->wide);
      bits |= kJcOwner;
    }
  }
  DeleteKey(iniPath, section, u"SetOwnerID");

  // The order matters. Any network-key value other than "*", even a rejected one, sets both modes
  // to 1 and deletes their keys. Secure mode and user name likewise delete SetAuthenticationMode.
  // A mode given with them is therefore never read.
  if (IsCapabilityOn(context, 0)) {
    ReadKey(iniPath, section, u"SetAuthenticationNetworkKey", u"*", 33, value);
    if (!IsStar(*value)) {
      // An empty key sets 0x0F, which is mode, secure mode, key set and key empty. A valid key of
      // up to 32 alphanumeric characters sets 0x07.
      if (!value->wide[0]) {
        SetText(context, kItemNetworkKey, u"");
        bits |= kJcNetworkKey;
        *mask |= 0x0F;
      } else if (StrIsAlnum(value->ansi) && AnsiLength(*value) <= 32) {
        SetText(context, kItemNetworkKey, value->wide);
        bits |= kJcNetworkKey;
        *mask |= 0x07;
      }
      result = 1;
      ItemSet(context, kItemAuthSecureMode, 1);
      DeleteKey(iniPath, section, u"SetAuthenticationSecureMode");
      ItemSet(context, kItemAuthMode, 1);
      DeleteKey(iniPath, section, u"SetAuthenticationMode");
    }
    // The key in the clear is overwritten before it goes.
    IniWriteString(section, u"SetAuthenticationNetworkKey", u" ", iniPath);
    DeleteKey(iniPath, section, u"SetAuthenticationNetworkKey");

    // Only "0" or "1" is accepted. Reading 2 characters makes "10" come back whole, so ZeroOrOne
    // gives -1 and the mask is unchanged. An empty value sets 0.
    ReadKey(iniPath, section, u"SetAuthenticationSecureMode", u"*", 2, value);
    if (!IsStar(*value)) {
      const int number = ZeroOrOne(*value);
      if (!value->wide[0]) {
        ItemSet(context, kItemAuthSecureMode, 0);
        *mask |= 0x03;
      } else if (number >= 0) {
        ItemSet(context, kItemAuthSecureMode, static_cast<ULONGLONG>(number));
        given = true;
        *mask |= 0x03;
      }
      result = 1;
      ItemSet(context, kItemAuthMode, 1);
      DeleteKey(iniPath, section, u"SetAuthenticationMode");
    }
    DeleteKey(iniPath, section, u"SetAuthenticationSecureMode");

    // A user name of up to 128 alphanumeric characters is accepted. An empty one sets 0x31, which
    // is mode, name set and name empty.
    ReadKey(iniPath, section, u"SetAuthenticationUserName", u"*", 129, value);
    if (!IsStar(*value)) {
      if (!value->wide[0]) {
        SetText(context, kItemUserName, u"");
        bits |= kJcUserName;
        *mask |= 0x31;
      } else if (StrIsAlnum(value->ansi) && AnsiLength(*value) <= 128) {
        SetText(context, kItemUserName, value->wide);
        bits |= kJcUserName;
        *mask |= 0x11;
      }
      result = 1;
      ItemSet(context, kItemAuthMode, 1);
      DeleteKey(iniPath, section, u"SetAuthenticationMode");
    }
    DeleteKey(iniPath, section, u"SetAuthenticationUserName");

    // This key is read only when none of the three keys before it deleted it.
    ReadKey(iniPath, section, u"SetAuthenticationMode", u"*", 2, value);
    if (!IsStar(*value)) {
      const int number = ZeroOrOne(*value);
      if (!value->wide[0]) {
        ItemSet(context, kItemAuthMode, 0);
        *mask |= 0x01;
      } else if (number >= 0) {
        ItemSet(context, kItemAuthMode, static_cast<ULONGLONG>(number));
        given = true;
        *mask |= 0x01;
      }
      result = 1;
    }
    DeleteKey(iniPath, section, u"SetAuthenticationMode");
  }

  // bits tracks the text values accepted, and given tracks the mode numbers accepted.
  if (bits || given) {
    if (bits) {
      // An emptied key is blanked and written alone through JcWriteValues; it is left out of the
      // printer-data save.
      if (*mask & kAuthNetworkKeyEmpty) {
        bits &= ~kJcNetworkKey;
        SetText(context, kItemNetworkKey, u"");
        JcWriteValues(context, kJcNetworkKey);
      }
      // An emptied user name is sent as the clear command instead of being pushed.
      if (*mask & kAuthUserNameEmpty) {
        bits &= ~kJcUserName;
        JcSendCommand(context, kJcCommandClearUserName);
      }
      PushJobInfo(context, bits);
    }
    // DrvInstSet is written only when something was applied.
    FileClearReadOnly(iniPath);
    SetDrvInstSet(iniPath, section, 1);
  }
  MemFree(value);
  return result;
}

// With withRoot 0 and a Windows directory of "C:\Windows", "%SystemDrive%\Spool" becomes
// "C:\Spool". With withRoot 1, "%SYSTEMROOT%\temp" becomes "C:\Windows\temp". A path without
// either prefix is left unchanged and returns 1. On 0 the path is also unchanged.
int BatchExpandSystemFolder(WCHAR* path, int withRoot) {
  if (!path) return 0;
  static const WCHAR kDrive[] = u"%SYSTEMDRIVE%";
  static const WCHAR kRoot[] = u"%SYSTEMROOT%";
  WCHAR windows[kPathChars] = {};
  const UINT windowsChars = GetWindowsDirectoryW(windows, kPathChars);
  const WCHAR* rest = nullptr;
  size_t keep = 0;
  if (StartsWithNoCase(path, kDrive)) {
    // The array size minus the terminator is the prefix length, 13 for "%SYSTEMDRIVE%".
    rest = path + (sizeof(kDrive) / sizeof(WCHAR) - 1);
    keep = 2;
  } else if (withRoot && StartsWithNoCase(path, kRoot)) {
    rest = path + (sizeof(kRoot) / sizeof(WCHAR) - 1);
    keep = windowsChars;
  } else {
    return 1;
  }
  // GetWindowsDirectoryW returns the needed size when the buffer is too small, so a value of
  // kPathChars or more means nothing usable was copied.
  if (windowsChars < 2 || windowsChars >= kPathChars) return 0;
  const size_t restChars = zwin_wcslen(rest);
  if (keep + restChars >= kPathChars) return 0;
  // The result is built in a separate buffer because rest points into path.
  WCHAR result[kPathChars];
  std::memcpy(result, windows, keep * sizeof(WCHAR));
  std::memcpy(result + keep, rest, (restChars + 1) * sizeof(WCHAR));
  std::memcpy(path, result, (keep + restChars + 1) * sizeof(WCHAR));
  return 1;
}

// The read, the write and the key deletions all run under the global mutex. Registry mode needs
// "ON" in any case; the default is "OFF". Null inputs return 1 without touching anything.
int BatchSpoolDirectoryApply(const WCHAR* iniPath, const WCHAR* section, SettingsContext* context, int keepTimeMode) {
  if (!iniPath || !section || !context) return 1;
  auto* value = static_cast<KeyValue*>(MemAlloc(sizeof(KeyValue)));
  if (!value) return 0;
  if (LockGlobalMutex(context) != ERROR_SUCCESS) {
    MemFree(value);
    return 0;
  }
  WCHAR all[33] = {};
  IniReadString(section, u"SpoolDirectoryAll", u"OFF", all, 33, iniPath);
  const bool registry = lstrcmpiW(all, u"ON") == 0;
  ReadKey(iniPath, section, u"SpoolDirectory", u"*", 259, value);
  WCHAR* folder = value->wide;
  if (!IsStar(*value) && folder[0]) {
    // Only "%SYSTEMDRIVE%" is expanded here. A failed expansion blanks the folder, so the
    // attribute check fails and nothing is written.
    if (!BatchExpandSystemFolder(folder, 0)) folder[0] = 0;
    const DWORD attributes = GetFileAttributesW(folder);
    const size_t chars = zwin_wcslen(folder);
    // The folder must exist as a directory and leave room for 21 more characters, for example at
    // most 238 characters with kPathChars 260.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && chars + 21 < kPathChars) {
      // The byte count includes the terminator.
      const DWORD bytes = static_cast<DWORD>((chars + 1) * sizeof(WCHAR));
      if (registry)
        DriverKeyWriteString(u"SpoolDirectory", folder, bytes);
      else
        PrinterDataSetString(context->printerHandle, folder, bytes, u"SpoolDirectory");
    }
  } else if (!folder[0] && registry) {
    // An empty value with registry mode writes just the terminator. An empty value without
    // registry mode writes nothing.
    DriverKeyWriteString(u"SpoolDirectory", u"", sizeof(WCHAR));
  }
  // Both keys are deleted whether or not a folder was applied.
  IniWriteKeepFileTime(section, u"SpoolDirectory", nullptr, iniPath, keepTimeMode);
  IniWriteKeepFileTime(section, u"SpoolDirectoryAll", nullptr, iniPath, keepTimeMode);
  UnlockGlobalMutex(context);
  MemFree(value);
  return 1;
}
