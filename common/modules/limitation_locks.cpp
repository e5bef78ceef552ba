/*
 * Keeps "<name>Lock" keys in the preset and quality list files, and the watermark lock sections of
 * the user's settings file, in step with the lock bits. Turning a lock on saves the file's own
 * value under the Lock key once and writes the current value; turning it off writes the saved
 * value back and drops the Lock key. Events 59-64 and actions 318-326 are the entry points, and
 * the variant without a UI handles only events 59 and 60. Exported .qsd and .qsq copies get their
 * Lock keys removed. g_limitationUiHooks may supply a step that advances the scenario id.
 */
#include "modules/limitation_locks.h"

#include <cstring>

#include "modules/setting_modules.h"
#include "services/path_ini.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_public.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/private_fields.h"
#include "store/item_store.h"
#include "store/list_paths.h"
#include "store/list_walk.h"
#include "store/settings_files.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "zwin/text.h"

// Zero-initialised; while scenarioIdIncrement is null, StripExports leaves the id characters of a
// quality export as they are.
LimitationUiHooks g_limitationUiHooks = {};

namespace {

constexpr WORD kItemWatermarkId = 118;
constexpr WORD kItemResolution = 152;
constexpr WORD kItemResolutionX = 38;
constexpr WORD kItemResolutionY = 39;
constexpr int kKeyChars = 96;
constexpr int kValueChars = 64;
// Default handed to IniReadString, so a missing key can be told apart from an empty value.
constexpr WCHAR kMissing[] = u"\x01";
constexpr DWORD kResetMergeFlags = 0x408000C;

// bit is itself an item number: LockOn treats a nonzero value of it as locked. Several items share
// a bit, such as 56, 91 and 92 for N-up.
struct LockedItem {
  WORD item;
  WORD bit;
};
// The preset walk's order.
constexpr LockedItem kPresetLocks[] = {{13, kLockBitTray},   {54, kLockBitMedia},      {56, kLockBitNup},
                                       {91, kLockBitNup},    {92, kLockBitNup},        {58, kLockBitDuplex},
                                       {94, kLockBitDuplex}, {209, kLockBitPrintType}, {15, kLockBitColor}};
constexpr WORD kQualityLocks[] = {kItemResolution, kItemResolutionX, kItemResolutionY};

bool LockOn(SettingsContext* context, WORD bit) { return ItemGet(context, bit, nullptr) != 0; }

bool LockKey(SettingsContext* context, WORD item, WCHAR* key) {
  const WCHAR* name = ItemKeyName(context, item);
  // A name of n characters needs n + 5 characters for "Lock" and the terminator. Names longer than
  // 90 characters are refused, so the key fits kKeyChars.
  if (!name || lstrlenW(name) + 5 >= kKeyChars) return false;
  lstrcpyW(key, name);
  lstrcatW(key, u"Lock");
  return true;
}

// The value of key in the file, or false when the key is missing.
bool ReadKey(const WCHAR* section, const WCHAR* key, const WCHAR* file, WCHAR* value) {
  IniReadString(section, key, kMissing, value, kValueChars, file);
  return lstrcmpW(value, kMissing) != 0;
}

// The text is empty when the item is missing. Values are formatted like ini numbers, so they
// compare textually with file values.
void CurrentText(SettingsContext* context, WORD item, WCHAR* text) {
  ItemRecord* record = ItemFind(context, item);
  text[0] = 0;
  if (record) DrvFormatIniNumber(record, ItemValueRead(context, record), text);
}

void Decimal(LONG value, WCHAR* text) { wsprintfW(text, u"%d", static_cast<int>(value)); }

// The list file of entry i ("PresetList%d" or "QualityList%d"), or false
// when the key is missing.
bool ListFile(SettingsContext* context, const WCHAR* format, int index, const WCHAR* ini, WCHAR* file) {
  WCHAR key[32];
  wsprintfW(key, format, index);
  IniReadString(PrinterNameGet(context), key, kMissing, file, kLockFileChars, ini);
  return lstrcmpW(file, kMissing) != 0;
}

// One file of a lock walk; the extra steps of item 152 when quality is set.
// Returns false when the file has no key of 152 (quality walk only).
bool LockOneFile(SettingsContext* context, WORD item, bool lockOn, const WCHAR* file, bool quality) {
  const WCHAR* section = PrinterNameGet(context);
  const WCHAR* name = ItemKeyName(context, item);
  WCHAR lockKey[kKeyChars];
  // A missing section, name or lock key counts as done, so the walk goes on.
  if (!section || !name || !LockKey(context, item, lockKey)) return true;
  WCHAR fileValue[kValueChars], lockValue[kValueChars], current[kValueChars];
  const bool hasItem = ReadKey(section, name, file, fileValue);
  // In the quality walk, a file without a resolution key stops the walk and makes
  // LimitationWriteQualityLocks fall back to the X and Y items.
  if (quality && item == kItemResolution && !hasItem) return false;
  const bool hasLock = ReadKey(section, lockKey, file, lockValue);
  CurrentText(context, item, current);
  const bool resolution = quality && item == kItemResolution;
  if (lockOn) {
    if (!hasItem) return true;
    // The lock key is written only the first time, so repeated locking keeps the value the file
    // had before any lock.
    if (!hasLock) IniWriteString(section, lockKey, fileValue, file);
    if (lstrcmpW(fileValue, current) == 0) return true;
    IniWriteString(section, name, current, file);
    if (!resolution) return true;
    // For resolution, the dpi of the current resolution row is written to items 38 and 39. Their
    // old values are saved under their own Lock keys only when the resolution lock key was new.
    const ResolutionRow* row = ResolutionFindById(static_cast<WORD>(ItemGet(context, kItemResolution, nullptr)));
    if (!row) return true;
    const WORD sides[2] = {kItemResolutionX, kItemResolutionY};
    const WORD dpi[2] = {row->xDpi, row->yDpi};
    for (int k = 0; k < 2; ++k) {
      const WCHAR* sideName = ItemKeyName(context, sides[k]);
      WCHAR sideLock[kKeyChars], sideValue[kValueChars], text[16];
      if (!sideName || !LockKey(context, sides[k], sideLock)) continue;
      Decimal(dpi[k], text);
      if (!hasLock) {
        if (!ReadKey(section, sideName, file, sideValue)) continue;
        IniWriteString(section, sideLock, sideValue, file);
      }
      IniWriteString(section, sideName, text, file);
    }
    return true;
  }
  // With no saved value there is nothing to restore. When the saved value equals the current one,
  // the Lock key is still dropped, but X and Y are not restored.
  if (!hasLock) return true;
  const bool differs = lstrcmpW(lockValue, current) != 0;
  if (differs) IniWriteString(section, name, lockValue, file);
  if (resolution && differs) {
    for (WORD side : {kItemResolutionX, kItemResolutionY}) {
      const WCHAR* sideName = ItemKeyName(context, side);
      WCHAR sideLock[kKeyChars], sideValue[kValueChars];
      if (!sideName || !LockKey(context, side, sideLock)) continue;
      if (!ReadKey(section, sideLock, file, sideValue)) continue;
      IniWriteString(section, sideName, sideValue, file);
      IniWriteString(section, sideLock, nullptr, file);
    }
  }
  IniWriteString(section, lockKey, nullptr, file);
  return true;
}

const WCHAR* SettingsIni(SettingsContext* context) {
  const WCHAR* ini = UserIniPath(context);
  return ini && ini[0] ? ini : nullptr;
}

// 0-9 become digits and 10 onward letters; 11 gives 'B'.
WCHAR IndexChar(int index) { return index < 10 ? static_cast<WCHAR>(u'0' + index) : static_cast<WCHAR>(u'A' + index - 10); }

// The walk over exported files: a bounded copy of the caller's path whose
// index character and extension change per entry.
int StripExports(SettingsContext* context, const WCHAR* path, const WCHAR* extension, int count, bool quality) {
  if (!context || !path) return 0;
  const int length = lstrlenW(path);
  // Copy offsets are counted back from the end. For "name0.qsd", length - 5 is the '0' and length
  // - 3 starts the extension; the six characters starting 11 back are the scenario id.
  if (length < kLockShortestExportPath || length >= kLockFileChars) return 0;
  WCHAR copy[kLockFileChars];
  lstrcpynW(copy, path, kLockFileChars);
  if (quality && g_limitationUiHooks.scenarioIdIncrement) {
    WCHAR id[7];
    memcpy(id, copy + length - 11, 6 * sizeof(WCHAR));
    id[6] = 0;
    g_limitationUiHooks.scenarioIdIncrement(id);
    memcpy(copy + length - 11, id, 6 * sizeof(WCHAR));
  }
  const WCHAR* section = GetLanguageSection(context);
  // Returns 1 for any path of valid length, even when no key was removed.
  if (count > kLockMaxExportIndex) count = kLockMaxExportIndex;
  for (int i = 0; i < count; ++i) {
    copy[length - 5] = IndexChar(i);
    memcpy(copy + length - 3, extension, 3 * sizeof(WCHAR));
    if (quality) {
      // The quality copies are touched only while the resolution lock is on; then all three
      // quality items lose their Lock keys.
      if (!LockOn(context, kLockBitResolution)) continue;
      for (WORD item : kQualityLocks) LimitationRemoveLockKey(context, copy, section, item);
    } else {
      for (const LockedItem& lock : kPresetLocks) {
        if (LockOn(context, lock.bit)) LimitationRemoveLockKey(context, copy, section, lock.item);
      }
    }
  }
  return 1;
}

int QualityCount(SettingsContext* context, const WCHAR* ini) {
  const WCHAR* section = PrinterNameGet(context);
  return ini && section ? IniReadInt(section, u"QualityCount", 0, ini) : 0;
}

void WatermarkLockSection(SettingsContext* context, int index, WCHAR* section) {
  StampSectionFormat(section, index, 0, context);
  lstrcatW(section, u"Lock");
}

int StampWalkCount(SettingsContext* context) {
  int count = StampCountGet(context);
  // A negative count gives an empty walk, and counts are capped at kStampWalkLimit.
  if (count < 0) return 0;
  return count > kStampWalkLimit ? kStampWalkLimit : count;
}

}  // namespace

