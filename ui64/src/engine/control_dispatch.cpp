// Control-kind dispatch: finding a control's row, running its handlers
// after the control hooks of the modules, and the two small handlers every
// picture and combo kind shares.
#include "engine/engine_services.h"

#include "modules/ucf_modules.h"
#include "settings/allowed_values.h"
#include "settings/cond_eval.h"
#include "settings/item_access.h"
#include "model/mdl_image.h"
#include "zwin/controls.h"
#include "zwin/window.h"

// Scans the table in order and returns the first row whose kind, cut to a WORD, matches. It
// returns null when the table or count is missing or nothing matches. A kind absent from the table
// therefore gets no subclassing, init, update, command or message handling.
const ControlKindRow* FindControlKind(WORD kind) {
  DWORD count = 0;
  const ControlKindRow* rows = GetControlKindTable(&count);
  for (DWORD i = 0; rows && i < count; ++i) {
    if (static_cast<WORD>(rows[i].kind) == kind) return &rows[i];
  }
  return nullptr;
}

// Returns the first control on the page with that id; a null page or control array gives null. The
// tray-label painter and SelectComboByData also look controls up through this function.
ControlRecord* PageFindControl(PageRecord* page, WORD controlId) {
  if (!page || !page->controls) return nullptr;
  for (WORD i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].controlId == controlId) return &page->controls[i];
  }
  return nullptr;
}

// The module hooks see WM_INITDIALOG first, and an answer of exactly 1 means they took the
// control: no subclassing and no kind init follow. Subclassing happens once per window, because a
// non-zero savedWindowProc blocks it. InitDialog clears that field before each call, so a freshly
// fetched window is always subclassed. The old procedure is saved before the record is stored in
// the window's user data.
INT_PTR InitControl(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  if (!control) return 0;
  if (UcfRunControlHooks(context, page, control, WM_INITDIALOG, 0, 0) == 1) return 0;
  const ControlKindRow* row = FindControlKind(control->kind);
  if (!row) return 0;
  if (row->windowProc && !control->savedWindowProc && control->window) {
    control->savedWindowProc =
        SetWindowLongPtrW(control->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(row->windowProc));
    SetWindowLongPtrW(control->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }
  return row->init ? row->init(context, page, control, WM_INITDIALOG, 0, 0) : 0;
}

// As in InitControl, only a hook answer of exactly 1 stops the kind's own update. Kinds without an
// update column, such as 47, 49, 50, 104 and 105, give 0.
INT_PTR UpdateControl(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  if (!control) return 0;
  INT_PTR hooked = UcfRunControlHooks(context, page, control, WM_PAINT, 0, 0);
  if (hooked == 1) return hooked;
  const ControlKindRow* row = FindControlKind(control->kind);
  return row && row->update ? row->update(context, page, control, WM_PAINT, 0, 0) : 0;
}

// Runs no module hooks; it goes straight to the kind's command column. RouteControlCommand adds
// the hooks, and SelectComboByData calls this function directly.
INT_PTR ControlCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                       LPARAM lParam) {
  if (!control) return 0;
  const ControlKindRow* row = FindControlKind(control->kind);
  return row && row->command ? row->command(context, page, control, WM_COMMAND, wParam, lParam) : 0;
}

INT_PTR ControlMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  // The custom-drawn slider tracks its own press.
  if (message == WM_LBUTTONDOWN && control->kind == 84) return 0;
  const ControlKindRow* row = FindControlKind(control->kind);
  return row && row->message ? row->message(context, page, control, message, wParam, lParam) : 0;
}

