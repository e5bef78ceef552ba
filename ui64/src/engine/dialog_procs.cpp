// The two dialog procedures behind every page and sub-dialog.
#include "engine/engine_services.h"
#include "subclass/subclass.h"

#include "model/model_lookup.h"
#include "model/ui_tables.h"
#include "modules/ucf_modules.h"
#include "services/os_checks.h"
#include "settings/context.h"
#include "settings/names.h"
#include "modules/ucf_modules.h"
#include "sheet/sheet_commands.h"
#include "store/user_stamps_sizes.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

// Private messages in the WM_APP range. For the conflict message, wParam is the control id and
// lParam points to the AlertEntry.
constexpr UINT kMsgShowConflict = 0x8001;
// Posted at the end of InitDialog, so ScalePageLayout runs only after WM_INITDIALOG has returned
// and every control is bound.
constexpr UINT kMsgLayout = 0x8006;
// Control flag: a context menu on such a control shows no help, and only such controls answer the
// Ctrl+Shift right double-click.
constexpr DWORD kFlagNoHelp = 0x20000000;

// DWLP_USER is set at WM_INITDIALOG, so messages that arrive earlier get null here.
SettingsContext* ContextOf(HWND dialog) {
  return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The context must be non-null; only its page list may be missing.
PageRecord* PageOfId(SettingsContext* context, WORD pageId) {
  for (INT_PTR i = 0; context->pages && i < context->pages->count; ++i)
    if (context->pages->rows[i].pageId == pageId) return &context->pages->rows[i];
  return nullptr;
}

// True when any item has either low state bit set. WM_PAINT then refreshes the page without
// calling BeginPaint.
bool AnyItemMarked(SettingsContext* context) {
  for (INT_PTR i = 0; context->items && i < context->items->count; ++i)
    if (context->items->rows[i].state & 0x3) return true;
  return false;
}

// The last shown control of the page whose window holds the screen point.
ControlRecord* ControlAtPoint(PageRecord* page, POINT screen) {
  ControlRecord* hit = nullptr;
  for (WORD i = 0; page && i < page->controlCount; ++i) {
    ControlRecord& control = page->controls[i];
    if (!control.window || (control.state & 0x3)) continue;
    RECT r = {};
    GetWindowRect(control.window, &r);
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) hit = &control;
  }
  return hit;
}

// A null window, such as GetCapture returning nothing, gives null.
ControlRecord* ControlOfWindow(PageRecord* page, HWND window) {
  for (WORD i = 0; page && window && i < page->controlCount; ++i)
    if (page->controls[i].window == window) return &page->controls[i];
  return nullptr;
}

// The page record comes from currentPage, which DriverPageProc takes from the template id. The
// first page opened is remembered in firstPageId. When the hooks answer 1, the page is refreshed
// and control binding is skipped altogether.
INT_PTR InitDialog(SettingsContext* context, HWND dialog) {
  ContextWorkArea* work = context->workArea;
  PageRecord* page = PageOfId(context, static_cast<WORD>(context->currentPage));
  if (page) {
    page->window = dialog;
    if (work->firstPageId == 0) work->firstPageId = page->pageId;
  }
  BindDialogTables(context, nullptr);
  ClearConflictDialogGuard(context, WM_INITDIALOG, 0, 0, 0);
  if (UcfRunControlHooks(context, page, nullptr, WM_INITDIALOG, 0, 0) == 1) {
    RefreshPage(context, page, 0);
    return TRUE;
  }
  if (!page) return TRUE;
  // The dialog is disabled and layoutPending is set until the posted layout message runs.
  work->layoutPending = 1;
  EnableWindow(dialog, FALSE);
  if (IsVistaOrLater())
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  work->text[0] = 0;
  GetWindowTextW(dialog, work->text, kWorkTextChars);
  // A template without a caption shows the printer's name instead.
  if (!work->text[0]) {
    if (const WCHAR* name = PrinterNameGet(context)) SetWindowTextW(dialog, name);
  }
  BindDialogTables(context, nullptr);
  HostCompatResetWndProcs(context, dialog);
  // Each control record is bound to its window by id. Clearing savedWindowProc makes InitControl
  // subclass this new window, even if the record held a procedure from an earlier window.
  for (WORD i = 0; i < page->controlCount; ++i) {
    ControlRecord* control = &page->controls[i];
    control->window = GetDlgItem(dialog, control->controlId);
    control->savedWindowProc = 0;
    InitControl(context, page, control);
  }
  PostMessageW(dialog, kMsgLayout, 0, 0);
  return TRUE;
}

