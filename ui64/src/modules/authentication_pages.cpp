// Login and network key: the authentication dialog (4022) with its password
// confirmation (4020), and the advanced tab (4019) with the key
// confirmation (4021). Only with capability 0.
#include "modules/common_window.h"

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "plugins/job_info_client.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/item_work.h"
#include "settings/ui_messages.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/errors.h"
#include "zwin/sheets.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// The four page ids the dispatcher at the end routes on; both confirmation dialogs share the login
// page's handler for masking and filtering.
constexpr WORD kAdvancedPage = 4019;
constexpr WORD kPasswordConfirmPage = 4020;
constexpr WORD kKeyConfirmPage = 4021;
constexpr WORD kLoginPage = 4022;

// Control ids; the four masked ones echo '*' and take filtered keystrokes.
constexpr WORD kUserField = 3003;
constexpr WORD kPasswordField = 3006;
constexpr WORD kPasswordAgainField = 2996;
constexpr WORD kKeyField = 2988;
constexpr WORD kKeyAgainField = 2999;
constexpr WORD kAuthenticationBox = 2985;
constexpr WORD kNetworkBox = 2986;

constexpr WORD kItemUserName = 1112;
constexpr WORD kItemPassword = 1113;
constexpr WORD kItemKey = 1114;
constexpr WORD kItemPasswordAgain = 1115;
constexpr WORD kItemKeyAgain = 1116;
constexpr WORD kItemAuthenticationMode = 10354;
constexpr WORD kItemSecureMode = 10355;
// Buffer widths without the terminator; Confirm's buffer uses the larger, so both confirmations
// fit.
constexpr int kPasswordChars = 192;
constexpr int kKeyChars = 32;

constexpr DWORD kJcUserNameValue = 9;   // the value of mask bit 0x800
constexpr DWORD kJcPasswordValue = 10;  // the value of mask bit 0x1000
constexpr DWORD kJcCommandNoUser = 9;

constexpr WORD kMessagePasswordDifferent = 12013;
constexpr WORD kMessageKeyDifferent = 12014;

// Backspace (8) passes so the fields can still be edited; every other control character, tab
// included, is swallowed.
bool IsPrintableAscii(WPARAM c) { return c == 8 || (c >= 0x20 && c <= 0x7E); }

bool IsMaskedField(WORD id) {
  return id == kPasswordField || id == kPasswordAgainField || id == kKeyField || id == kKeyAgainField;
}

// 1 swallows the character or the paste.
INT_PTR FilterInput(ControlRecord* control, UINT message, WPARAM wParam, HWND owner) {
  const WORD id = control->controlId;
  if (message == WM_PASTE) {
    if (id == kUserField) return ClipboardPasteRefused(owner, 128, kPasteTextClass1);
    // No secret is taken from the clipboard.
    return id == kPasswordField || id == kPasswordAgainField || id == kKeyField ? 1 : 0;
  }
  // For WM_CHAR, wParam is the character; the user and password fields hand it to different rule
  // sets of IsAllowedTextChar, while the key fields take printable ASCII only.
  const WCHAR c = static_cast<WCHAR>(wParam);
  switch (id) {
    case kUserField:
      return IsAllowedTextChar(c, 1) ? 0 : 1;
    case kPasswordField:
    case kPasswordAgainField:
      return IsAllowedTextChar(c, 2) ? 0 : 1;
    case kKeyField:
    case kKeyAgainField:
      return IsPrintableAscii(wParam) ? 0 : 1;
    default:
      return 0;
  }
}

// lstrcmpW is case-sensitive, so a confirmation that differs only in case counts as different.
bool TextsEqual(const WCHAR* a, const WCHAR* b) { return lstrcmpW(a, b) == 0; }

// A modal confirmation of value: the again-item emptied before and after.
// 1 same, 0 cancelled, -1 different.
int Confirm(SettingsContext* context, PageRecord* page, WORD dialogId, WORD againItem, const WCHAR* value,
            int chars) {
  // Emptied first so the dialog never opens on an earlier attempt; it is read and emptied again
  // before the answer is checked, so even a cancel leaves no copy in the item.
  EmptyItemText(context, againItem);
  const INT_PTR answer = OpenDriverDialog(context, kDriverDialogModal, dialogId, page->window);
  WCHAR again[kPasswordChars + 1] = {};
  // chars + 1 caps the read at the caller's limit: 33 for a key, read into the 193-wide buffer.
  ReadItemText(context, againItem, again, chars + 1);
  EmptyItemText(context, againItem);
  if (answer != IDOK) return 0;
  return TextsEqual(value, again) ? 1 : -1;
}

// The library missing answers nothing: the items keep what was typed.
bool IsLibraryMissing(DWORD result) { return result == ERROR_MOD_NOT_FOUND || result == ERROR_PROC_NOT_FOUND; }

