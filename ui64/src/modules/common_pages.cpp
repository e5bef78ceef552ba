// Row 9's control hook and the common module's small page behaviours: paper
// and tray combos, the finishing default, the printer setup page, output-tray
// names, version pages, user-code confirmation, hidden functions and the
// disk limit.
#include "modules/common_window.h"

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "modules/window_hooks.h"
#include "plugins/job_info_client.h"
#include "services/path_ini.h"
#include "services/printer_data.h"
#include "settings/build_switches.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_public.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "settings/ui_messages.h"
#include "setup/bidi_query.h"
#include "zwin/codepage.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/errors.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/text.h"
#include "zwin/window.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr WORD kItemDiskSpace = 681;
constexpr WORD kItemDriverVersion = 1250;
constexpr WORD kItemPrintPostTray = 1021;
constexpr WORD kDiskLimitField = 3110;

// Hooks see messages meant for every control on the page, so each handler uses this to keep only
// the WM_COMMAND whose low word carries this control's own id.
bool Commanded(const ControlRecord* control, WPARAM wParam) { return control->controlId == LOWORD(wParam); }

// Pages 1001 and 1002: the paper and tray combos mark the sheet changed.
INT_PTR PaperComboChanged(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam) {
  // Only a selection change coming from this very combo is handled. Edit-text, drop-down and focus
  // notices return 0, so default handling still runs for them.
  if (!control || message != WM_COMMAND || !Commanded(control, wParam) || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  // Only these five control ids mark the sheet changed. Any other combo on pages 1001 and 1002
  // falls through with 0.
  switch (control->controlId) {
    case 2007:
    case 2017:
    case 2023:
    case 2053:
    case 2070:
      break;
    default:
      return 0;
  }
  // ControlCommand runs first so the item already holds the new selection. Then the parent
  // property sheet gets PSM_CHANGED, which enables its Apply button, and the page is refreshed.
  // Returning 1 marks the message consumed.
  ControlCommand(context, page, control, wParam, lParam);
  if (page->window && GetParent(page->window))
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  RefreshPage(context, page, 1);
  return 1;
}

INT_PTR FinishDefault(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
  // The hook acts only for control 2107's own WM_COMMAND, and only while capability 2 is on.
  // Otherwise it returns 0 and the control keeps its default handling.
  if (!control || control->controlId != 2107 || message != WM_COMMAND || !Commanded(control, wParam)) return 0;
  if (!IsCapabilityOn(context, 2)) return 0;
  ControlCommand(context, page, control, wParam, lParam);
  // After the command, while IsDefaultLocked holds, the option rule actions of control 2100 are
  // run again when item 63 is nonzero. The same happens for control 2102 when item 62 is nonzero.
  // A control missing from the page, or one without an option node, is skipped.
  if (IsDefaultLocked(context)) {
    ControlRecord* staple = PageFindControl(page, 2100);
    ControlRecord* punch = PageFindControl(page, 2102);
    if (ItemGet(context, 63, nullptr) && staple && staple->optionNode) RuleRunItemActions(staple->optionNode, context);
    if (ItemGet(context, 62, nullptr) && punch && punch->optionNode) RuleRunItemActions(punch->optionNode, context);
  }
  return 1;
}

// The controls that control 2159's messages are fanned out to, each one through
// TrayLabelControlHook.
constexpr WORD kTrayLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};

