// The watermark module's window half.
#include "modules/watermark_window.h"

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "modules/setting_modules.h"
#include "modules/ttf_pages.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "store/list_walk.h"
#include "store/user_stamps_sizes.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/ddi.h"
#include "zwin/gdi/fonts.h"
#include "zwin/gdi/user.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Page ids: the edit tab, the three kind dialogs, the margin dialog and the copy-guard dialog.
constexpr WORD kEditPage = 1003;
constexpr WORD kTextDialog = 1022;
constexpr WORD kImageDialog = 1023;
constexpr WORD kOverlayDialog = 1037;
constexpr WORD kMarginDialog = 1024;
constexpr WORD kCopyGuardDialog = 4017;

// Item numbers for the watermark's kind, id and font, the editing-existing mark, and the two other
// dialogs' font names.
constexpr WORD kItemWatermarkKind = 117;
constexpr WORD kItemWatermarkId = 118;
constexpr WORD kItemWatermarkFontName = 945;
constexpr WORD kItemEditingExisting = 1218;
constexpr WORD kItemHeaderFooterFontName = 115;
constexpr WORD kItemCopyGuardFontName = 525;

constexpr WORD kCheckBox = 2088;
constexpr WORD kList = 2089;
constexpr WORD kEditButton = 2090;
constexpr WORD kNewTextButton = 2091;
constexpr WORD kNewImageButton = 2092;
constexpr WORD kNewOverlayButton = 2407;
constexpr WORD kDeleteButton = 2406;
constexpr WORD kDefaultButton = 2093;
constexpr WORD kTextFontCombo = 2314;
constexpr WORD kTextDefaultButton = 2330;

// Change-group flags that EditOrCreate sets before opening a dialog. The low 16 bits carry an id
// for InitWatermarkPage: the kind's default button for a new watermark, or the title string for an
// edit.
constexpr DWORD kPendingNew = 0x20000000;
constexpr DWORD kPendingEdit = 0x2000000;
constexpr WORD kMsgBuiltIn = 10041;
constexpr WORD kMsgDeleteOverlay = 10063;
constexpr WORD kMsgDelete = 10029;
constexpr int kMessageChars = 1025;
constexpr int kNameChars = 260;
constexpr int kFaceChars = LF_FACESIZE;  // the face buffer: 31 characters and the end

// Per watermark kind (1 text, 2 image, 3 overlay).
struct KindRow {
  WORD dialog;
  WORD nameControl;
  WORD defaultButton;
  WORD title;
};
// Indexed by kind - 1. Each row holds the kind's dialog, its name control, its default button and
// its edit-title string.
constexpr KindRow kKinds[3] = {
    {kTextDialog, 2310, 2330, 5005},
    {kImageDialog, 2339, 2347, 5006},
    {kOverlayDialog, 2584, 2581, 5007},
};
// Text controls emptied when a new-watermark dialog opens, so it does not start from the previous
// entry's texts.
constexpr WORD kClearedOnNew[] = {2310, 2339, 2584, 2312, 2341, 2586};

// Kinds outside 1 to 3 give null; callers then treat the entry as unreadable.
const KindRow* KindOf(ULONGLONG kind) { return kind >= 1 && kind <= 3 ? &kKinds[kind - 1] : nullptr; }

// When record is given, it receives the list's control even if that control has no window.
HWND ListWindow(SettingsContext* context, PageRecord* page, ControlRecord** record = nullptr) {
  ControlRecord* list = ControlFindById(context, page, kList);
  if (record) *record = list;
  return list ? list->window : nullptr;
}

// Sets each row's item data to its index. It is called after rows are inserted or deleted, so the
// data again matches each row's stamp index.
void RenumberRows(HWND combo) {
  const LRESULT rows = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < rows; ++i) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
}

// A row's text, only when it fits the buffer.
bool RowText(HWND combo, LRESULT row, WCHAR* text, int chars) {
  // As with ReadLine, the length is read first, so a row of chars or more characters, or row -1,
  // reads as absent.
  if (row < 0) return false;
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
  if (length < 0 || length >= chars) return false;
  return SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text)) >= 0;
}

bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The row whose text equals the name, or -1.
LRESULT FindRow(HWND combo, const WCHAR* name) {
  // The first exact match wins; faces longer than kFaceChars - 1 never match.
  const LRESULT rows = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  WCHAR text[kFaceChars] = {};
  for (LRESULT i = 0; i < rows; ++i)
    if (RowText(combo, i, text, kFaceChars) && SameText(text, name)) return i;
  return -1;
}

// The row of the name, else row 0 with its text; false when the combo has no
// readable row (nothing is written then).
bool SelectNamedOrFirst(SettingsContext* context, ControlRecord* combo, const WCHAR* name, WORD nameItem) {
  // When the name is found, the name itself is stored; otherwise row 0 and its text are. Both the
  // combo's UI value and the name item are written, so they stay in step.
  LRESULT row = FindRow(combo->window, name);
  WCHAR text[kFaceChars] = {};
  if (row >= 0) {
    lstrcpynW(text, name, kFaceChars);
  } else {
    row = 0;
    if (!RowText(combo->window, row, text, kFaceChars)) return false;
  }
  ItemSetUiByControl(context, combo, static_cast<ULONGLONG>(row));
  ItemSetString(context, ItemFind(context, nameItem), text);
  return true;
}


// ---- The watermark dialogs and the edit tab --------------------------------------

// Steps 1-3 of a watermark page's WM_INITDIALOG.
INT_PTR InitWatermarkPage(SettingsContext* context, PageRecord* page) {
  // The pending groups come from the call that opened this dialog. Each group is cleared together
  // with the low word before use, so a later dialog does not act on it again.
  const DWORD pending = GetChangeGroups(context);
  if (pending & kPendingNew) {
    ClearChangeGroups(context, kPendingNew | 0xFFFFu);
    // The low word is a control id, searched without a page; that control's option conflict is
    // resolved before the dialog shows.
    ControlRecord* button = ControlFindById(context, nullptr, static_cast<WORD>(pending & 0xFFFFu));
    if (button) ResolveConflictByDialog(context, page, button->optionNode, button->action);
    for (WORD id : kClearedOnNew) ItemSetStringByControlId(context, id, u"");
    // The dialog's own font face becomes the new watermark's font. lfFaceName is forced to end
    // within kFaceChars.
    HFONT font = page->window ? reinterpret_cast<HFONT>(SendMessageW(page->window, WM_GETFONT, 0, 0)) : nullptr;
    LOGFONTW face = {};
    if (font && GetObjectW(font, sizeof face, &face) > 0) {
      face.lfFaceName[kFaceChars - 1] = 0;
      ItemSetString(context, ItemFind(context, kItemWatermarkFontName), face.lfFaceName);
    }
  }
  if (pending & kPendingEdit) {
    ClearChangeGroups(context, kPendingEdit | 0xFFFFu);
    WCHAR title[kNameChars] = {};
    // The low word is a string id; a failed or empty load keeps the dialog's own title.
    if (DrvLoadString(context, pending & 0xFFFFu, title, kNameChars, TRUE) && title[0] && page->window)
      SetWindowTextW(page->window, title);
  }
  // The page id sets the watermark kind item. Returning 0 passes the message on.
  if (page->pageId == kTextDialog) ItemSetUi(context, kItemWatermarkKind, 1);
  if (page->pageId == kImageDialog) ItemSetUi(context, kItemWatermarkKind, 2);
  if (page->pageId == kOverlayDialog) ItemSetUi(context, kItemWatermarkKind, 3);
  return 0;
}

INT_PTR FillWatermarkList(SettingsContext* context, ControlRecord* list) {
  HWND combo = list->window;
  if (!combo) return 0;
  // A combo that already has rows is not filled again.
  if (SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0) return 1;
  // The walk covers at most kStampWalkLimit entries.
  int count = StampCountGet(context);
  if (count > kStampWalkLimit) count = kStampWalkLimit;
  {
    // The loads run under the walk guard: the user's change marks survive.
    ListWalk walk(context);
    WCHAR name[kNameChars] = {};
    for (int i = 0; i < count; ++i) {
      // Each stamp is loaded in turn and the list's value is set to its index, so the kind and
      // name items read below belong to stamp i. A kind outside 1 to 3 is listed as "read error".
      StampLoadByIndex(context, i);
      ItemSetUiByControl(context, list, static_cast<ULONGLONG>(i));
      const KindRow* kind = KindOf(ItemGetUi(context, kItemWatermarkKind, nullptr));
      name[0] = 0;
      if (kind) ItemGetStringByControlId(context, kind->nameControl, name, kNameChars);
      else lstrcpynW(name, u"read error", kNameChars);
      const LRESULT row = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      // The row's item data holds its own index.
      if (row >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), row);
    }
  }
  // Selects the row given by the list item's value as it stands once the walk is over.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(ItemGetUiByControl(context, list)), 0);
  return 1;
}

