// The print type dialog (page 1019) and its password confirmation (4005),
// with the text checks the common pages share.
#include "modules/common_window.h"

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/item_work.h"
#include "settings/names.h"
#include "settings/ui_messages.h"
#include "services/path_ini.h"
#include "settings/paths.h"
#include "zwin/codepage.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/kernel.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Page id of the modal password-confirmation dialog that ConfirmPassword opens. PrintTypePageProc
// sends every message for this page to its own branch instead of the print type checks.
constexpr WORD kConfirmPage = 4005;
constexpr WORD kUserIdField = 2241;
constexpr WORD kMergeNameField = 2243;
constexpr WORD kItemPrintMethod = 209;
constexpr WORD kItemCharSet = 686;
constexpr WORD kItemConfirmation = 1552;
// Password buffers hold 8 characters plus a terminator, so longer text is cut at 8 before the two
// entries are compared.
constexpr int kPasswordChars = 8;
constexpr int kFolderChars = 1025;
constexpr WORD kMessageDifferent = 10034;
constexpr WORD kMessageFileExists = 10050;
constexpr WORD kMessageBadName = 10051;

// These edits are masked with '*' on init and refuse every paste. An edit change in one of them
// marks the confirmation as pending.
constexpr WORD kPasswordFields[] = {2245, 2533, 3060, 3108};
// A typed '"' in any of these fields is swallowed, because WM_CHAR returns 1 for it.
constexpr WORD kQuoteFreeFields[] = {2423, 2532, 2243, 3058, 3059, 3107};

// The fields each print type's checks use; 0 none.
struct PrintTypeFields {
  BYTE type;
  WORD password;
  WORD names[2];
};
// Rows are matched on item 209's value. For example, type 3 asks for the password in 2533 and
// checks names 2423 and 2532.
constexpr PrintTypeFields kTypeFields[] = {
    {1, 2245, {0, 0}},
    {3, 2533, {2423, 2532}},
    {5, 0, {2243, 0}},
    {8, 3108, {3058, 0}},
    {9, 3060, {3059, 0}},
    {10, 3108, {3107, 0}},
};
// Fallback for any type not in the table: password field 3108 and no name fields.
constexpr PrintTypeFields kOtherType = {0, 3108, {0, 0}};

// Item 209 is read again on each call, so the result always follows its current value. The value
// is cut to a byte before the linear search.
const PrintTypeFields& FieldsOf(SettingsContext* context) {
  const BYTE type = static_cast<BYTE>(ItemGet(context, kItemPrintMethod, nullptr));
  for (const PrintTypeFields& row : kTypeFields)
    if (row.type == type) return row;
  return kOtherType;
}

bool IsOneOf(WORD id, const WORD* ids, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}

// The range loop also visits the literal's terminating zero; the bad test keeps that zero from
// matching.
bool IsForbiddenNameChar(WCHAR c) {
  for (WCHAR bad : u"\\/:;,*?\"<>|")
    if (bad && c == bad) return true;
  return false;
}

// Bytes examined on a paste into each field.
int PasteCount(WORD controlId) {
  switch (controlId) {
    case 2423:
      return 16;
    case 2532:
    case 3058:
    case 3059:
    case 3107:
      return 17;
    case kMergeNameField:
      return 65;
    default:
      return 0;
  }
}

// May return null, so each caller tests the pointer before using the bits.
DWORD* Pending(SettingsContext* context) { return WorkPendingRefresh(context); }