// A control holding the mouse capture gets the message first; otherwise the control under the
// pointer gets it. The SHORT casts keep negative client coordinates, which occur while the mouse
// is captured outside the dialog.
INT_PTR MouseMessage(SettingsContext* context, PageRecord* page, HWND dialog, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  ControlRecord* control = ControlOfWindow(page, GetCapture());
  if (!control) {
    POINT at = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    MapWindowPoints(dialog, nullptr, &at, 1);
    control = ControlAtPoint(page, at);
  }
  if (control && RouteControlMessage(context, page, control, message, wParam, lParam) == 1) return 0;
  // The pointer still on the tooltip's own control keeps the tooltip.
  const ContextWorkArea* work = context ? context->workArea : nullptr;
  if (control && work && work->tooltipControlId && control->window &&
      control->window == work->tooltipControlWindow)
    return 0;
  // A mouse move away from the tooltip's control, or one not consumed by a control, refreshes the
  // tooltip. The function always answers 0.
  if (message == WM_MOUSEMOVE) RefreshTooltip(context, nullptr, dialog, 0, 0);
  return 0;
}

// Offers the message to each control in order until one answers 1. For measure-item and draw-item
// messages, wParam carries the control id, so only that control is asked.
INT_PTR ControlLoop(SettingsContext* context, PageRecord* page, HWND dialog, UINT message, WPARAM wParam,
                    LPARAM lParam) {
  for (WORD i = 0; page && i < page->controlCount; ++i) {
    ControlRecord* control = &page->controls[i];
    const bool byId = message == WM_MEASUREITEM || message == WM_DRAWITEM;
    // Measure-item also goes to controls without a window, since it can arrive before InitDialog
    // has fetched the windows.
    if (!control->window && message != WM_MEASUREITEM) continue;
    if (byId && control->controlId != LOWORD(wParam)) continue;
    if (RouteControlMessage(context, page, control, message, wParam, lParam) == 1) {
      // For colour messages, the brush that RouteControlMessage stored in DWLP_MSGRESULT is
      // returned as the dialog's answer.
      if (message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORLISTBOX)
        return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
      return TRUE;
    }
  }
  return 0;
}

}  // namespace

// Only WM_INITDIALOG differs from a plain dialog. Its lParam is the PROPSHEETPAGEW, whose own
// lParam carries the context. The template is a resource id, so its low 16 bits are the page id.
INT_PTR DriverPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return DriverDialogProc(window, message, wParam, lParam);
  const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  auto* context = sheetPage ? reinterpret_cast<SettingsContext*>(sheetPage->lParam) : nullptr;
  if (context) {
    context->currentPage = reinterpret_cast<ULONG_PTR>(sheetPage->pszTemplate) & 0xFFFF;
    MakeSaveButtons(context, window);
  }
  // A page that is also a dialog carries OK, Cancel and Help for that use;
  // in a sheet the sheet's own buttons serve.
  for (int id : {IDOK, IDCANCEL, IDHELP})
    if (HWND own = GetDlgItem(window, id)) DestroyWindow(own);
  // Every child is hidden before the dialog initialisation runs.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    ShowWindow(child, SW_HIDE);
  // DriverDialogProc then receives the context as lParam, exactly as a stand-alone dialog would.
  return DriverDialogProc(window, message, wParam, reinterpret_cast<LPARAM>(context));
}

