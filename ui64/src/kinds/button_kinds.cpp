// Check boxes (22), radio buttons (41), the owner-drawn buttons (21, 24),
// static texts, pictures (2, 3), the tab control (104) and the settings
// tree (105).
#include <cstring>

#include "draw/draw_services.h"
#include "kinds/control_kinds.h"
#include "kinds/value_format.h"
#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "model/ui_tables.h"
#include "modules/ucf_modules.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "zwin/commctrl.h"
#include "zwin/controls.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Caption id for a button listed without a caption. ButtonOnInit keeps it only for owner-drawn
// buttons, and for those CaptionText then yields an empty string.
constexpr WORD kNoCaption = 0xFFFF;
// Passed as the last argument of DrvComposeBitmap for the caption-pair square, where the plain
// button's icons pass 1.
constexpr DWORD kIconSquareMode = 0x51;  // an option icon in the square of a two-caption button

// State that StaticTextOnUpdate shares with TakeOptionText through ForEachVisibleOption: the
// context and value to format, the output buffer, and whether any option produced a text.
struct StaticWalk {
  SettingsContext* context;
  LONG value;
  WCHAR* shown;  // the last visible option with a text wins
  bool any;
};

// Loads the option's string as a format and formats the control's value into shown, overwriting
// what an earlier option wrote. It returns 1 for every option, never the 0 that the single-icon
// walker returns after its match.
int TakeOptionText(WORD option, void* data) {
  auto* w = static_cast<StaticWalk*>(data);
  WCHAR format[kWorkTextChars] = {};
  // format starts zeroed, so an option whose string loads empty is skipped and leaves any false.
  DrvLoadString(w->context, option, format, kWorkTextChars, TRUE);
  if (format[0]) {
    FormatOneValue(w->shown, kWorkTextChars, format, w->value);
    w->any = true;
  }
  return 1;
}

// Model names are ASCII.
void WidenName(const char* name, WCHAR* out, int size) {
  int n = 0;
  // Copies at most size-1 characters and always terminates; a null name gives an empty string.
  // Each byte is zero-extended through unsigned char, so with size 16 a 20-character name keeps
  // its first 15.
  for (; name && name[n] && n < size - 1; ++n) out[n] = static_cast<unsigned char>(name[n]);
  out[n] = 0;
}

// The caption of an unlisted, listed or captionless button.
void CaptionText(SettingsContext* context, WORD id, bool listed, WCHAR* out) {
  // An unlisted button gets "...", a listed one with kNoCaption gets an empty string, and any
  // other id gets its loaded string.
  out[0] = 0;
  if (!listed) lstrcpynW(out, u"...", kWorkTextChars);
  else if (id != kNoCaption) DrvLoadString(context, id, out, kWorkTextChars, TRUE);
}

}  // namespace

// ---- Check box and radio button -------------------------------------------------------

INT_PTR CheckBoxOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  // A value of 2 shows the indeterminate state.
  SendMessageW(control->window, BM_SETCHECK, static_cast<WPARAM>(ControlUi(context, control)), 0);
  return 0;
}

INT_PTR CheckBoxOnCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  LRESULT checked = SendMessageW(control->window, BM_GETCHECK, 0, 0);
  ULONGLONG value = ControlUi(context, control);
  // Only a mismatch between the button and the stored value is written back: unchecked with value
  // 1 stores 0, checked with value 0 stores 1. An indeterminate value 2 matches neither test.
  // Returns 1 only when a value was set.
  if ((checked == BST_UNCHECKED && value == 1) || (checked == BST_CHECKED && value == 0)) {
    SetControlValue(context, page, control, value ? 0 : 1);
    return 1;
  }
  return 0;
}

INT_PTR CheckBoxOnClick(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item) return 0;
  // The logical negation: 2 (indeterminate) stores 0.
  SetControlValue(context, page, control, ControlUi(context, control) ? 0 : 1);
  return 1;
}

INT_PTR RadioOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  // The low 16 bits of the value hold the chosen radio's control id; value 0x00010105 checks the
  // button whose controlId is 0x0105.
  bool on = (ControlUi(context, control) & 0xFFFF) == control->controlId;
  SendMessageW(control->window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  return 0;
}