// Loads stamp row and records row as the list's value; row must be a valid index.
void LoadRow(SettingsContext* context, ControlRecord* list, LRESULT row) {
  StampLoadByIndex(context, static_cast<int>(row));
  ItemSetUiByControl(context, list, static_cast<ULONGLONG>(row));
}

// 1 when the driver dialog ended with OK.
int OpenModal(SettingsContext* context, WORD dialog, HWND parent) {
  // Opens a modal driver dialog. It counts as OK only with a positive result and the work area's
  // acceptFlag set.
  const INT_PTR result = OpenDriverDialog(context, kDriverDialogModal, dialog, parent);
  return result > 0 && context->workArea->acceptFlag ? 1 : 0;
}

void MarkEditingExisting(SettingsContext* context, ULONGLONG value) {
  // The editing-existing item is written only while capability 2 is on.
  if (IsCapabilityOn(context, 2)) ItemSet(context, kItemEditingExisting, value);
}

// Edit replaces the selected row's text with the name read after the dialog; the new buttons
// append a row of the button's kind. Either way, only an accepted dialog saves the current entry
// to the selected index and renumbers the rows. The four buttons are updated every time. Returns 0
// only when there is no list window.
INT_PTR EditOrCreate(SettingsContext* context, PageRecord* page, WORD id) {
  ControlRecord* list = nullptr;
  HWND combo = ListWindow(context, page, &list);
  if (!combo) return 0;
  LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  WCHAR name[kNameChars] = {};
  int ok = 0;
  if (id == kEditButton) {
    // Without a selection there is no row to replace nor entry to save.
    if (count <= 0 || selected < 0) return 1;
    MarkEditingExisting(context, 1);
    if (const KindRow* kind = KindOf(ItemGetUi(context, kItemWatermarkKind, nullptr))) {
      // The pending edit carries the title string in its low word and is set before the dialog
      // opens, so InitWatermarkPage retitles the dialog. The name is read even after a cancel but
      // is used only on OK.
      MarkChangeGroups(context, kPendingEdit + kind->title);
      ok = OpenModal(context, kind->dialog, page->window);
      ItemGetStringByControlId(context, kind->nameControl, name, kNameChars);
    } else {
      // For an unknown kind, no dialog opens and the accept flag is cleared.
      context->workArea->acceptFlag = 0;
    }
    if (ok) {
      // Insert-then-delete replaces the selected row in place.
      SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(name));
      SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(selected + 1), 0);
    }
  } else {
    // Any id other than the text and image buttons is taken as the overlay kind.
    const int kindNumber = id == kNewTextButton ? 1 : id == kNewImageButton ? 2 : 3;
    const KindRow& kind = kKinds[kindNumber - 1];
    // Only a new text watermark clears the editing-existing mark.
    if (id == kNewTextButton) MarkEditingExisting(context, 0);
    // Pending new, with the kind's default button id in the low word.
    MarkChangeGroups(context, kPendingNew + kind.defaultButton);
    ok = OpenModal(context, kind.dialog, page->window);
    if (ok) {
      ItemSetUi(context, kItemWatermarkKind, static_cast<ULONGLONG>(kindNumber));
      ItemGetStringByControlId(context, kind.nameControl, name, kNameChars);
      // The new row's index becomes the selection that is saved to below.
      selected = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
      ++count;
    }
  }
  // count, ok and a selection must all hold, so a cancelled dialog saves nothing and leaves the
  // row data as it was.
  if (count > 0 && ok && selected >= 0) {
    ItemSetUiByControl(context, list, static_cast<ULONGLONG>(selected));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    StampSaveByIndex(context, static_cast<int>(selected));
    RenumberRows(combo);
  }
  for (WORD button : {kEditButton, kNewTextButton, kNewImageButton, kNewOverlayButton})
    if (ControlRecord* record = ControlFindById(context, page, button)) UpdateControl(context, page, record);
  return 1;
}