// The kind's command runs only when the command's low word names this control, so a notification
// from another control reaches only the hooks. A handled command posts WM_PAINT to the page
// window, which DriverDialogProc answers by refreshing the page.
INT_PTR RouteControlCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                            LPARAM lParam) {
  if (!control) return 0;
  // The command and control-message paths take any non-zero answer as consumed.
  INT_PTR handled = UcfRunControlHooks(context, page, control, WM_COMMAND, wParam, lParam) != 0;
  if (!handled && control->controlId == LOWORD(wParam)) handled = ControlCommand(context, page, control, wParam, lParam) != 0;
  if (handled && page && page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
  return handled ? 1 : 0;
}

INT_PTR RouteControlMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  // Controls with either of the low two state bits set receive nothing. ControlAtPoint skips
  // controls on the same bits.
  if ((control->state & 0x3) != 0) return 0;
  // A right-button press on control 2001 is never routed to hooks or its kind.
  if (message == WM_RBUTTONDOWN && control->controlId == 2001) return 0;
  INT_PTR handled = UcfRunControlHooks(context, page, control, message, wParam, lParam) != 0;
  if (!handled) {
    const INT_PTR answer = ControlMessage(context, page, control, message, wParam, lParam);
    handled = answer != 0;
    // A kind answers a colour message with its brush; the page's procedure
    // hands on what the message result holds.
    if (handled && (message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORSCROLLBAR) && page && page->window)
      SetWindowLongPtrW(page->window, DWLP_MSGRESULT, answer);
  }
  // Draw-item and colour messages are answered while drawing, and the colour answer lives in
  // DWLP_MSGRESULT. Any other handled message posts a page repaint.
  if (handled && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR &&
      page && page->window) {
    PostMessageW(page->window, WM_PAINT, 0, 0);
  }
  return handled ? 1 : 0;
}

// Selects the first combo row whose item data, read as a LONG, equals value. It then runs the
// kind's command with wParam 0x10000: low word 0, high word 1, which is CBN_SELCHANGE. With no
// matching row it returns the row count. For example, three non-matching rows give 3, while an
// empty combo or CB_ERR gives 0.
INT_PTR SelectComboByData(SettingsContext* context, PageRecord* page, WORD controlId, LONG value) {
  ControlRecord* control = PageFindControl(page, controlId);
  if (!control || !control->window) return 0;
  LRESULT count = SendMessageW(control->window, CB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    if (static_cast<LONG>(SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(row), 0)) != value) continue;
    SendMessageW(control->window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    return ControlCommand(context, page, control, 0x10000, 0);
  }
  return count > 0 ? count : 0;
}

namespace {

// The next entry after `from` (the first entry when from is null) whose id
// is not 0 and whose condition shows it; null at the end of the list.
const void* NextShownEntry(SettingsContext* context, const ItemDescriptor* descriptor, const void* from) {
  // Starting after `from` skips the entry itself. Entries with id 0, or whose condition hides
  // them, are passed over.
  const void* entry = from ? MdlNextValueEntry(descriptor, from) : descriptor->values;
  for (; entry; entry = MdlNextValueEntry(descriptor, entry)) {
    WORD id = MdlGetValueEntryId(descriptor, entry, nullptr);
    if (id != 0 && !CondIsOptionHidden(descriptor, id, context)) return entry;
  }
  return nullptr;
}

}  // namespace

// Steps an item to the following visible value and wraps to the first visible one at the end. With
// values 1, 2 (hidden) and 3: current 1 becomes 3, and current 3 wraps to 1. If the current value
// is in no entry, it returns 0 and writes nothing. If the current entry is the only visible one,
// the wrap writes the same value and still returns 1.
INT_PTR NextAllowedValue(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->optionNode || !control->item) return 0;
  const ItemDescriptor* descriptor = control->optionNode;
  const WORD current = static_cast<WORD>(ItemValueReadUi(context, control->item));
  const void* entry = descriptor->values;
  while (entry && MdlGetValueEntryId(descriptor, entry, nullptr) != current) entry = MdlNextValueEntry(descriptor, entry);
  if (!entry) return 0;
  const void* next = NextShownEntry(context, descriptor, entry);
  if (!next) next = NextShownEntry(context, descriptor, nullptr);
  if (!next) return 0;
  ItemValueWriteUi(context, control->item, MdlGetValueEntryId(descriptor, next, nullptr));
  return 1;
}