INT_PTR DriverDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Measure-item is handled before the context check because it can come before WM_INITDIALOG, so
  // the hooks are called without a context. A metrics row for the control id overrides only the
  // dimensions greater than 0. Without a row, the message continues only if the context is already
  // set.
  if (message == WM_MEASUREITEM) {
    SettingsContext* early = ContextOf(dialog);
    if (UcfRunControlHooks(nullptr, nullptr, nullptr, message, wParam, lParam) == 1) return TRUE;
    if (const ListItemMetricsRow* row = FindListItemMetrics(static_cast<WORD>(wParam))) {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (measure && row->itemWidth > 0) measure->itemWidth = static_cast<UINT>(row->itemWidth);
      if (measure && row->itemHeight > 0) measure->itemHeight = static_cast<UINT>(row->itemHeight);
      return TRUE;
    }
    if (!early || !early->workArea) return 0;
  }
  if (message == WM_INITDIALOG) {
    // The context is stored before initialisation so that every later message finds it. A null
    // context or work area still returns TRUE, which leaves the dialog unbound.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* context = reinterpret_cast<SettingsContext*>(lParam);
    if (!context || !context->workArea) return TRUE;
    return InitDialog(context, dialog);
  }
  SettingsContext* context = ContextOf(dialog);
  if (!context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  PageRecord* page = PageFindByWindow(context, dialog);
  // The last command id is recorded before any hook or the page sees the command.
  if (message == WM_COMMAND) work->lastCommandId = LOWORD(wParam);
  ClearConflictDialogGuard(context, message, wParam, lParam, 0);
  // Hooks that answer 1 consume the message after a page refresh; WM_PAINT then returns FALSE.
  if (UcfRunControlHooks(context, page, nullptr, message, wParam, lParam) == 1) {
    RefreshPage(context, page, 0);
    return message == WM_PAINT ? FALSE : TRUE;
  }
  switch (message) {
    case WM_TIMER:
      if (wParam == kTooltipTimer) ShowPendingTooltip(context, dialog);
      return 0;
    case WM_COMMAND:
      return page ? PageCommand(context, page, dialog, wParam, lParam) : 0;
    case WM_NOTIFY: {
      int handled = 0;
      INT_PTR r = PageNotify(context, page, dialog, lParam, &handled);
      if (handled) return r;
      return ControlLoop(context, page, dialog, message, wParam, lParam);
    }
    case WM_PAINT:
      // A posted WM_PAINT with nothing invalid yields an empty rcPaint, so it refreshes the page
      // only through the marked-item branch.
      if (page && page->window) {
        if (AnyItemMarked(context)) {
          RefreshPage(context, page, 0);
        } else {
          PAINTSTRUCT paint = {};
          BeginPaint(dialog, &paint);
          if (paint.rcPaint.right > paint.rcPaint.left && paint.rcPaint.bottom > paint.rcPaint.top)
            RefreshPage(context, page, 0);
          EndPaint(dialog, &paint);
        }
      }
      return 0;
    case WM_ERASEBKGND:
      RefreshTooltip(context, nullptr, dialog, 0, 0);
      if (page && page->window) RefreshPage(context, page, 0);
      return 0;
    // wParam is the window clicked. On the dialog itself, lParam holds screen coordinates, which
    // ControlAtPoint takes as they are. A keyboard-opened menu gives (-1, -1) and finds no
    // control.
    case WM_CONTEXTMENU: {
      RefreshTooltip(context, nullptr, dialog, 0, 0);
      HWND target = reinterpret_cast<HWND>(wParam);
      if (target != dialog) {
        ShowControlHelp(dialog, target, message);
      } else {
        POINT at = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ControlRecord* control = ControlAtPoint(page, at);
        if (control && !(control->flags & kFlagNoHelp)) ShowControlHelp(dialog, control->window, message);
      }
      return TRUE;
    }
    case WM_HELP: {
      RefreshTooltip(context, nullptr, dialog, 0, 0);
      const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
      if (help) ShowControlHelp(dialog, static_cast<HWND>(help->hItemHandle), message);
      return TRUE;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
      return MouseMessage(context, page, dialog, message, wParam, lParam);
    // Left double-clicks are swallowed and reach no control.
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_RBUTTONDBLCLK:
      // Ctrl+Shift right double-click on a no-help control sends module event 14 with the page and
      // control as its two arguments.
      if ((wParam & MK_CONTROL) && (wParam & MK_SHIFT)) {
        POINT at = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        MapWindowPoints(dialog, nullptr, &at, 1);
        ControlRecord* control = ControlAtPoint(page, at);
        if (control && (control->flags & kFlagNoHelp)) {
          void* args[2] = {page, control};
          UcfNotifyModules(context, 14, args);
        }
      }
      return 0;
    case kMsgShowConflict:
      // The conflict message is shown only if its control is on this page; focus then moves to
      // that control.
      if (page && lParam) {
        if (ControlRecord* control = PageFindControl(page, static_cast<WORD>(wParam))) {
          ShowConflictMessage(context, reinterpret_cast<const AlertEntry*>(lParam), dialog);
          if (control->window) SetFocus(control->window);
        }
      }
      return 0;
    case kMsgLayout:
      ScalePageLayout(context, dialog);
      return 0;
    // Any other message goes to the controls through ControlLoop.
    default:
      return ControlLoop(context, page, dialog, message, wParam, lParam);
  }
}
