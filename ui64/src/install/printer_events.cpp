// DrvPrinterEvent: connections added and removed, printers initialised and
// deleted.
#include "entry/ui_exports.h"
#include "install/install_entries.h"
#include "plugins/job_info_client.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "services/process_locks.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/spooler_query.h"
#include "settings/ui_messages.h"
#include "setup/printer_init.h"
#include "setup/printer_leftovers.h"
#include "setup/printer_stamps.h"
#include "setup/batch_install.h"
#include "setup/batch_values.h"
#include "setup/device_flags.h"
#include "setup/managed_server.h"
#include "setup/user_setup.h"
#include "zwin/printui.h"

namespace {

constexpr WORD kItemUserCode = 203;  // zdmUserCode
constexpr DWORD kDeleteConnectionCommands[] = {2, 3, 4, 5, 8, 9, 10};
constexpr DWORD kDeletePrinterCommands[] = {256, 257, 258};

struct Copies {
  PRINTER_INFO_2W* printerInfo = nullptr;
  DRIVER_INFO_3W* driverInfo = nullptr;
  void Fetch(HANDLE printer) {
    printerInfo = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
    driverInfo = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  }
  ~Copies() {
    MemFree(printerInfo);
    MemFree(driverInfo);
  }
};

// The delete events open with any of three masks.
HANDLE OpenForDelete(const WCHAR* name) {
  HANDLE printer = OpenPrinterWithAccess(name, PRINTER_ALL_ACCESS);
  if (!printer) printer = OpenPrinterWithAccess(name, SERVER_ALL_ACCESS);
  if (!printer) printer = OpenPrinterWithAccess(name, PRINTER_ACCESS_USE);
  return printer;
}

void SendCommands(SettingsContext* context, const DWORD* codes, size_t count) {
  for (size_t i = 0; i < count; ++i) JcSendCommand(context, codes[i]);
}

// The leftovers' clean-up under the global mutex; a mutex that cannot be
// had fails the event with its error (the first error kept).
void CleanupLeftoversLocked(HANDLE printer, const PRINTER_INFO_2W* printerInfo, int type, BOOL* result,
                            DWORD* error) {
  const DWORD locked = LockGlobalMutex(nullptr);
  if (locked != ERROR_SUCCESS) {
    *result = FALSE;
    if (*error == ERROR_SUCCESS) *error = locked;
    return;
  }
  DrvCleanupPrinterLeftovers(printer, printerInfo, 0, type);
  UnlockGlobalMutex(nullptr);
}

}  // namespace

BOOL OnAddConnection(const WCHAR* name, HANDLE* clientToken) {
  HANDLE printer = OpenPrinterWithAccess(name, PRINTER_ALL_ACCESS);
  if (!printer) printer = OpenPrinterWithAccess(name, PRINTER_READ);
  if (!printer) return FALSE;
  Copies copies;
  copies.Fetch(printer);
  BOOL result = TRUE;
  g_initialising = 1;
  const bool lock = IsFeatureBitOn(7) != 0;
  // A global mutex that cannot be had fails the connection with its error.
  DWORD error = lock ? LockGlobalMutex(nullptr) : ERROR_SUCCESS;
  if (error != ERROR_SUCCESS || !DrvInitializePrinter(printer, nullptr, 2, copies.printerInfo, copies.driverInfo))
    result = FALSE;
  if (lock && error == ERROR_SUCCESS) UnlockGlobalMutex(nullptr);
  g_initialising = 0;
  if (!DrvStampInstall(printer, 1, kStampMachine, copies.printerInfo, copies.driverInfo)) result = FALSE;
  // The user's profile is the user's: its files are written with the user's
  // rights, never the spooler's. Those rights bound the writes, so the
  // spooler's link checks pause meanwhile (a moved profile may lie behind a
  // link); without the user's identity they stay.
  const bool asClient = clientToken && *clientToken && ImpersonatePrinterClient(*clientToken);
  if (asClient) *clientToken = nullptr;
  const int privileged = asClient ? PrivilegedWritesSuspend() : 0;
  if (result) result = DrvCopyUserListFiles(printer) ? TRUE : FALSE;
  if (result) result = DrvRefreshUserSetup(printer, 1, copies.printerInfo, copies.driverInfo) ? TRUE : FALSE;
  if (result && DrvCopyBatchPresetsToUser(printer, copies.printerInfo, copies.driverInfo) == 1) result = FALSE;
  if (asClient) PrivilegedWritesResume(privileged);
  if (asClient) *clientToken = RevertToPrinterSelf();
  if (IsVistaOrLater()) CleanupLeftoversLocked(printer, copies.printerInfo, kCleanupAddConnection, &result, &error);
  ClosePrinter(printer);
  if (error != ERROR_SUCCESS) SetLastError(error);
  return result;
}

