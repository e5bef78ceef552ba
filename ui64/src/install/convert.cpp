// DrvConvertDevMode and DrvUpgradePrinter.
#include "entry/ui_exports.h"
#include <cstring>

#include "install/install_entries.h"
#include "entry/entry_bracket.h"
#include "services/memory.h"
#include "services/privileged_write.h"
#include "services/process_locks.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_layout.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/option_flags.h"
#include "settings/os_checks.h"
#include "settings/spooler_query.h"
#include "settings/ui_messages.h"
#include "plugins/job_info_client.h"
#include "setup/data_folder_setup.h"
#include "setup/printer_information.h"
#include "setup/printer_init.h"
#include "setup/printer_leftovers.h"
#include "setup/printer_stamps.h"
#include "setup/batch_install.h"
#include "setup/batch_values.h"
#include "setup/device_flags.h"
#include "setup/managed_server.h"
#include "setup/server_presets.h"
#include "setup/status_registration.h"
#include "setup/user_setup.h"
#include "store/item_store.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/printui.h"

namespace {

constexpr WORD kInitContextFlags = 0x1B00;
constexpr WORD kConvertContextFlags = 0x300;
constexpr DWORD kMergeNoInput = 0x4000008;
constexpr DWORD kBatchApplyFlags = 0x1000;
constexpr DWORD kSavePrinterItemsFlags = 0x80000004;
constexpr WORD kItemCustomFunc1 = 1463;  // wdmCustomFunc1
constexpr BYTE kServerTypeClient = 17;
constexpr DWORD kPathChars = 260;

DriverDevmode* Current(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

void CopyContextDevmode(SettingsContext* context, DEVMODEW* output) {
  if (output && context && context->itemAreas) std::memcpy(output, context->itemAreas, GetTotalDevmodeSize());
}

// The converted output into the context, only when it has this driver's
// layout: other shapes would put their bytes at the wrong offsets.
void TakeConvertedOutput(SettingsContext* context, const DEVMODEW* output) {
  if (!output || output->dmSize != GetPublicDevmodeSize() ||
      static_cast<DWORD>(output->dmSize) + output->dmDriverExtra != GetTotalDevmodeSize())
    return;
  std::memcpy(context->itemAreas, output, GetTotalDevmodeSize());
  DmWriteAreaOffsets(context->itemAreas);
}

// The locked default copy is refreshed only while locking and the default
// lock are on.
bool DefaultLockConditions(SettingsContext* context) {
  return IsCapabilityOn(context, 2) && IsLockingOn(context) && IsDefaultLocked(context);
}

void ItemToModelDefault(SettingsContext* context, WORD item) {
  ItemRecord* record = nullptr;
  ItemGet(context, item, &record);
  if (record) ItemSetToModelDefault(context, record);
}

bool NameContains(const WCHAR* name, const char16_t* part) {
  if (!name) return false;
  for (const WCHAR* p = name; *p; ++p) {
    size_t i = 0;
    while (part[i] && p[i] == part[i]) ++i;
    if (!part[i]) return true;
  }
  return false;
}

struct Session {
  HANDLE printer = nullptr;
  PRINTER_INFO_2W* printerInfo = nullptr;
  DRIVER_INFO_3W* driverInfo = nullptr;
  SettingsContext* context = nullptr;
  LONG capacity = 0;       // bytes the caller's output holds (*size as given)
  LONG written = 0;        // bytes of the driver's block written to the output
  bool tooSmall = false;   // the output cannot take the driver's block
  // What the stored device mode's conversion decided before it went on.
  int version = 0;         // DevmodeVersionCheck of the input
  bool connection = false;
  bool batch = false;
  const WCHAR* printerName = nullptr;
};

void SessionClose(Session* s) {
  SettingsContextRelease(s->context);
  MemFree(s->printerInfo);
  MemFree(s->driverInfo);
  if (s->printer) ClosePrinter(s->printer);
  *s = Session{};
}

void FetchCopies(Session* s) {
  MemFree(s->printerInfo);
  s->printerInfo = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(s->printer, 2));
}

// The default device mode of a new printer. r as DrvConvertDevMode keeps it.
int DriverDefault(Session* s, const WCHAR* name, DEVMODEW* output) {
  s->printer = OpenPrinterWithAccess(name, PRINTER_READ);
  if (!s->printer) return 0;
  FetchCopies(s);
  const bool connection = IsConnectionInfo(s->printerInfo) != 0;
  if (!connection) {
    ClosePrinter(s->printer);
    s->printer = OpenPrinterWithAccess(name, PRINTER_ALL_ACCESS);
    if (!s->printer) return 0;
    FetchCopies(s);
  }
  s->driverInfo = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(s->printer, 3));
  g_initialising = 1;
  if (connection || (IsBatchInstallDone(s->printer) && PrinterHasDefaultDevmode(s->printer))) {
    SettingsContext* context = SettingsContextCreateWithFlags(s->printer, s->printer, CTXK_UI, s->printerInfo,
                                                              s->driverInfo, kInitContextFlags);
    if (!context || !context->itemAreas) {
      SettingsContextRelease(context);
      return 0;
    }
    DmResetToDefaults(context);
    CopyContextDevmode(context, output);
    SettingsContextRelease(context);
    return 1;
  }
  int initialised = 0;
  if (LockGlobalMutex(nullptr) == ERROR_SUCCESS) {
    initialised = DrvInitializePrinter(s->printer, output, 0, s->printerInfo, s->driverInfo);
    UnlockGlobalMutex(nullptr);
  }
  g_initialising = 0;
  if (!initialised) return 0;
  BYTE serverType = 0;
  if (IsFeatureBitOn(7)) {
    s->context = SettingsContextCreateWithFlags(s->printer, s->printer, CTXK_UI, s->printerInfo, s->driverInfo,
                                                kConvertContextFlags);
    if (!s->context || !s->context->itemAreas) return 0;
    auto* fetched = static_cast<DriverDevmode*>(MemAlloc(sizeof(DriverDevmode)));
    if (fetched) {
      std::memset(fetched, 0, sizeof(DriverDevmode));
      if (DrvFetchServerDevmode(s->context, reinterpret_cast<BYTE*>(fetched), &serverType))
        DrvApplyServerDevmode(s->context, &fetched->pub, output);
      MemFree(fetched);
    }
  }
  const int iniKind = (NameContains(name, u"\\Client") || serverType == kServerTypeClient) ? kStampMachine
                                                                                          : kStampMachineFirst;
  return DrvStampInstall(s->printer, 1, iniKind, s->printerInfo, s->driverInfo) ? 1 : 0;
}

