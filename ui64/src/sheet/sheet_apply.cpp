// Pages of a sheet, its apply and its saves.
#include "sheet/sheet_apply.h"

#include <cstring>

#include "engine/engine_services.h"
#include "engine/sheet_ui.h"
#include "plugins/job_info_client.h"
#include "services/memory.h"
#include "settings/allowed_values.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/devmode_public.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "settings/settings_hooks.h"
#include "setup/preset_refresh_once.h"
#include "store/item_store.h"
#include "store/secret_items.h"
#include "store/user_code.h"
#include "zwin/printui.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

// Value-set selectors for the job-information calls: the network-key set is written alone in the
// printer sheet's close-out, the document set is written at the document sheet's apply, and the
// fetch set is fetched again after every apply.
constexpr DWORD kJcNetworkKey = 0x2000;
constexpr DWORD kJcDocumentWrite = 0x189E;
constexpr DWORD kJcFetchAfterApply = 0x389F;
constexpr WORD kItemNetworkKey = 1114;       // wdmAuthenticationNetworkKey
constexpr WORD kItemAuthMode = 10354;        // zdmPrnFuncAuthenticationMode
constexpr WORD kItemAuthSecureMode = 10355;  // zdmPrnFuncAuthenticationSecureMode
constexpr WORD kPageAdvanced = 4019;         // ZVX_IDD_ADVANCED
constexpr WORD kControlNetworkKey = 2988;    // ZVX_IDC_ADVANCED_EDIT_NETWORK_KEY

// The item areas are reinterpreted in place as the driver devmode, with no copy, so
// DmRefreshDerivedFields changes the context's own values through this pointer.
DriverDevmode* Current(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

// Linear search of the page table by resource id; null when the table or its rows are absent or
// when no row has that id.
PageRecord* FindPage(SettingsContext* context, WORD pageId) {
  if (!context->pages || !context->pages->rows) return nullptr;
  for (INT_PTR i = 0; i < context->pages->count; ++i) {
    if (context->pages->rows[i].pageId == pageId) return &context->pages->rows[i];
  }
  return nullptr;
}

}  // namespace

// Pages are offered only when the common UI callback and its handle both exist. Each row whose
// flags share a bit with pageFlag, and whose keyword is not hidden, becomes a page built from the
// resource library's dialog template, with the context as lParam so DriverPageProc can reach it.
// Only pages the callback accepts are counted.
int AddPropertyPages(SettingsContext* context, DWORD pageFlag) {
  if (!context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  if (!work->comPropSheet || !work->comPropSheetHandle) return 0;
  // Cleared before the pages exist; PageNotify sets it again only when a PSN_APPLY comes from OK.
  work->okFlag = 0;
  int added = 0;
  if (!context->pages || !context->pages->rows) return 0;
  for (INT_PTR i = 0; i < context->pages->count; ++i) {
    const PageRecord& page = context->pages->rows[i];
    if (!(page.flags & pageFlag)) continue;
    // A page with identifier 0 skips the hidden-keyword test and is always offered.
    if (page.identifier && MdlIsKeywordHidden(context, page.identifier)) continue;
    PROPSHEETPAGEW sheetPage = {};
    sheetPage.dwSize = sizeof(sheetPage);
    sheetPage.dwFlags = PSP_HASHELP;
    sheetPage.hInstance = ResourceDllGet(context);
    sheetPage.pszTemplate = MAKEINTRESOURCEW(page.pageId);
    sheetPage.pfnDlgProc = &DriverPageProc;
    sheetPage.lParam = reinterpret_cast<LPARAM>(context);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&sheetPage);
    if (work->comPropSheet(work->comPropSheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0))
      ++added;
  }
  return added;
}

void UpdatePrinterDirectoryEntry(SettingsContext* context) {
  if (!context || !context->printerHandle) return;
  // The answer is ignored: the sheet works the same whether or not the
  // printer is published in the directory.
  PRINTER_INFO_7W info = {nullptr, DSPRINT_UPDATE};
  SetPrinterW(context->printerHandle, 7, reinterpret_cast<LPBYTE>(&info), 0);
}

// The UI mode-change flag is read before the save, snapshot and fetch, and written back after
// them, so it leaves the apply with the value it had on entry.
int SheetApply(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  const DWORD uiModeChange = DmGetUiModeChangeFlag(context);
  work->appliedSinceOpen = 1;
  int r = SheetApplySettings(context);
  // The old snapshot lists are freed before a new snapshot of the just-saved item areas is taken.
  FreeItemAreasSnapshotLists(context);
  TakeItemAreasSnapshot(context);
  JcFetchValues(context, kJcFetchAfterApply);
  DmSetUiModeChangeFlag(context, uiModeChange);
  // The sheet result 1 always goes to the common UI for the printer sheet, after the directory
  // update. For the document sheet it goes only when the caller's fMode asked for DM_UPDATE or
  // DM_COPY. The return value is the save's result either way.
  if (work->comPropSheet) {
    if (work->sheetKind & kSheetPrinter) {
      UpdatePrinterDirectoryEntry(context);
      work->comPropSheet(work->comPropSheetHandle, CPSFUNC_SET_RESULT, 0, 1);
    } else if (work->documentFMode & (DM_UPDATE | DM_COPY)) {
      work->comPropSheet(work->comPropSheetHandle, CPSFUNC_SET_RESULT, 0, 1);
    }
  }
  return r;
}