// Loads the message text and shows it with the printer name as caption (empty when there is none);
// returns the MessageBox result.
int AskOwned(SettingsContext* context, HWND owner, WORD message, UINT style) {
  WCHAR text[kMessageChars] = {};
  DrvLoadString(context, message, text, kMessageChars, TRUE);
  const WCHAR* caption = PrinterNameGet(context);
  return MessageBoxW(owner, text, caption ? caption : u"", style);
}

INT_PTR DeleteSelected(SettingsContext* context, PageRecord* page) {
  ControlRecord* list = nullptr;
  HWND combo = ListWindow(context, page, &list);
  if (!combo) return 1;
  const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  // Rows below kWatermarkBuiltInCount cannot be deleted; a warning is shown instead.
  if (selected < kWatermarkBuiltInCount) {
    AskOwned(context, page->window, kMsgBuiltIn, MB_ICONWARNING);
    return 1;
  }
  ControlRecord* overlay = ControlFindById(context, page, kNewOverlayButton);
  // When the low two bits of the overlay button's state equal 1, the overlay deletion question is
  // asked.
  const WORD question = overlay && (overlay->state & 3u) == 1u ? kMsgDeleteOverlay : kMsgDelete;
  if (AskOwned(context, page->window, question, MB_OKCANCEL) != IDOK) return 1;
  // The row, the stamp and the row data are removed in that order. The list's value then picks the
  // row to reload, falling back to 0 when it lies outside the shortened list: with the value 4 and
  // 4 rows left, row 0 is loaded.
  SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(selected), 0);
  StampDeleteByIndex(context, static_cast<int>(selected));
  RenumberRows(combo);
  LRESULT row = static_cast<LRESULT>(ItemGetUiByControl(context, list));
  if (row < 0 || row >= SendMessageW(combo, CB_GETCOUNT, 0, 0)) row = 0;
  LoadRow(context, list, row);
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
  InvalidateRect(combo, nullptr, TRUE);
  // The edit tab's check box value is cleared, and the box is redrawn when its window exists.
  PageRecord* edit = PageFind(context, kEditPage);
  if (ControlRecord* box = edit ? ControlFindById(context, edit, kCheckBox) : nullptr) {
    ItemSetUiByControl(context, box, 0);
    if (box->window) UpdateControl(context, edit, box);
  }
  return 1;
}

INT_PTR CheckBoxCommand(SettingsContext* context, PageRecord* page, ControlRecord* box, WPARAM wParam,
                        LPARAM lParam) {
  // Acts only when the button and the stored value disagree: checked with 0 stored, or unchecked
  // with 1 stored. Anything else is taken as handled without being passed on.
  const LRESULT checked = box->window ? SendMessageW(box->window, BM_GETCHECK, 0, 0) : 0;
  const ULONGLONG shown = ItemGetUiByControl(context, box);
  if (!((checked == BST_CHECKED && shown == 0) || (checked == BST_UNCHECKED && shown == 1))) return 1;
  ControlRecord* list = nullptr;
  HWND combo = ListWindow(context, page, &list);
  // Turning the box on first loads the selected row, so the watermark switched on is the one
  // shown.
  if (checked == BST_CHECKED && combo) {
    const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (row >= 0) LoadRow(context, list, row);
  }
  ControlCommand(context, page, box, wParam, lParam);
  return 1;
}

// WM_INITDIALOG rebuilds the combo from scratch and syncs it. Every WM_COMMAND from the combo
// stores its current selection, whatever the notification.
INT_PTR FontComboMessage(SettingsContext* context, PageRecord* page, ControlRecord* combo, UINT message,
                         WORD nameItem) {
  if (message == WM_INITDIALOG) {
    if (combo->window) SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
    FillFontCombo(context, page, combo, nameItem);
    UpdateControl(context, page, combo);
    return 1;
  }
  if (message == WM_COMMAND) {
    FontComboStore(context, page, combo, nameItem);
    return 1;
  }
  return 0;
}

// ---- The margin dialog's compact layout -------------------------------------------

constexpr WORD kMarginAnchor = 3199;
// Controls collapsed when the margin dialog is compacted.
constexpr WORD kMarginHidden[] = {3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189,
                                  3190, 3191, 3192, 3193, 3194, 3195, 3198, 3209};