INT_PTR SetupControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  // control is never null here, because SetupPage calls this only with a control.
  const WORD id = control->controlId;
  const bool command = message == WM_COMMAND && Commanded(control, wParam);
  switch (id) {
    case 2160:
      if (!command) return 0;
      // A nonzero result from the query returns 0 and leaves default handling to continue. On
      // failure, the bidi active flag is raised and the failure message is shown before the
      // message is consumed.
      if (DrvQueryDeviceConfigWithProgress(context, page->window)) return 0;
      DmRaiseBidiActiveFlag(context);
      ShowDeviceQueryFailed(context, page->window);
      return 1;
    case 2112:
      if (!command) return 0;
      // The device versions are queried first and the job-info values are fetched after them. The
      // hook still returns 0, so default processing of the command continues.
      DrvQueryDeviceVersions(context, page->window);
      JcFetchValues(context, 1);
      return 0;
    case 2152: {
      // The item data of the newly selected row is compared with the control's current UI value. A
      // difference only shows warning 10056; the selection itself stays as the user chose it. When
      // no row is selected, CB_GETCURSEL gives CB_ERR and nothing happens.
      if (!command || HIWORD(wParam) != CBN_SELCHANGE || !control->window) return 0;
      const LRESULT row = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
      if (row == CB_ERR) return 0;
      const LRESULT data = SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
      if (static_cast<ULONGLONG>(data) != ItemGetUiByControl(context, control))
        ShowUiWarning(context, page->window, 10056);
      return 0;
    }
    case 2570:
      if (!command) return 0;
      // The language info is sent only inside an open session, and the session is closed again
      // straight after, in this order.
      JcOpenSession(context);
      JcSendLanguageInfo(context);
      JcCloseSession(context);
      return 0;
    case 2241:
      // A paste into 2241 is consumed, and so refused, when ClipboardPasteRefused finds a byte
      // that is not an ASCII letter or digit among the first 8 clipboard bytes.
      return message == WM_PASTE ? ClipboardPasteRefused(page->window, 8, kPasteLettersDigits) : 0;
    case 2877: {
      // Runs on each paint of a visible 2877. String 10101 is chosen for the letter paper family,
      // else 10100, into zeroed 256-character buffers. A failed load leaves the text as it is.
      if (message != WM_PAINT || !control->window || !IsWindowVisible(control->window)) return 0;
      WCHAR wanted[256] = {};
      WCHAR shown[256] = {};
      if (!DrvLoadString(context, IsLetterPaperFamily(context) ? 10101 : 10100, wanted, 256, TRUE)) return 0;
      GetWindowTextW(control->window, shown, 256);
      // Setting the same text would only paint again.
      if (lstrcmpW(wanted, shown) != 0) SetWindowTextW(control->window, wanted);
      return 0;
    }
    case 2159:
      // Each tray label present on the page gets the same message; ids not found on the page are
      // skipped. The label hooks' results are ignored and 0 is returned.
      for (WORD label : kTrayLabels) {
        if (ControlRecord* row = PageFindControl(page, label))
          TrayLabelControlHook(context, page, row, message, wParam, lParam);
      }
      return 0;
    default:
      return TrayLabelControlHook(context, page, control, message, wParam, lParam);
  }
}

INT_PTR SetupPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam) {
  // A message for a control goes to SetupControl. At page level, only WM_INITDIALOG on a shown
  // page does anything.
  if (control) return SetupControl(context, page, control, message, wParam, lParam);
  if (message != WM_INITDIALOG || !page->window) return 0;
  // For model code 140 only, control 2411 is moved onto 2540's client area. GetClientRect gives
  // 0,0,w,h, and MapWindowPoints turns both corners into page coordinates. For example, a client
  // area of 120x20 at page point 30,50 puts 2411 at 30,50 with size 120x20. Both controls must
  // exist.
  if (!context->profile || context->profile->modelCode != 140) return 0;
  HWND multi = GetDlgItem(page->window, 2411);
  HWND manual = GetDlgItem(page->window, 2540);
  if (!multi || !manual) return 0;
  RECT rect = {};
  GetClientRect(manual, &rect);
  MapWindowPoints(manual, page->window, reinterpret_cast<POINT*>(&rect), 2);
  MoveWindow(multi, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  return 0;
}

INT_PTR PrintPostPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  // The offsets 0, 2, …, 16 accept controls 2193, 2195, …, 2209, nine in all. Odd ids and ids out
  // of range fall through with 0.
  const int offset = control->controlId - 2193;
  if (offset < 0 || offset > 16 || offset % 2) return 0;
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Focus entering control 2193+2k sets item 1021 to k+1, so 2193 gives 1 and 2209 gives 9.
      // Focus leaving sets it back to 0. Each change refreshes the page.
      ItemSet(context, kItemPrintPostTray, message == WM_SETFOCUS ? static_cast<ULONGLONG>(offset / 2 + 1) : 0);
      RefreshPage(context, page, 0);
      return 0;
    case WM_COMMAND:
      // Only text changes from this edit are handled. The new text goes into the item first, and
      // then the output tray controls are reinitialised from it.
      if (!Commanded(control, wParam) || HIWORD(wParam) != EN_CHANGE) return 0;
      ControlCommand(context, page, control, wParam, lParam);
      ReinitOutputTrayControls(context);
      return 1;
    default:
      return 0;
  }
}

