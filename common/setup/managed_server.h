// Managed print-server configuration: on a terminal server whose printers
// are managed from a print server through the maker's remote-management
// library, a printer's configuration, settings, presets and device cache are
// taken from that server. The library is loaded for each operation and freed
// when it ends. Server names, paths and values are outside input.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zelm/server_api.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

constexpr BYTE kServerTypeConfig = 17;
constexpr BYTE kServerTypeDevmode = 18;
constexpr BYTE kServerTypeNoDownload = 19;

// The state of one operation (zero-filled, freed at its end).
struct ManagedServerState {
  QMRegFileGetSizeFn qmRegFileGetSize;
  QMRegFileGetDataFn qmRegFileGetData;
  QMGetPrinterDataFn qmGetPrinterData;
  QMGetPrinterDataSizeFn qmGetPrinterDataSize;
  QMDevmodeFn qmDevmode;
  QMDevmodeSizeFn qmDevmodeSize;
  QMSetDevmodeFn qmSetDevmode;
  QMSaveDevmodeClearFn qmSaveDevmodeClear;
  QMGetDataFileFn qmGetDataFile;
  QMPrintConfigDisConnectFn qmPrintConfigDisConnect;
  QMPrintConfigConnectFn qmPrintConfigConnect;
  QMPrintConfigConnectExFn qmPrintConfigConnectEx;
  QMSaveInformationClearFn qmSaveInformationClear;
  QMClientOSTypeFn qmClientOSType;
  QMGetServerTypeFn qmGetServerType;
  HMODULE module;
  BYTE serverType;
  BYTE noDownload;  // type 19: handled as 17, nothing downloaded
  WCHAR serverPrinter[260];
  char serverPrinterAnsi[260];
  BYTE serverInfo[512];
  BYTE connectionInfo[514];
  ULONGLONG connection;
  OSVERSIONINFOW serverVersion;
  char remotePathAnsi[260];
  char localPathAnsi[260];
  WCHAR remotePath[260];
  WCHAR localPath[260];
};
static_assert(sizeof(ManagedServerState) == 3784);
static_assert(offsetof(ManagedServerState, qmGetServerType) == 112);
static_assert(offsetof(ManagedServerState, module) == 120);
static_assert(offsetof(ManagedServerState, serverType) == 128);
static_assert(offsetof(ManagedServerState, serverPrinter) == 130);
static_assert(offsetof(ManagedServerState, serverPrinterAnsi) == 650);
static_assert(offsetof(ManagedServerState, serverInfo) == 910);
static_assert(offsetof(ManagedServerState, connectionInfo) == 1422);
static_assert(offsetof(ManagedServerState, connection) == 1936);
static_assert(offsetof(ManagedServerState, serverVersion) == 1944);
static_assert(offsetof(ManagedServerState, remotePathAnsi) == 2220);
static_assert(offsetof(ManagedServerState, localPath) == 3260);

// Availability: a terminal server, the registry flag 1 and the library file
// in the system directory.
int DrvServerConfigEnabled(SettingsContext* context);
int DrvServerConfigAvailable(SettingsContext* context);
int DrvServerConfigAvailableNoContext(HANDLE printer);
// 0 not available, 1 configured ("AdmcfgConnection" 1), 2 not yet.
int DrvServerConnectionState(SettingsContext* context);
// Mode B (zelmsvcb): state 2 fetches and marks "AdmcfgConnection" and
// "AdmcfgIni"; mode A (zelmsvca) marks "AdmcfgConnection" only.
int DrvFetchServerConfigExIfNew(SettingsContext* context);
int DrvFetchServerConfigIfNew(SettingsContext* context);
int DrvFetchServerConfig(SettingsContext* context);
int DrvClearServerInformation(SettingsContext* context);
int DrvQueryServerType(HANDLE printer, const WCHAR* printerName, BYTE* type);
// Server type 17.
int IsManagedServerClient(HANDLE printer, const WCHAR* printerName);
// One printer-scope value from the server into the local printer's data and
// the caller's buffer, only when its size is the caller's size.
int DrvGetServerPrinterData(HANDLE printer, const WCHAR* valueName, DWORD* outType, BYTE* buffer, DWORD size,
                            DWORD* outSize, DWORD typeToStore, ManagedServerState* state);

// Pieces of the exchange (each with a bound state).
ManagedServerState* DrvBindServerConfigApi(HANDLE printer);
void DrvUnbindServerConfigApi(ManagedServerState* state);
// QMGetServerType for the local name: the type byte (19 kept as 19 when raw).
BYTE DrvServerTypeStep(ManagedServerState* state, const WCHAR* localPrinter, int raw);
int DrvDownloadServerFiles(ManagedServerState* state, SettingsContext* context);
int DrvDownloadServerFile(ManagedServerState* state, SettingsContext* context, const WCHAR* remote,
                          const WCHAR* local, const WCHAR* fileName);
int DrvReloadServerPrinterItems(ManagedServerState* state, SettingsContext* context);
int DrvRunServerFileHandlers(ManagedServerState* state, SettingsContext* context);
int DrvApplyServerDeviceCache(ManagedServerState* state, SettingsContext* context, const WCHAR* file);
int DrvCopyServerSettings(ManagedServerState* state, SettingsContext* context);
// The per-printer folder's settings copy (also the flag ini) into 260
// characters; 1 when it could be built.
int ServerFlagIniPath(WCHAR* buffer, SettingsContext* context);
// "AdmcfgConnection" / "AdmcfgIni" of printer data (4 bytes).
int ReadServerMark(HANDLE printer, const WCHAR* name, DWORD* value);
int WriteServerMark(HANDLE printer, const WCHAR* name, DWORD value);
// 1 when the last path component can name a file in a local folder (not
// empty, ".", ".." and without ':').
int IsSafeLastComponent(const WCHAR* path);
