// Sub-dialogs of the driver's pages: a modal dialog, a nested sheet or a
// driver file dialog, each inside one device-mode history bracket so that a
// cancelled dialog leaves the settings as they were.
#include "dialogs/driver_dialog.h"

#include "dialogs/file_dialogs.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/ucf_modules.h"
#include "services/memory.h"
#include "services/os_checks.h"
#include "settings/allowed_values.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/names.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "zwin/dialogs.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

// Any of these mode bits opens a non-file page as a nested sheet. kDriverDialogNestedSheet (0x10)
// is among them; kDriverDialogModal (4) is not, so that mode falls through to the modal dialog.
constexpr DWORD kNestedSheetBits = 0xF0;
constexpr WORD kUserSheetCaption = 5001;
// The nested sheet's page arrays are sized by the page table, so no filter can collect more pages
// than they hold.
constexpr int kMaxNestedPages = kPageCount;

// Builds a property sheet from every page that passes the filter and opens it on the requested
// page. It returns PropertySheetW's result, or -1 when no page passes the filter.
INT_PTR RunNestedSheet(SettingsContext* context, HMODULE library, DWORD mode, PageRecord* page, HWND parent) {
  // A page of the user-quality sheet brings up only that sheet's pages. Otherwise the caller's
  // mode bits are matched against each page's flags in CollectNestedSheetPages.
  const DWORD filter = (page->flags & PAGE_USER_QUALITY_SHEET) ? PAGE_USER_QUALITY_SHEET : mode;
  PageRecord* pages[kMaxNestedPages] = {};
  const int count = CollectNestedSheetPages(context, filter, pages, kMaxNestedPages);
  if (count == 0) return -1;
  PROPSHEETPAGEW sheetPages[kMaxNestedPages] = {};
  UINT start = 0;
  for (int i = 0; i < count; ++i) {
    pages[i]->window = nullptr;
    PROPSHEETPAGEW& p = sheetPages[i];
    p.dwSize = sizeof p;
    p.dwFlags = PSP_HASHELP;
    p.hInstance = library;
    p.pszTemplate = MAKEINTRESOURCEW(pages[i]->pageId);
    p.pfnDlgProc = DriverPageProc;
    p.lParam = reinterpret_cast<LPARAM>(context);
    // start stays 0 when the requested page was filtered out (for example, hidden by the model),
    // so the sheet then opens on its first page.
    if (pages[i] == page) start = static_cast<UINT>(i);
  }
  WCHAR caption[kWorkTextChars] = {};
  PROPSHEETHEADERW header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
  // On Vista and later, the sheet gets no title-bar question-mark button; per-control help still
  // comes through ShowControlHelp.
  if (IsVistaOrLater()) header.dwFlags |= PSH_NOCONTEXTHELP;
  header.hwndParent = parent;
  header.hInstance = library;
  // The user-quality sheet takes its caption from the resource string. Every other nested sheet is
  // captioned with the printer name.
  if (filter == PAGE_USER_QUALITY_SHEET) {
    LoadStringW(library, kUserSheetCaption, caption, kWorkTextChars);
    header.pszCaption = caption;
  } else {
    header.pszCaption = PrinterNameGet(context);
  }
  header.nPages = static_cast<UINT>(count);
  header.nStartPage = start;
  header.ppsp = sheetPages;
  return PropertySheetW(&header);
}

// ended reads 1 only while the modal dialog runs. Afterwards, firstPageId is cleared when it names
// this dialog's page, so the work area no longer points at a page that is closed.
INT_PTR RunModal(SettingsContext* context, HMODULE library, PageRecord* page, HWND parent) {
  page->ended = 1;
  const INT_PTR result =
      DialogBoxParamW(library, MAKEINTRESOURCEW(page->pageId), parent, DriverDialogProc, reinterpret_cast<LPARAM>(context));
  page->ended = 0;
  if (context->workArea->firstPageId == page->pageId) context->workArea->firstPageId = 0;
  return result;
}

}  // namespace

// Returns 0 when the context has no page table. Pages are taken in table order until capacity is
// reached, so any later match is dropped.
int CollectNestedSheetPages(SettingsContext* context, DWORD filter, PageRecord** pages, int capacity) {
  int count = 0;
  if (!context || !context->pages || !context->pages->rows) return 0;
  for (INT_PTR i = 0; i < context->pages->count && count < capacity; ++i) {
    PageRecord* page = &context->pages->rows[i];
    if (!(page->flags & filter)) continue;
    // Only user-quality-sheet pages that carry a model identifier can be hidden. Other pages pass
    // on their flags alone.
    if ((page->flags & PAGE_USER_QUALITY_SHEET) && page->identifier && MdlIsKeywordHidden(context, page->identifier))
      continue;
    pages[count++] = page;
  }
  return count;
}