INT_PTR VersionPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                    LPARAM) {
  // The work-area buffer keeps the real version while a dummy is shown in its place. An empty
  // buffer means there is nothing to put back.
  char* saved = context->workArea->savedDriverVersion;
  if (control) {
    if (control->controlId == 3086 && message == WM_PAINT) DrawSettingsSummary(context, page, control);
    return 0;
  }
  ItemRecord* version = ItemFind(context, kItemDriverVersion);
  if (!version) return 0;
  char* value = reinterpret_cast<char*>(ItemValuePtr(context, version));
  if (!value) return 0;
  // At init, the saved buffer is cleared first. Only a non-empty DummyVersion in section "common"
  // of the driver INI goes further. Then the real first 8 bytes are kept, and the item's 9-byte
  // value is replaced by the dummy converted to the ANSI code page and cut to 8 bytes.
  if (message == WM_INITDIALOG) {
    WCHAR dummy[9] = {};
    if (const WCHAR* ini = DriverIniPath(context)) IniReadString(u"common", u"DummyVersion", u"", dummy, 9, ini);
    std::memset(saved, 0, sizeof(context->workArea->savedDriverVersion));
    if (!dummy[0]) return 0;
    std::memcpy(saved, value, 8);
    if (!saved[0]) saved[0] = ' ';  // an empty version is still put back
    char ansi[9] = {};
    WideCharToMultiByte(CP_ACP, 0, dummy, -1, ansi, 9, nullptr, nullptr);
    ansi[8] = 0;
    std::memset(value, 0, 9);
    std::memcpy(value, ansi, std::strlen(ansi));
    return 0;
  }
  // Only IDOK with something saved restores the real version. A lone ' ' marker restores an empty
  // version. Clearing the buffer afterwards stops a second OK from restoring again.
  if (message == WM_COMMAND && wParam == IDOK && saved[0]) {
    std::memset(value, 0, 9);
    if (saved[0] != ' ') std::memcpy(value, saved, 8);
    std::memset(saved, 0, sizeof(context->workArea->savedDriverVersion));
  }
  return 0;
}

// A printer-data write; the spooler's refusal shown. 1 written.
int WriteFlag(SettingsContext* context, PageRecord* page, const WCHAR* name, bool on) {
  HANDLE printer = context->printerHandle;
  DWORD result = ERROR_SUCCESS;
  if (on) {
    const DWORD one = 1;
    // The last error is cleared first, so a stale code is not reported. A failure that leaves no
    // code is shown as ERROR_ACCESS_DENIED, so the message always has a nonzero code.
    SetLastError(0);
    if (!PrinterDataSet(printer, &one, sizeof(one), REG_DWORD, name)) result = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
  } else {
    result = DeletePrinterDataW(printer, const_cast<WCHAR*>(name));
    // A value already gone is what was asked for.
    if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
  }
  // Returns 1 when the value is written or deleted. Otherwise the system error is shown over the
  // page and 0 is returned.
  if (result == ERROR_SUCCESS) return 1;
  ShowSystemErrorMessage(context, result, page->window);
  return 0;
}

INT_PTR HiddenFunctionsOk(SettingsContext* context, PageRecord* page) {
  // The flags are written in order: QMFSave from item 450, then QDFSave from item 451. The first
  // failed write returns 1, which holds the OK back. If item 452 is nonzero, modal dialog 4029
  // opens; it is the same id CommonControlProc sends to DiskLimitPage. Any answer but IDOK
  // refreshes the page and refuses the OK. Returning 0 lets the OK proceed.
  if (!WriteFlag(context, page, u"QMFSave", ItemGet(context, 450, nullptr) != 0)) return 1;
  if (!WriteFlag(context, page, u"QDFSave", ItemGet(context, 451, nullptr) != 0)) return 1;
  if (ItemGet(context, 452, nullptr) &&
      OpenDriverDialog(context, kDriverDialogModal, 4029, page->window) != IDOK) {
    RefreshPage(context, page, 1);
    return 1;
  }
  return 0;
}