// GetFilledAuthStrings is asked with mask 4. When bit 4 comes back, the network key is written as
// it is. Otherwise the item is emptied, the empty value is written, and the advanced page's key
// edit is cleared through the shared text buffer. Every step runs inside one job-information
// session.
void PrinterSheetAuthCloseOut(SettingsContext* context) {
  const UINT filled = GetFilledAuthStrings(context, 4);
  JcOpenSession(context);
  if (filled & 4) {
    JcWriteValues(context, kJcNetworkKey);
  } else {
    ItemRecord* key = ItemFind(context, kItemNetworkKey);
    if (key) ItemSetString(context, key, u"");
    JcWriteValues(context, kJcNetworkKey);
    // The shared buffer is emptied first so it can serve as the empty text for SetWindowTextW
    // below.
    context->workArea->text[0] = 0;
    PageRecord* page = FindPage(context, kPageAdvanced);
    ControlRecord* edit = PageFindControl(page, kControlNetworkKey);
    if (edit && edit->window) SetWindowTextW(edit->window, context->workArea->text);
  }
  // When the authentication mode reads 0, the secure mode is also forced to 0 before the session
  // closes.
  if (ItemGet(context, kItemAuthMode, nullptr) == 0) ItemSet(context, kItemAuthSecureMode, 0);
  JcCloseSession(context);
}

// The printer sheet runs the auth close-out and the one-time preset refresh, then saves with the
// secrets blanked. The document sheet writes its values, reads them back with mode 1, and finishes
// with refresh mode 4; DocumentSheetFinish uses mode 3 instead.
int SheetApplySettings(SettingsContext* context) {
  if (context->workArea->sheetKind & kSheetPrinter) {
    PrinterSheetAuthCloseOut(context);
    PresetRefreshOnce(context, 1);
    return SaveWithoutSecrets(context, &DeviceSheetSave);
  }
  JcOpenSession(context);
  JcWriteValues(context, kJcDocumentWrite);
  JcReadValues(context, 1);
  JcCloseSession(context);
  return DocumentSettingsFinish(context, 4);
}

// Fixes refresh mode 3 so the save matches the one-argument signature SaveWithoutSecrets calls.
int DeviceSheetSave(SettingsContext* context) { return DeviceSettingsSave(context, 3); }

// The user code is saved first, then the derived devmode fields are refreshed, then the printer
// items and fonts are saved; only that last result is returned.
int DeviceSettingsSave(SettingsContext* context, int refreshMode) {
  UserCodeSaveForPrinter(context);
  DmRefreshDerivedFields(Current(context), context, refreshMode);
  return DrvSavePrinterItemsAndFonts(context->printerHandle, context);
}

int DocumentSheetFinish(SettingsContext* context) { return DocumentSettingsFinish(context, 3); }

int DocumentSettingsFinish(SettingsContext* context, int refreshMode) {
  DmRefreshDerivedFields(Current(context), context, refreshMode);
  return DocumentSettingsSave(context);
}

// Returns 1 whatever DrvSaveDocumentItems does.
int DocumentSettingsSave(SettingsContext* context) {
  DevmodeCopyOut(context);
  DrvSaveDocumentItems(context->printerHandle, context);
  return 1;
}

// Without a context or item areas, the save runs with nothing blanked. Example with two secret
// items of 64 and 32 bytes: total is 96, the first is kept at offset 0 and the second at 64, both
// are zeroed, and after the save they are copied back in the same order.
int SaveWithoutSecrets(SettingsContext* context, int (*save)(SettingsContext*)) {
  if (!context || !context->itemAreas) return save(context);
  // Every byte of every secret field is blanked: a save of a whole area
  // carries the bytes past a text's terminator too. Kept in one block and
  // put back whole after the save.
  constexpr size_t kCount = sizeof(kSecretItems) / sizeof(kSecretItems[0]);
  BYTE* fields[kCount] = {};
  size_t sizes[kCount] = {};
  size_t total = 0;
  for (size_t i = 0; i < kCount; ++i) {
    ItemRecord* row = ItemFind(context, kSecretItems[i]);
    fields[i] = row ? ItemValuePtr(context, row) : nullptr;
    // A secret item that is not found gets size 0, so both passes skip it and the offsets in the
    // kept block stay aligned.
    sizes[i] = fields[i] ? StorageSize(row->storage) : 0;
    total += sizes[i];
  }
  // At least one byte is requested, so the null check tests a real request even when no secret
  // item was found.
  auto* kept = static_cast<BYTE*>(MemAlloc(total ? total : 1));
  // Without room for the copy the save does not run: it would carry them.
  if (!kept) return 0;
  size_t at = 0;
  for (size_t i = 0; i < kCount; ++i) {
    if (!sizes[i]) continue;
    std::memcpy(kept + at, fields[i], sizes[i]);
    std::memset(fields[i], 0, sizes[i]);
    at += sizes[i];
  }
  int r = save(context);
  at = 0;
  for (size_t i = 0; i < kCount; ++i) {
    if (!sizes[i]) continue;
    std::memcpy(fields[i], kept + at, sizes[i]);
    at += sizes[i];
  }
  // The copy goes blank before it goes back to the heap.
  for (volatile BYTE* p = kept; p < kept + total; ++p) *p = 0;
  MemFree(kept);
  return r;
}
