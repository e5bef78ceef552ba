// Printer initialisation and the carry-over of a renamed printer's state.
#include "setup/printer_init.h"

#include <cstring>

#include "model/mdl_cache.h"
#include "modules/ucf_modules.h"
#include "plugins/job_info_client.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"
#include "services/process_locks.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/data_folder_security.h"
#include "settings/data_folders.h"
#include "settings/devmode_build.h"
#include "settings/devmode_layout.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/option_flags.h"
#include "settings/os_checks.h"
#include "settings/private_fields.h"
#include "settings/setup_services.h"
#include "settings/spooler_query.h"
#include "setup/data_folder_setup.h"
#include "setup/printer_information.h"
#include "setup/printer_stamps.h"
#include "setup/section_copy.h"
#include "setup/batch_install.h"
#include "setup/batch_values.h"
#include "setup/batch_install.h"
#include "setup/batch_values.h"
#include "setup/device_flags.h"
#include "setup/managed_server.h"
#include "setup/status_registration.h"
#include "store/font_tables.h"
#include "store/item_store.h"
#include "store/lock_data.h"
#include "store/user_code.h"
#include "store/user_ini_merge.h"
#include "zwin/files.h"
#include "zwin/registry.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kPathChars = 260;
constexpr WORD kItemCustomFunc1 = 1463;      // wdmCustomFunc1
constexpr WORD kItemHidden2Func7 = 454;      // zdmHidden2Func7
constexpr WORD kItemLockResolutionBoth = 10434;
constexpr WORD kLock000First = 10418, kLock000Last = 10425;
constexpr WORD kLock001First = 10426, kLock001Last = 10433;
constexpr UINT kModuleEventInitialised = 48;
constexpr UINT kModuleEventStatusRegistration = 49;
constexpr UINT kModuleEventLockKeysQuality = 60;
constexpr UINT kModuleEventLockKeysPresets = 59;
constexpr DWORD kJcUserCodeValues = 0x700;
constexpr DWORD kJcConnectionErase = 0x9E;
constexpr DWORD kJcClearAtInit = 0x389F;
constexpr UINT kFeatureServerConfig = 7;
// Character limit passed to the section copy of "zelmdcfg.ini" in DrvCarryOverClientSection.
constexpr DWORD kCacheSectionChars = 30720;

// Module event 49: a connection's initialisation asks whether the status
// library is to be registered.
struct StatusRegistrationEvent {
  // Holds the caller's unmapped initialisation type; answer starts at 0 and only a module setting
  // it to 1 leads to registration.
  DWORD type;
  DWORD answer;
};
static_assert(sizeof(StatusRegistrationEvent) == 8);

// Compares full paths case-insensitively after trimming trailing backslashes, keeping at least 3
// characters so "C:\" keeps its slash. "C:\Data\" and "c:\data" match. If either path cannot be
// resolved or fills the buffer, the raw strings are compared instead.
bool SamePath(const WCHAR* a, const WCHAR* b) {
  WCHAR fa[kPathChars], fb[kPathChars];
  DWORD la = GetFullPathNameW(a, kPathChars, fa, nullptr);
  DWORD lb = GetFullPathNameW(b, kPathChars, fb, nullptr);
  if (la == 0 || la >= kPathChars || lb == 0 || lb >= kPathChars) return zwin_wcsicmp(a, b) == 0;
  while (la > 3 && fa[la - 1] == u'\\') fa[--la] = 0;
  while (lb > 3 && fb[lb - 1] == u'\\') fb[--lb] = 0;
  return zwin_wcsicmp(fa, fb) == 0;
}

// Local printers without a folder of their own use the default folder; it
// goes only when the machine-wide folder is set and is another one.
bool MachineFolderIsElsewhere() {
  WCHAR configured[kPathChars], fallback[kPathChars];
  // False when the "_ZELMDirectory" driver value is missing or empty, or when no default folder
  // path can be had.
  if (!DriverKeyRead(u"_ZELMDirectory", configured, sizeof configured) || !configured[0]) return false;
  if (DefaultDataFolderPath(fallback, kPathChars) <= 0) return false;
  return !SamePath(configured, fallback);
}