INT_PTR DiskLimitPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
  if (control) {
    if (control->controlId != kDiskLimitField) return 0;
    // WM_PASTE, the field's own commands and WM_PAINT are all consumed, so nothing can be pasted
    // into the field.
    if (message == WM_PASTE) return 1;
    // The text is read at OK: a number typed half-way is no value yet, and
    // the edit is not refilled from the item meanwhile.
    if (message == WM_COMMAND && Commanded(control, wParam)) return 1;
    if (message == WM_PAINT) return 1;
    if (message == WM_INITDIALOG && control->window) {
      WCHAR text[16] = {};
      // The field shows the low 32 bits of item 681 in decimal. The largest value, 4294967295,
      // takes 10 digits, which fits the 16-character buffer.
      wsprintfW(text, u"%lu", static_cast<unsigned long>(ItemGet(context, kItemDiskSpace, nullptr) & 0xFFFFFFFFu));
      SetWindowTextW(control->window, text);
      return 1;
    }
    (void)lParam;
    return 0;
  }
  // At page level, only the OK of a shown page reads the field.
  if (message != WM_COMMAND || wParam != IDOK || !page->window) return 0;
  WCHAR text[32] = {};
  GetDlgItemTextW(page->window, kDiskLimitField, text, 32);
  DWORD value = 0;
  if (!ParseDiskLimit(text, &value)) {
    // Not a 32-bit number: the previous value stays, the dialog open.
    FocusControl(page, kDiskLimitField);
    return 1;
  }
  // The parsed value is stored in the item before the check below. So 4294967295 is kept in the
  // item, but the field keeps the focus, the dialog stays open, and nothing is written to printer
  // data.
  ItemSet(context, kItemDiskSpace, value);
  if (value == 0xFFFFFFFFu) {
    FocusControl(page, kDiskLimitField);
    return 1;
  }
  SetLastError(0);
  // Written as REG_DWORD under "DiskLimit". A failure is shown with the same nonzero fallback as
  // WriteFlag, and returning 1 keeps the dialog open.
  if (!PrinterDataSet(context->printerHandle, &value, sizeof(value), REG_DWORD, u"DiskLimit")) {
    ShowSystemErrorMessage(context, GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED, page->window);
    return 1;
  }
  return 0;
}

}  // namespace

int ParseDiskLimit(const WCHAR* text, DWORD* value) {
  // A null pointer or empty text gives 0. So does any character outside '0'–'9', such as a sign or
  // a space.
  if (!text || !value || !text[0]) return 0;
  ULONGLONG number = 0;
  for (const WCHAR* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    number = number * 10 + static_cast<ULONGLONG>(*c - '0');
    // The range is checked after every digit, so the 64-bit total never grows past
    // 0xFFFFFFFF*10+9. For example, "4294967296" fails at its last digit, while "007" gives 7.
    if (number > 0xFFFFFFFFull) return 0;
  }
  *value = static_cast<DWORD>(number);
  return 1;
}

INT_PTR CommonControlProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam) {
  // Without a context, a work area or a page, every message is left to default handling.
  if (!context || !context->workArea || !page) return 0;
  switch (page->pageId) {
    case 1019:
    case 4005:
      return PrintTypePageProc(context, page, control, message, wParam, lParam);
    case 4019:
    case 4020:
    case 4021:
    case 4022:
      // The authentication pages are hooked only while capability 0 is on.
      return IsCapabilityOn(context, 0) ? AuthenticationPageProc(context, page, control, message, wParam, lParam) : 0;
    case 1001:
    case 1002:
      return PaperComboChanged(context, page, control, message, wParam, lParam);
    case 1004:
      return FinishDefault(context, page, control, message, wParam, lParam);
    case 1010:
      return SetupPage(context, page, control, message, wParam, lParam);
    case 1015:
      return PrintPostPage(context, page, control, message, wParam, lParam);
    case 1025:
    case 4027:
      return VersionPage(context, page, control, message, wParam, lParam);
    case 1027:
      // Page 1027's OK opens modal dialog 1028. An IDNO answer returns 1, which consumes the OK,
      // and any other answer lets it proceed.
      if (control || message != WM_COMMAND || wParam != IDOK) return 0;
      return OpenDriverDialog(context, kDriverDialogModal, 1028, page->window) == IDNO ? 1 : 0;
    case 1065:
      if (control || message != WM_COMMAND || wParam != IDOK) return 0;
      return HiddenFunctionsOk(context, page);
    case 4029:
      return DiskLimitPage(context, page, control, message, wParam, lParam);
    default:
      return 0;
  }
}

// The private data pointer is ignored. Every call is routed by page id in CommonControlProc.
INT_PTR CommonControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam, void*) {
  return CommonControlProc(context, page, control, message, wParam, lParam);
}

void CommonWindowHooksFill(UcfWindowHooks* hooks) {
  // A null table is left alone. Otherwise only slot 9 of rowControl is filled.
  if (hooks) hooks->rowControl[9] = &CommonControlHook;
}
