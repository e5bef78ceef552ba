// The two page providers the common property-sheet UI (or, without a sheet
// record, the spooler) calls.
#include "entry/ui_exports.h"

#include "entry/documents.h"
#include "entry/entry_bracket.h"
#include "services/memory.h"
#include "services/os_checks.h"
#include "services/path_ini.h"
#include "services/paths.h"
#include "plugins/job_info_client.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_layout.h"
#include "settings/driver_values.h"
#include "settings/font_lists.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/option_flags.h"
#include "settings/os_checks.h"
#include "settings/private_fields.h"
#include "settings/settings_hooks.h"
#include "settings/setup_services.h"
#include "settings/spooler_query.h"
#include "setup/device_flags.h"
#include "setup/preset_refresh_once.h"
#include "setup/printer_init.h"
#include "setup/server_presets.h"
#include "setup/user_setup.h"
#include "sheet/sheet_apply.h"
#include "store/device_cache.h"
#include "store/item_store.h"
#include "store/settings_files.h"
#include "store/user_code.h"
#include "zwin/printui.h"

namespace {

// Implements the two property-sheet providers: the document sheet, which also converts a devmode
// without any UI when the spooler calls it with no sheet record, and the printer (device) sheet.
// Each call fills an EntryBracket with copies of the printer and driver records, runs the shared
// checks, then acts on the reason and closes the bracket before returning. On INIT a settings
// context is created, prepared, merged with the input devmode and stored in info->UserData; later
// reasons read it back from there. DESTROY commits or rolls back what the sheet changed, and
// SheetDetach then releases the context. While device defaults are pending, the document sheet
// keeps a snapshot of the item areas so that DESTROY can put them back.
constexpr DWORD kMergeDocSheetBase = 0x2000000;
constexpr DWORD kMergeDocSheetNotify = 0x2400000;
constexpr DWORD kMergeDevSheet = 0x400000A;
constexpr DWORD kJcNetworkKey = 0x2000;
constexpr DWORD kJcPassword = 0x1000;
constexpr DWORD kJcDocumentClose = 0x9E;
constexpr WORD kIconId = 64082;
constexpr WORD kItemLanguage = 169;      // zdmLanguageID
constexpr WORD kItemDuplexOption = 10014;  // zdmSourceOptionTypeDuplex: the write probe
constexpr WORD kItemUserName = 1112;     // wdmAuthenticationUserName
constexpr WORD kItemPassword = 1113;     // wdmAuthenticationPassword
constexpr DWORD kJcCommandClearUser = 9;

// Each call re-reads context->itemAreas, so the view always follows the block the context holds at
// that moment. The providers read and set the devmode's state flags through it.
DriverDevmode* Current(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

// Common head of both providers' calls for a reason other than DESTROY (and
// of every document-sheet call): the copies, the verdicts and the per-user
// check. 0 when the call must fail.
int FetchPrinterRecords(EntryBracket* bracket, HANDLE printer, int* nameChanged) {
  bracket->printerInfo = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (!bracket->printerInfo) return 0;
  // A null driver record does not fail the call; it is passed on as it is.
  bracket->driverInfo = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(printer, 3));
  bracket->csrName = IsCsrPrinterName(bracket->printerInfo);
  *nameChanged = IsPrinterNameChanged(printer, bracket->printerInfo);
  // When the printer name changed, the per-user check is skipped here. INIT repeats it after
  // DrvCarryOverClientSection has run.
  if (!*nameChanged && DrvCheckUserSetup(printer, 1, bracket->printerInfo, bracket->driverInfo) != 1) return 0;
  return 1;
}

// The per-printer preferences of the user-code ini.
void ApplyPrinterPreferences(SettingsContext* context) {
  WCHAR path[kPathChars] = {};
  if (!UserCodeIniPath(path, context) || !CheckFileExists(path)) return;
  const WCHAR* section = PrinterNameGet(context);
  if (!section || !section[0]) return;
  // The read is narrowed to a BYTE, so the default -1 becomes 255 and matches neither branch. A
  // printer section without ZelmInstDone therefore changes nothing. A value of 1 takes only the
  // display language; 0 syncs the whole section.
  const BYTE done = static_cast<BYTE>(IniReadInt(section, u"ZelmInstDone", -1, path));
  if (done == 1)
    ItemSet(context, kItemLanguage, static_cast<BYTE>(IniReadInt(section, u"DispLang", 0, path)));
  else if (done == 0)
    PrefIniSync(section, context);
}

SettingsContext* OpenSheetContext(HANDLE printer, const EntryBracket& bracket) {
  SettingsContext* context =
      SettingsContextCreateWithInfo(printer, printer, CTXK_UI, bracket.printerInfo, bracket.driverInfo);
  if (!context) return nullptr;
  // A context missing any of its three areas is released with CTX_DESTROY rather than a plain
  // release. Callers can then treat a non-null result as having a usable workArea.
  if (!context->modelImage || !context->itemAreas || !context->workArea) {
    SettingsContextReleaseAs(context, CTX_DESTROY);
    return nullptr;
  }
  DocumentDevmodeRepair(context);
  return context;
}

void SetResult(SettingsContext* context, PROPSHEETUI_INFO* info, ULONG_PTR result) {
  info->Result = result;
  ContextWorkArea* work = context->workArea;
  // Only a result of 1 is forwarded to the common sheet, and only while the callback stored at
  // INIT is still set.
  if (result == 1 && work->comPropSheet) work->comPropSheet(work->comPropSheetHandle, CPSFUNC_SET_RESULT, 0, 1);
}

// DESTROY's last step for both sheets: the context forgets the sheet and
// gives up the provider's hold.
void SheetDetach(SettingsContext* context, PROPSHEETUI_INFO* info) {
  ContextWorkArea* work = context->workArea;
  // With the callback cleared, a later SetResult only writes info->Result. With UserData zeroed,
  // any call after DESTROY finds no context and returns -1.
  work->comPropSheet = nullptr;
  work->comPropSheetHandle = nullptr;
  work->sheetKind = 0;
  info->UserData = 0;
  SettingsContextRelease(context);
}

// The reasons both sheets answer alike.
LONG OtherReason(PROPSHEETUI_INFO* info, LPARAM parameter) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_SET_RESULT:
      // A null SETRESULT_INFO leaves the result unchanged, but the reason still reports success.
      if (auto* set = reinterpret_cast<SETRESULT_INFO*>(parameter)) info->Result = static_cast<ULONG_PTR>(set->Result);
      return 1;
    case PROPSHEETUI_REASON_GET_ICON:
      // GET_ICON is refused here; the icon reaches the sheet through the info header's IconID
      // instead.
      return -1;
    default:
      return 1;
  }
}