// 0 is success; a missing library is let through silently; any other code is shown to the user and
// refuses.
bool Refused(SettingsContext* context, PageRecord* page, DWORD result) {
  if (result == 0 || IsLibraryMissing(result)) return false;
  ShowSystemErrorMessage(context, result, page->window);
  return true;
}

INT_PTR LoginOk(SettingsContext* context, PageRecord* page) {
  // The OK control's own apply runs first; a non-zero result ends the handling there, returning 1.
  if (ControlRecord* ok = PageFindControl(page, IDOK)) {
    if (ApplyControlValue(context, page, ok, 0, 0)) return 1;
  }
  WCHAR pw[kPasswordChars + 1] = {};
  ReadItemText(context, kItemPassword, pw, kPasswordChars + 1);
  // Only in authentication mode and only for a non-empty password; an empty one goes on without
  // confirmation.
  if (ItemGet(context, kItemAuthenticationMode, nullptr) && pw[0]) {
    const int same = Confirm(context, page, kPasswordConfirmPage, kItemPasswordAgain, pw, kPasswordChars);
    // Cancel (0) and mismatch (-1) both wipe the password from field and item and refocus the
    // field; only a mismatch warns.
    if (same != 1) {
      if (same < 0) ShowUiWarning(context, page->window, kMessagePasswordDifferent);
      EmptyField(context, page, kPasswordField);
      EmptyItemText(context, kItemPassword);
      FocusControl(page, kPasswordField);
      return 1;
    }
  }
  // Bit 1 of the result marks a filled user name and bit 2 a filled password, matching the mask
  // asked for.
  const UINT filled = GetFilledAuthStrings(context, 1 | 2);
  // The session is closed on refusal too, before returning 1.
  if (Refused(context, page, JcOpenSession(context))) {
    JcCloseSession(context);
    return 1;
  }
  DWORD result = 0;
  if (filled & 1) {
    result = JcSetValue(context, kJcUserNameValue, kJcOpWrite);
    SetAuthCharsetItems(context, 1);
  } else {
    // With no user name the command is sent instead and the item emptied; result stays 0, so the
    // password step still runs.
    JcSendCommand(context, kJcCommandNoUser);
    EmptyItemText(context, kItemUserName);
  }
  // The password step runs after a user step that succeeded or answered kJcResultTooSmall; any
  // other user failure skips it and is shown below.
  if (!result || result == kJcResultTooSmall) {
    if (filled & 2) {
      result = JcSetValue(context, kJcPasswordValue, kJcOpWrite);
      SetAuthCharsetItems(context, 2);
    } else {
      // An unfilled password is emptied and then written all the same.
      EmptyItemText(context, kItemPassword);
      result = JcSetValue(context, kJcPasswordValue, kJcOpWrite);
    }
  }
  JcCloseSession(context);
  // kJcResultTooSmall from the last write is counted as success, so no message appears.
  if (result == kJcResultTooSmall) result = 0;
  return Refused(context, page, result) ? 1 : 0;
}

// Control messages on all three pages get masking and filtering; page messages act only on the
// login page itself.
INT_PTR LoginPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM) {
  if (control) {
    if (message == WM_INITDIALOG && IsMaskedField(control->controlId) && control->window)
      SendMessageW(control->window, EM_SETPASSWORDCHAR, '*', 0);
    if (message == WM_CHAR || message == WM_PASTE) return FilterInput(control, message, wParam, page->window);
    return 0;
  }
  // wParam names the message just shown; its string id picks the field to focus, and the request
  // counts as handled even when neither id matches.
  if (message == kFocusRequest && page->pageId == kLoginPage) {
    const MessageRecord* shown = MessageFind(context, static_cast<WORD>(wParam));
    if (shown && shown->stringId == 12015) FocusControl(page, kUserField);
    if (shown && shown->stringId == 12016) FocusControl(page, kPasswordField);
    return 1;
  }
  if (message == WM_COMMAND && wParam == IDOK && page->pageId == kLoginPage) return LoginOk(context, page);
  return 0;
}

void SetPageResult(PageRecord* page, LONG_PTR result) {
  // DWLP_MSGRESULT carries a dialog procedure's answer to a property sheet notification.
  if (page->window) SetWindowLongPtrW(page->window, DWLP_MSGRESULT, result);
}

PageRecord* CurrentSheetPage(SettingsContext* context, PageRecord* page) {
  if (!page->window) return nullptr;
  HWND sheet = GetParent(page->window);
  HWND current = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  return current ? PageFindByWindow(context, current) : nullptr;
}

