// Tray labels: beside a tray's name, the paper it holds, the paper type and
// the feed arrow, painted instead of the system's static text.
#include <algorithm>

#include "draw/draw_services.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "zwin/window.h"

namespace {

constexpr WORD kPageInit = 1010;        // ZVX_IDD_DIALOG_INIT
constexpr WORD kPaperSizeChoice = 2168;  // ZVX_IDC_OPTION_CHOICE_PAPERSIZE
constexpr WORD kPaperTypeChoice = 2170;  // ZVX_IDC_OPTION_CHOICE_PAPERMEDIA
constexpr WORD kTrayPaper = 10175;       // zdmTray1Paper + slot
constexpr WORD kTrayMedia = 10207;       // zdmTray1Media + slot
constexpr WORD kTrayOrient = 10143;      // zdmTrayOrient0 + slot
constexpr WORD kMachineTypeFeed = 235;
constexpr UINT kSeparatorText = 854;
constexpr int kSlotWithoutArrow = 29;
constexpr int kLabelOnly = 2;
constexpr int kPaperType = 0;
constexpr ULONGLONG kSlotValueUnknown = 0;

// A control of that id on any page of the context.
ControlRecord* AnyPageControl(SettingsContext* context, WORD controlId) {
  if (!context || !context->pages || !context->pages->rows) return nullptr;
  for (INT_PTR i = 0; i < context->pages->count; ++i)
    if (ControlRecord* c = PageFindControl(&context->pages->rows[i], controlId)) return c;
  return nullptr;
}

// A control's item row: bound, or still the model's item number on a page
// whose tables are not bound yet.
ItemRecord* ControlItem(SettingsContext* context, const ControlRecord* control) {
  if (!control || !control->itemNumber) return nullptr;
  if (control->itemNumber < 0x10000) return ItemFind(context, static_cast<WORD>(control->itemNumber));
  return control->item;
}

// The text of a slot's paper or paper type: the option its item shows, as
// the options page's tray list shows it. The slot item's own value map turns
// the stored value into the option; the choices of the options page (items
// 1548 and 1549) carry no map. A value no map row names (a slot item
// without a map passes the stored number through) shows nothing: a stored
// number taken as a string id would name an unrelated text ("Tray 2" for 3).
// Nor does 0, which the printer answers for a tray whose paper it did not
// name and which the map shows as "Unknown".
void SlotText(SettingsContext* context, WORD item, WCHAR* text, int size) {
  text[0] = 0;
  if (ItemGet(context, item, nullptr) == kSlotValueUnknown) return;
  ItemRecord* record = nullptr;
  const ULONGLONG option = ItemGetUi(context, item, &record);
  if (!option || !record || !record->mapBlock || !record->mapBlock->valueMap) return;
  const ValueMapRow* row = record->mapBlock->valueMap;
  while (row->shown != 0 && row->shown != option) ++row;
  if (row->shown == 0 || row->shown == kValueNotOffered) return;
  DrvLoadString(context, static_cast<UINT>(option), text, size, FALSE);
}

LONG Width(HDC dc, const WCHAR* text) {
  SIZE s{};
  MeasureText(dc, text, &s);
  return text[0] ? s.cx : 0;
}

}  // namespace

void TrayLabelTextOf(SettingsContext* context, PageRecord* page, ControlRecord* control, int traySlot, int mode,
                     TrayLabelText* text) {
  *text = TrayLabelText{};
  if (!control) return;
  // The label: the window's own text on the initial-settings dialog, else
  // the text of the control's value.
  if (page && page->pageId == kPageInit) {
    if (control->window) GetWindowTextW(control->window, text->label, kWorkTextChars);
  } else if (ItemRecord* record = ControlItem(context, control)) {
    UINT option = static_cast<UINT>(ItemValueReadUi(context, record));
    if (option) DrvLoadString(context, option, text->label, kWorkTextChars, FALSE);
  }
  // A slot from outside 0..31 names no tray items: the label alone.
  if (mode == kLabelOnly || traySlot < 0 || traySlot > 31 || !AnyPageControl(context, kPaperSizeChoice)) return;
  SlotText(context, static_cast<WORD>(kTrayPaper + traySlot), text->paper, kWorkTextChars);
  // A paper the printer did not name leaves the tray's name alone: no
  // separator, arrow or paper type stands after it with nothing to say.
  if (!text->paper[0]) return;
  WCHAR separator[16] = {};
  DrvLoadString(context, kSeparatorText, separator, 16, FALSE);
  size_t n = 0;
  while (text->label[n]) ++n;
  if (n > 0)
    for (size_t i = 0; separator[i] && n + 1 < kWorkTextChars; ++i) text->label[n++] = separator[i];
  text->label[n] = 0;
  if (traySlot == kSlotWithoutArrow) return;
  text->arrow = true;
  if (mode == kPaperType && AnyPageControl(context, kPaperTypeChoice))
    SlotText(context, static_cast<WORD>(kTrayMedia + traySlot), text->type, kWorkTextChars);
}

