// API instances: the handle table, the instance's state, the last error and
// the printer an instance opens for one call.
#pragma once

#include "api/api_types.h"
#include "zwin/spooler.h"

// The context behind a live handle; null for 0 and for a handle that was
// never handed out or is closed (never dereferenced). The context stays only
// while a call holds the instance: an export takes a DrvApiCall first.
SettingsContext* DrvApiContext(ZELMDRVHANDLE handle);
// Holds the instance for one call: its context, or null for a handle that is
// unknown or being disabled. A disable meanwhile takes the handle out of use
// and the last DrvApiRelease tears the instance down.
SettingsContext* DrvApiHold(ZELMDRVHANDLE handle);
void DrvApiRelease(ZELMDRVHANDLE handle);
// The hold of one exported call, released on every way out.
struct DrvApiCall {
  explicit DrvApiCall(ZELMDRVHANDLE h) : handle(h), context(DrvApiHold(h)) {}
  ~DrvApiCall() {
    if (context) DrvApiRelease(handle);
  }
  DrvApiCall(const DrvApiCall&) = delete;
  DrvApiCall& operator=(const DrvApiCall&) = delete;
  ZELMDRVHANDLE handle;
  SettingsContext* context;
};
DrvApiState* DrvApiStateOf(SettingsContext* context);
// The live handle of the context, or 0.
ZELMDRVHANDLE DrvApiHandleOf(SettingsContext* context);

// Stores the code when the handle is live, the level is above 8 and the
// instance has a state: 1, else 0.
int DrvSetLastErrorCode(ZELMDRVHANDLE handle, int code);
// The stored code whatever the level; -1 without a state.
int DrvPeekLastError(ZELMDRVHANDLE handle);

// The printer an instance opens for one call. The context's two handles are
// saved and set to the new one; the close puts the saved ones back, so a
// nested call never leaves the outer one with a closed handle.
struct DrvSessionPrinter {
  HANDLE printer;
  HANDLE savedPrinter;
  HANDLE savedQuery;
  int open;
};
int DrvOpenSessionPrinter(SettingsContext* context, DrvSessionPrinter* session);
// The same with the defaults given (null: none).
int DrvOpenSessionPrinterWith(SettingsContext* context, DrvSessionPrinter* session, PRINTER_DEFAULTSW* defaults);
void DrvCloseSessionPrinter(SettingsContext* context, DrvSessionPrinter* session);

// Build switch the cores consult before they open the printer.
int DrvAlwaysTrue();

// Steps of the open that other parts call.
void DrvSetShiftMarginDefaults(SettingsContext* context);
int DrvRegisterQualityEntry128(SettingsContext* context);
int DrvRegisterStamp256(SettingsContext* context);
void DrvBindPresetControl(SettingsContext* context);
void DrvMarkLoadShareOptions(SettingsContext* context);