void FillInfoHeader(PROPSHEETUI_INFO_HEADER* header, LPWSTR title) {
  if (!header) return;
  header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
  header->pTitle = title;
  header->hInst = g_uiModule;
  header->IconID = kIconId;
}

// Device defaults are pending when the bidi extension was not applied yet
// and device data are present.
int DeviceDefaultsPending(SettingsContext* context) {
  if (IsBidiExApplied(context)) return 0;
  int present;
  // For a local printer that has a cached bidi flag, the cached value decides. A connection, or a
  // printer with no cached flag, reads the live flag.
  if (!Current(context)->state.connection && HasCachedBidiFlag(context))
    present = IsCachedBidiFlagSet(context);
  else
    present = IsBidiFlagSet(context);
  return present ? 1 : 0;
}

// The device-default snapshot: a copy of the item areas with lists of its
// own, so a list replaced while the sheet runs is not freed under it.
ItemAreas* SnapshotAlloc() {
  auto* snapshot = static_cast<ItemAreas*>(MemAlloc(GetItemAreasSize()));
  // The snapshot's list slots start empty, so freeing a snapshot that was never filled releases
  // nothing foreign.
  if (snapshot) FontListsClearSlots(snapshot);
  return snapshot;
}

void SnapshotFree(ContextWorkArea* work) {
  // Because of the null check and the reset below, DESTROY can call this twice: once inside the
  // rollback branch and once for every branch.
  if (!work->deviceDefaultSnapshot) return;
  FontListsReleaseSlots(work->deviceDefaultSnapshot);
  MemFree(work->deviceDefaultSnapshot);
  work->deviceDefaultSnapshot = nullptr;
}

void DocumentCloseOut(SettingsContext* context) {
  JcOpenSession(context);
  JcWriteValues(context, kJcDocumentClose);
  // Bit 0 stands for the user name and bit 1 for the password, as the two branches below show. A
  // value of 1, for example, clears only the password.
  const UINT filled = GetFilledAuthStrings(context, 3);
  if (!(filled & 1)) {
    JcSendCommand(context, kJcCommandClearUser);
    if (ItemRecord* row = ItemFind(context, kItemUserName)) ItemSetString(context, row, u"");
  }
  if (!(filled & 2)) {
    if (ItemRecord* row = ItemFind(context, kItemPassword)) ItemSetString(context, row, u"");
    JcWriteValues(context, kJcPassword);
  }
  JcReadValues(context, 1);
  JcCloseSession(context);
}