// Always returns 1, even with a null context. Empty entries and files outside writable list paths
// are skipped.
int LimitationWriteLocks(SettingsContext* context, WORD item, int lockOn, int presetCount, const WCHAR* settingsIni) {
  if (!context || !settingsIni) return 1;
  if (presetCount > kLockMaxPresets) presetCount = kLockMaxPresets;
  WCHAR file[kLockFileChars];
  for (int i = 0; i < presetCount; ++i) {
    WCHAR key[48];
    PresetKeyFormat(key, i, 0);
    IniReadString(PrinterNameGet(context), key, u"", file, kLockFileChars, settingsIni);
    // Lists live where every user may write: only files of the data folders.
    if (!file[0] || !ListPathWritable(context, file)) continue;
    LockOneFile(context, item, lockOn != 0, file, false);
  }
  return 1;
}

void LimitationWritePresetLocks(SettingsContext* context) {
  const WCHAR* ini = SettingsIni(context);
  if (!ini) return;
  const int count = PresetCountGet(context);
  // Items that share a bit all take that bit's lock state.
  for (const LockedItem& lock : kPresetLocks) {
    LimitationWriteLocks(context, lock.item, LockOn(context, lock.bit), count, ini);
  }
}

int LimitationWriteQualityLock(SettingsContext* context, WORD item, int lockOn, int qualityCount,
                               const WCHAR* settingsIni) {
  if (!context || !settingsIni) return 1;
  WCHAR file[kLockFileChars];
  for (int i = 0; i < qualityCount; ++i) {
    // A forged count ends where the list does.
    if (!ListFile(context, u"QualityList%d", i, settingsIni, file)) break;
    if (!file[0] || !ListPathWritable(context, file)) continue;
    // A file without a resolution key ends the whole walk with 0.
    if (!LockOneFile(context, item, lockOn != 0, file, true)) return 0;
  }
  return 1;
}

