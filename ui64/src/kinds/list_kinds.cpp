// List and combo kinds: 42 list box, 43 combo box, 47 owner-drawn list,
// 48 owner-drawn combo, 49 check list, 50 user list (presets).
#include <cstring>

#include "draw/draw_services.h"
#include "kinds/control_kinds.h"
#include "subclass/subclass.h"
#include "model/mdl_image.h"
#include "modules/preset_select.h"
#include "modules/ucf_modules.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/commctrl.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Event 67 is sent after a combo choice changes the value; 0x8005 lies in the WM_APP range and is
// posted to the combo when its list drops down with row 1, 2 or 3 selected.
constexpr UINT kEventComboChanged = 67;
constexpr UINT kComboDropped = 0x8005;
// The four items 13, 54, 53 and 15 are read before a preset row is drawn and may be put back
// afterwards; items 362 and 363 decide whether a failed preset goes through the conflict dialog.
constexpr WORD kItemHiddenFunc13 = 362;
constexpr WORD kItemHiddenFunc14 = 363;
constexpr WORD kItemDefaultSource = 13;
constexpr WORD kItemMediaType = 54;
constexpr WORD kItemOutputTray = 53;
constexpr WORD kItemColor = 15;
constexpr int kDisabledBrush = 0;  // the engine's button-face brush
constexpr int kPageBrush = 1;      // the engine's white brush

// Kinds 43 and 48 take combo box messages; every other kind here takes list box messages.
bool IsCombo(const ControlRecord* c) { return c->kind == 43 || c->kind == 48; }
UINT MsgReset(const ControlRecord* c) { return IsCombo(c) ? CB_RESETCONTENT : LB_RESETCONTENT; }
UINT MsgAdd(const ControlRecord* c) { return IsCombo(c) ? CB_ADDSTRING : LB_ADDSTRING; }
UINT MsgSetData(const ControlRecord* c) { return IsCombo(c) ? CB_SETITEMDATA : LB_SETITEMDATA; }
UINT MsgGetData(const ControlRecord* c) { return IsCombo(c) ? CB_GETITEMDATA : LB_GETITEMDATA; }
UINT MsgGetCount(const ControlRecord* c) { return IsCombo(c) ? CB_GETCOUNT : LB_GETCOUNT; }
UINT MsgGetSel(const ControlRecord* c) { return IsCombo(c) ? CB_GETCURSEL : LB_GETCURSEL; }
UINT MsgSetSel(const ControlRecord* c) { return IsCombo(c) ? CB_SETCURSEL : LB_SETCURSEL; }

// Shared by AddOptionRow calls: withText 0 adds rows with empty text, and rows counts only the
// rows actually added.
struct FillState {
  SettingsContext* context;
  ControlRecord* control;
  int withText;
  int cap;  // rows at most, -1 for no cap
  int rows;
};

int AddOptionRow(WORD option, void* data) {
  auto* f = static_cast<FillState*>(data);
  // Returning 0 ends ForEachVisibleOption's walk once the cap is reached.
  if (f->cap >= 0 && f->rows >= f->cap) return 0;
  WCHAR text[kWorkTextChars] = {};
  if (f->withText) DrvLoadString(f->context, option, text, kWorkTextChars, TRUE);
  LRESULT row = SendMessageW(f->control->window, MsgAdd(f->control), 0, reinterpret_cast<LPARAM>(text));
  if (row < 0) return 1;  // a row that cannot be added gets no item data
  // Each row's item data is its option id, which RowOfValue and the command handlers read back as
  // the value.
  SendMessageW(f->control->window, MsgSetData(f->control), static_cast<WPARAM>(row), option);
  ++f->rows;
  return 1;
}

void FillRows(SettingsContext* context, ControlRecord* control, int withText, int cap) {
  // The list is emptied first, so filling again does not repeat rows.
  SendMessageW(control->window, MsgReset(control), 0, 0);
  FillState f{context, control, withText, cap, 0};
  ForEachVisibleOption(context, control, AddOptionRow, &f);
}