INT_PTR RadioOnCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  bool checked = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  bool isValue = (ControlUi(context, control) & 0xFFFF) == control->controlId;
  // Writes only when the button state and the stored choice disagree; either way the stored value
  // becomes this button's id.
  if (checked != isValue) {
    SetControlValue(context, page, control, control->controlId);
    return 1;
  }
  return 0;
}

INT_PTR RadioOnClick(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item) return 0;
  // Stored even when it is the value: the rules run again.
  SetControlValue(context, page, control, control->controlId);
  return 1;
}

// ---- Static texts --------------------------------------------------------------------

INT_PTR StaticTextOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->window || !control->optionNode || !control->optionNode->values) return 0;
  WCHAR text[kWorkTextChars] = {};
  // Without an item, the value 0 is formatted.
  LONG value = control->item ? static_cast<LONG>(ControlUi(context, control)) : 0;
  StaticWalk walk{context, value, text, false};
  // With several visible options, the text from the last one whose string is not empty is shown.
  ForEachVisibleOption(context, control, TakeOptionText, &walk);
  if (walk.any) SetWindowTextW(control->window, text);
  return 0;
}

// ---- Owner-drawn buttons --------------------------------------------------------------

INT_PTR ButtonOnInit(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->window) return 0;
  // An id of 0 leaves the window text as it is; ClearControlTextId runs whether or not a caption
  // was set.
  WORD id = LookupControlTextId(context, control->controlId);
  // A button listed without a caption shows its options' icons, which only
  // an owner-drawn button draws; a plain push button keeps its template's
  // caption rather than going blank.
  const bool ownerDrawn = (GetWindowLongW(control->window, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW;
  // For example, a plain push button given kNoCaption gets id 0 and keeps its text, while an
  // owner-drawn one gets CaptionText's empty string.
  if (id == kNoCaption && !ownerDrawn) id = 0;
  if (id) {
    WCHAR text[kWorkTextChars];
    CaptionText(context, id, true, text);
    SetWindowTextW(control->window, text);
  }
  ClearControlTextId(context);
  return 1;
}

INT_PTR ButtonOnInitCaptionPair(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM,
                                LPARAM) {
  // Words 1 and 2 of the kind-9 block are the two captions' string ids; the window text joins them
  // with one space, and text has room for both full buffers, the space and the terminator.
  const WORD* block = KindBlock(control, 9);
  if (!block || !control->window) return 0;
  WCHAR first[kWorkTextChars] = {}, second[kWorkTextChars] = {};
  DrvLoadString(context, block[1], first, kWorkTextChars, TRUE);
  DrvLoadString(context, block[2], second, kWorkTextChars, TRUE);
  WCHAR text[kWorkTextChars * 2 + 2] = {};
  int n = 0;
  for (const WCHAR* p = first; *p; ++p) text[n++] = *p;
  text[n++] = u' ';
  for (const WCHAR* p = second; *p; ++p) text[n++] = *p;
  text[n] = 0;
  SetWindowTextW(control->window, text);
  return 0;
}

INT_PTR ButtonOnCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->optionNode) return 0;
  // When ShowAndResolveConflict returns 0, the conflict goes to the dialog with the control's
  // action; either way the command counts as handled.
  if (ShowAndResolveConflict(context, page, control->optionNode) == 0)
    ResolveConflictByDialog(context, page, control->optionNode, control->action);
  return 1;
}

