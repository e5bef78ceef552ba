// Setting locks kept in force in the files users could bring other values
// back from: preset and quality files (the file's own value parked under the
// item's name followed by "Lock"), the watermark lock sections, and exported
// scenario files that lose the lock keys.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr WORD kLockBitDefault = 10418;
constexpr WORD kLockBitTray = 10419;
constexpr WORD kLockBitMedia = 10420;
constexpr WORD kLockBitNup = 10421;
constexpr WORD kLockBitDuplex = 10423;
constexpr WORD kLockBitPrintType = 10424;
constexpr WORD kLockBitResolution = 10425;
constexpr WORD kLockBitColor = 10426;
constexpr int kLockFileChars = 261;
constexpr int kLockMaxPresets = 16;
// The index character of an exported file runs '0'..'9', 'A'..'Z'.
constexpr int kLockMaxExportIndex = 36;
// A scenario path ends in the six-character id, the index and ".qsd".
constexpr int kLockShortestExportPath = 11;

// The printer-interface library's own services the lock walks use.
struct LimitationUiHooks {
  void (*scenarioIdIncrement)(WCHAR* id);  // six base-36 characters
};
extern LimitationUiHooks g_limitationUiHooks;

// The walks; each writes only files ListPathWritable allows.
int LimitationWriteLocks(SettingsContext* context, WORD item, int lockOn, int presetCount, const WCHAR* settingsIni);
void LimitationWritePresetLocks(SettingsContext* context);
// 0 when a quality file lacks the key of item 152 (152 only), else 1.
int LimitationWriteQualityLock(SettingsContext* context, WORD item, int lockOn, int qualityCount,
                               const WCHAR* settingsIni);
void LimitationWriteQualityLocks(SettingsContext* context);
void LimitationWriteWatermarkLocks(SettingsContext* context);
void LimitationClearWatermarkLocks(SettingsContext* context);
void LimitationRestoreWatermark(SettingsContext* context, int entry);
// 0 for a path that is missing, shorter than 11 characters or too long.
int LimitationStripQsdLocks(SettingsContext* context, const WCHAR* path);
int LimitationStripQsqLocks(SettingsContext* context, const WCHAR* path);
void LimitationRemoveLockKey(SettingsContext* context, const WCHAR* file, const WCHAR* section, WORD item);
void LimitationResetToPrinterDefault(SettingsContext* context);