int PaintTrayLabel(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, int traySlot,
                   int mode) {
  HWND window = control ? control->window : nullptr;
  if (!window) return 0;
  if (message == WM_ERASEBKGND) {
    PostMessageW(window, WM_PAINT, 0, 0);
    return 1;
  }
  if (message != WM_PAINT) return 0;
  TrayLabelText text;
  TrayLabelTextOf(context, page, control, traySlot, mode, &text);
  PAINTSTRUCT ps;
  BeginPaint(window, &ps);
  HDC dc = GetPageDC(context, window);
  if (!dc) {
    EndPaint(window, &ps);
    return 1;
  }
  COLORREF ink = SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
  HGDIOBJ font = page && page->window ? reinterpret_cast<HGDIOBJ>(SendMessageW(page->window, WM_GETFONT, 0, 0))
                                      : nullptr;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  RECT r{};
  GetClientRect(window, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  COLORREF back = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SIZE cell{};
  MeasureText(dc, nullptr, &cell);
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  DrawTextW(dc, text.label, -1, &r, line);
  r.left += Width(dc, text.label);
  if (text.paper[0]) {
    WCHAR typeText[kWorkTextChars + 1] = {u'/'};
    for (int i = 0; text.type[i] && i + 1 < kWorkTextChars; ++i) typeText[i + 1] = text.type[i];
    LONG reserve = (text.arrow ? cell.cy : 0) + (text.type[0] ? Width(dc, typeText) : 0);
    LONG room = std::max<LONG>(0, r.right - r.left - reserve);
    LONG width = std::min(room, Width(dc, text.paper));
    RECT box{r.left, r.top, r.left + width, r.bottom};
    DrawTextW(dc, text.paper, -1, &box, line | DT_END_ELLIPSIS);
    r.left = box.right;
    if (text.arrow) {
      bool bit = ItemGet(context, static_cast<WORD>(kTrayOrient + traySlot), nullptr) != 0;
      bool feed = ItemGet(context, kMachineTypeFeed, nullptr) == 1;
      WORD arrow = feed ? (bit ? 6194 : 6193) : (bit ? 6193 : 6194);
      RECT at{r.left, r.top, r.left + cell.cy, r.bottom};
      DrvComposeBitmap(context, page, control, dc, &at, cell.cy / 2, (r.bottom - r.top) / 2, arrow, 0x50, 1);
      r.left += cell.cy;
      if (text.type[0]) DrawTextW(dc, typeText, -1, &r, line);
    }
  }
  SetBkColor(dc, back);
  if (oldFont) SelectObject(dc, oldFont);
  SetTextColor(dc, ink);
  ReleasePageDC(context, window, dc);
  EndPaint(window, &ps);
  return 1;
}

int PaintTrayLabelPaperType(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            int traySlot) {
  return PaintTrayLabel(context, page, control, message, traySlot, 0);
}

int PaintTrayLabelPaper(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                        int traySlot) {
  return PaintTrayLabel(context, page, control, message, traySlot, 1);
}

int PaintTrayLabelText(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       int traySlot) {
  return PaintTrayLabel(context, page, control, message, traySlot, 2);
}

INT_PTR TrayLabelControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                             WPARAM, LPARAM) {
  if (!page) return 0;
  if (!control && message == WM_ERASEBKGND) {
    // The first label of the table that the page shows, painted now.
    for (const TrayLabelRow* row = g_trayLabelRows; row->control; ++row) {
      ControlRecord* c = PageFindControl(page, row->control);
      if (c && c->window && IsWindowVisible(c->window)) return PaintTrayLabel(context, page, c, WM_PAINT, row->slot, 0);
    }
    return 0;
  }
  if (!control || !control->window || !IsWindowVisible(control->window)) return 0;
  int slot = TrayLabelSlot(control->controlId);
  return slot < 0 ? 0 : PaintTrayLabel(context, page, control, message, slot, 0);
}