INT_PTR ButtonOnMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM,
                        LPARAM lParam) {
  // lParam carries the MEASUREITEMSTRUCT or DRAWITEMSTRUCT, so without it nothing is handled.
  if (!control || !control->window || !lParam) return 0;
  if (message == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    RECT r{};
    GetClientRect(control->window, &r);
    // The item takes the button's client size, so the owner-drawn face fills the window.
    mis->itemWidth = static_cast<UINT>(r.right - r.left);
    mis->itemHeight = static_cast<UINT>(r.bottom - r.top);
    return 1;
  }
  if (message != WM_DRAWITEM) return 0;
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // Skips draw notices meant for other owner-drawn windows and any action other than a full draw,
  // a selection or a focus change.
  if (dis->hwndItem != control->window || !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return 0;
  int focus = (dis->itemAction & ODA_FOCUS) || (dis->itemState & ODS_FOCUS);
  int pressed = (dis->itemState & ODS_SELECTED) != 0;
  RECT r = dis->rcItem;
  HWND dialog = page ? page->window : nullptr;
  // height also sets the width of the left square that holds the icons; the captions start that
  // far in.
  LONG height = r.bottom - r.top;
  if (const WORD* block = KindBlock(control, 9)) {
    DrawButtonFace(context, dialog, control, nullptr, dis->hDC, &r, 0, pressed, focus);
    // The captions' box lies right of the square and is inset 8 pixels from the top, right and
    // bottom.
    RECT text{r.left + height, r.top + 8, r.right - 8, r.bottom - 8};
    WCHAR first[kWorkTextChars] = {}, second[kWorkTextChars] = {};
    DrvLoadString(context, block[1], first, kWorkTextChars, TRUE);
    DrvLoadString(context, block[2], second, kWorkTextChars, TRUE);
    SetBkMode(dis->hDC, TRANSPARENT);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control->window, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dis->hDC, font) : nullptr;
    const COLORREF oldText = GetTextColor(dis->hDC);
    const bool enabled = IsWindowEnabled(control->window) != 0;
    DWORD separator = 0;
    // Words 3 and 4 of the block are read as one 32-bit value with memcpy; when it is non-zero, a
    // line is drawn between the captions.
    std::memcpy(&separator, block + 3, sizeof separator);
    // Both captions and the line; a disabled button draws them engraved: a
    // white copy one pixel down and right under the grey one.
    RECT firstBox = text;
    // DT_CALCRECT measures the first caption's wrapped height without drawing it. The second
    // caption starts 7 pixels lower and the line sits 4 above it: a 13-pixel caption at top 10
    // puts the second at 30 and the line at 26.
    const int firstHeight = DrawTextW(dis->hDC, first, -1, &firstBox, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const LONG secondTop = text.top + firstHeight + 7;
    auto captions = [&](LONG dx, COLORREF colour) {
      SetTextColor(dis->hDC, colour);
      RECT a{text.left + dx, text.top + dx, text.right + dx, text.bottom + dx};
      DrawTextW(dis->hDC, first, -1, &a, DT_WORDBREAK | DT_NOPREFIX);
      RECT b{text.left + dx, secondTop + dx, text.right + dx, text.bottom + dx};
      DrawTextW(dis->hDC, second, -1, &b, DT_WORDBREAK | DT_NOPREFIX);
    };
    // The white copy is drawn first, so the grey one lands over it, one pixel up and left.
    if (!enabled) captions(1, RGB(255, 255, 255));
    captions(0, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (separator) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      HGDIOBJ oldPen = pen ? SelectObject(dis->hDC, pen) : nullptr;
      MoveToEx(dis->hDC, text.left, secondTop - 4, nullptr);
      LineTo(dis->hDC, text.right, secondTop - 4);
      if (pen) {
        SelectObject(dis->hDC, oldPen);
        DeleteObject(pen);
      }
    }
    // Puts back the text colour and font selected before drawing, leaving the DC as it was
    // received.
    SetTextColor(dis->hDC, oldText);
    if (oldFont) SelectObject(dis->hDC, oldFont);
    // The option icons, centred in the square at the button's left.
    struct SquareWalk {
      SettingsContext* context;
      PageRecord* page;
      ControlRecord* control;
      HDC dc;
      RECT square;
    } walk{context, page, control, dis->hDC, RECT{r.left, r.top, r.left + height, r.bottom}};
    ForEachVisibleOption(
        context, control,
        [](WORD option, void* data) {
          auto* w = static_cast<SquareWalk*>(data);
          const LONG side = w->square.bottom - w->square.top;
          // Every visible option is composed into the same square, centred at half its side both
          // ways; a 40-pixel-high button centres at 20,20 inside it.
          DrvComposeBitmap(w->context, w->page, w->control, w->dc, &w->square, side / 2, side / 2, option,
                           kLayoutCentreX | kLayoutCentreY, kIconSquareMode);
          return 1;
        },
        &walk);
  } else {
    WORD id = LookupControlTextId(context, control->controlId);
    // DrawButtonFace's return is the caption width used below to place the icons left of the
    // caption.
    int captionWidth = DrawButtonFace(context, dialog, control, control->window, dis->hDC, &r, 0, pressed, focus);
    ClearControlTextId(context);
    WCHAR caption[kWorkTextChars];
    // An id of 0 counts as unlisted, so the caption becomes "..."; only kNoCaption or an empty
    // loaded string leaves it blank.
    CaptionText(context, id, id != 0, caption);
    struct IconWalk {
      SettingsContext* context;
      PageRecord* page;
      ControlRecord* control;
      const DRAWITEMSTRUCT* dis;
      int x;
    } walk{context, page, control, dis, 0};
    LONG centre = (r.left + r.right) / 2;
    // With a caption, the icons start one height left of the caption's left edge; without one,
    // they are centred. With r from 0 to 200, captionWidth 80 and height 24, x is 100-40-24=36, or
    // 100-12=88 without a caption.
    walk.x = caption[0] ? static_cast<int>(centre - captionWidth / 2 - height) : static_cast<int>(centre - height / 2);
    ForEachVisibleOption(
        context, control,
        [](WORD option, void* data) {
          auto* w = static_cast<IconWalk*>(data);
          // Each option is drawn at the same x, 2 pixels into rcItem.
          DrvComposeBitmap(w->context, w->page, w->control, w->dis->hDC, &w->dis->rcItem, w->x, 2, option, 0, 1);
          return 1;
        },
        &walk);
  }
  return 1;
}

LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages reach ControlSubclassProc only when the window has user data set; otherwise they get
  // 0 without default processing.
  if (GetWindowLongPtrW(window, GWLP_USERDATA)) return ControlSubclassProc(window, message, wParam, lParam);
  return 0;
}