void LimitationWriteQualityLocks(SettingsContext* context) {
  const WCHAR* ini = SettingsIni(context);
  if (!ini) return;
  const int count = QualityCount(context, ini);
  const int on = LockOn(context, kLockBitResolution);
  // Success for item 152 ends here. Only when a quality file lacks the resolution key are items 38
  // and 39 locked on their own.
  if (LimitationWriteQualityLock(context, kItemResolution, on, count, ini)) return;
  LimitationWriteQualityLock(context, kItemResolutionX, on, count, ini);
  LimitationWriteQualityLock(context, kItemResolutionY, on, count, ini);
}

void LimitationWriteWatermarkLocks(SettingsContext* context) {
  const WCHAR* ini = SettingsIni(context);
  if (!ini || !context->items) return;
  const int count = StampWalkCount(context);
  // The walk loads every entry into the items: the user's change marks and
  // settings-changed word come back with the walk guard.
  ListWalk walk(context);
  for (int i = 0; i < count; ++i) {
    StampLoadByIndex(context, i);
    // Item 118 is set to the entry index before the transfer writes that entry's lock section.
    ItemSet(context, kItemWatermarkId, static_cast<ULONGLONG>(i));
    WCHAR section[kListSectionChars + 8];
    WatermarkLockSection(context, i, section);
    DrvTransferSettingsSectionNamed(context->printerHandle, ini, kXferWrite | kXferWatermark, context, section);
  }
}