// The row whose item data equals the value, or -1.
int RowOfValue(const ControlRecord* control, ULONGLONG value, bool low16) {
  LRESULT count = SendMessageW(control->window, MsgGetCount(control), 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    ULONGLONG data = static_cast<ULONG_PTR>(SendMessageW(control->window, MsgGetData(control), i, 0));
    // low16 compares only the low 16 bits, so a row with data 0x0005 matches a value whose low 16
    // bits are 0x0005; otherwise the full value must match, and the first matching row wins.
    if (low16 ? (data & 0xFFFF) == (value & 0xFFFF) : data == value) return static_cast<int>(i);
  }
  return -1;
}

// Shows the item's value; keep: leave the selection when no row matches.
void ShowValue(SettingsContext* context, ControlRecord* control, bool keep) {
  if (!control->item || !control->window) return;
  ULONGLONG value = ItemValueReadUi(context, control->item);
  UINT type = StorageType(control->item->storage);
  // Only combos over 16-bit items compare by the low 16 bits.
  bool low16 = IsCombo(control) && (type == ITEM_TYPE_INT16 || type == ITEM_TYPE_UINT16);
  int row = RowOfValue(control, value, low16);
  LRESULT current = SendMessageW(control->window, MsgGetSel(control), 0, 0);
  // With no matching row the selection is cleared, unless keep leaves the earlier row selected.
  if (row < 0) {
    if (!keep) SendMessageW(control->window, MsgSetSel(control), static_cast<WPARAM>(-1), 0);
    return;
  }
  if (current != row) SendMessageW(control->window, MsgSetSel(control), static_cast<WPARAM>(row), 0);
}

// A constrained choice refused with the control's explanation.
bool RefuseConstrained(SettingsContext* context, ControlRecord* control, ULONGLONG chosen, ULONGLONG previous) {
  RefuseBlock block{};
  // A choice is refused only when its option is disabled by the conditions, the control has a
  // tag-4 block with the refuse switch set, and it names a message text; otherwise the caller
  // stores the choice.
  if (!CondIsOptionDisabled(control->optionNode, static_cast<WORD>(chosen), context)) return false;
  if (!ReadRefuseBlock(control, &block) || !block.refuseWithMessage || !control->textIds[2]) return false;
  WCHAR text[kWorkTextChars] = {};
  DrvLoadString(context, control->textIds[2], text, kWorkTextChars, TRUE);
  MessageBoxW(control->window, text, u"Information", MB_OK | MB_ICONINFORMATION);
  // The previous value's row is selected again; when no row holds it, the -1 clears the selection.
  int row = RowOfValue(control, previous, false);
  SendMessageW(control->window, MsgSetSel(control), static_cast<WPARAM>(row), 0);
  return true;
}

// Either of state bits 2-3 makes the control draw as disabled.
bool Disabled(const ControlRecord* control) { return (control->state & 0xC) != 0; }

COLORREF RowBackground(const ControlRecord* control, const DRAWITEMSTRUCT* dis) {
  // Disabled wins over selected, which wins over the plain window colour.
  if (Disabled(control)) return GetSysColor(COLOR_BTNFACE);
  if (dis->itemState & ODS_SELECTED) return GetSysColor(COLOR_HIGHLIGHT);
  return GetSysColor(COLOR_WINDOW);
}

// The option's display text of an owner-drawn row.
void OptionText(SettingsContext* context, const DRAWITEMSTRUCT* dis, WCHAR* text) {
  text[0] = 0;
  // Rows whose item data is 0 or -1 get no text.
  if (dis->itemData && dis->itemData != static_cast<ULONG_PTR>(-1))
    DrvLoadString(context, static_cast<UINT>(dis->itemData), text, kWorkTextChars, TRUE);
}