int ButtonStepValues(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  const WORD* block = KindBlock(control, 5);
  if (!block) return 1;
  // Word 1 of the kind-5 block is the row count, and the row pointer is copied from word 4 onward;
  // a null pointer skips every row.
  WORD count = block[1];
  // The rows follow behind a pointer: {control id, signed step} pairs.
  const WORD* rows = nullptr;
  std::memcpy(&rows, block + 4, sizeof rows);
  for (WORD i = 0; rows && i < count; ++i) {
    ControlRecord* target = PageFindControl(page, rows[2 * i]);
    NumericRecordView record{};
    if (!target || !target->item || !ReadNumericRecord(target, &record)) continue;
    // The step is read as signed, so 0xFFFF steps by -1. The result is clamped to the target's
    // range: a value of 9 stepped by 5 with maximum 10 stores 10. Targets without an item or a
    // numeric record are skipped.
    LONG value = static_cast<LONG>(ControlUi(context, target)) + static_cast<SHORT>(rows[2 * i + 1]);
    if (value < record.minimum) value = record.minimum;
    if (value > record.maximum) value = record.maximum;
    SetControlUi(context, target, static_cast<ULONGLONG>(static_cast<LONGLONG>(value)));
  }
  return 1;
}

// ---- Pictures --------------------------------------------------------------------------

INT_PTR PictureOnUpdate(SettingsContext*, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  // Invalidates and erases the whole window, so the picture is drawn again on its next paint.
  if (control && control->window) InvalidateRect(control->window, nullptr, TRUE);
  return 0;
}

INT_PTR IconPictureOnUpdate(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM,
                            LPARAM) {
  if (!control || !control->window || !control->optionNode) return 0;
  // single is set for a pick-one node not linked to another control, and then only the option
  // equal to the value is drawn; otherwise every visible option is drawn.
  bool single = MdlBaseType(control->optionNode->type) == MDL_TYPE_PICK_ONE && !control->linkedControl;
  struct Walk {
    SettingsContext* context;
    PageRecord* page;
    ControlRecord* control;
    bool single;
    ULONGLONG value;
  } walk{context, page, control, single, control->item ? ControlUi(context, control) : 0};
  ForEachVisibleOption(
      context, control,
      [](WORD option, void* data) {
        auto* w = static_cast<Walk*>(data);
        // In single mode the walker returns 0 after drawing the chosen option, where every other
        // option returns 1.
        if (w->single && option != w->value) return 1;
        DrawIllustrationIconOnWindow(w->context, w->control->window, option);
        return w->single ? 0 : 1;
      },
      &walk);
  return 0;
}

// ---- Tab control and settings tree ---------------------------------------------------