void SaveDeviceSetup(SettingsContext* context) {
  // Both writes happen only while the save-device-setup option is on.
  if (!IsSaveDeviceSetupOn(context)) return;
  DrvSaveDeviceItemsToDefaultQst(context);
  DrvWriteDeviceItems(nullptr, 8, context);
}

}  // namespace

ZELMUI_API LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM parameter) {
  // A sheet call carries the header in lParamInit; a spooler call without a sheet record passes it
  // directly as the parameter.
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : parameter);
  if (!header) return -1;
  EntryBracket bracket = {};
  bracket.printer = header->hPrinter;
  bracket.dsNameMissing = IsDsPrinterNameMissing(header->hPrinter);
  int nameChanged = 0;
  // A failing check does not stop DESTROY: the sheet's context and what OK
  // committed must not be left behind.
  if ((info || (header->fMode != 0 && header->pdmOut)) &&
      !FetchPrinterRecords(&bracket, header->hPrinter, &nameChanged) &&
      !(info && info->Reason == PROPSHEETUI_REASON_DESTROY)) {
    EntryBracketClose(&bracket);
    return -1;
  }
  if (!info) {
    LONG result = DocumentPropertiesNoUI(header, bracket.printerInfo, bracket.driverInfo, nameChanged);
    EntryBracketClose(&bracket);
    return result;
  }
  SettingsContext* context = nullptr;
  int pending = 0;
  if (info->Reason != PROPSHEETUI_REASON_INIT) {
    context = reinterpret_cast<SettingsContext*>(info->UserData);
    if (!context) {
      EntryBracketClose(&bracket);
      return -1;
    }
    // Recomputed on every call because DESTROY chooses its branch by it. DrvMarkBidiExApplied only
    // takes effect from the next sheet onward.
    pending = DeviceDefaultsPending(context);
  } else {
    context = OpenSheetContext(header->hPrinter, bracket);
    bool ok = context != nullptr;
    // After a rename, the client section is carried over first so that the repeated user check
    // sees it.
    if (ok && nameChanged) DrvCarryOverClientSection(context);
    if (ok) DrvRefreshServerPresets(context, bracket.printerInfo, bracket.driverInfo);
    if (ok && nameChanged &&
        DrvCheckUserSetup(header->hPrinter, 1, bracket.printerInfo, bracket.driverInfo) != 1) {
      ok = false;
    }
    ContextWorkArea* work = ok ? context->workArea : nullptr;
    // The notify variant of the merge flags is used only when the UI-mode-change flag reads 0,
    // after the notification probe has run.
    DWORD merge = kMergeDocSheetBase;
    if (ok) {
      ApplyPrinterPreferences(context);
      Current(context)->state.terminalServer =
          static_cast<BYTE>(IsTerminalServerForDriver(header->hPrinter, bracket.driverInfo));
      Current(context)->state.admin = static_cast<BYTE>(IsUserAdminChecked(context));
      if (DmGetUiModeChangeFlag(context) == 0) {
        PrintNotificationProbe(context, 1);
        merge = kMergeDocSheetNotify;
      }
      // Cached device items are restored for local printers before the bidi check, so that the
      // check starts from them.
      if (!IsPrinterConnection(context) && IsCachedBidiFlagSet(context)) DrvRestoreCachedDeviceItems(context);
      DrvBidiCheckOnOpen(context, nullptr);
      pending = DeviceDefaultsPending(context);
      if (pending) {
        DrvApplyDeviceDefaultTrays(context);
        work->deviceDefaultSnapshot = SnapshotAlloc();
        // Without a snapshot, a cancelled sheet could not restore the device defaults, so INIT
        // fails.
        if (!work->deviceDefaultSnapshot) ok = false;
      }
    }
    if (ok) {
      DocumentStateFlags(context, header->fMode, 0);
      const DmStateFlags& s = Current(context)->state;
      // On Windows 2000 before SP4, presets are refreshed only if writing the duplex option to
      // printer data succeeds. On other systems they need default settings and permission.
      if (IsWindows2000PreSp4()) {
        ItemRecord* probe = ItemFind(context, kItemDuplexOption);
        if (!s.noPermission && probe && DrvWriteItemToPrinterData(header->hPrinter, context, probe))
          PresetRefreshOnce(context, 0);
      } else if (s.defaultSettings == 1 && !s.noPermission) {
        PresetRefreshOnce(context, 0);
      }
      // The companion-tool and provider user-code flags are restored after conversion, so the
      // caller's input devmode cannot override them.
      const DmStateFlags kept = Current(context)->state;
      if (!DmConvertFromInput(context, header->pdmIn, merge | header->fMode)) {
        ok = false;
      } else {
        DmStateFlags* now = &Current(context)->state;
        now->jobBinder = kept.jobBinder;
        now->preview = kept.preview;
        now->providerUserCode = kept.providerUserCode;
        now->providerUserCode2 = kept.providerUserCode2;
      }
    }
    if (!ok) {
      // A null context here means OpenSheetContext failed. A non-null one has a workArea, which
      // OpenSheetContext checked.
      if (context) {
        SnapshotFree(context->workArea);
        SettingsContextRelease(context);
      }
      EntryBracketClose(&bracket);
      return -1;
    }
    info->UserData = reinterpret_cast<ULONG_PTR>(context);
  }

  ContextWorkArea* work = context->workArea;
  LONG result = 1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      PrefApplyLocaleDefaults(context);
      // The trays are applied again after the devmode merge, and the result is copied into the
      // snapshot. A cancel then restores this opened state.
      if (pending) {
        DrvApplyDeviceDefaultTrays(context);
        FontListsCopyBlock(work->deviceDefaultSnapshot, context->itemAreas, GetItemAreasSize());
      } else {
        // Not pending means no snapshot was allocated, so this only keeps the field null.
        SnapshotFree(work);
      }
      work->deviceDefaultsPending = static_cast<DWORD>(pending);
      // The input and output devmodes and fMode are kept for DocumentSheetFinish at DESTROY and
      // are cleared there.
      work->documentIn = header->pdmIn;
      work->documentOut = header->pdmOut;
      work->documentFMode = header->fMode;
      work->comPropSheet = info->pfnComPropSheet;
      work->comPropSheetHandle = info->hComPropSheet;
      work->appliedSinceOpen = 0;
      work->sheetKind = kSheetDocument;
      AddPropertyPages(context, kSheetDocument);
      break;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      FillInfoHeader(reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(parameter), header->pszPrinterName);
      break;
    case PROPSHEETUI_REASON_DESTROY:
      // The sheet ends here whatever the checks above said: what OK
      // committed is finished and the context is released.
      if (work->okFlag == 1) {
        DocumentCloseOut(context);
        // The output devmode is finished only when the caller asked for DM_UPDATE or DM_COPY.
        if (work->documentFMode & (DM_UPDATE | DM_COPY)) DocumentSheetFinish(context);
        if (pending) DrvMarkBidiExApplied(context);
        SaveDeviceSetup(context);
        SetResult(context, info, 1);
      } else if (IsWindows2000OrLater() && work->appliedSinceOpen == 1) {
        if (pending) DrvMarkBidiExApplied(context);
        SetResult(context, info, 1);
      } else if (!pending) {
        info->Result = 0;
      } else {
        // On cancel with pending defaults, the item areas go back to the snapshot and the document
        // is finished from it. The bidi extension is then marked applied, so the next open no
        // longer pends.
        if (work->deviceDefaultSnapshot) {
          FontListsCopyBlock(context->itemAreas, work->deviceDefaultSnapshot, GetItemAreasSize());
          SnapshotFree(work);
          DocumentSheetFinish(context);
        }
        DrvMarkBidiExApplied(context);
        SetResult(context, info, 1);
      }
      // This covers the branches that kept the snapshot. The document pointers are dropped before
      // the context is released.
      SnapshotFree(work);
      work->documentIn = nullptr;
      work->documentOut = nullptr;
      SheetDetach(context, info);
      break;
    default:
      result = OtherReason(info, parameter);
      break;
  }
  EntryBracketClose(&bracket);
  return result;
}