// A stored device mode of an existing printer: the printer opened and what
// its conversion hands out decided, nothing converted or written yet. -1
// goes on with ConvertStored; otherwise r as kept, the plain conversion of
// the output alone (tooSmall: refused, the output must stay as it is).
int ConvertStoredOpen(Session* s, const WCHAR* name, const DEVMODEW* input, const DEVMODEW* output) {
  s->version = DevmodeVersionCheck(input);
  s->connection = IsConnectionPrinterName(name) != 0;
  s->printer = OpenPrinterWithAccess(name, s->connection ? PRINTER_READ : PRINTER_ALL_ACCESS);
  if (!s->printer) return 0;
  FetchCopies(s);
  s->driverInfo = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(s->printer, 3));
  WCHAR ini[kPathChars] = {};
  if (UserIniPathByInfo(ini, 0, s->printer, s->printerInfo) && GetFileAttributesW(ini) == INVALID_FILE_ATTRIBUTES)
    return 1;  // never initialised by this driver: the conversion alone
  s->printerName = s->printerInfo ? s->printerInfo->pPrinterName : name;
  s->batch = BatchIniHasSettings(s->printerName) || DriverIniHasBatchSettings(s->printerName, s->printer);
  // These branches hand out the driver's whole block: an output that cannot
  // hold it is refused, with the size it needs.
  const int v = s->version;
  if ((s->batch || v == 1 || v == 2) && output && s->capacity < static_cast<LONG>(GetTotalDevmodeSize())) {
    s->tooSmall = true;
    return 0;
  }
  return -1;
}