void LimitationClearWatermarkLocks(SettingsContext* context) {
  const WCHAR* ini = SettingsIni(context);
  if (!ini) return;
  const int count = StampWalkCount(context);
  for (int i = 0; i < count; ++i) {
    WCHAR section[kListSectionChars + 8];
    WatermarkLockSection(context, i, section);
    // Each lock section up to the walk count is written with a null key and value.
    IniWriteString(section, nullptr, nullptr, ini);
  }
}

// entry is 0-4, from actions 318-322. The lock section is read into the items before item 118 is
// set.
void LimitationRestoreWatermark(SettingsContext* context, int entry) {
  const WCHAR* ini = SettingsIni(context);
  if (!ini) return;
  WCHAR section[kListSectionChars + 8];
  WatermarkLockSection(context, entry, section);
  DrvTransferSettingsSectionNamed(context->printerHandle, ini, kXferRead | kXferWatermark, context, section);
  ItemSet(context, kItemWatermarkId, static_cast<ULONGLONG>(entry));
}

int LimitationStripQsdLocks(SettingsContext* context, const WCHAR* path) {
  const int count = context ? PresetCountGet(context) : 0;
  // Capped here at kLockMaxPresets and again in StripExports at kLockMaxExportIndex.
  return StripExports(context, path, u"qsd", count > kLockMaxPresets ? kLockMaxPresets : count, false);
}

int LimitationStripQsqLocks(SettingsContext* context, const WCHAR* path) {
  // With no settings file, the count is 0, so a valid path still returns 1 with nothing done.
  const int count = context ? QualityCount(context, SettingsIni(context)) : 0;
  return StripExports(context, path, u"qsq", count, true);
}

void LimitationRemoveLockKey(SettingsContext* context, const WCHAR* file, const WCHAR* section, WORD item) {
  WCHAR key[kKeyChars];
  if (!file || !section || !LockKey(context, item, key)) return;
  IniWriteString(section, key, nullptr, file);
}

// The bidi active flag and bidi functions are saved before the printer default device mode is
// taken and put back after, so the reset keeps them. The stored items are then reloaded and merged
// with kResetMergeFlags.
void LimitationResetToPrinterDefault(SettingsContext* context) {
  if (!context || !context->itemAreas) return;
  const DWORD bidiActive = DmGetBidiActiveFlag(context);
  const DWORD functions = DmGetBidiFunc(context);
  TakePrinterDefaultDevmode(context);
  DmSetBidiActiveFlag(context, bidiActive);
  DmSetBidiFunc(context, functions);
  DrvLoadStoredItems(context->printerHandle, 1, context);
  DmRaiseDeviceSheetFlag(context);
  DmConvertFromInput(context, nullptr, kResetMergeFlags);
}

// Actions 318-322 return 0 unless defaults are locked. Actions 312 and 10000-11976 go to the
// variant without a UI.
int LimitationActionHook(SettingsContext* context, WORD action, void* privateData) {
  switch (action) {
    case 318:
    case 319:
    case 320:
    case 321:
    case 322:
      if (!IsDefaultLocked(context)) return 0;
      LimitationRestoreWatermark(context, action - 318);
      return 1;
    case 323:
      LimitationResetToPrinterDefault(context);
      return 1;
    case 326:
      LimitationCopyPrintMethod(context);
      return 1;
    default:
      return LimitationActionHookNoUi(context, action, privateData);
  }
}

int LimitationEventHookNoUi(SettingsContext* context, UINT event, void*, void*) {
  // Without a work area, no event is handled.
  if (!context || !context->workArea) return 0;
  if (event == 59) {
    LimitationWritePresetLocks(context);
    return 1;
  }
  if (event == 60) {
    LimitationWriteQualityLocks(context);
    return 1;
  }
  return 0;
}

int LimitationEventHook(SettingsContext* context, UINT event, void* argument, void* privateData) {
  if (!context || !context->workArea) return 0;
  switch (event) {
    case 59:
    case 60:
      return LimitationEventHookNoUi(context, event, argument, privateData);
    case 61:
      LimitationWriteWatermarkLocks(context);
      return 1;
    case 62:
      LimitationClearWatermarkLocks(context);
      return 1;
    case 63:
      // The argument points to a path pointer. A null argument gives a null path, which
      // StripExports rejects with 0.
      LimitationStripQsdLocks(context, argument ? *static_cast<const WCHAR* const*>(argument) : nullptr);
      return 1;
    case 64:
      LimitationStripQsqLocks(context, argument ? *static_cast<const WCHAR* const*>(argument) : nullptr);
      return 1;
    default:
      return 0;
  }
}
