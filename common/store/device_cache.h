// The device cache: "zelmdcfg.ini" in the machine data folder, one section
// per printer, holding the device items (10001-10434) and the flags
// "BidiFlag", "BidiFunc" and "BidiExFlag" for users who may not write the
// printer's printer data. Shared by every user of the machine on purpose.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

constexpr DWORD kDeviceCacheSelection = 0x100;  // the settings-file selection of the device items
constexpr int kCachedFlagAbsent = 7;

// Data folder + "\zelmdcfg.ini" into a buffer of 260 characters; 1 when the
// path could be built.
int DeviceCachePath(WCHAR* buffer, SettingsContext* context);

// 1 when the printer's section has the key (read with default 7, not 7).
int HasCachedBidiFlag(SettingsContext* context);
int HasCachedBidiExFlag(SettingsContext* context);
// 1 when the cached value (default 0) is not 0.
int IsCachedBidiFlagSet(SettingsContext* context);
int IsCachedBidiExFlagSet(SettingsContext* context);
// "1" or "0" (value 0 or not); the write's result.
int WriteCachedBidiFlag(SettingsContext* context, int value);
int WriteCachedBidiExFlag(SettingsContext* context, int value);
// The byte in decimal.
int WriteCachedBidiFunc(SettingsContext* context, BYTE value);
// The cached "BidiFunc" (default 0) into the device mode's BidiFunc byte.
int LoadCachedBidiFunc(SettingsContext* context);
// The device items from the printer's cache section, then its BidiFunc; the
// restore's result.
int DrvRestoreCachedDeviceItems(SettingsContext* context);
// The same from a given cache file and section (a downloaded cache whose
// section is another printer's name); the context's printer name is kept.
int DrvRestoreDeviceItemsFromFile(const WCHAR* path, const WCHAR* section, SettingsContext* context);
// The device items into the printer's section, then "BidiFlag" "1", the
// device mode's BidiFunc and "BidiExFlag" "1"; the save's result.
int DrvSaveCachedDeviceItems(SettingsContext* context);
// Deletes the printer's section; 1 (0 only when no path can be built).
int DrvRemoveCachedDeviceSection(SettingsContext* context);
