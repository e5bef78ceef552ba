// DevQueryPrintEx, DrvDocumentProperties, DrvAdvancedDocumentProperties,
// PrinterProperties and the non-UI document work.
#include "entry/ui_exports.h"
#include "entry/documents.h"

#include "engine/sheet_ui.h"
#include "entry/entry_bracket.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_layout.h"
#include "settings/driver_values.h"
#include "settings/item_rules.h"
#include "settings/os_checks.h"
#include "services/memory.h"
#include "settings/spooler_query.h"
#include "settings/ui_messages.h"
#include "setup/printer_init.h"
#include "setup/server_presets.h"
#include "setup/status_registration.h"
#include "setup/user_setup.h"
#include "store/item_store.h"
#include "store/user_code.h"

namespace {

// ORed into the caller's fMode for the no-UI merge. The job check uses kMergeJobCheck alone.
constexpr DWORD kMergeDocumentNoUi = 0x22000008;  // | fMode
constexpr DWORD kMergeJobCheck = 0x8000008;
// Includes DM_PROMPT, so the advanced entry always goes through the document sheet.
constexpr DWORD kAdvancedMode = DM_COPY | DM_PROMPT | DM_ADVANCED;

DriverDevmode* Current(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

// The flags the merge must not change.
struct KeptFlags {
  // Saved before the caller's device mode is merged in and put back afterwards, so input cannot
  // change these flags.
  BYTE jobBinder, preview, providerUserCode, providerUserCode2;
};

KeptFlags KeepFlags(const DmStateFlags& s) {
  return {s.jobBinder, s.preview, s.providerUserCode, s.providerUserCode2};
}

void RestoreFlags(DmStateFlags* s, const KeptFlags& k) {
  s->jobBinder = k.jobBinder;
  s->preview = k.preview;
  s->providerUserCode = k.providerUserCode;
  s->providerUserCode2 = k.providerUserCode2;
}

}  // namespace

// The context's device mode is reset when it is not the driver's own at
// the driver's size and cannot be converted to it.
void DocumentDevmodeRepair(SettingsContext* context) {
  DEVMODEW* devmode = &Current(context)->pub;
  // A size mismatch resets at once. A matching size still resets unless the device mode is the
  // driver's own, or is the model's own and passes the version check.
  bool reset = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra != GetTotalDevmodeSize();
  if (!reset && !DmIsOwnDevmode(devmode)) {
    if (DmIsOwnModelDevmode(devmode) && DevmodeVersionCheck(devmode) == 1)
      DevmodeConvertToModel(devmode, context);
    else
      reset = true;
  }
  if (reset) {
    // After a reset, the font tables are freed and the settings are reloaded.
    DmResetToDefaults(context);
    DrvFreeFontTables(context);
    DrvLoadSettingsAtOpen(context);
  }
}

// State flags of the document entries (the non-UI path and the document
// sheet share them).
void DocumentStateFlags(SettingsContext* context, DWORD fMode, int nonUi) {
  DmStateFlags* s = &Current(context)->state;
  // Windows 2000 before SP4 always forces defaultSettings 1 and OS generation 2.
  if (IsWindows2000PreSp4()) {
    s->defaultSettings = 1;
    s->osGeneration = 2;
  } else {
    BYTE userDefault = (fMode & DM_USER_DEFAULT) ? 1 : 0;
    // On Windows 2000 SP4, DM_USER_DEFAULT is honoured only when the host is Explorer.
    if (userDefault && IsWindows2000Sp4() && !IsHostExplorer()) userDefault = 0;
    s->defaultSettings = userDefault;
    s->osGeneration = IsWindows2000OrLater() ? 2 : 1;
  }
  s->noPermission = (fMode & DM_NOPERMISSION) ? 1 : 0;
  // The no-UI path records whether the printer is a connection, and the sheet path clears
  // deviceSheet.
  if (nonUi)
    s->connection = static_cast<BYTE>(IsPrinterConnection(context));
  else
    s->deviceSheet = 0;
  s->jobBinder = IsCompanionToolInstalled(kCompanionJobBinder, context) ? 1 : 0;
  s->preview = IsCompanionToolInstalled(kCompanionPreview, context) ? 1 : 0;
  // Runs after the flags above are set.
  UserCodeSyncProviderFlags(context);
}

namespace {

LONG DocumentPropertiesNoUIBody(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* printerInfo,
                                const DRIVER_INFO_3W* driverInfo, int carryOver) {
  const LONG total = static_cast<LONG>(GetTotalDevmodeSize());
  // cbOut always gets the full size. fMode 0 or no output only reports that size.
  header->cbOut = static_cast<DWORD>(total);
  if (header->fMode == 0 || !header->pdmOut) return total;
  HANDLE printer = header->hPrinter;
  SettingsContext* context =
      SettingsContextCreateForDocMode(printer, printer, CTXK_DOCPROPS, printerInfo, driverInfo, header->fMode);
  if (!context) return -1;
  // Without a model image or item areas, the context is destroyed rather than released.
  if (!context->modelImage || !context->itemAreas) {
    SettingsContextReleaseAs(context, CTX_DESTROY);
    return -1;
  }
  DocumentDevmodeRepair(context);
  ContextWorkArea* work = context->workArea;
  // Recorded for DevmodeCopyOut, which reads the input, the output and the mode from the work
  // area.
  work->documentIn = header->pdmIn;
  work->documentOut = header->pdmOut;
  work->documentFMode = header->fMode;
  if (carryOver == 1) DrvCarryOverClientSection(context);
  DrvRefreshServerPresets(context, printerInfo, driverInfo);
  // The user-setup check runs only with carryOver 1 and printer info, and it must return 1.
  if (carryOver == 1 && printerInfo && DrvCheckUserSetup(printer, 1, printerInfo, driverInfo) != 1) {
    SettingsContextRelease(context);
    return -1;
  }
  // Set before the merge, so the merge sees the current OS and companion-tool state.
  DocumentStateFlags(context, header->fMode, 1);
  if ((header->fMode & DM_IN_BUFFER) && header->pdmIn) {
    KeptFlags kept = KeepFlags(Current(context)->state);
    // A failed merge returns -1 before any copy-out, leaving the caller's output as it was.
    if (!DmConvertFromInput(context, header->pdmIn, header->fMode | kMergeDocumentNoUi)) {
      SettingsContextRelease(context);
      return -1;
    }
    RestoreFlags(&Current(context)->state, kept);
  }
  if (header->fMode & (DM_UPDATE | DM_COPY)) DevmodeCopyOut(context);
  // The caller's pointers are not kept past the call.
  work->documentIn = nullptr;
  // Cleared before release, so the caller's pointers are not kept past the call.
  work->documentOut = nullptr;
  SettingsContextRelease(context);
  return 1;
}

}  // namespace

// Applications and the spooler ask this without a prompt: no UI may show.
LONG DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* printerInfo,
                            const DRIVER_INFO_3W* driverInfo, int carryOver) {
  // The body is a separate function, so every return, including each failure, passes through
  // UiSilenceLeave.
  UiSilenceEnter();
  const LONG result = DocumentPropertiesNoUIBody(header, printerInfo, driverInfo, carryOver);
  UiSilenceLeave();
  return result;
}