// The text an owner-drawn row shows: the text it was added with, which a
// module may have given in place of the option's string (a preset's name
// for its key); a row added without text shows the option's display text.
void RowText(SettingsContext* context, const ControlRecord* control, const DRAWITEMSTRUCT* dis, WCHAR* text) {
  text[0] = 0;
  const bool combo = IsCombo(control);
  const LONG style = dis->hwndItem ? GetWindowLongW(dis->hwndItem, GWL_STYLE) : 0;
  // A row added with empty text, as FillRows does when withText is 0, has length 0 and falls back
  // to the option's string; so does a text too long for the buffer.
  if (dis->itemID != static_cast<UINT>(-1) && (style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS))) {
    const LRESULT length =
        SendMessageW(dis->hwndItem, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(dis->itemID), 0);
    if (length > 0 && length < static_cast<LRESULT>(kWorkTextChars)) {
      SendMessageW(dis->hwndItem, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(dis->itemID),
                   reinterpret_cast<LPARAM>(text));
      text[length] = 0;
      return;
    }
  }
  OptionText(context, dis, text);
}

void DrawRowText(HDC dc, RECT r, const WCHAR* text, COLORREF colour, COLORREF back) {
  SetTextColor(dc, colour);
  SetBkColor(dc, back);
  SetBkMode(dc, OPAQUE);
  DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// Step 4 and 5 of the owner-drawn rows: text, grey constrained rows with the
// tag-4 icon, row icons.
void DrawOptionRow(SettingsContext* context, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* dis,
                   COLORREF back, bool combo) {
  WCHAR text[kWorkTextChars];
  RowText(context, control, dis, text);
  RECT r = dis->rcItem;
  LONG height = r.bottom - r.top;
  RefuseBlock block{};
  WORD option = static_cast<WORD>(dis->itemData);
  // A constrained row needs the option disabled by the conditions plus a tag-4 block with both the
  // refuse switch and an icon id; it is drawn grey with that icon and never gets a row icon.
  bool constrained = CondIsOptionDisabled(control->optionNode, option, context) && ReadRefuseBlock(control, &block) &&
                     block.refuseWithMessage && block.icon;
  if (constrained) {
    // The icon takes a square as wide as the row is high at the left end, e.g. a 20-pixel row
    // draws its icon in the first 20 pixels and its text from there on.
    RECT t{r.left + height, r.top, r.right, r.bottom};
    DrawRowText(dis->hDC, t, text, GetSysColor(COLOR_GRAYTEXT), back);
    RECT icon{r.left, r.top, r.left + height, r.bottom};
    DrvDrawIllustration(context, page, control, nullptr, &icon, block.icon, 0, 1);
    return;
  }
  COLORREF colour = Disabled(control)                    ? GetSysColor(COLOR_GRAYTEXT)
                    : (dis->itemState & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                         : GetSysColor(COLOR_MENUTEXT);
  // Only owner-drawn combos look up a per-option icon; list rows always start their text at the
  // left edge.
  WORD rowIcon = combo ? GetControlValueTextId(control, option) : 0;
  RECT t = r;
  if (rowIcon) {
    t.left += height;
    RECT icon{r.left, r.top, r.left + height, r.bottom};
    DrvDrawIllustration(context, page, control, nullptr, &icon, rowIcon, 0, 1);
  }
  DrawRowText(dis->hDC, t, text, colour, back);
}

void FillRow(HDC dc, const RECT& r, COLORREF colour) {
  // A brush is made and deleted for every fill, so nothing is held between draws.
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void FocusIfAsked(const DRAWITEMSTRUCT* dis) {
  // The focus rectangle is drawn when the action asks for focus or the row has it.
  if ((dis->itemAction & ODA_FOCUS) || (dis->itemState & ODS_FOCUS)) DrawFocusRect(dis->hDC, &dis->rcItem);
}

}  // namespace

// ---- Fill and show --------------------------------------------------------------

INT_PTR ComboOnInit(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  // Combos are filled with option text; kind 48 keeps its earlier selection when the value has no
  // row, other combos clear it through ComboOnUpdate.
  FillRows(context, control, 1, -1);
  if (control->kind == 48) ShowValue(context, control, true);
  else ComboOnUpdate(context, page, control, 0, 0, 0);
  return 0;
}

INT_PTR ComboOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control) return 0;
  ShowValue(context, control, false);
  return 0;
}

INT_PTR OwnerDrawComboOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM,
                               LPARAM) {
  // Reselected only while the item is marked changed.
  if (!control || !control->item || !(control->item->state & 3)) return 0;
  ShowValue(context, control, true);
  return 0;
}