BOOL OnDeleteConnection(const WCHAR* name) {
  HANDLE printer = OpenForDelete(name);
  if (!printer) return FALSE;
  if (SettingsContext* context = SettingsContextCreateBasic(printer, printer, CTXK_UI)) {
    JcOpenSession(context);
    ItemRecord* userCode = nullptr;
    ItemGet(context, kItemUserCode, &userCode);
    if (userCode) ItemSetString(context, userCode, u"");
    SendCommands(context, kDeleteConnectionCommands, sizeof(kDeleteConnectionCommands) / sizeof(DWORD));
    JcCloseSession(context);
    // A new connection of the same printer is initialised again.
    const WCHAR* ini = UserIniPath(context);
    const WCHAR* section = PrinterNameGet(context);
    // Through the wrappers: in this privileged step they hold the ini, so a
    // link planted at its name is replaced, never written through.
    if (ini && ini[0] && section && section[0]) {
      IniWriteString(section, GetBatchInstallDoneName(), u"0", ini);
      IniWriteString(section, u"DrvInstVersion", u"", ini);
    }
    SettingsContextRelease(context);
  }
  ClosePrinter(printer);
  return TRUE;
}

BOOL OnPrinterInitialize(const WCHAR* name) {
  HANDLE printer = OpenPrinterWithAccess(name, PRINTER_ALL_ACCESS);
  if (!printer) return FALSE;
  Copies copies;
  copies.Fetch(printer);
  HANDLE token = RevertToPrinterSelf();
  g_initialising = 1;
  BOOL result = TRUE;
  DWORD error = ERROR_SUCCESS;
  if (!IsBatchInstallDone(printer)) {
    if (!IsWindows2000OrLater()) {
      if (!DrvInitializePrinter(printer, nullptr, 1, copies.printerInfo, copies.driverInfo) ||
          !DrvStampInstall(printer, 1, kStampMachine, copies.printerInfo, copies.driverInfo))
        result = FALSE;
    } else if (!BatchIniHasPrinterSection(printer)) {
      int initialised = 0;
      error = LockGlobalMutex(nullptr);
      if (error == ERROR_SUCCESS) {
        initialised = DrvInitializePrinter(printer, nullptr, 1, copies.printerInfo, copies.driverInfo);
        if (!initialised) error = GetLastError();
        UnlockGlobalMutex(nullptr);
      }
      if (!initialised || !DrvStampInstall(printer, 1, kStampMachine, copies.printerInfo, copies.driverInfo))
        result = FALSE;
    }
  }
  if (IsVistaOrLater()) CleanupLeftoversLocked(printer, copies.printerInfo, kCleanupInitialise, &result, &error);
  if (token) ImpersonatePrinterClient(token);
  ClosePrinter(printer);
  g_initialising = 0;
  // The spooler reports why the printer was not set up.
  if (!result && error != ERROR_SUCCESS) SetLastError(error);
  return result;
}

BOOL OnPrinterDelete(const WCHAR* name) {
  HANDLE printer = OpenForDelete(name);
  if (!printer) return FALSE;
  HANDLE token = RevertToPrinterSelf();
  if (SettingsContext* context = SettingsContextCreateBasic(printer, printer, CTXK_UI)) {
    JcOpenSession(context);
    SendCommands(context, kDeletePrinterCommands, sizeof(kDeletePrinterCommands) / sizeof(DWORD));
    JcCloseSession(context);
    SettingsContextRelease(context);
  }
  if (token) ImpersonatePrinterClient(token);
  ClosePrinter(printer);
  return TRUE;
}

namespace {

BOOL PrinterEventBody(LPWSTR printerName, int event) {
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: {
      HANDLE token = RevertToPrinterSelf();
      BOOL result = OnAddConnection(printerName, &token);
      if (token) ImpersonatePrinterClient(token);
      return result;
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
      HANDLE token = RevertToPrinterSelf();
      OnDeleteConnection(printerName);
      if (token) ImpersonatePrinterClient(token);
      return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE:
      return OnPrinterInitialize(printerName);
    case PRINTER_EVENT_DELETE:
      OnPrinterDelete(printerName);
      return TRUE;
    default:
      return TRUE;
  }
}

}  // namespace

// The spooler sends the events without a user: nothing they run may show UI.
ZELMUI_API BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM) {
  // The spooler's rights: no settings file is written through a planted link.
  const PrivilegedWriteScope spooler;
  UiSilenceEnter();
  const BOOL result = PrinterEventBody(printerName, event);
  UiSilenceLeave();
  return spooler.Answer(result);
}