LONG DocumentPropertiesCommon(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                              DWORD fMode, const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  DOCUMENTPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.hPrinter = printer;
  header.pszPrinterName = deviceName;
  header.pdmIn = input;
  header.pdmOut = output;
  header.fMode = fMode;
  if (fMode & DM_PROMPT) {
    // Starts as cancelled, so a sheet that never sets the word reads as a cancel. A sheet call
    // below 0 becomes -1.
    DWORD word = CPSUI_CANCEL;
    LONG r = CallCommonPropertySheetUI(window, &DrvDocumentPropertySheets,
                                       reinterpret_cast<LPARAM>(&header), &word);
    return r < 0 ? -1 : static_cast<LONG>(word);
  }
  // Without DM_PROMPT the work runs with no UI and carryOver 1.
  return DocumentPropertiesNoUI(&header, printerInfo, driverInfo, 1);
}

ZELMUI_API BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (!info) return FALSE;
  // A job with no device mode is always allowed.
  if (!info->pDevMode) return TRUE;
  // The spooler checks jobs without a user.
  UiSilenceEnter();
  EntryBracket bracket;
  BOOL result = TRUE;
  SettingsContext* context = nullptr;
  // When the bracket's user check does not return 1, the job is allowed without a check.
  if (EntryBracketOpen(&bracket, info->hPrinter, 1) == 1) {
    context = SettingsContextCreateWithInfo(info->hPrinter, info->hPrinter, CTXK_UI, bracket.printerInfo,
                                            bracket.driverInfo);
    result = context && DmConvertFromInput(context, info->pDevMode, kMergeJobCheck) ? TRUE : FALSE;
  }
  EntryBracketClose(&bracket);
  SettingsContextRelease(context);
  UiSilenceLeave();
  return result;
}

ZELMUI_API LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                      DEVMODEW* input, DWORD fMode) {
  // fMode 0 or a null output only asks for the size.
  if (fMode == 0 || !output) return static_cast<LONG>(GetTotalDevmodeSize());
  EntryBracket bracket;
  EntryBracketOpen(&bracket, printer, 1);
  LONG r = DocumentPropertiesCommon(window, printer, deviceName, output, input, fMode, bracket.printerInfo,
                                    bracket.driverInfo);
  EntryBracketClose(&bracket);
  // Positive maps to IDOK and 0 to IDCANCEL. A negative failure is passed through unchanged.
  if (r > 0) return IDOK;
  return r == 0 ? IDCANCEL : r;
}

ZELMUI_API LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                              DEVMODEW* input) {
  if (!output) return static_cast<LONG>(GetTotalDevmodeSize());
  EntryBracket bracket;
  EntryBracketOpen(&bracket, printer, 1);
  LONG r = DocumentPropertiesCommon(window, printer, deviceName, output, input, kAdvancedMode, bracket.printerInfo,
                                    bracket.driverInfo);
  EntryBracketClose(&bracket);
  // TRUE only for a positive result, so a cancel and a failure both give FALSE.
  return r > 0 ? TRUE : FALSE;
}

ZELMUI_API BOOL PrinterProperties(HWND window, HANDLE printer) {
  DEVICEPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.hPrinter = printer;
  // The sheet's title names the printer, as the document sheet's does.
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (info) header.pszPrinterName = info->pPrinterName;
  const DWORD one = 1;
  // A write that fails marks the sheet as having no permission.
  if (!DrvWritePermission(printer, &one, sizeof(one))) header.Flags |= DPS_NOPERMISSION;
  DWORD word = CPSUI_CANCEL;
  LONG r = CallCommonPropertySheetUI(window, &DrvDevicePropertySheets,
                                     reinterpret_cast<LPARAM>(&header), &word);
  MemFree(info);
  if (r < 0) return FALSE;
  // FALSE when the sheet could not be called or was cancelled.
  return word != CPSUI_CANCEL ? TRUE : FALSE;
}