// The rest of a stored device mode's conversion, once ConvertStoredOpen said
// to go on and the output holds the plain conversion. r as kept.
int ConvertStored(Session* s, DEVMODEW* input, DEVMODEW* output) {
  const int v = s->version;
  const bool connection = s->connection;
  const bool batch = s->batch;
  const WCHAR* printerName = s->printerName;
  g_initialising = 1;
  s->context = SettingsContextCreateWithFlags(s->printer, s->printer, CTXK_UI, s->printerInfo, s->driverInfo,
                                              kConvertContextFlags);
  if (!s->context || !s->context->itemAreas) return 0;
  SettingsContext* context = s->context;
  int r = 1;
  JcRegisterDriverInfo(context);
  DrvWritePrinterNameValue(s->printer, s->printerInfo);
  int installType = 2;
  if (batch) {
    if (!DrvInitializePrinter(s->printer, output, 5, s->printerInfo, s->driverInfo)) r = 0;
    else if (output) s->written = static_cast<LONG>(GetTotalDevmodeSize());
    installType = 3;
  } else if (v == 1) {
    if (!connection) StatusDbVerify(context);
    TakeConvertedOutput(context, output);
    DrvApplyBatchInstall(context, kBatchApplyFlags);
    ChapterSettingsEnsureLoaded(context);
    ItemToModelDefault(context, kItemCustomFunc1);
    DrvSavePrinterItems(s->printer, context, 2, kSavePrinterItemsFlags);
    DevmodeConvertToModel(input, context);
    PrintNotificationProbe(context, 1);
    DmConvertFromInput(context, nullptr, kMergeNoInput);
    UserListsReloadAll(s->printer, context);
    CopyContextDevmode(context, output);
    if (output) s->written = static_cast<LONG>(GetTotalDevmodeSize());
    DrvWritePrinterInformation(s->printer, printerName, 1, context, s->printerInfo, s->driverInfo);
    DataFolderSecure(context);
    if (DefaultLockConditions(context)) DefaultSectionRefresh(context);
  } else if (v == 2) {
    if (!DrvInitializePrinter(s->printer, output, 1, s->printerInfo, s->driverInfo)) r = 0;
    if (output) {
      DmResetToDefaults(context);
      PrintNotificationProbe(context, 0);
      CopyContextDevmode(context, output);
      s->written = static_cast<LONG>(GetTotalDevmodeSize());
    }
    installType = 1;
  } else {
    if (!connection) StatusDbVerify(context);
    DrvApplyBatchInstall(context, kBatchApplyFlags);
    DrvWritePrinterInformation(s->printer, printerName, 1, context, s->printerInfo, s->driverInfo);
    ItemToModelDefault(context, kItemCustomFunc1);
    DrvSavePrinterItems(s->printer, context, 2, kSavePrinterItemsFlags);
    DataFolderSecure(context);
  }
  g_initialising = 0;
  if (!DrvStampInstall(s->printer, installType, kStampMachine, s->printerInfo, s->driverInfo)) r = 0;
  return r;
}

}  // namespace

// The managed server's device mode handed out as the new printer's default:
// converted when older, else only when it is the driver's own full-size
// block (rewritten area offsets). Anything else leaves the driver's default.
int DrvApplyServerDevmode(SettingsContext* context, const DEVMODEW* fetched, DEVMODEW* output) {
  // The fetched block comes from outside: only this model's own block at the
  // driver's size is taken, converted when older.
  if (!fetched || static_cast<DWORD>(fetched->dmSize) + fetched->dmDriverExtra != GetTotalDevmodeSize() ||
      !DmIsOwnModelDevmode(fetched))
    return 0;
  const int v = DevmodeVersionCheck(fetched);
  if (v == 1) {
    LONG size = static_cast<LONG>(GetTotalDevmodeSize());
    if (ConvertDevmodeByMode(nullptr, fetched, &Current(context)->pub, &size, CDM_CONVERT) == 1) {
      DevmodeConvertToModel(const_cast<DEVMODEW*>(fetched), context);
      DmConvertFromInput(context, nullptr, kMergeNoInput);
      CopyContextDevmode(context, output);
      return 1;
    }
    return 0;
  }
  if (v == 0 && output && DmIsOwnDevmode(fetched)) {
    std::memcpy(output, fetched, GetTotalDevmodeSize());
    DmWriteAreaOffsets(output);
    return 1;
  }
  return 0;
}

HANDLE OpenPrinterWithAccess(const WCHAR* name, ACCESS_MASK access) {
  if (!name) return nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults)) return nullptr;
  return printer;
}

