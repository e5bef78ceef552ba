// The bidirectional device query: the printer's options, trays, papers,
// media, memory and versions asked through the maker's bidi library and
// stored in the device items (10001-10434).
#pragma once

#include "model/model_db.h"
#include "model/model_tables.h"
#include "zelm/bidi_api.h"
#include "zwin/types.h"

// Query flags.
constexpr WORD kQueryProgress = 1;      // the progress dialog while the device is asked
constexpr WORD kQueryVersionsOnly = 2;  // system and emulation version only
constexpr WORD kQuerySilent = 4;        // no window
constexpr WORD kQueryLibrary32 = 8;     // Windows 9x: "zelmbidi32.dll" by name

constexpr WORD kMessageQueryProgress = 7001;
constexpr WORD kMessageQueryFailed = 7002;

// The 19 device tray codes in the order that picks one default tray.
constexpr int kTrayPriorityCount = 19;
extern const LONG g_trayPriorityList[kTrayPriorityCount];

// One loaded bidi library and its function table; every query has its own,
// so two queries never call through each other's pointers.
struct BidiSession {
  HMODULE module;
  BidiApiTable table;
};

// 1 when the device data are current or no query applies, 0 when the query
// failed.
int DrvQueryDeviceConfig(SettingsContext* context, HWND owner, WORD flags);
int DrvQueryDeviceConfigSilent(SettingsContext* context);
int DrvQueryDeviceConfigWithProgress(SettingsContext* context, HWND owner);
int DrvQueryDeviceVersions(SettingsContext* context, HWND owner);
// 1 when the library loads and BidiOpen reports the printer ready.
int DrvBidiProbe(SettingsContext* context, WORD flags);
// One whole exchange: load, open, model check, request, apply, close.
int DrvBidiRequest(WORD flags, SettingsContext* context);
// Every answer of the request into the device items, with roll-back of the
// printer-scope items on failure.
int DrvBidiApplyDeviceData(const BidiApiTable* table, HANDLE channel, HANDLE request, SettingsContext* context);
// The value of the first row with the code, 0 when none.
LONG MapDeviceCode(LONG code, const DeviceCodeMapRow* table);
// The paper-source value of a device tray code, 0 when none.
LONG MapDeviceTray(LONG code);
// Warning 7002.
int ShowDeviceQueryFailed(SettingsContext* context, HWND owner);

// Loads the library into the session and fills its table; 1 when every
// called slot is there.
int BidiSessionOpen(SettingsContext* context, WORD flags, BidiSession* session);
void BidiSessionClose(BidiSession* session);

// The application-API library stores the bidi library's last error, mapped
// to its own codes, as the last error of its session; other libraries do
// nothing.
void DrvBidiRecordError(SettingsContext* context, DWORD lastError);