// Step 1 of OK: the typed password asked again. 1 when OK may go on.
int ConfirmPassword(SettingsContext* context, PageRecord* page) {
  // With nothing pending, no confirmation is asked and OK goes on.
  DWORD* pending = Pending(context);
  if (!pending || !(*pending & kPendingPasswordConfirm)) return 1;
  if (ControlRecord* ok = PageFindControl(page, IDOK)) {
    // A nonzero result from applying the OK control's value stops OK before any password is asked.
    if (ApplyControlValue(context, page, ok, 0, 0)) return 0;
  }
  // A type with no password field leaves pw empty, so only the pending bit is cleared.
  const WORD field = FieldsOf(context).password;
  WCHAR pw[kPasswordChars + 1] = {};
  if (field) ReadFieldText(context, page, field, pw, kPasswordChars + 1);
  if (pw[0]) {
    // Item 1552 is emptied before the dialog opens, so an earlier entry can neither show nor
    // match.
    EmptyItemText(context, kItemConfirmation);
    const INT_PTR answer = OpenDriverDialog(context, kDriverDialogModal, kConfirmPage, page->window);
    WCHAR again[kPasswordChars + 1] = {};
    ReadItemText(context, kItemConfirmation, again, kPasswordChars + 1);
    // The confirmation is never kept past its comparison.
    EmptyItemText(context, kItemConfirmation);
    // A Cancel of the dialog counts as a mismatch but shows no warning. In both cases the field is
    // emptied and focused, and the bit stays set, so the next OK asks again.
    const bool same = answer == IDOK && lstrcmpW(pw, again) == 0;
    if (!same) {
      if (answer == IDOK) ShowUiWarning(context, page->window, kMessageDifferent);
      EmptyField(context, page, field);
      FocusControl(page, field);
      return 0;
    }
  }
  *pending &= ~kPendingPasswordConfirm;
  return 1;
}

// Step 2 of OK: the job-merge name. 1 when OK may go on.
int CheckJobMergeName(SettingsContext* context, PageRecord* page) {
  // Only print type 5 uses a job-merge name.
  if (static_cast<BYTE>(ItemGet(context, kItemPrintMethod, nullptr)) != 5) return 1;
  WCHAR name[kFolderChars] = {};
  ReadFieldText(context, page, kMergeNameField, name, kFolderChars);
  // An empty name passes without any path being built.
  if (!name[0]) return 1;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  WCHAR folder[kFolderChars] = {};
  WCHAR extension[kFolderChars] = {};
  // Both keys are read from the printer's section of the user ini. Missing keys default to the
  // folder "<OS>\Temp\Qmp" and the extension "qmp".
  IniReadString(section, u"DrvDefJobMergePath", u"<OS>\\Temp\\Qmp", folder, kFolderChars, ini);
  IniReadString(section, u"DrvDefJobMergeFileExt", u"qmp", extension, kFolderChars, ini);
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  WCHAR path[MAX_PATH] = {};
  WORD message = JobMergePathBuild(folder, windows, name, extension, path, MAX_PATH);
  // A name that builds a valid path still fails when that file already exists (message 10050).
  if (!message && FileExists(path)) message = kMessageFileExists;
  if (!message) return 1;
  ShowUiWarning(context, page->window, message);
  FocusControl(page, kMergeNameField);
  return 0;
}

// Returns 1 to consume OK when a step fails, which keeps the dialog open. Returns 0 to let the
// engine complete it. The password is checked first, then the merge name, then the character set
// is set.
INT_PTR PrintTypeOk(SettingsContext* context, PageRecord* page) {
  if (!ConfirmPassword(context, page)) return 1;
  if (!CheckJobMergeName(context, page)) return 1;
  for (WORD name : FieldsOf(context).names) {
    // Two characters are enough to tell an empty field from one that holds text.
    WCHAR text[2] = {};
    if (name && ReadFieldText(context, page, name, text, 2) && text[0]) SetItemToAnsiCharset(context, kItemCharSet);
  }
  return 0;
}

// wParam is a message id. The user-id messages move focus to field 2241. Any other known message
// empties the password field (3108 when the type has none) and focuses it. An unknown id does
// nothing.
INT_PTR FocusReportedField(SettingsContext* context, PageRecord* page, WPARAM wParam) {
  const MessageRecord* message = MessageFind(context, static_cast<WORD>(wParam));
  if (!message) return 1;
  switch (message->stringId) {
    case 10003:
    case 10004:
    case 12025:
    case 12026:
    case 12031:
      FocusControl(page, kUserIdField);
      return 1;
    default:
      break;
  }
  const WORD field = FieldsOf(context).password ? FieldsOf(context).password : 3108;
  EmptyField(context, page, field);
  FocusControl(page, field);
  return 1;
}