INT_PTR ListBoxOnInit(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  FillRows(context, control, 1, -1);
  return 0;
}

INT_PTR ListBoxOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control) return 0;
  ShowValue(context, control, false);
  return 0;
}

INT_PTR OwnerDrawListOnInit(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM,
                            LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  // Rows are added without text, so drawing shows either a composed bitmap or the option strings
  // through RowText.
  FillRows(context, control, 0, -1);
  return ListBoxOnUpdate(context, page, control, 0, 0, 0);
}

INT_PTR UserListOnInit(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  // Never more rows than presets.
  FillRows(context, control, 1, PresetCountGet(context));
  return ListBoxOnUpdate(context, page, control, 0, 0, 0);
}

// ---- Store a choice --------------------------------------------------------------

INT_PTR ComboOnCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM wParam,
                       LPARAM) {
  if (!control || !control->item || !control->window || !page) return 0;
  WORD code = HIWORD(wParam);
  if (code == CBN_DROPDOWN) {
    LRESULT row = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
    // Only rows 1 to 3 post kComboDropped; other selections drop the list without it.
    if (row >= 1 && row <= 3) PostMessageW(control->window, kComboDropped, 0, 0);
    return 0;
  }
  // Only the page whose id matches the low word of context->currentPage stores a selection change.
  if (code != CBN_SELCHANGE || (context->currentPage & 0xFFFF) != page->pageId) return 0;
  ULONGLONG before = ControlUi(context, control);
  LRESULT row = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
  if (row < 0) return 0;
  ULONGLONG chosen = static_cast<ULONG_PTR>(SendMessageW(control->window, CB_GETITEMDATA, row, 0));
  if (RefuseConstrained(context, control, chosen, before)) return 1;
  // Choosing the value already held still runs ApplyControlValue, without storing anything.
  if (chosen == before) {
    ApplyControlValue(context, page, control, static_cast<WORD>(chosen), 0);
    return 1;
  }
  SetControlValue(context, page, control, static_cast<WORD>(chosen));
  // Event 67 is sent only when the item's UI value really changed after SetControlValue.
  if (ControlUi(context, control) != before) SendControlEvent(context, kEventComboChanged, control, 0);
  return 1;
}

INT_PTR ListBoxOnCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM wParam,
                         LPARAM) {
  if (!control || !control->item || !control->window || HIWORD(wParam) != LBN_SELCHANGE) return 0;
  ULONGLONG before = ControlUi(context, control);
  LRESULT row = SendMessageW(control->window, LB_GETCURSEL, 0, 0);
  if (row < 0) return 0;
  ULONGLONG chosen = static_cast<ULONG_PTR>(SendMessageW(control->window, LB_GETITEMDATA, row, 0));
  // Unlike the combo, re-choosing the current value does nothing here, not even the refusal check.
  if (chosen == before) return 0;
  if (RefuseConstrained(context, control, chosen, before)) return 1;
  SetControlValue(context, page, control, static_cast<WORD>(chosen));
  return 1;
}