int ShowTabControls(PageRecord* page, ControlRecord* control, int tab) {
  // Each tab's row in the kind-6 block is a title id, a control count, then that many control ids;
  // rows differ in length, so the next row is 2+count words on.
  const WORD* block = KindBlock(control, 6);
  if (!block || !page) return 0;
  WORD tabs = block[1];
  const WORD* row = block + 2;
  int shown = 0;
  // The first pass hides the other tabs' controls and the second shows the chosen tab's, so a
  // control listed on both ends up shown. With rows of 3 and 2 ids and tab 1, three are hidden,
  // two shown, and 2 is returned.
  for (int pass = 0; pass < 2; ++pass) {
    const WORD* r = row;
    for (WORD t = 0; t < tabs; ++t) {
      WORD count = r[1];
      bool chosen = t == tab;
      if ((pass == 0 && !chosen) || (pass == 1 && chosen)) {
        for (WORD k = 0; k < count; ++k) {
          ControlRecord* c = PageFindControl(page, r[2 + k]);
          if (c && c->window) ShowWindow(c->window, chosen ? SW_SHOW : SW_HIDE);
          // Counts each of the chosen tab's ids, even when PageFindControl finds no control for
          // it.
          if (chosen) ++shown;
        }
      }
      r += 2 + count;
    }
  }
  return shown;
}

INT_PTR TabOnInit(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  const WORD* block = KindBlock(control, 6);
  if (!block || !control->window) return 0;
  const WORD* r = block + 2;
  for (WORD t = 0; t < block[1]; ++t) {
    WCHAR title[kWorkTextChars] = {};
    // Each tab's title comes from word 0 of its row; TCM_INSERTITEMW puts the tab at index t, in
    // block order.
    DrvLoadString(context, r[0], title, kWorkTextChars, TRUE);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.lParam = reinterpret_cast<LPARAM>(context);
    SendMessageW(control->window, TCM_INSERTITEMW, t, reinterpret_cast<LPARAM>(&item));
    r += 2 + r[1];
  }
  // Starts with the first tab's controls shown and all others hidden.
  ShowTabControls(page, control, 0);
  return 0;
}

INT_PTR TabOnMessage(SettingsContext*, PageRecord* page, ControlRecord* control, UINT message, WPARAM,
                     LPARAM lParam) {
  if (!control || message != WM_NOTIFY || !lParam) return 0;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->hwndFrom != control->window || header->code != TCN_SELCHANGE) return 0;
  // On TCN_SELCHANGE, TCM_GETCURSEL already gives the newly chosen index.
  ShowTabControls(page, control, static_cast<int>(SendMessageW(control->window, TCM_GETCURSEL, 0, 0)));
  return 0;
}

INT_PTR SettingsTreeOnInit(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->window || !context->pages) return 0;
  // The tree is emptied first, so running init again does not repeat the pages.
  SendMessageW(control->window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // One work-area buffer is refilled for every node; the tree view copies the text during
  // insertion, so reusing it is fine.
  WCHAR* text = context->workArea->text;
  for (INT_PTR p = 0; p < context->pages->count; ++p) {
    PageRecord* page = &context->pages->rows[p];
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    WidenName(page->name, text, kWorkTextChars);
    insert.item.pszText = text;
    auto parent = reinterpret_cast<HTREEITEM>(SendMessageW(control->window, TVM_INSERTITEMW, 0,
                                                           reinterpret_cast<LPARAM>(&insert)));
    for (WORD c = 0; c < page->controlCount; ++c) {
      ControlRecord* row = &page->controls[c];
      const IdentifierRecord* identifier = IdentifierFind(row->identifier);
      if (identifier && identifier->name) {
        // 16 characters are kept free for the value suffix written by FormatOneValue.
        WidenName(identifier->name, text, kWorkTextChars - 16);
        WCHAR number[16];
        FormatOneValue(number, 16, u"：%d", static_cast<LONG>(ControlUi(context, row)));
        lstrcatW(text, number);
      } else {
        // Controls with no identifier name are shown as "none".
        lstrcpynW(text, u"none", kWorkTextChars);
      }
      TVINSERTSTRUCTW child{};
      child.hParent = parent;
      child.hInsertAfter = TVI_LAST;
      child.item.mask = TVIF_TEXT;
      child.item.pszText = text;
      SendMessageW(control->window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&child));
    }
  }
  return 0;
}

// Handles no message and always returns 0.
INT_PTR SettingsTreeOnMessage(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