INT_PTR PrintTypeControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
  const WORD id = control->controlId;
  const bool password = IsOneOf(id, kPasswordFields, std::size(kPasswordFields));
  switch (message) {
    case WM_INITDIALOG:
      if (password && control->window) SendMessageW(control->window, EM_SETPASSWORDCHAR, '*', 0);
      return 0;
    case WM_CHAR:
      // Returns 1 to consume a quote typed into a quote-free field. Every other key goes to the
      // engine.
      return wParam == '"' && IsOneOf(id, kQuoteFreeFields, std::size(kQuoteFreeFields)) ? 1 : 0;
    case WM_PASTE:
      if (password) return 1;
      // Only the first 8 bytes are checked, and they must be ASCII letters or digits.
      if (id == kUserIdField) return ClipboardPasteRefused(page->window, 8, kPasteLettersDigits);
      // For example, field 2423 refuses a paste whose first 16 bytes hold a '"'.
      if (const int count = PasteCount(id)) return ClipboardPasteRefused(page->window, count, kPasteNoQuote);
      return 0;
    case WM_COMMAND: {
      // Only edit change notifications from password fields are handled here.
      if (!password || (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE)) return 0;
      // The engine handles the command first, so the item state read next reflects the new text.
      ControlCommand(context, page, control, wParam, lParam);
      const bool changed = control->item && (control->item->state & 0x3) != 0;
      // When the item's low two state bits are set and the control's 0xC bits are clear, the next
      // OK must confirm the password.
      if (changed && (control->state & 0xC) == 0) {
        if (DWORD* pending = Pending(context)) *pending |= kPendingPasswordConfirm;
      }
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

// Returns 1 to refuse the paste. At most min(size, count) bytes are examined, stopping at the
// first zero. Null text and unknown rules return 0 and allow the paste.
int PasteTextRefused(const BYTE* text, size_t size, int count, int rule, UINT codePage) {
  if (!text) return 0;
  for (size_t i = 0; i < size && i < static_cast<size_t>(count) && text[i]; ++i) {
    const BYTE c = text[i];
    const bool lead = IsDBCSLeadByteEx(codePage, c) != FALSE;
    switch (rule) {
      case kPasteLettersDigits:
        // "ab12" passes; "ab-1" is refused at '-'. Any DBCS lead byte is refused.
        if (lead || !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 1;
        break;
      case kPasteNoQuote:
        if (c == '"') return 1;
        if (lead) ++i;  // its trail byte may look like anything
        break;
      case kPasteTextClass1:
        if (lead || !IsAllowedTextChar(c, 1)) return 1;
        break;
      default:
        return 0;
    }
  }
  return 0;
}

// Returns 0 with the full path in out, or 10051. When out is usable it is left empty on failure.
// For example, "<OS>\Temp\Qmp" with "C:\Windows", name "job" and extension "qmp" gives
// "C:\Windows\Temp\Qmp\job.qmp". "<OSDRIVE>\M" gives "C:\M\job.qmp".
WORD JobMergePathBuild(const WCHAR* folder, const WCHAR* windowsDir, const WCHAR* name, const WCHAR* extension,
                       WCHAR* out, size_t outChars) {
  if (!folder || !windowsDir || !name || !extension || !out || outChars == 0) return kMessageBadName;
  out[0] = 0;
  for (const WCHAR* c = name; *c; ++c)
    if (IsForbiddenNameChar(*c)) return kMessageBadName;
  size_t used = 0;
  // Copies up to chars characters or to the end of text. Returns false when the next character and
  // its terminator would not fit, and out stays terminated.
  auto append = [&](const WCHAR* text, size_t chars) {
    for (size_t i = 0; i < chars && text[i]; ++i) {
      if (used + 1 >= outChars) return false;
      out[used++] = text[i];
    }
    out[used] = 0;
    return true;
  };
  constexpr size_t kAll = static_cast<size_t>(-1);
  bool fits = true;
  // The prefixes are matched without regard to case. <OSDRIVE> takes only the first two characters
  // of the Windows directory.
  if (zwin_wcsnicmp(folder, u"<OSDRIVE>", 9) == 0) {
    fits = append(windowsDir, 2) && append(folder + 9, kAll);
  } else if (zwin_wcsnicmp(folder, u"<OS>", 4) == 0) {
    fits = append(windowsDir, kAll) && append(folder + 4, kAll);
  } else {
    fits = append(folder, kAll);
  }
  fits = fits && append(u"\\", kAll) && append(name, kAll) && append(u".", kAll) && append(extension, kAll);
  // Paths longer than 259 characters are refused even when out has room for them.
  if (!fits || used > 259) {
    out[0] = 0;
    return kMessageBadName;
  }
  return 0;
}

// Returns 0 with text empty when the item does not exist. The last slot is forced to zero in case
// the string filled the buffer.
int ReadItemText(SettingsContext* context, WORD item, WCHAR* text, int chars) {
  if (!text || chars <= 0) return 0;
  text[0] = 0;
  ItemRecord* record = ItemFind(context, item);
  if (!record) return 0;
  ItemGetString(context, record, text, static_cast<UINT>(chars));
  text[chars - 1] = 0;
  return 1;
}

void EmptyItemText(SettingsContext* context, WORD item) {
  if (ItemRecord* record = ItemFind(context, item)) ItemSetString(context, record, u"");
}

// Text held by the bound item comes first. Returns 0 when the page has neither a bound item nor a
// window control with that id.
int ReadFieldText(SettingsContext* context, PageRecord* page, WORD controlId, WCHAR* text, int chars) {
  if (!text || chars <= 0) return 0;
  text[0] = 0;
  ControlRecord* control = PageFindControl(page, controlId);
  if (control && control->item) {
    ItemGetString(context, control->item, text, static_cast<UINT>(chars));
    text[chars - 1] = 0;
    return 1;
  }
  // A field no item binds keeps its text in its window.
  if (page && page->window && GetDlgItem(page->window, controlId)) {
    GetDlgItemTextW(page->window, controlId, text, chars);
    return 1;
  }
  return 0;
}

// Both the item and the window text are cleared, since either can hold the field's text.
void EmptyField(SettingsContext* context, PageRecord* page, WORD controlId) {
  ControlRecord* control = PageFindControl(page, controlId);
  if (control && control->item) ItemSetString(context, control->item, u"");
  if (page && page->window && GetDlgItem(page->window, controlId)) SetDlgItemTextW(page->window, controlId, u"");
}

void FocusControl(PageRecord* page, WORD controlId) {
  if (!page || !page->window) return;
  if (HWND field = GetDlgItem(page->window, controlId)) SetFocus(field);
}

// Returns 0 and allows the paste when the clipboard cannot be opened or holds no CF_TEXT. Lead
// bytes are judged by the ANSI code page.
int ClipboardPasteRefused(HWND owner, int count, int rule) {
  if (!OpenClipboard(owner)) return 0;
  int refused = 0;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto* text = static_cast<const BYTE*>(GlobalLock(data))) {
      refused = PasteTextRefused(text, GlobalSize(data), count, rule, GetACP());
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return refused;
}

INT_PTR PrintTypePageProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam) {
  // On the confirmation page only control 2527 is handled, and every other message goes to the
  // engine.
  if (page->pageId == kConfirmPage) {
    // The confirmation edit is masked and takes no paste.
    if (!control || control->controlId != 2527) return 0;
    if (message == WM_INITDIALOG && control->window) SendMessageW(control->window, EM_SETPASSWORDCHAR, '*', 0);
    return message == WM_PASTE ? 1 : 0;
  }
  // Messages addressed to a control go to PrintTypeControl. Page-level messages arrive with a null
  // control.
  if (control) return PrintTypeControl(context, page, control, message, wParam, lParam);
  if (message == kFocusRequest) return FocusReportedField(context, page, wParam);
  if (message != WM_COMMAND) return 0;
  if (wParam == IDOK) return PrintTypeOk(context, page);
  // Cancel drops any pending confirmation, so the next opening does not ask for a password that
  // was never kept.
  if (wParam == IDCANCEL) {
    if (DWORD* pending = Pending(context)) *pending &= ~kPendingPasswordConfirm;
  }
  return 0;
}