INT_PTR UserListOnCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM wParam,
                          LPARAM) {
  if (!control || !control->item || !control->window || HIWORD(wParam) != LBN_SELCHANGE) return 0;
  LRESULT row = SendMessageW(control->window, LB_GETCURSEL, 0, 0);
  if (row < 0) return 0;
  WCHAR key[kWorkTextChars] = {};
  ULONG_PTR data = static_cast<ULONG_PTR>(SendMessageW(control->window, LB_GETITEMDATA, row, 0));
  // The row's text is the preset key, read only when it fits the buffer; otherwise an empty key is
  // applied.
  if (SendMessageW(control->window, LB_GETTEXTLEN, row, 0) < kWorkTextChars)
    SendMessageW(control->window, LB_GETTEXT, row, reinterpret_cast<LPARAM>(key));
  // The preset cache is cleared and the settings pushed on the history before the preset is
  // applied, so they can be popped back if applying the control value reports a conflict.
  PresetCache(context, nullptr, kPresetCacheClear);
  DevmodeHistoryPush(context);
  PresetApply(context, key);
  ItemValueWriteUi(context, control->item, data);
  // A nonzero result from ApplyControlValue pops the history with 1, beeps, and falls back to the
  // preset and item data of row 0; a zero result pops with 0.
  if (ApplyControlValue(context, page, control, static_cast<WORD>(data), 0)) {
    DevmodeHistoryPop(context, 1);
    MessageBeep(0xFFFFFFFFu);
    WCHAR first[kWorkTextChars] = {};
    if (SendMessageW(control->window, LB_GETTEXTLEN, 0, 0) < kWorkTextChars)
      SendMessageW(control->window, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    PresetApply(context, first);
    ItemValueWriteUi(context, control->item,
                     static_cast<ULONG_PTR>(SendMessageW(control->window, LB_GETITEMDATA, 0, 0)));
    // The conflict dialog opens only when item 362 or 363 has a nonzero UI value.
    if (ItemGetUi(context, kItemHiddenFunc13, nullptr) || ItemGetUi(context, kItemHiddenFunc14, nullptr))
      ResolveConflictByDialog(context, page, control->optionNode, control->action);
    ListBoxOnUpdate(context, page, control, 0, 0, 0);
  } else {
    DevmodeHistoryPop(context, 0);
  }
  // The page is refreshed on both paths.
  RefreshPage(context, page, 1);
  return 1;
}

// ---- Drawing and other messages ---------------------------------------------------

INT_PTR OwnerDrawComboOnMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                                WPARAM, LPARAM lParam) {
  if (!control || message != WM_DRAWITEM || !lParam) return 0;
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (dis->hwndItem != control->window || !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 0;
  COLORREF back = RowBackground(control, dis);
  // A selected row in a dropped-down list gets a tooltip anchored at the combo's right edge, below
  // its bottom by the row's top offset, in the page window's client coordinates.
  if (!Disabled(control) && (dis->itemState & ODS_SELECTED) && page &&
      SendMessageW(control->window, CB_GETDROPPEDSTATE, 0, 0)) {
    RECT window{};
    GetWindowRect(control->window, &window);
    POINT anchor{window.right, window.bottom + dis->rcItem.top};
    ScreenToClient(page->window, &anchor);
    ShowTooltip(context, control, page->window, anchor.x, anchor.y, static_cast<int>(dis->itemID));
  }
  FillRow(dis->hDC, dis->rcItem, back);
  COLORREF oldBack = GetBkColor(dis->hDC);
  DrawOptionRow(context, page, control, dis, back, true);
  // Text colour and background are put back after the row is drawn, so later drawing on the same
  // DC does not inherit the row's colours.
  SetTextColor(dis->hDC, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dis->hDC, oldBack);
  FocusIfAsked(dis);
  return 1;
}

INT_PTR OwnerDrawListOnMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  if (message == WM_CTLCOLORLISTBOX) {
    // Only kinds 47 and 50 pick a brush here: disabled controls get the engine's button-face
    // brush, kind 50 the engine's page brush, kind 47 the white stock brush, which is also used
    // when the engine's brush is missing.
    if (reinterpret_cast<HWND>(lParam) != control->window || (control->kind != 50 && control->kind != 47)) return 0;
    HGDIOBJ brush = Disabled(control)        ? context->workArea->brushes[kDisabledBrush]
                    : control->kind == 50 ? context->workArea->brushes[kPageBrush]
                                          : GetStockObject(WHITE_BRUSH);
    if (!brush) brush = GetStockObject(WHITE_BRUSH);
    return reinterpret_cast<INT_PTR>(brush);
  }
  if (message != WM_DRAWITEM || !lParam) return 0;
  (void)wParam;
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // Rows whose item data is 0 are left undrawn.
  if (dis->hwndItem != control->window || !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || !dis->itemData)
    return 0;
  COLORREF back = RowBackground(control, dis);
  FillRow(dis->hDC, dis->rcItem, back);
  // With flag 0x8000000 set the row shows a bitmap composed from its option id; the work area's
  // background colour is swapped for the row's during the call and restored after.
  if (control->flags & 0x8000000u) {
    // The picture's see-through pixels take the row's colour.
    ContextWorkArea* work = DrawState(context);
    const COLORREF savedBackground = work ? work->backgroundColour : 0;
    if (work) work->backgroundColour = back;
    DrvComposeBitmap(context, page, control, dis->hDC, &dis->rcItem, 0, 0, static_cast<WORD>(dis->itemData), 0, 9);
    if (work) work->backgroundColour = savedBackground;
  } else {
    DrawOptionRow(context, page, control, dis, back, false);
  }
  FocusIfAsked(dis);
  return 1;
}