ZELMUI_API LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM parameter) {
  // Unlike the document provider, this one has no call without a sheet record.
  if (!info || !info->lParamInit) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  EntryBracket bracket = {};
  bracket.printer = header->hPrinter;
  bracket.dsNameMissing = IsDsPrinterNameMissing(header->hPrinter);
  int nameChanged = 0;
  // DESTROY skips the fetch and the user check, so a sheet can always be closed. Its printer
  // record is loaded further down.
  if (info->Reason != PROPSHEETUI_REASON_DESTROY &&
      !FetchPrinterRecords(&bracket, header->hPrinter, &nameChanged)) {
    EntryBracketClose(&bracket);
    return -1;
  }
  const BYTE noPermission = (header->Flags & DPS_NOPERMISSION) ? 1 : 0;
  SettingsContext* context = nullptr;
  if (info->Reason != PROPSHEETUI_REASON_INIT) {
    context = reinterpret_cast<SettingsContext*>(info->UserData);
    if (!context) {
      EntryBracketClose(&bracket);
      return -1;
    }
  } else {
    context = OpenSheetContext(header->hPrinter, bracket);
    bool ok = context != nullptr;
    // As in the document sheet, a renamed printer has its section carried over before the user
    // check is repeated.
    if (ok && nameChanged) {
      DrvCarryOverClientSection(context);
      if (DrvCheckUserSetup(header->hPrinter, 1, bracket.printerInfo, bracket.driverInfo) != 1) ok = false;
    }
    if (ok) {
      ApplyPrinterPreferences(context);
      DmStateFlags* s = &Current(context)->state;
      s->terminalServer = static_cast<BYTE>(IsTerminalServerForDriver(header->hPrinter, bracket.driverInfo));
      s->admin = static_cast<BYTE>(IsUserAdminChecked(context));
      if (!IsPrinterConnection(context) && IsCachedBidiFlagSet(context)) DrvRestoreCachedDeviceItems(context);
      DrvRequestDeviceQuery(context, nullptr);
      // The state pointer is taken again after the device query instead of reusing the earlier
      // one.
      s = &Current(context)->state;
      s->osGeneration = IsWindows2000OrLater() ? 2 : 1;
      s->defaultSettings = 1;
      s->deviceSheet = 1;
      s->noPermission = noPermission;
      s->jobBinder = IsCompanionToolInstalled(kCompanionJobBinder, context) ? 1 : 0;
      s->preview = IsCompanionToolInstalled(kCompanionPreview, context) ? 1 : 0;
      UserCodeSyncProviderFlags(context);
      JcFetchValues(context, kJcNetworkKey);
      // Presets are refreshed only with permission and while bidi is not active.
      if (!Current(context)->state.noPermission && !Current(context)->state.bidiActive) PresetRefreshOnce(context, 2);
      // The device sheet has no input devmode, so only the driver's own settings are merged.
      if (!DmConvertFromInput(context, nullptr, kMergeDevSheet)) ok = false;
    }
    if (!ok) {
      SettingsContextRelease(context);
      EntryBracketClose(&bracket);
      return -1;
    }
    info->UserData = reinterpret_cast<ULONG_PTR>(context);
  }
  // The directory entry is updated on every reason that reaches this point, DESTROY and
  // GET_INFO_HEADER included.
  UpdatePrinterDirectoryEntry(context);
  ContextWorkArea* work = context->workArea;
  LONG result = 1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      PrefApplyLocaleDefaults(context);
      DmStateFlags* s = &Current(context)->state;
      // The sheet flags are set again after INIT's conversion, so that what the pages see matches
      // the header's permission.
      s->defaultSettings = 1;
      s->deviceSheet = 1;
      s->noPermission = noPermission;
      work->mayChange = noPermission ? 0 : 1;
      work->comPropSheet = info->pfnComPropSheet;
      work->comPropSheetHandle = info->hComPropSheet;
      work->appliedSinceOpen = 0;
      work->sheetKind = kSheetPrinter;
      AddPropertyPages(context, kSheetPrinter);
      break;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      FillInfoHeader(reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(parameter), header->pszPrinterName);
      break;
    case PROPSHEETUI_REASON_DESTROY:
      // The printer record and its CSR verdict are loaded here because DESTROY skipped
      // FetchPrinterRecords.
      if (!bracket.printerInfo) {
        bracket.printerInfo = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(header->hPrinter, 2));
        bracket.csrName = IsCsrPrinterName(bracket.printerInfo);
      }
      if (work->okFlag == 1) {
        // On OK, authentication is closed out first, then settings are saved without secrets, the
        // device setup is saved and presets are refreshed. The cached device section is removed
        // only where the printer's bidi flag can be written.
        PrinterSheetAuthCloseOut(context);
        SaveWithoutSecrets(context, &DeviceSheetSave);
        if (IsSaveDeviceSetupOn(context)) {
          DrvSaveDeviceItemsToDefaultQst(context);
          DrvWriteDeviceItems(nullptr, 8, context);
        }
        PresetRefreshOnce(context, 1);
        if (CanWritePrinterBidiFlag(context)) DrvRemoveCachedDeviceSection(context);
        SetResult(context, info, 1);
      } else {
        info->Result = 0;
      }
      SheetDetach(context, info);
      break;
    default:
      result = OtherReason(info, parameter);
      break;
  }
  EntryBracketClose(&bracket);
  return result;
}