void ResetDeviceDataValues(HANDLE printer) {
  const DWORD zero = 0;
  const BYTE zeroByte = 0;
  // All three bidi values are cleared; BidiFunc is stored as a single byte, the other two as
  // DWORDs.
  PrinterDataSetBinary(printer, &zero, sizeof zero, u"BidiFlag");
  PrinterDataSetBinary(printer, &zero, sizeof zero, u"BidiExFlag");
  PrinterDataSetBinary(printer, &zeroByte, sizeof zeroByte, u"BidiFunc");
}

void LoadLockRun(HANDLE printer, SettingsContext* context, const WCHAR* name, WORD first, WORD last) {
  // A run whose first item is not in the context is skipped without error.
  if (ItemRecord* head = ItemFind(context, first))
    DrvLoadLockBits(printer, context, head, 0, ITEM_TYPE_UINT8, name, first, last);
}

// Contexts made here never take the mutex or the admin check. Kind is 3 for printer initialisation
// and 1 otherwise, and batch conversion also loads stored values.
WORD CreationFlags(int type) {
  WORD kind = type == kInitPrinter ? 3 : 1;
  WORD flags = static_cast<WORD>(CTXF_NOMUTEX | CTXF_NOADMINCHECK | kind);
  if (type == kInitBatchConvert) flags |= CTXF_LOADSTORED;
  return flags;
}

}  // namespace