namespace {

// The picture a preset row shows: the linked control of the list's own
// page, else of any page (the preset lists link to the page picture 2039 of
// pages they are not on).
ControlRecord* LinkedPictureSource(SettingsContext* context, PageRecord* page, WORD link) {
  if (!link) return nullptr;
  // The list's own page is searched first, then every page in order, and the first control
  // carrying the link id is used.
  if (ControlRecord* own = PageFindControl(page, link)) return own;
  for (INT_PTR p = 0; context->pages && p < context->pages->count; ++p)
    if (ControlRecord* other = PageFindControl(&context->pages->rows[p], link)) return other;
  return nullptr;
}

// The preset's name in a band at the bottom of its row, centred with an end
// ellipsis in the page's font; the band's height (the text's and 4).
LONG PresetNameBand(SettingsContext* context, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* dis,
                    COLORREF back) {
  WCHAR name[kWorkTextChars] = {};
  PresetGetRowField(context, control->window, static_cast<int>(dis->itemID), 1, name);
  HGDIOBJ font = page && page->window ? reinterpret_cast<HGDIOBJ>(SendMessageW(page->window, WM_GETFONT, 0, 0))
                                      : nullptr;
  HGDIOBJ oldFont = font ? SelectObject(dis->hDC, font) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dis->hDC, &tm);
  // The band is the text height plus 4 pixels but never taller than the row, e.g. an 80-pixel row
  // with 16-pixel text keeps 60 pixels for the picture.
  const LONG band = tm.tmHeight + 4;
  RECT r = dis->rcItem;
  r.top = r.bottom - band > r.top ? r.bottom - band : r.top;
  FillRow(dis->hDC, r, back);
  // The name is drawn in highlight text on a selected row, grey on a disabled one, and black
  // otherwise.
  const COLORREF text = back == GetSysColor(COLOR_HIGHLIGHT) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                        : back == GetSysColor(COLOR_BTNFACE) ? GetSysColor(COLOR_GRAYTEXT)
                                                             : RGB(0, 0, 0);
  const COLORREF oldText = SetTextColor(dis->hDC, text);
  const int oldMode = SetBkMode(dis->hDC, TRANSPARENT);
  DrawTextW(dis->hDC, name, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // Mode, colour and font are restored, so the row's picture is drawn with the DC as it was.
  SetBkMode(dis->hDC, oldMode);
  SetTextColor(dis->hDC, oldText);
  if (oldFont) SelectObject(dis->hDC, oldFont);
  return r.bottom - r.top;
}

}  // namespace