constexpr WORD kMarginButtons[] = {IDOK, IDCANCEL, 9, 2357};
constexpr WORD kMarginUnitButton = 2505;
constexpr WORD kMarginFormText = 2664;
// The compact layout is used only while this feature bit is off.
constexpr UINT kFeatureMarginGroups = 6;

// A control's window rectangle, mapped into the dialog's client coordinates.
RECT ClientRectOf(HWND dialog, HWND control) {
  RECT rect = {};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Collapses every listed control to a 1x1 window at the anchor's top-left and lifts the dialog
// buttons to the anchor's top, keeping their x and size. It then aligns the unit button with the
// form text, resizes the dialog, and places it at its parent's left edge, one OK-height below the
// parent's top.
void CompactMarginDialog(HWND dialog) {
  HWND anchor = GetDlgItem(dialog, kMarginAnchor);
  HWND ok = GetDlgItem(dialog, IDOK);
  // Without the anchor or OK there is no place to move to.
  if (!anchor || !ok) return;
  // The anchor's screen rectangle is read before anything moves.
  RECT anchorScreen = {};
  GetWindowRect(anchor, &anchorScreen);
  const RECT anchorClient = ClientRectOf(dialog, anchor);
  for (WORD id : kMarginHidden)
    if (HWND control = GetDlgItem(dialog, id)) MoveWindow(control, anchorClient.left, anchorClient.top, 1, 1, TRUE);
  for (WORD id : kMarginButtons) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) continue;
    const RECT at = ClientRectOf(dialog, button);
    MoveWindow(button, at.left, anchorClient.top, at.right - at.left, at.bottom - at.top, TRUE);
  }
  // OK's rectangle is read after the buttons have moved, so okScreen is its new place.
  RECT okScreen = {};
  GetWindowRect(ok, &okScreen);
  const LONG okHeight = okScreen.bottom - okScreen.top;
  HWND unit = GetDlgItem(dialog, kMarginUnitButton);
  HWND form = GetDlgItem(dialog, kMarginFormText);
  if (unit && form) {
    const RECT at = ClientRectOf(dialog, unit);
    const RECT formAt = ClientRectOf(dialog, form);
    MoveWindow(unit, at.left, formAt.top, at.right - at.left, at.bottom - at.top, TRUE);
  }
  RECT dialogScreen = {};
  GetWindowRect(dialog, &dialogScreen);
  // The height is the span from the dialog's top to the anchor's bottom, plus the span from OK's
  // new top to the dialog's old bottom. With the dialog at 100 to 500, the anchor's bottom at 320
  // and OK's top now at 300, that gives 220 + 200 = 420.
  const LONG height = (anchorScreen.bottom - dialogScreen.top) + (dialogScreen.bottom - okScreen.top);
  RECT parentScreen = dialogScreen;
  if (HWND parent = GetParent(dialog)) GetWindowRect(parent, &parentScreen);
  // The width is kept. Without a parent, the dialog's own top-left is the base.
  MoveWindow(dialog, parentScreen.left, parentScreen.top + okHeight, dialogScreen.right - dialogScreen.left, height,
             TRUE);
}

// The font combo, its Default button and (margin dialog) the edits that
// refresh the page.
struct FontPage {
  // The combo id, the name item its selection is stored in, and its Default button.
  WORD combo;
  WORD nameItem;
  WORD defaultButton;
};

INT_PTR FontPageControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam, const FontPage& font) {
  // For the Default button, the engine's command handling runs before the default face is
  // selected.
  const WORD id = control->controlId;
  if (id == font.combo) return FontComboMessage(context, page, control, message, font.nameItem);
  if (id == font.defaultButton && message == WM_COMMAND) {
    ControlCommand(context, page, control, wParam, lParam);
    FontComboSelectDefault(context, page, control, wParam, lParam, font.nameItem, font.combo);
    return 1;
  }
  return 0;
}

// Adapts OpenModal to the engine hook slot.
int DriverDialogOk(SettingsContext* context, WORD dialogId, HWND parent) { return OpenModal(context, dialogId, parent); }

// Draws the watermark preview and then the copy-guard preview, into the same DC and rectangle.
void DrawPreviews(SettingsContext* context, ControlRecord* control, int width, int height, HDC dc, const RECT* rect) {
  DrawWatermarkPreview(context, control, width, height, dc, rect);
  DrawCopyGuardPreview(context, control, width, height, dc, rect);
}

}  // namespace