namespace {

int InitializeWithContext(HANDLE printer, DEVMODEW* output, int type, const PRINTER_INFO_2W* printerInfo,
                          const DRIVER_INFO_3W* driverInfo) {
  SettingsContext* context =
      SettingsContextCreateWithFlags(printer, printer, CTXK_UI, printerInfo, driverInfo, CreationFlags(type));
  if (!context) return 0;
  // The mapped type t drives most steps. Batch conversion acts as convert-default; user refresh
  // and first use act as a connection, and the two booleans tell them apart. Event 49 still gets
  // the raw type.
  const bool refresh = type == kInitUserRefresh;
  const bool firstUse = type == kInitFirstUse;
  int t = type;
  if (type == kInitBatchConvert) t = kInitConvertDefault;
  if (type == kInitUserRefresh || type == kInitFirstUse) t = kInitConnection;
  // The caller's printer info is preferred; otherwise the context's copy is used for every step
  // below.
  const PRINTER_INFO_2W* info = printerInfo ? printerInfo : context->workArea->printerInfo;
  const WCHAR* name = PrinterNameGetWithInfo(context, info);

  DriverIniDataFolderApply(printer, name, context, info);
  BatchIniDataFolderApply(printer, name, info);
  const bool win2000 = IsWindows2000OrLater() != 0;
  // Every later step writes into the data folder: without one (a file in its
  // place, or a link that would carry the writes elsewhere) nothing is set up.
  if (win2000 && !DataFolderCreate(printer)) {
    // The error is saved before the context is released so the release cannot overwrite it. A zero
    // error becomes ERROR_DIRECTORY, so the caller always sees a reason.
    const DWORD error = GetLastError();
    SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
    SetLastError(error ? error : ERROR_DIRECTORY);
    return 0;
  }

  ItemSet(context, kItemCustomFunc1, static_cast<ULONGLONG>(MdlGetDefaultValue(kItemCustomFunc1, context)));
  DrvSavePrinterItems(printer, context, ITEM_AREA_PRINTER, 4);

  // The default folder is removed only for a new connection whose client folder resolves, or for a
  // convert-default with a machine folder configured, and only when the machine folder differs
  // from the default.
  if (win2000 && (ItemGet(context, kItemCustomFunc1, nullptr) || ItemGet(context, kItemHidden2Func7, nullptr))) {
    WCHAR folder[kPathChars];
    bool clientFolder = t == kInitConnection && !refresh &&
                        ResolvePrinterDataFolder(printer, u"_ZELMDirectoryClient", folder, kPathChars, info) == 1;
    WCHAR configured[kPathChars];
    bool machineFolder = t == kInitConvertDefault && DriverKeyRead(u"_ZELMDirectory", configured, sizeof configured);
    if ((clientFolder || machineFolder) && MachineFolderIsElsewhere()) DefaultDataFolderRemove();
  }

  int packageInstalled = name && BatchIniHasSettings(name) ? 1 : 0;
  RunExpandFiles(context);
  DmSetOsGenerationFlag(context, win2000 ? 2 : 1);
  // Connections skip the help file name, the printer and driver name values and the default font
  // table.
  if (t != kInitConnection) DrvWriteHelpFileName(context);
  PrefIniSync(name, context);
  DrvWritePrinterInformation(printer, nullptr, 0, context, info, driverInfo);
  if (t != kInitConnection) {
    DrvWritePrinterNameValue(printer, info);
    DrvWriteDriverNameValue(printer, info);
    DrvInitDefaultFontTable(printer, context);
  }
  DrvRemoveCachedDeviceSection(context);

  bool sessionOpen = false;
  // When the batch install step returns 0, user codes, presets, the ini stamps and status
  // registration are all skipped.
  if (DrvApplyBatchInstall(context, 0)) {
    JcResetUserCodeFlags(context);
    JcStoreValues(context, kJcUserCodeValues);
    if (t == kInitConnection && !refresh) {
      JcOpenSession(context);
      // Only a new connection (not a refresh) erases connection values, in a session of its own.
      JcEraseValues(context, kJcConnectionErase);
      JcCloseSession(context);
    }
    if (packageInstalled) {
      JcOpenSession(context);
      sessionOpen = true;
    }
    // If either step fails, the driver's default QST is applied instead.
    if (!DefaultPresetsInstall(context) || !BatchInstallApply(0, context, refresh ? 1 : 0)) {
      DriverDefaultQstApply(0, t, context);
      packageInstalled = 0;
    }
    UserCodeLoadIfEnabled(context);
    UserIniMergeKeys(context, 0, nullptr);
    const WCHAR* ini = UserIniPath(context);
    if (ini && ini[0] && name) {
      if (packageInstalled) IniWriteString(name, u"PackInstallDone", u"1", ini);
      if (t == kInitConnection && !refresh)
        IniWriteString(name, u"DrvInstVersion", context->profile->driverVersionText, ini);
    }
    // Printer and convert-default runs register the status database unless the printer is a
    // connection. Other types ask the modules through event 49 and register only on an answer of
    // 1.
    if (t == kInitConvertDefault || t == kInitPrinter) {
      if (!IsPrinterConnection(context)) StatusDbRegister(context);
    } else {
      StatusRegistrationEvent event{static_cast<DWORD>(type), 0};
      UcfNotifyModules(context, kModuleEventStatusRegistration, &event);
      if (event.answer == 1) StatusDbRegister(context);
    }
  }
  if (sessionOpen) JcCloseSession(context);

  UserListsRepair(context);
  UcfNotifyModules(context, kModuleEventInitialised, nullptr);

  if (t == kInitConvertDefault || t == kInitPrinter) {
    PrintNotificationProbe(context, 0);
    UserCodeSyncProviderFlags(context);
    JcClearItems(context, kJcClearAtInit);
    // In server connection state 1 only the font tables are saved; otherwise the printer items are
    // saved along with all fonts.
    if (DrvServerConnectionState(context) == 1)
      DrvSaveAllFontTables(printer, context);
    else
      DrvSavePrinterItemsAndAllFonts(printer, context);
    if (IsCapabilityOn(context, 2) && IsLockingOn(context) && IsDefaultLocked(context))
      DrvWriteLockDefaultData(printer, context);
    DrvWriteDriverFileNames(printer, context);
    ResetDeviceDataValues(printer);
  }
  // A refresh writes no log settings; the flag is 1 except for connections.
  if (!refresh) DrvWriteLogSettings(t != kInitConnection ? 1 : 0, context);
  // Only convert-default runs (batch conversion included) fill output. This needs a non-null
  // output and item areas, and GetTotalDevmodeSize bytes are copied, so the caller's buffer must
  // hold that many.
  if (t == kInitConvertDefault && output && context->itemAreas) {
    DmInitStateFlags(context);
    std::memcpy(output, context->itemAreas->bytes, GetTotalDevmodeSize());
  }
  DataFolderSecure(context);

  // A refresh skips both steps. Printer runs fetch server config feature 7; later connections (not
  // first use) in server state 1 clear the server information.
  if (!refresh) {
    if (t == kInitPrinter) {
      FetchServerConfigByFeature(kFeatureServerConfig, context);
    } else if (t == kInitConnection && !firstUse && DrvServerConnectionState(context) == 1) {
      DrvClearServerInformation(context);
    }
  }
  // Lock bits and the resolution lock are read from printer data only for a new connection under
  // capability 2. Modules are told after the lock values are applied.
  if (IsCapabilityOn(context, 2) && t == kInitConnection && !refresh && IsPrinterConnection(context)) {
    LoadLockRun(printer, context, u"zdmLock000InfoBit", kLock000First, kLock000Last);
    LoadLockRun(printer, context, u"zdmLock001InfoBit", kLock001First, kLock001Last);
    if (ItemRecord* row = ItemFind(context, kItemLockResolutionBoth))
      DrvReadItemFromPrinterData(printer, context, row, 0, nullptr);
    DrvApplyLockValues(printer, context);
    UcfNotifyModules(context, kModuleEventLockKeysQuality, nullptr);
    UcfNotifyModules(context, kModuleEventLockKeysPresets, nullptr);
  }
  SettingsContextReleaseAs(context, CTX_DESTROY_INSTALL);
  // Returns 1 once past the data-folder check, whatever the later steps returned.
  return 1;
}

}  // namespace

