// The covers-and-chapters module's pages: the covers tab with its read-only
// chapter list, the cover, mark-paper, back-cover and reverse-cover dialogs
// with their tray combos, and the chapter dialog with its page list, tray
// combo and chapter list. Registered as row 4's control hook by zelmui.
#include "modules/chapter_pages.h"

#include "draw/draw_services.h"
#include "engine/engine_services.h"
#include "kinds/control_kinds.h"
#include "model/model_lookup.h"
#include "modules/chapter_page_list.h"
#include "modules/chapter_table.h"
#include "modules/option_table.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "settings/ui_messages.h"
#include "zwin/controls.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/window.h"

namespace {

constexpr WORD kCoverDialog = 1030;
constexpr WORD kMarkDialog = 1031;
constexpr WORD kCoverTab = 1042;
constexpr WORD kBackCoverDialog = 1043;
constexpr WORD kReverseCoverDialog = 4014;

constexpr WORD kChapterTrayCombo = 2771;
constexpr WORD kCoverTabList = 2813;
constexpr WORD kChapterSwitch = 2726;

constexpr WORD kItemFuncSelectChapter = 69;
constexpr WORD kItemDefaultSource = 13;
// The default-source value for which WarnChapterOnDefaultTray stays silent.
constexpr LONG kSourceAuto = 7;
constexpr WORD kItemChapterDefTray1 = 10278;
constexpr WORD kItemChapterSep1 = 10285;
constexpr WORD kWarnChapterTray = 10074;

// String ids indexed by entry kind (0-3), print setting (0-2) and chapter (0-2); an index past the
// end shows no text.
constexpr WORD kStringKind[4] = {906, 907, 908, 13535};
constexpr WORD kStringPrint[3] = {915, 909, 910};
constexpr WORD kStringChapterMark[3] = {912, 913, 914};

// The tray combos of the cover dialogs: default item, function bit, mark.
struct CoverTrayRow {
  WORD control;
  WORD defaultItem;
  DWORD functionBit;
  WORD mark;
};
// Matched by control on WM_INITDIALOG; the first two combos share default item, function bit and
// mark.
constexpr CoverTrayRow kCoverTrayRows[] = {
    {2440, 10276, 1, 916},
    {2752, 10276, 1, 916},
    {2443, 10277, 2, 911},
    {2846, 10288, 64, 919},
};

// Tray labels and the painter's mode: 0 paper and paper type, 1 paper, 2 text.
struct TrayLabelMode {
  WORD control;
  int mode;
};
// Both tables feed the painter and ChapterTrayLabelText alike, so a label's paint and text agree;
// a control in neither table is left to its default paint.
constexpr TrayLabelMode kCoverLabels[] = {
    {2458, 0}, {2462, 0}, {2518, 0}, {2754, 0}, {2847, 0}, {2772, 0},
    {2459, 1}, {2519, 1}, {2760, 1}, {2848, 1}, {2782, 1}, {2463, 2},
};
constexpr TrayLabelMode kChapterLabels[] = {
    {2782, 1}, {2772, 0}, {2462, 0}, {2463, 2}};

// The chapter list's column boundaries, in 320ths of the row.
constexpr LONG kColumnEdges[4] = {24, 50, 142, 246};
constexpr LONG kColumnScale = 320;

// A label's tray slot: its value's row of the tray-slot table. A tray the
// table lacks gets no slot (-1), so no other tray's paper is shown.
int LabelSlot(SettingsContext *context, const ControlRecord *control) {
  // The label's UI value names the tray; a tray with no row or a zero name string, or one that
  // TraySlotFind places past the slot items, gets -1.
  const LONG shown = static_cast<LONG>(ItemGetUiByControl(context, control));
  const TraySlotRecord *row = TraySlotRow(shown);
  if (!row || row->nameString == 0)
    return -1;
  const DWORD slot = TraySlotFind(shown);
  return slot < static_cast<DWORD>(kTraySlotItemCount) ? static_cast<int>(slot)
                                                       : -1;
}

// The page's refresh on its background's erase paints the tray labels, and
// their paint takes their update regions; the default erase after it would
// cover them and nothing would paint them again. So a page that shows one
// lays its background first and the refresh paints over it.
INT_PTR EraseUnderLabels(PageRecord *page, WPARAM dc, const TrayLabelMode *rows,
                         size_t count) {
  if (!page->window || !dc)
    return 0;
  for (size_t i = 0; i < count; ++i) {
    const ControlRecord *label = PageFindControl(page, rows[i].control);
    if (!label || !label->window || !IsWindowVisible(label->window))
      continue;
    // One visible label suffices: the default erase paints the background once and 1 tells the
    // caller the erase is done; with none visible, the normal erase runs.
    DefWindowProcW(page->window, WM_ERASEBKGND, dc, 0);
    return 1;
  }
  return 0;
}

const TrayLabelMode *LabelRow(const ControlRecord *control,
                              const TrayLabelMode *rows, size_t count) {
  // The first row whose control matches; null marks a control that is no label.
  for (size_t i = 0; i < count; ++i)
    if (rows[i].control == control->controlId)
      return &rows[i];
  return nullptr;
}

INT_PTR PaintLabel(SettingsContext *context, PageRecord *page,
                   ControlRecord *control, UINT message,
                   const TrayLabelMode *rows, size_t count) {
  const TrayLabelMode *row = LabelRow(control, rows, count);
  // -1 keeps non-labels apart from the painter's own results; callers turn anything not positive
  // into 0.
  if (!row)
    return -1;
  return PaintTrayLabel(context, page, control, message,
                        LabelSlot(context, control), row->mode);
}

// State passed through a void pointer from FillTrayCombo to the per-option AddTrayRow: cover
// combos use defaultRaw, functionBit and mark, the chapter combo uses chapterDefaults and
// separators; FillTrayCombo fills in record and functionBits.
struct ComboFill {
  SettingsContext *context;
  ControlRecord *combo;
  ItemRecord *record;
  // The mark string of an option's raw value, or 0.
  WORD (*markOf)(const ComboFill *fill, LONG raw, WORD option);
  LONG defaultRaw;
  DWORD functionBits;
  DWORD functionBit;
  WORD mark;
  LONG chapterDefaults[3];
  DWORD separators[3];
};

WORD CoverMark(const ComboFill *fill, LONG raw, WORD) {
  // Example: functionBit 2 with device bits 3 marks the option whose raw value equals the default;
  // device bits 1 mark nothing.
  return (fill->functionBits & fill->functionBit) && raw == fill->defaultRaw
             ? fill->mark
             : 0;
}

WORD ChapterMark(const ComboFill *fill, LONG raw, WORD option) {
  // The option's tray slot picks a bit of the separator masks; % 32 keeps the shift defined for
  // any slot.
  const DWORD bit = 1u << (TraySlotFind(option) % 32);
  // Chapters are tried in order and the first hit wins: chapter n's default counts only when
  // non-zero, equal to raw and reported by function bit 4, 8 or 16; e.g. slot 3 gives bit 8, so
  // separators[1] with bit 8 set yields kStringChapterMark[1] unless chapter 0 matched first.
  for (int n = 0; n < 3; ++n) {
    const bool isDefault = fill->chapterDefaults[n] != 0 &&
                           raw == fill->chapterDefaults[n] &&
                           (fill->functionBits & (4u << n));
    if (isDefault || (fill->separators[n] & bit))
      return kStringChapterMark[n];
  }
  return 0;
}

int AddTrayRow(WORD option, void *data) {
  auto *fill = static_cast<ComboFill *>(data);
  WCHAR text[kWorkTextChars] = {};
  DrvLoadString(fill->context, option, text, kWorkTextChars, FALSE);
  // The option is the UI value; the mark decision needs the raw value the item stores.
  const LONG raw =
      static_cast<LONG>(ItemUiToRaw(fill->context, fill->record, option));
  if (WORD mark = fill->markOf(fill, raw, option)) {
    int n = 0;
    while (text[n])
      ++n;
    // Three spaces, then the mark, each step stopping at the buffer's end.
    for (int k = 0; k < 3 && n < kWorkTextChars - 1; ++k)
      text[n++] = u' ';
    DrvLoadString(fill->context, mark, text + n, kWorkTextChars - n, FALSE);
  }
  const LRESULT row = SendMessageW(fill->combo->window, CB_ADDSTRING, 0,
                                   reinterpret_cast<LPARAM>(text));
  // A failed add (negative) gets no item data; each added row carries its UI option so a selection
  // maps back to it.
  if (row >= 0)
    SendMessageW(fill->combo->window, CB_SETITEMDATA, static_cast<WPARAM>(row),
                 option);
  return 1;
}

void FillTrayCombo(ComboFill *fill, PageRecord *page) {
  ControlRecord *combo = fill->combo;
  if (!combo->window)
    return;
  // Reset first so a repeated init does not duplicate rows; with no item or option node the combo
  // stays empty.
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  fill->record = combo->item;
  if (!fill->record || !combo->optionNode)
    return;
  fill->functionBits = DmGetBidiFunc(fill->context);
  ForEachVisibleOption(fill->context, combo, AddTrayRow, fill);
  // Run after filling, so the item's current value is selected among the new rows.
  ComboOnUpdate(fill->context, page, combo, 0, 0, 0);
}

void FillChapterTrayCombo(SettingsContext *context, PageRecord *page,
                          ControlRecord *combo) {
  ComboFill fill{context, combo, nullptr, ChapterMark, 0, 0, 0, 0, {}, {}};
  // Only chapters up to the tray maximum get a default: e.g. 2 reads the first two and leaves the
  // third 0, which never marks; separators are always read.
  const DWORD most =
      static_cast<WORD>(ItemGet(context, kItemChapterTrayMax, nullptr));
  for (int n = 0; n < 3; ++n) {
    if (most >= static_cast<DWORD>(n + 1))
      fill.chapterDefaults[n] = static_cast<LONG>(ItemGet(
          context, static_cast<WORD>(kItemChapterDefTray1 + n), nullptr));
    fill.separators[n] = static_cast<DWORD>(
        ItemGetUi(context, static_cast<WORD>(kItemChapterSep1 + n), nullptr));
  }
  FillTrayCombo(&fill, page);
}

// Rows the chapter lists show: wdmChapterMax, within the array.
DWORD ListRows(SettingsContext *context) {
  const ChapterArray *array = ChapterArrayEnsure(context);
  // The lower of the item's maximum and what the array holds, e.g. 10 and 8 give 8.
  const DWORD max =
      static_cast<WORD>(ItemGet(context, kItemChapterMax, nullptr));
  const DWORD usable = ChapterArrayUsable(array);
  return max < usable ? max : usable;
}

void InitChapterList(SettingsContext *context, ControlRecord *list) {
  if (!list->window)
    return;
  SendMessageW(list->window, LB_RESETCONTENT, 0, 0);
  UcfNotifyModules(context, 11, nullptr);
  const DWORD rows = ListRows(context);
  // The strings are placeholders: the owner-draw painter takes each row's texts from the chapter
  // array by row index.
  for (DWORD i = 0; i < rows; ++i)
    SendMessageW(list->window, LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(u"ABCDEFG"));
  SendMessageW(list->window, LB_SETCURSEL, 0, 0);
  InvalidateRect(list->window, nullptr, TRUE);
}

// The switch is being ticked while a chapter sits on the default tray.
void WarnChapterOnDefaultTray(SettingsContext *context, PageRecord *page,
                              ControlRecord *box) {
  // Acts only once the click has left the box checked.
  if (!box->window ||
      SendMessageW(box->window, BM_GETCHECK, 0, 0) != BST_CHECKED)
    return;
  // No warning while kItemFuncSelectChapter is non-zero or the default source is kSourceAuto.
  if (ItemGet(context, kItemFuncSelectChapter, nullptr) != 0)
    return;
  // Read as SHORT, so a negative raw source is compared sign-extended with the entries' trays.
  const LONG source =
      static_cast<SHORT>(ItemGet(context, kItemDefaultSource, nullptr));
  if (source == kSourceAuto)
    return;
  const ChapterArray *array = ChapterArrayEnsure(context);
  const ChapterEntry *entries = ChapterArrayEntries(array);
  DWORD count = static_cast<WORD>(ItemGet(context, kItemChapterNum, nullptr));
  // The chapter count is capped by the array, so only stored entries are compared.
  if (count > ChapterArrayUsable(array))
    count = ChapterArrayUsable(array);
  for (DWORD i = 0; i < count; ++i) {
    if (entries[i].tray != source)
      continue;
    // One warning, at the first chapter on the default tray.
    ShowUiWarning(context, page->window, kWarnChapterTray);
    return;
  }
}

void LoadText(SettingsContext *context, WORD id, WCHAR *text, int size) {
  // An id of 0 leaves the text empty instead of loading a string.
  text[0] = 0;
  if (id)
    DrvLoadString(context, id, text, size, FALSE);
}

void FormatNumber(WCHAR *text, LONG value) {
  WCHAR digits[12];
  int n = 0;
  // Digits come out least significant first and are reversed into text, e.g. 37 gives '7', '3' and
  // then "37"; zero gives "0".
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  for (int k = 0; k < n; ++k)
    text[k] = digits[n - 1 - k];
  text[n] = 0;
}

// The five texts of a row; all but the number empty for an empty entry.
void RowTexts(SettingsContext *context, const ChapterEntry *entry, UINT row,
              WCHAR (*texts)[kWorkTextChars]) {
  for (int c = 0; c < 5; ++c)
    texts[c][0] = 0;
  // The number column counts from 1: row 0 shows "1".
  FormatNumber(texts[0], static_cast<LONG>(row) + 1);
  // An entry whose start page is 0 counts as empty.
  if (!entry || entry->startPage == 0)
    return;
  if (entry->kind == 3) {
    // Kind 3 shows its page range, copied up to kChapterRangeChars - 1 characters with a
    // terminator kept after each one; other kinds show the start page.
    for (int n = 0; n < kChapterRangeChars - 1 && entry->pageRange[n]; ++n) {
      texts[1][n] = entry->pageRange[n];
      texts[1][n + 1] = 0;
    }
  } else {
    FormatNumber(texts[1], entry->startPage);
  }
  LoadText(context, entry->kind < 4 ? kStringKind[entry->kind] : 0, texts[2],
           kWorkTextChars);
  // The tray and print columns are filled only for kinds 0 and 3.
  if (entry->kind != 0 && entry->kind != 3)
    return;
  if (ItemRecord *record = ItemFind(context, kItemChapterTray)) {
    // The entry's raw tray is sign-extended and turned into the item's UI value, and that value is
    // loaded as a string id.
    const ULONGLONG shown =
        ItemRawToUi(context, record,
                    static_cast<ULONGLONG>(static_cast<LONGLONG>(entry->tray)));
    LoadText(context, static_cast<WORD>(shown), texts[3], kWorkTextChars);
  }
  LoadText(context, entry->print < 3 ? kStringPrint[entry->print] : 0, texts[4],
           kWorkTextChars);
}

INT_PTR CoverPageControl(SettingsContext *context, PageRecord *page,
                         ControlRecord *control, UINT message, WPARAM wParam,
                         LPARAM) {
  if (!control)
    return 0;
  // Commands for another control are ignored.
  if (message == WM_COMMAND && LOWORD(wParam) != control->controlId)
    return 0;
  if (message == WM_INITDIALOG) {
    for (const CoverTrayRow &row : kCoverTrayRows) {
      if (row.control != control->controlId)
        continue;
      // The matching cover row fills the combo on init; other messages fall through to the label
      // painter.
      ChapterFillTrayCombo(context, page, control->controlId, row.defaultItem,
                           row.functionBit, row.mark);
      return 1;
    }
  }
  const INT_PTR painted = PaintLabel(context, page, control, message,
                                     kCoverLabels, std::size(kCoverLabels));
  // Non-labels (-1) and unpainted labels report 0, unhandled.
  return painted > 0 ? painted : 0;
}

INT_PTR ChapterPageControl(SettingsContext *context, PageRecord *page,
                           ControlRecord *control, UINT message, WPARAM wParam,
                           LPARAM lParam) {
  if (!control)
    return 0;
  if (message == WM_COMMAND && LOWORD(wParam) != control->controlId)
    return 0;
  const WORD id = control->controlId;
  if (id == kChapterPageEdit) {
    // The page edit is emptied at init on the chapter dialog only; on other pages the item is left
    // as it is.
    if (message == WM_INITDIALOG && page->pageId == kChapterDialogPage &&
        control->item)
      ItemSetString(context, control->item, u"");
    return 0;
  }
  if (id == kChapterListControl || id == kCoverTabList) {
    switch (message) {
    case WM_DRAWITEM:
      ChapterListDrawItem(context, page, control,
                          reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
      return 1;
    case WM_INITDIALOG:
      InitChapterList(context, control);
      return 1;
    case WM_COMMAND:
      if (HIWORD(wParam) == LBN_SELCHANGE)
        RefreshPage(context, page, 0);
      return 0;
    default:
      return 0;
    }
  }
  if (id == kChapterSwitch) {
    // The warning is checked on every command to the switch; the click itself stays unhandled.
    if (message == WM_COMMAND)
      WarnChapterOnDefaultTray(context, page, control);
    return 0;
  }
  if (id == kChapterTrayCombo) {
    if (message != WM_INITDIALOG)
      return 0;
    FillChapterTrayCombo(context, page, control);
    return 1;
  }
  const INT_PTR painted = PaintLabel(context, page, control, message,
                                     kChapterLabels, std::size(kChapterLabels));
  return painted > 0 ? painted : 0;
}

} // namespace

INT_PTR ChapterControlHook(SettingsContext *context, PageRecord *page,
                           ControlRecord *control, UINT message, WPARAM wParam,
                           LPARAM lParam, void *) {
  if (!context || !page)
    return 0;
  switch (page->pageId) {
  case kCoverDialog:
  case kMarkDialog:
  case kBackCoverDialog:
  case kReverseCoverDialog:
    // With no control, only the page's background erase is handled here; every other message goes
    // to the page group's handler.
    if (!control && message == WM_ERASEBKGND)
      return EraseUnderLabels(page, wParam, kCoverLabels,
                              std::size(kCoverLabels));
    return CoverPageControl(context, page, control, message, wParam, lParam);
  case kCoverTab:
  case kChapterDialogPage:
    if (!control && message == WM_ERASEBKGND)
      return EraseUnderLabels(page, wParam, kChapterLabels,
                              std::size(kChapterLabels));
    return ChapterPageControl(context, page, control, message, wParam, lParam);
  default:
    return 0;
  }
}

int ChapterTrayLabelText(SettingsContext *context, PageRecord *page,
                         ControlRecord *control, TrayLabelText *text) {
  if (!context || !page || !control)
    return 0;
  const TrayLabelMode *row = nullptr;
  switch (page->pageId) {
  case kCoverDialog:
  case kMarkDialog:
  case kBackCoverDialog:
  case kReverseCoverDialog:
    row = LabelRow(control, kCoverLabels, std::size(kCoverLabels));
    break;
  case kCoverTab:
  case kChapterDialogPage:
    row = LabelRow(control, kChapterLabels, std::size(kChapterLabels));
    break;
  default:
    break;
  }
  if (!row)
    return 0;
  // The slot and mode are worked out as in PaintLabel, so the text matches what is painted.
  TrayLabelTextOf(context, page, control, LabelSlot(context, control),
                  row->mode, text);
  return 1;
}

int ChapterFillTrayCombo(SettingsContext *context, PageRecord *page,
                         WORD controlId, WORD defaultItem, DWORD functionBit,
                         WORD mark) {
  ControlRecord *combo = PageFindControl(page, controlId);
  // A missing combo still reports 1.
  if (!combo)
    return 1;
  ComboFill fill{context, combo,       nullptr, CoverMark, 0,
                 0,       functionBit, mark,    {},        {}};
  // The default is read as a raw value, matching the raw values CoverMark compares.
  fill.defaultRaw = static_cast<LONG>(ItemGet(context, defaultItem, nullptr));
  FillTrayCombo(&fill, page);
  return 1;
}

void ChapterListDrawItem(SettingsContext *context, PageRecord *page,
                         ControlRecord *, const DRAWITEMSTRUCT *draw) {
  if (!context || !page || !draw || !draw->hDC ||
      draw->itemID == static_cast<UINT>(-1))
    return;
  HDC dc = draw->hDC;
  const RECT &r = draw->rcItem;
  if (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    // The covers tab's list is read-only: grey text on the button face, selected or not; other
    // lists use highlight colours for the selection.
    const bool tab = page->pageId == kCoverTab;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const COLORREF back = GetSysColor(tab        ? COLOR_BTNFACE
                                      : selected ? COLOR_HIGHLIGHT
                                                 : COLOR_WINDOW);
    const COLORREF ink = GetSysColor(tab        ? COLOR_GRAYTEXT
                                     : selected ? COLOR_HIGHLIGHTTEXT
                                                : COLOR_MENUTEXT);
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    const COLORREF oldInk = SetTextColor(dc, ink);
    const COLORREF oldBack = SetBkColor(dc, back);
    SetBkMode(dc, TRANSPARENT);
    // Rows beyond the array (a list filled elsewhere) show their number only.
    const ChapterArray *array = ChapterArrayEnsure(context);
    const ChapterEntry *entry = draw->itemID < ChapterArrayUsable(array)
                                    ? &ChapterArrayEntries(array)[draw->itemID]
                                    : nullptr;
    WCHAR texts[5][kWorkTextChars];
    RowTexts(context, entry, draw->itemID, texts);
    const LONG width = r.left + r.right;
    LONG edges[6] = {r.left, 0, 0, 0, 0, r.right};
    // Each inner edge is width * kColumnEdges[c] / 320: with r.left 0 and r.right 640 they fall at
    // 48, 100, 284 and 492.
    for (int c = 0; c < 4; ++c)
      edges[c + 1] = width * kColumnEdges[c] / kColumnScale;
    for (int c = 0; c < 5; ++c) {
      // A cell never ends left of its start or past the row's right edge.
      RECT cell{edges[c], r.top,
                edges[c + 1] > edges[c] ? edges[c + 1] : edges[c], r.bottom};
      if (cell.right > r.right)
        cell.right = r.right;
      DrawTextW(dc, texts[c], -1, &cell,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (c < 4) {
        // A vertical line follows each of the first four cells, and a line along the row's bottom
        // separates rows.
        MoveToEx(dc, edges[c + 1], r.top, nullptr);
        LineTo(dc, edges[c + 1], r.bottom);
      }
    }
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
    // Text and background colours are restored for the next row.
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldInk);
  }
  // Checked for every action, so a pure focus change draws only the rectangle.
  if (draw->itemState & ODS_FOCUS)
    DrawFocusRect(dc, &r);
}

void ChapterWindowHooksFill(UcfWindowHooks *hooks) {
  // A null table is ignored; only row 4's control slot is written.
  if (hooks)
    hooks->rowControl[4] = &ChapterControlHook;
}