INT_PTR UserListOnMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  // The list colour is handled as for kinds 47 and 50.
  if (message == WM_CTLCOLORLISTBOX) return OwnerDrawListOnMessage(context, page, control, message, wParam, lParam);
  if (message != WM_DRAWITEM || !lParam) return 0;
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (dis->hwndItem != control->window || !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 0;
  // Each row is drawn with its preset applied, then taken back.
  DevmodeHistoryPush(context);
  WCHAR key[kWorkTextChars] = {};
  // The row's text is the preset key; it stays empty for the no-row id -1 or a text too long for
  // the buffer.
  if (dis->itemID != static_cast<UINT>(-1) &&
      SendMessageW(control->window, LB_GETTEXTLEN, dis->itemID, 0) < kWorkTextChars)
    SendMessageW(control->window, LB_GETTEXT, dis->itemID, reinterpret_cast<LPARAM>(key));
  const WORD kept[] = {kItemDefaultSource, kItemMediaType, kItemOutputTray, kItemColor};
  ULONGLONG saved[4];
  for (int i = 0; i < 4; ++i) saved[i] = ItemGetUi(context, kept[i], nullptr);
  PresetApply(context, key);
  // On a full draw of the selected row the four kept items get back the values they had before the
  // preset was applied.
  if (!(dis->itemAction & ODA_SELECT) && (dis->itemState & ODS_SELECTED))
    for (int i = 0; i < 4; ++i) ItemSetUi(context, kept[i], saved[i]);
  ResolveConflictByDialog(context, page, control->optionNode, control->action);
  if (dis->itemData) {
    COLORREF back = Disabled(control)                   ? GetSysColor(COLOR_BTNFACE)
                    : (dis->itemState & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHT)
                                                         : RGB(255, 255, 255);
    // DrawState first: before anything was drawn the background colour is
    // not set yet, and restoring that unset value would leave every later
    // picture of the sheet on black.
    ContextWorkArea* work = DrawState(context);
    const COLORREF savedBackground = work->backgroundColour;
    work->backgroundColour = back;
    FillRow(dis->hDC, dis->rcItem, back);
    RECT picture = dis->rcItem;
    picture.bottom -= PresetNameBand(context, page, control, dis, back);
    ControlRecord* source = LinkedPictureSource(context, page, control->linkedControl);
    // Without a linked control found on any page the list control paints its own picture.
    PaintPictureControl(context, page, source ? source : control, dis->hDC, &picture);
    work->backgroundColour = savedBackground;
  }
  DevmodeHistoryPop(context, 1);
  FocusIfAsked(dis);
  return 1;
}

INT_PTR CheckListOnMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam) {
  if (!control || !control->window) return 0;
  // A space key or a button release toggles the item of the selected row (nonzero to 0, 0 to 1);
  // the sheet is told the page changed even when no item was toggled.
  if ((message == WM_CHAR && wParam == VK_SPACE) || message == WM_LBUTTONUP) {
    LRESULT row = SendMessageW(control->window, LB_GETCURSEL, 0, 0);
    WORD item = CheckListRowItem(control, static_cast<int>(row));
    if (item && !Disabled(control)) {
      ItemSetUi(context, item, ItemGetUi(context, item, nullptr) ? 0 : 1);
      InvalidateRect(control->window, nullptr, TRUE);
    }
    if (page && page->window)
      SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
    return 0;
  }
  if (message == WM_CTLCOLORLISTBOX) {
    if (reinterpret_cast<HWND>(lParam) != control->window) return 0;
    HGDIOBJ brush = Disabled(control) ? context->workArea->brushes[kDisabledBrush] : nullptr;
    return reinterpret_cast<INT_PTR>(brush ? brush : GetStockObject(WHITE_BRUSH));
  }
  // The draw item's wParam must be this control's id.
  if (message != WM_DRAWITEM || !lParam || wParam != control->controlId) return 0;
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (!(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || !dis->itemData) return 0;
  // A row counts as disabled when the whole control is, or when the conditions disable its option.
  bool disabled = Disabled(control) || CondIsOptionDisabled(control->optionNode, static_cast<WORD>(dis->itemData),
                                                            context);
  FillRow(dis->hDC, dis->rcItem, disabled ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
  WCHAR text[kWorkTextChars];
  OptionText(context, dis, text);
  TEXTMETRICW tm{};
  GetTextMetricsW(dis->hDC, &tm);
  RECT t = dis->rcItem;
  // The text starts two text heights from the left, leaving room for the check bitmap drawn over
  // the row.
  t.left += 2 * tm.tmHeight;
  SetBkMode(dis->hDC, TRANSPARENT);
  SetTextColor(dis->hDC, disabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_MENUTEXT));
  DrawTextW(dis->hDC, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // A row beyond the item array has item 0 and draws as off.
  WORD item = CheckListRowItem(control, static_cast<int>(dis->itemID));
  bool on = item && ItemGetUi(context, item, nullptr);
  // One of four bitmaps is chosen by whether the row is disabled and whether its item is on.
  WORD bitmap = disabled ? (on ? 7004 : 7002) : (on ? 7003 : 7001);
  DrvComposeBitmap(context, page, control, dis->hDC, &dis->rcItem, 0, 0, bitmap, 0, 1);
  FocusIfAsked(dis);
  return 1;
}
