// The print-quality module's window half.
#include "modules/quality_window.h"

#include "engine/engine_services.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace {

constexpr UINT kMsgProfileListFull = 10079;
constexpr int kTextChars = 1025;

// The class name is read up to 15 characters and compared with "ListBox", folding each character
// with 0x20 so case does not matter.
bool IsListBox(HWND window) {
  WCHAR name[16] = {};
  GetClassNameW(window, name, 16);
  const WCHAR* list = u"ListBox";
  int i = 0;
  while (list[i] && (name[i] | 0x20) == (list[i] | 0x20)) ++i;
  return list[i] == 0 && name[i] == 0;
}

}  // namespace

void QualityWindowSelectRow(SettingsContext*, ControlRecord* control, int row) {
  if (!control || !control->window) return;
  const bool list = IsListBox(control->window);
  const UINT get = list ? LB_GETCURSEL : CB_GETCURSEL;
  const UINT set = list ? LB_SETCURSEL : CB_SETCURSEL;
  // A row that is already selected sends nothing. A negative row is always sent.
  if (row >= 0 && SendMessageW(control->window, get, 0, 0) == row) return;
  SendMessageW(control->window, set, static_cast<WPARAM>(row), 0);
}

void QualityWindowProfileListFull(SettingsContext* context) {
  WCHAR text[kTextChars] = {};
  // Without the message string no box appears. The caption is the printer name, or empty.
  if (!DrvLoadString(context, kMsgProfileListFull, text, kTextChars, TRUE)) return;
  const WCHAR* caption = PrinterNameGet(context);
  MessageBoxW(GetActiveWindow(), text, caption ? caption : u"", MB_ICONWARNING);
}

// A null hooks pointer is ignored. Otherwise the quality slot gets this module's four callbacks.
void QualityWindowHooksFill(UcfWindowHooks* hooks) {
  if (!hooks) return;
  hooks->quality.refreshPage = &RefreshPage;
  hooks->quality.selectRow = &QualityWindowSelectRow;
  hooks->quality.profileListFull = &QualityWindowProfileListFull;
  hooks->quality.listControl = &QualityListControl;
}
