// The user's copy of a managed server's configuration, and its device mode.
#include "setup/server_presets.h"

#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/names.h"
#include "setup/managed_server.h"
#include "setup/user_setup.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kChars = 260;

// Reads the integer AdmcfgFlg from section admcfg of the ini that ServerFlagIniPath names; 0 when
// no path comes back or the key is absent.
int ReadFlagIni(SettingsContext* context) {
  WCHAR ini[kChars];
  if (!ServerFlagIniPath(ini, context)) return 0;
  return IniReadInt(u"admcfg", u"AdmcfgFlg", 0, ini);
}

}  // namespace

// Makes the copy only when four things hold: the install-time check passes, the server
// configuration is available, the ini flag is 1, and the copy itself succeeds. A copy then sets
// the AdmcfgIni mark and the ini flag to 2, so later calls stop at the flag test until the flag is
// set back to 1.
int DrvRefreshServerPresets(SettingsContext* context, const PRINTER_INFO_2W* printerInfo,
                            const DRIVER_INFO_3W* driverInfo) {
  if (!context) return 0;
  HANDLE printer = context->printerHandle;
  int userState = 0;
  // The install stamps need the printer's record; one not given is read here.
  auto* own = printerInfo ? nullptr : static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  const int compared = DrvCompareInstallTimes(printer, &userState, printerInfo ? printerInfo : own);
  MemFree(own);
  if (!compared) return 0;
  // States 1 and 5 also need the per-user check to answer exactly 1, state 0 goes straight on, and
  // any other state ends the call.
  if (userState == 1 || userState == 5) {
    if (DrvCheckUserSetup(printer, 0, printerInfo, driverInfo) != 1) return 0;
  } else if (userState != 0) {
    return 0;
  }
  if (!DrvServerConfigAvailable(context)) return 0;
  const int flag = ReadFlagIni(context);
  DWORD connection = 0;
  // With no connection mark, or one other than 1, a nonzero flag stamps the connection as 1 and
  // the ini mark as the flag. Only flag 1 goes on: flag 2 with no mark writes both marks and
  // returns 0.
  if (!ReadServerMark(printer, u"AdmcfgConnection", &connection) || connection != 1) {
    if (flag != 0) {
      WriteServerMark(printer, u"AdmcfgConnection", 1);
      WriteServerMark(printer, u"AdmcfgIni", static_cast<DWORD>(flag));
    }
    if (flag != 1) return 0;
  }
  // Seeds the AdmcfgIni mark from a nonzero flag when the mark is missing or 0.
  DWORD iniState = 0;
  if ((!ReadServerMark(printer, u"AdmcfgIni", &iniState) || iniState == 0) && flag != 0)
    WriteServerMark(printer, u"AdmcfgIni", static_cast<DWORD>(flag));
  if (flag != 1) return 0;
  ManagedServerState* state = DrvBindServerConfigApi(printer);
  if (!state) return 0;
  int result = 0;
  WCHAR localName[kChars] = {};
  // Zeroed buffer, so a missing local name passes as an empty string; a longer one is cut to 259
  // characters.
  if (const WCHAR* local = PrinterNameGet(context)) lstrcpynW(localName, local, kChars);
  DrvServerTypeStep(state, localName, 1);
  if (DrvCopyServerSettings(state, context)) {
    DrvRunServerFileHandlers(state, context);
    WriteServerMark(printer, u"AdmcfgIni", 2);
    WCHAR ini[kChars];
    if (ServerFlagIniPath(ini, context)) IniWriteString(u"admcfg", u"AdmcfgFlg", u"2", ini);
    result = 1;
  }
  // The binding is released on the failure path as well as after a copy.
  DrvUnbindServerConfigApi(state);
  return result;
}

int DrvFetchServerDevmode(SettingsContext* context, BYTE* devmode, BYTE* serverType) {
  // Cleared first, so every early return leaves the type as 0.
  if (serverType) *serverType = 0;
  if (!context || !DrvServerConfigAvailable(context)) return 0;
  ManagedServerState* state = DrvBindServerConfigApi(context->printerHandle);
  if (!state) return 0;
  WCHAR localName[kChars] = {};
  if (const WCHAR* local = PrinterNameGet(context)) lstrcpynW(localName, local, kChars);
  const BYTE type = DrvServerTypeStep(state, localName, 1);
  if (serverType) *serverType = type;
  int result = 0;
  // Only a devmode-type server with a caller buffer is asked for its device mode. Other types
  // still report their byte.
  if (type == kServerTypeDevmode && devmode) {
    DWORD unused = 0;
    DWORD size = 0;
    // Four steps joined by &&, each needing 0 or the matching size. A size differing from
    // GetTotalDevmodeSize stops before qmDevmode, so the caller's buffer stays untouched.
    if (state->qmPrintConfigConnectEx(type, &state->connection, state->connectionInfo, state->serverInfo, &unused) ==
            0 &&
        state->qmDevmodeSize(state->connection, type, state->serverPrinterAnsi, &size) == 0 &&
        size == GetTotalDevmodeSize() &&
        state->qmDevmode(state->connection, type, state->serverPrinterAnsi, size, devmode) == 0)
      result = 1;
    // Disconnects whenever a connection exists, even when a later step failed.
    if (state->connection) state->qmPrintConfigDisConnect(state->connection, state->connectionInfo, type);
  }
  DrvUnbindServerConfigApi(state);
  return result;
}