int IsConnectionPrinterName(const WCHAR* name) {
  HANDLE printer = OpenPrinterWithAccess(name, PRINTER_READ);
  if (!printer) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  int connection = info && info->pServerName && info->pServerName[0] ? 1 : 0;
  MemFree(info);
  ClosePrinter(printer);
  return connection;
}

namespace {

BOOL ConvertDevModeBody(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode) {
  Session s;
  // What the caller's output holds, before the conversion reports its own size.
  s.capacity = size ? *size : 0;
  int opened = -1;
  if (mode == CDM_CONVERT && ConvertDevmodeWouldConvert(input, output, size)) {
    // A refusal is decided before the conversion writes the output: a
    // refused call leaves the output and the printer's files as they were.
    opened = ConvertStoredOpen(&s, printerName, input, output);
    if (s.tooSmall) {
      SessionClose(&s);
      // As the platform's conversion answers a short buffer.
      *size = static_cast<LONG>(GetTotalDevmodeSize());
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
  }
  int r = ConvertDevmodeByMode(printerName, input, output, size, mode);
  const bool driverDefault = r == 2 && mode == CDM_DRIVER_DEFAULT;
  const bool convert = r == 1 && mode == CDM_CONVERT;
  if (!driverDefault && !convert) {
    SessionClose(&s);
    return r == 1 ? TRUE : FALSE;
  }
  if (driverDefault) r = DriverDefault(&s, printerName, output);
  else r = opened >= 0 ? opened : ConvertStored(&s, input, output);
  DWORD locked = ERROR_SUCCESS;
  if (s.printer && IsVistaOrLater()) {
    if (IsDsPrinterNameMissing(s.printer)) {
      locked = LockGlobalMutex(nullptr);
      if (locked == ERROR_SUCCESS) {
        DrvCleanupPrinterLeftovers(s.printer, s.printerInfo, 0, kCleanupConvert);
        UnlockGlobalMutex(nullptr);
      } else {
        r = 0;
      }
    } else if (IsCsrPrinterName(s.printerInfo)) {
      DrvCleanupJobCodeValues(s.printer, s.printerInfo);
    }
  }
  const LONG written = s.written;
  SessionClose(&s);
  g_initialising = 0;
  if (convert && written) *size = written;
  if (locked != ERROR_SUCCESS) SetLastError(locked);
  return r == 1 ? TRUE : FALSE;
}

BOOL UpgradePrinterBody(DWORD level, LPBYTE info) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
  HANDLE printer = level == 1 && upgrade ? OpenPrinterWithAccess(upgrade->pPrinterName, PRINTER_ALL_ACCESS) : nullptr;
  if (!printer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* printerInfo = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  auto* driverInfo = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  BOOL result = FALSE;
  if (DrvCheckUserSetup(printer, 1, printerInfo, driverInfo) == 1) {
    SettingsContext* context = SettingsContextCreateWithInfo(printer, printer, CTXK_UI, printerInfo, driverInfo);
    if (context) result = DrvWriteDriverFileNames(printer, context) ? TRUE : FALSE;
    SettingsContextRelease(context);
  }
  DWORD locked = ERROR_SUCCESS;
  if (IsVistaOrLater()) {
    locked = LockGlobalMutex(nullptr);
    if (locked == ERROR_SUCCESS) {
      DrvCleanupPrinterLeftovers(printer, printerInfo, 0, kCleanupUpgrade);
      UnlockGlobalMutex(nullptr);
    } else {
      result = FALSE;
    }
  }
  MemFree(printerInfo);
  MemFree(driverInfo);
  ClosePrinter(printer);
  if (locked != ERROR_SUCCESS) SetLastError(locked);
  return result;
}

}  // namespace

// The spooler calls these without a user: nothing they run may show UI.
ZELMUI_API BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode) {
  const PrivilegedWriteScope spooler;  // the spooler's rights: no write through a planted link
  UiSilenceEnter();
  const BOOL result = ConvertDevModeBody(printerName, input, output, size, mode);
  UiSilenceLeave();
  return spooler.Answer(result);
}

ZELMUI_API BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  const PrivilegedWriteScope spooler;  // the spooler's rights: no write through a planted link
  UiSilenceEnter();
  const BOOL result = UpgradePrinterBody(level, info);
  UiSilenceLeave();
  return spooler.Answer(result);
}
