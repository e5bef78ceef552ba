// The hook of the file dialog that picks a colour profile: the chosen file
// must be a printer profile the colour system can use before the dialog may
// close with it.
#include "dialogs/file_dialogs.h"

#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "modules/cmm_profiles.h"
#include "services/os_checks.h"
#include "settings/context.h"
#include "settings/ui_messages.h"
#include "store/user_stamps_sizes.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace {

constexpr WORD kEditName = 1152;
constexpr WORD kFolderList = 1121;
constexpr WORD kTypeCombo = 1136;
constexpr WORD kMsgBadPath = 10024;
constexpr WORD kMsgNotProfile = 10077;

size_t Length(const WCHAR* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

// Appends the first n characters of text within cap (terminator included);
// false, and out unchanged, when they would not fit.
bool AppendN(WCHAR* out, size_t cap, const WCHAR* text, size_t n) {
  const size_t at = Length(out);
  if (at + n + 1 > cap) return false;
  for (size_t i = 0; i < n; ++i) out[at + i] = text[i];
  out[at + n] = 0;
  return true;
}

bool Append(WCHAR* out, size_t cap, const WCHAR* text) { return AppendN(out, cap, text, Length(text)); }

bool HasWildcard(const WCHAR* text) {
  for (; text && *text; ++text)
    if (*text == u'*' || *text == u'?') return true;
  return false;
}

// The folder list's rows as the dialog shows them; a row longer than the
// dialog's buffer reads as missing.
int ListRow(void* data, int row, WCHAR* buffer, size_t cap) {
  HWND list = static_cast<HWND>(data);
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (length < 0 || static_cast<size_t>(length) + 1 > cap) return -1;
  buffer[0] = 0;
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer));
  buffer[length] = 0;
  return static_cast<int>(length);
}

SettingsContext* HookContext(HWND window) {
  return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(window, DWLP_USER));
}

// IDOK: a pattern goes to the dialog; a name is completed from the folder
// list and tested; the dialog closes only with a usable profile.
UINT_PTR BrowseOk(SettingsContext* context, HWND window) {
  ContextWorkArea* work = context->workArea;
  ClearConflictDialogGuard(context, WM_COMMAND, IDOK, 0, 0);
  WCHAR* text = work->text;
  text[0] = 0;
  GetDlgItemTextW(window, kEditName, text, kWorkTextChars);
  if (HasWildcard(text)) return 0;
  HWND list = GetDlgItem(window, kFolderList);
  WCHAR path[kFileDialogPathLimit] = {};
  int selected = list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : 0;
  if (selected < 0) selected = 0;
  if (!ProfileBrowseJoinPath(text, list ? &ListRow : nullptr, list, selected, path, kFileDialogPathLimit)) {
    ShowUiWarning(context, window, kMsgBadPath);
    return 1;
  }
  if (!CheckIccProfileHeader(path)) {
    ShowUiWarning(context, window, kMsgNotProfile);
    return 1;
  }
  work->acceptFlag = 1;
  return 0;
}

// The file type changed: the pattern of the shown page's chosen filter into
// the name edit, then OK so the dialog applies it.
void TypeChanged(SettingsContext* context, HWND window) {
  PageRecord* page = PageFind(context, static_cast<WORD>(context->currentPage));
  if (!page) return;
  HWND own = page->window;
  page->window = window;
  SetDlgItemTextW(window, kEditName, FileDialogPattern(page));
  page->window = own;
  SendMessageW(window, WM_COMMAND, IDOK, 0);
}

}  // namespace

bool ProfileBrowseJoinPath(const WCHAR* name, ProfileBrowseRowReader readRow, void* rows, int selected, WCHAR* out,
                           size_t cap) {
  if (!out || !cap) return false;
  out[0] = 0;
  if (!name) return false;
  const bool fits = [&]() {
    if (name[0] && name[1] == u':') return Append(out, cap, name);
    if (!readRow) return false;
    WCHAR row[kFileDialogBufferChars];
    int length = readRow(rows, 0, row, kFileDialogBufferChars);
    if (length < 0) return false;
    if (name[0] == u'\\') {
      // The drive row keeps its backslash; the name brings its own.
      size_t keep = static_cast<size_t>(length);
      if (keep && row[keep - 1] == u'\\') --keep;
      return AppendN(out, cap, row, keep) && Append(out, cap, name);
    }
    if (!Append(out, cap, row)) return false;
    for (int i = 1; i <= selected; ++i) {
      length = readRow(rows, i, row, kFileDialogBufferChars);
      if (length < 0) break;
      if (!Append(out, cap, row) || !Append(out, cap, u"\\")) return false;
    }
    return Append(out, cap, name);
  }();
  if (!fits) out[0] = 0;
  return fits;
}

UINT_PTR ProfileBrowseDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    auto* context = record ? reinterpret_cast<SettingsContext*>(record->lCustData) : nullptr;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    if (IsVistaOrLater())
      SetWindowLongPtrW(window, GWL_EXSTYLE,
                        GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
    if (context) HostCompatResetWndProcs(context, window);
    return 1;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) return 1;
  if (message != WM_COMMAND) return 0;
  SettingsContext* context = HookContext(window);
  if (!context || !context->workArea) return 0;
  switch (LOWORD(wParam)) {
    case IDOK:
      return BrowseOk(context, window);
    case IDCANCEL:
      ClearConflictDialogGuard(context, WM_COMMAND, IDCANCEL, 0, 0);
      context->workArea->acceptFlag = 0;
      return 0;
    case kTypeCombo:
      if (HIWORD(wParam) == CBN_SELCHANGE) TypeChanged(context, window);
      return 1;
    default:
      return 0;
  }
}