// currentPage is switched to the dialog before the history push, so the dialog's handlers (the
// file hook looks its page up this way) see their own page. Every exit pops the history exactly
// once: with 1 (restoring the pushed settings) for a missing page or a cancel, and with 0 (keeping
// the changes) on accept.
INT_PTR OpenDriverDialog(SettingsContext* context, DWORD mode, WORD dialogId, HWND parent) {
  if (!context || !context->workArea) return -1;
  HMODULE library = ResourceDllGet(context);
  if (!library) return -1;
  ContextWorkArea* work = context->workArea;
  const ULONG_PTR callerPage = context->currentPage;
  context->currentPage = dialogId;
  DevmodeHistoryPush(context);
  PageRecord* page = ContextFindPage(context, dialogId);
  if (!page) {
    DevmodeHistoryPop(context, 1);
    context->currentPage = callerPage;
    return 0;
  }
  INT_PTR result = 0;
  if (IsFileDialogPage(page)) {
    result = OpenDriverFileDialog(context, page, parent);
  } else if ((mode & kNestedSheetBits) || (page->flags & PAGE_USER_QUALITY_SHEET)) {
    result = RunNestedSheet(context, library, mode, page, parent);
  } else {
    result = RunModal(context, library, page, parent);
  }
  // The dialog may have moved the current page (a nested sheet's pages):
  // the dialog's page is the one it was opened for.
  context->currentPage = callerPage;
  void* args[1] = {page};
  // Acceptance is read from the work area's acceptFlag, which the dialog's handlers set, not from
  // the dialog's return value. A cancelled dialog therefore returns its result with the settings
  // restored.
  if (work->acceptFlag == 0) {
    DevmodeHistoryPop(context, 1);
    UcfNotifyModules(context, kModuleEventDialogCancelled, args);
    return result;
  }
  DevmodeHistoryPop(context, 0);
  UcfNotifyModules(context, kModuleEventDialogAccepted, args);
  // Only a dialog opened over a parent window refreshes the calling page. PSM_CHANGED enables the
  // parent sheet's Apply button for the dialogs that ShouldMarkSheetChanged selects.
  if (parent) {
    PageRecord* caller = ContextFindPage(context, static_cast<WORD>(callerPage));
    if (caller && caller->window) {
      if (ShouldMarkSheetChanged(dialogId))
        SendMessageW(GetParent(caller->window), PSM_CHANGED, reinterpret_cast<WPARAM>(caller->window), 0);
      RefreshPage(context, caller, 1);
    }
  }
  return result;
}

// The path and the file-name offset are those FileDialogRun stored after the last successful
// choice; without a work area, the getters return null and 0.
const WCHAR* GetLastFileDialogPath(SettingsContext* context) {
  return context && context->workArea ? context->workArea->lastFileDialogPath : nullptr;
}

void SetLastFileNameOffset(SettingsContext* context, DWORD offset) {
  if (context && context->workArea) context->workArea->lastFileNameOffset = offset;
}

DWORD GetLastFileNameOffset(SettingsContext* context) {
  return context && context->workArea ? context->workArea->lastFileNameOffset : 0;
}

// The dialog's context comes from DWLP_USER. Controls with either of the state bits 0x3 set, or
// controls not found in the page's control table, get no help.
void ShowControlHelp(HWND dialog, HWND controlWindow, UINT message) {
  auto* context = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!context || !context->workArea || !controlWindow) return;
  PageRecord* page = PageFindByWindow(context, dialog);
  ControlRecord* control = page ? ControlFindByWindow(context, page, controlWindow) : nullptr;
  if (!control || (control->state & 0x3)) return;
  // WinHelp takes a zero-terminated array of id pairs: here the control id with its first text id,
  // then the closing 0, 0 pair.
  DWORD pairs[4] = {control->controlId, control->textIds[0], 0, 0};
  const WCHAR* helpFile = HelpFilePath(context);
  if (message == WM_HELP) {
    WinHelpW(controlWindow, helpFile, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs));
    return;
  }
  // For a control of kind 4, the context-menu help is attached to the dialog rather than the
  // control's own window.
  HWND target = control->kind == 4 ? dialog : controlWindow;
  WinHelpW(target, helpFile, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs));
}