int DrvInitializePrinter(HANDLE printer, DEVMODEW* output, int type, const PRINTER_INFO_2W* printerInfo,
                         const DRIVER_INFO_3W* driverInfo) {
  // The spooler runs this with its own rights; every settings file it writes
  // is checked for planted links first. A settings write that found no room
  // fails the whole initialisation as a disk-full.
  const PrivilegedWriteScope spooler;
  // The scope object decides the result: a write that found no room turns a success into 0.
  return spooler.Answer(InitializeWithContext(printer, output, type, printerInfo, driverInfo)) ? 1 : 0;
}

// Only for local printers with no client name that are not managed-server clients; otherwise 0
// with nothing touched.
int DrvCarryOverClientSection(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  HANDLE printer = context->printerHandle;
  ContextWorkArea* work = context->workArea;
  if (IsPrinterConnection(context) || PrinterHasClientName(printer)) return 0;
  const WCHAR* current = PrinterNameGet(context);
  if (!current || !current[0] || IsManagedServerClient(printer, current)) return 0;

  int result = 0;
  if (LockGlobalMutex(context) != ERROR_SUCCESS) return 0;
  WCHAR stored[kWorkNameChars] = {};
  const bool read = DrvReadPrinterNameValueTo(printer, stored) != 0;
  // Runs when the stored name cannot be read or differs from the current one, as after a rename.
  // Equal names return 0 without writing.
  if (!read || zwin_wcsicmp(stored, current) != 0) {
    // The machine folder's files while the flag is set: the cached path goes
    // with it.
    WCHAR savedIni[kWorkPathChars];
    std::memcpy(savedIni, work->settingsIniPath, sizeof savedIni);
    const DWORD savedKind = work->creationKind;
    work->settingsIniPath[0] = 0;
    work->creationKind |= CTXK_INITIALISING;
    UserIniMergeKeys(context, 0, nullptr);
    if (read && stored[0]) {
      WCHAR folder[kPathChars], cache[kPathChars + 16];
      if (DataFolderGet(folder, kPathChars, context) > 0) {
        zwin_snwprintf(cache, kPathChars + 16, u"%ls\\zelmdcfg.ini", folder);
        // Copies the old name's section to the new name's section within the same folder's
        // "zelmdcfg.ini".
        IniCopySectionWhole(cache, stored, cache, current, kCacheSectionChars);
      }
    }
    DriverDefaultQstApply(16, -1, context);
    UserListsRepair(context);
    PrefIniStore(current, context);
    work->creationKind = savedKind;
    std::memcpy(work->settingsIniPath, savedIni, sizeof savedIni);

    const PRINTER_INFO_2W* info = work->printerInfo;
    PRINTER_INFO_2W* fetched = nullptr;
    if (!info) info = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
    // The name values are rewritten only after a successful stamp. If the stamp fails, the stored
    // name still differs, so the next call repeats the carry-over.
    if (info && DrvStampInstall(printer, 1, kStampMachineFirst, info, work->driverInfo)) {
      DrvWritePrinterNameValue(printer, info);
      DrvWriteDriverNameValue(printer, info);
      result = 1;
    }
    MemFree(fetched);
  }
  UnlockGlobalMutex(context);
  return result;
}