INT_PTR RefuseApply(SettingsContext* context, PageRecord* page, PageRecord* current) {
  // A sheet whose current page is unknown refreshes this one.
  RefreshPage(context, current ? current : page, 1);
  // PSNRET_INVALID_NOCHANGEPAGE makes the sheet reject the apply and keep this page showing;
  // returning 1 makes the sheet use that result.
  SetPageResult(page, PSNRET_INVALID_NOCHANGEPAGE);
  return 1;
}

INT_PTR AdvancedApply(SettingsContext* context, PageRecord* page) {
  DWORD* pending = WorkPendingRefresh(context);
  // Acts only after the key field has had focus, which sets the flag; an apply without it skips
  // confirmation entirely.
  if (!pending || !(*pending & kPendingNetworkKeyConfirm)) return 0;
  PageRecord* current = CurrentSheetPage(context, page);
  if (const ItemDescriptor* node = MdlGetKeywordDescriptor(context, page->identifier)) {
    ControlRecord record = {};
    record.optionNode = node;
    // The page's keyword is applied through a temporary record carrying only its option node;
    // non-zero refuses the apply.
    if (ApplyControlValue(context, page, &record, 0, 0)) return RefuseApply(context, page, current);
  }
  // 0 (no error) is set before the modal confirmation; a refusal overwrites it.
  SetPageResult(page, 0);
  WCHAR key[kKeyChars + 1] = {};
  ReadItemText(context, kItemKey, key, kKeyChars + 1);
  // Confirmation needs both modes set and a non-empty key; otherwise the flag is simply cleared.
  if (ItemGet(context, kItemAuthenticationMode, nullptr) && ItemGet(context, kItemSecureMode, nullptr) && key[0]) {
    const int same = Confirm(context, page, kKeyConfirmPage, kItemKeyAgain, key, kKeyChars);
    if (same == 1) {
      *pending &= ~kPendingNetworkKeyConfirm;
      return 0;
    }
    if (same < 0) ShowUiWarning(context, page->window, kMessageKeyDifferent);
    EmptyItemText(context, kItemKey);
    if (page->window) SetDlgItemTextW(page->window, kKeyField, u"");
    // Focus moves only when this page is showing, so a hidden page never takes it.
    if (current == page) FocusControl(page, kKeyField);
    // The flag stays set on refusal, so the next apply asks again.
    return RefuseApply(context, page, current);
  }
  *pending &= ~kPendingNetworkKeyConfirm;
  return 0;
}

INT_PTR AdvancedPage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  if (control) {
    const WORD id = control->controlId;
    // Commands addressed to another control are ignored.
    if (message == WM_COMMAND && id != LOWORD(wParam)) return 0;
    if (id == kKeyField) {
      switch (message) {
        case WM_INITDIALOG:
          if (control->window) SendMessageW(control->window, EM_SETPASSWORDCHAR, '*', 0);
          return 0;
        case WM_SETFOCUS:
          // Focusing the key field is what arms the confirmation on the next apply.
          if (DWORD* pending = WorkPendingRefresh(context)) *pending |= kPendingNetworkKeyConfirm;
          return 0;
        case WM_CHAR:
        case WM_PASTE:
          return FilterInput(control, message, wParam, page->window);
        case WM_COMMAND:
          // Only edit change and update notifications reach ControlCommand.
          if (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE) return 0;
          ControlCommand(context, page, control, wParam, lParam);
          return 1;
        default:
          return 0;
      }
    }
    // Beyond the key field, only command messages of the two check boxes matter.
    if (message != WM_COMMAND || (id != kAuthenticationBox && id != kNetworkBox) || !page->window) return 0;
    const bool checked = IsDlgButtonChecked(page->window, id) == BST_CHECKED;
    const ULONGLONG value = ItemGetUiByControl(context, control);
    // Forwarded only when the box and the item disagree, e.g. checked with value 0; a value other
    // than 0 or 1 is never forwarded.
    if ((checked && value == 0) || (!checked && value == 1)) {
      ControlCommand(context, page, control, wParam, lParam);
      return 1;
    }
    return 0;
  }
  if (message != WM_NOTIFY) return 0;
  // Every notification refreshes the tooltip first, even one with a null header.
  RefreshTooltip(context, nullptr, page->window, 0, 0);
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header) return 0;
  if (header->code == PSN_RESET) {
    // Cancelling the sheet drops the pending confirmation.
    if (DWORD* pending = WorkPendingRefresh(context)) *pending &= ~kPendingNetworkKeyConfirm;
    return 0;
  }
  return header->code == PSN_APPLY ? AdvancedApply(context, page) : 0;
}

}  // namespace

INT_PTR AuthenticationPageProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam) {
  switch (page->pageId) {
    case kAdvancedPage:
      return AdvancedPage(context, page, control, message, wParam, lParam);
    case kPasswordConfirmPage:
    case kKeyConfirmPage:
    case kLoginPage:
      return LoginPage(context, page, control, message, wParam, lParam);
    default:
      return 0;
  }
}