// TrueType faces are enumerated into the combo (FontEnumProc adds them, with no line for a combo),
// and the stored name then picks the row. A found name only sets the UI value, since the item
// already holds that name. An empty or unlisted name falls back to the default UI font, or else to
// row 0.
void FillFontCombo(SettingsContext* context, PageRecord*, ControlRecord* combo, WORD nameItem) {
  if (!context || !combo || !combo->window) return;
  HWND desktop = GetDesktopWindow();
  if (HDC dc = GetDC(desktop)) {
    FontEnumContext enumeration = {context, combo, nullptr};
    EnumFontFamiliesW(dc, nullptr, &FontEnumProc, reinterpret_cast<LPARAM>(&enumeration));
    ReleaseDC(desktop, dc);
  }
  WCHAR name[kFaceChars] = {};
  ItemGetString(context, ItemFind(context, nameItem), name, kFaceChars);
  RenumberRows(combo->window);
  const LRESULT row = name[0] ? FindRow(combo->window, name) : -1;
  if (row >= 0) {
    ItemSetUiByControl(context, combo, static_cast<ULONGLONG>(row));
    return;
  }
  WCHAR fallback[kFaceChars] = {};
  GetDefaultUiFontName(context, fallback);
  SelectNamedOrFirst(context, combo, fallback, nameItem);
}

void FontComboStore(SettingsContext* context, PageRecord*, ControlRecord* combo, WORD nameItem) {
  if (!context || !combo || !combo->window) return;
  // With no selection, RowText fails and nothing is stored.
  const LRESULT row = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  WCHAR text[kFaceChars] = {};
  if (!RowText(combo->window, row, text, kFaceChars)) return;
  ItemSetUiByControl(context, combo, static_cast<ULONGLONG>(row));
  ItemSetString(context, ItemFind(context, nameItem), text);
}

void FontComboSelectDefault(SettingsContext* context, PageRecord* page, ControlRecord*, WPARAM, LPARAM,
                            WORD nameItem, WORD comboId) {
  ControlRecord* combo = page ? ControlFindById(context, page, comboId) : nullptr;
  if (!combo || !combo->window) return;
  WCHAR name[kFaceChars] = {};
  // When defaults are locked, the margin and copy-guard dialogs reselect the name stored in their
  // font items. Everywhere else, or when unlocked, the default UI font is chosen.
  // SelectNamedOrFirst falls back to row 0.
  const bool locked = IsCapabilityOn(context, 2) && IsDefaultLocked(context);
  if (locked && page->pageId == kMarginDialog)
    ItemGetString(context, ItemFind(context, kItemHeaderFooterFontName), name, kFaceChars);
  else if (locked && page->pageId == kCopyGuardDialog)
    ItemGetString(context, ItemFind(context, kItemCopyGuardFontName), name, kFaceChars);
  else
    GetDefaultUiFontName(context, name);
  SelectNamedOrFirst(context, combo, name, nameItem);
}

INT_PTR WatermarkListProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam) {
  // Without a control, only the page-level WM_INITDIALOG is handled.
  if (!control) return message == WM_INITDIALOG ? InitWatermarkPage(context, page) : 0;
  const WORD id = control->controlId;
  const WORD notify = HIWORD(wParam);
  switch (id) {
    case kList:
      if (message == WM_INITDIALOG) return FillWatermarkList(context, control);
      if (message == WM_COMMAND && notify == CBN_SELCHANGE) {
        // A selection change loads the chosen stamp before the engine handles the command.
        const LRESULT row = control->window ? SendMessageW(control->window, CB_GETCURSEL, 0, 0) : -1;
        if (row >= 0) LoadRow(context, control, row);
        ControlCommand(context, page, control, wParam, lParam);
        return 1;
      }
      return 0;
    case kCheckBox:
      return message == WM_COMMAND ? CheckBoxCommand(context, page, control, wParam, lParam) : 0;
    case kEditButton:
    case kNewTextButton:
    case kNewImageButton:
    case kNewOverlayButton:
      return message == WM_COMMAND ? EditOrCreate(context, page, id) : 0;
    case kDeleteButton:
      return message == WM_COMMAND ? DeleteSelected(context, page) : 0;
    case kDefaultButton:
      if (message != WM_COMMAND) return 0;
      {
        // The defaults must not replace the chosen watermark.
        const ULONGLONG chosen = ItemGetUi(context, kItemWatermarkId, nullptr);
        ControlCommand(context, page, control, wParam, lParam);
        // The value saved before the defaults ran is reloaded as a stamp index.
        StampLoadByIndex(context, static_cast<int>(chosen));
      }
      return 1;
    case kTextFontCombo:
      return FontComboMessage(context, page, control, message, kItemWatermarkFontName);
    // The text dialog's Default button: engine handling first, then the default face for the
    // watermark font.
    case kTextDefaultButton:
      if (message != WM_COMMAND) return 0;
      ControlCommand(context, page, control, wParam, lParam);
      FontComboSelectDefault(context, page, control, wParam, lParam, kItemWatermarkFontName, kTextFontCombo);
      return 1;
    default:
      return 0;
  }
}

INT_PTR MarginFontControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam) {
  switch (control->controlId) {
    // On kill-focus or text change, these edits pass the command to the engine and refresh the
    // whole page; other messages return 0.
    case 2352:
    case 2355:
    case 2396:
    case 2605:
      if (message != WM_COMMAND || (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE)) return 0;
      ControlCommand(context, page, control, wParam, lParam);
      RefreshPage(context, page, 1);
      return 1;
    default:
      // Everything else goes to font combo 2647, with the header/footer font item and Default
      // button 2357.
      return FontPageControl(context, page, control, message, wParam, lParam, {2647, kItemHeaderFooterFontName, 2357});
  }
}

INT_PTR CopyProtectFontControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam) {
  // The copy-guard dialog's font combo 2948 and Default button 2973.
  return FontPageControl(context, page, control, message, wParam, lParam, {2948, kItemCopyGuardFontName, 2973});
}

// Callback for EnumFontFamiliesW. It returns 0, which stops the enumeration, when there is no
// usable control; non-TrueType faces and faces beginning with '@' are skipped with 1. The
// substitution list gets one built line per face, and any other control is treated as a combo
// whose item data is the row index.
int FontEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* enumeration = reinterpret_cast<FontEnumContext*>(lParam);
  if (!enumeration || !enumeration->control || !enumeration->control->window) return 0;
  if (!font || !(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
  HWND window = enumeration->control->window;
  if (enumeration->control->controlId == kSubstList) {
    if (!enumeration->line) return 1;
    BuildSubstLine(enumeration->context, font->lfFaceName, enumeration->line);
    SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(enumeration->line));
    return 1;
  }
  const LRESULT row = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
  if (row >= 0) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(row), row);
  return 1;
}

INT_PTR WatermarkControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                             WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !page) return 0;
  // A WM_COMMAND that reaches another control's record is ignored.
  if (message == WM_COMMAND && control && control->controlId != LOWORD(wParam)) return 0;
  switch (page->pageId) {
    case kEditPage:
    case kTextDialog:
    case kImageDialog:
    case kOverlayDialog:
      return WatermarkListProc(context, page, control, message, wParam, lParam);
    case kMarginDialog:
      // Control results are narrowed to 1 or 0. A page-level WM_INITDIALOG compacts the margin
      // dialog while feature bit 6 is off, and page-level messages always return 0.
      if (control) return MarginFontControl(context, page, control, message, wParam, lParam) == 1 ? 1 : 0;
      if (message == WM_INITDIALOG && page->window && !IsFeatureBitOn(kFeatureMarginGroups))
        CompactMarginDialog(page->window);
      return 0;
    case kCopyGuardDialog:
      return control && CopyProtectFontControl(context, page, control, message, wParam, lParam) == 1 ? 1 : 0;
    default:
      return 0;
  }
}

void WatermarkWindowHooksFill(UcfWindowHooks* hooks) {
  // Slot 1 of rowControl, plus three engine hooks: modal dialogs, conflict resolution and preview
  // drawing.
  if (!hooks) return;
  hooks->rowControl[1] = &WatermarkControlHook;
  hooks->engine.openModalDialog = &DriverDialogOk;
  hooks->engine.showAndResolveConflict = &ShowAndResolveConflict;
  hooks->engine.drawPreviews = &DrawPreviews;
}
