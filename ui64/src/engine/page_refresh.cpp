// Binding a context's records to its items once, the layout pass of a page
// and the refresh that brings every control in line with the settings.
#include "engine/engine_services.h"

#include "draw/draw_services.h"

#include <cstring>

#include "model/ui_tables.h"
#include "modules/chapter_table.h"
#include "services/path_ini.h"
#include "services/text_convert.h"
#include "settings/allowed_values.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_history.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/names.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "modules/ucf_modules.h"
#include "zwin/profile.h"
#include "settings/value_checks.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "glue/model_glue.h"
#include "subclass/subclass.h"
#include "zwin/controls.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/user.h"
#include "zwin/kernel.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

constexpr WORD kItemUiStart = 989;          // wdmUIStart
constexpr WORD kItemPresetNo = 37;          // zdmPresetNo
constexpr WORD kItemPresetName = 925;       // wdmPresetName
constexpr WORD kItemPresetComment = 926;    // wdmPresetComment
constexpr WORD kItemWatermarkOn = 60;       // zdmFuncSelectWaterMark
constexpr WORD kItemWatermarkKind = 117;    // zdmWmKind
constexpr WORD kItemWatermarkId = 118;      // zdmWmID
constexpr WORD kItemUseUserMacro = 176;     // zdmUseUserMacro
constexpr WORD kItemUserMacro = 179;        // zdmUserPrintMacro
constexpr WORD kItemUiModeChange = 36;      // zdmUIModeChange
constexpr WORD kItemUiModeChangeFlag = 712;
constexpr WORD kItemLogCode = 10003;        // zdmLogCode
constexpr WORD kItemChapterNum = 996;       // wdmChapterNum
constexpr WORD kItemCopies = 12;            // dmCopies
constexpr WORD kItemOrientation = 7;        // dmOrientation
constexpr WORD kItemCopyProtect = 79;       // zdmFuncSelectCopyProtect
constexpr ULONG_PTR kPresetFirstUi = 119;
constexpr ULONG_PTR kPresetLastUi = 134;
constexpr ULONG_PTR kNoPresetUi = 118;
constexpr WORD kPageMaintenance = 1007;
constexpr WORD kPageOption = 1011;
constexpr WORD kPageSavePreset = 1032;
constexpr DWORD kChangeGroupMask = 0x11F0000;
constexpr DWORD kFlagUpdateHidden = 0x80000000u;
constexpr DWORD kFlagNoStaleRefill = 0x4000000;
constexpr int kIndicatorSize = 20;

bool ItemChanged(const ItemRecord* row) { return row && (row->state & 0x3) != 0; }

bool ItemNumberChanged(SettingsContext* context, WORD item) { return ItemChanged(ItemFind(context, item)); }

void ClearItemMarks(SettingsContext* context) {
  if (!context->items || !context->items->rows) return;
  for (INT_PTR i = 0; i < context->items->count; ++i) context->items->rows[i].state &= ~static_cast<ULONG_PTR>(0x3);
}

void MarkAllItems(SettingsContext* context) {
  if (!context->items || !context->items->rows) return;
  for (INT_PTR i = 0; i < context->items->count; ++i) {
    ItemRecord& row = context->items->rows[i];
    row.state = (row.state & ~static_cast<ULONG_PTR>(0x3)) | 1;
  }
}

// The page's own control record whose window is `window`, or null.
ControlRecord* ControlOfWindow(PageRecord* page, HWND window) {
  for (WORD i = 0; page && i < page->controlCount; ++i)
    if (page->controls[i].window == window) return &page->controls[i];
  return nullptr;
}

// ---- Room of the pictures the model cannot describe -------------------------

constexpr WORD kKindPicture = 2;
constexpr WORD kKindIconPicture = 3;
constexpr WORD kKindStaticText = 1;
constexpr WORD kKindRadio = 41;
constexpr WORD kKindList = 47;
constexpr WORD kKindDropDown = 48;
constexpr WORD kPageInit = 1010;
constexpr WORD kItemTrayPaper = 10175;  // zdmTray1Paper + slot
constexpr ULONGLONG kTrayPaperUnknown = 0;  // a paper the printer did not name
constexpr WORD kStateHidden = 0x1;
// Hidden by the layout for the life of the page's window: no description
// shows it again.
constexpr WORD kStateLaidAway = 0x2;
constexpr LONG kFarBelow = 0x7FFFFFFF;
constexpr LONG kFarAbove = -0x7FFFFFFF - 1;

// A picture whose model gives it no option node has nothing to draw, now or
// later.
bool Undescribed(const ControlRecord& control) {
  return control.window && !control.optionNode &&
         (control.kind == kKindPicture || control.kind == kKindIconPicture);
}

// A text whose help names only such pictures is their caption: it captions
// nothing either.
bool CaptionsOnlyUndescribed(const PageRecord* page, const ControlRecord& control) {
  if (!control.window || control.kind != kKindStaticText || !control.textIds[0]) return false;
  int pictures = 0;
  for (WORD i = 0; i < page->controlCount; ++i) {
    const ControlRecord& other = page->controls[i];
    if (&other == &control || other.textIds[0] != control.textIds[0]) continue;
    if (!Undescribed(other)) return false;
    ++pictures;
  }
  return pictures > 0;
}

RECT ChildRect(HWND parent, HWND child) {
  RECT r = {};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool ClassIs(HWND window, const WCHAR* wanted) {
  WCHAR name[16] = {};
  GetClassNameW(window, name, 16);
  return lstrcmpiW(name, wanted) == 0;
}

bool IsGroupBoxWindow(HWND window) {
  static const WCHAR kButton[] = u"Button";
  return ClassIs(window, kButton) && (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

LRESULT ListRows(HWND window) {
  static const WCHAR kCombo[] = u"ComboBox";
  static const WCHAR kList[] = u"ListBox";
  if (ClassIs(window, kCombo)) return SendMessageW(window, CB_GETCOUNT, 0, 0);
  if (ClassIs(window, kList)) return SendMessageW(window, LB_GETCOUNT, 0, 0);
  return -1;
}

// A choice the model cannot describe would show an empty frame for the
// page's life: a radio button of no item and no description is never
// marked; an empty list whose description offers no options (a number), or
// an empty drop-down of no item and no description, never gets a row.
bool UndescribedChoice(const ControlRecord& control) {
  if (!control.window) return false;
  if (control.kind == kKindRadio) return !control.optionNode && !control.item;
  if (control.kind != kKindList && control.kind != kKindDropDown) return false;
  if (ListRows(control.window) != 0) return false;
  if (const ItemDescriptor* node = control.optionNode) {
    const WORD type = node->type & 0xFF;
    return !(node->type & MDL_TYPE_IDENTITY) && type != MDL_TYPE_PICK_ONE && type != MDL_TYPE_PICK_MANY;
  }
  return control.kind == kKindDropDown && !control.item;
}

// A text the model does not describe whose nearest control to the right on
// its row is such a choice captions it, and nothing else.
bool CaptionsUndescribedChoice(const PageRecord* page, const ControlRecord& control) {
  if (!control.window || control.kind != kKindStaticText || control.optionNode || control.item) return false;
  HWND parent = GetParent(control.window);
  const RECT text = ChildRect(parent, control.window);
  const LONG middle = (text.top + text.bottom) / 2;
  const ControlRecord* nearest = nullptr;
  LONG nearestLeft = kFarBelow;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // The page's controls are shown by the refresh after the layout: only
    // what the layout hid already is left out.
    const ControlRecord* other = ControlOfWindow(const_cast<PageRecord*>(page), child);
    if (child == control.window || (other && (other->state & kStateHidden)) || IsGroupBoxWindow(child)) continue;
    const RECT r = ChildRect(parent, child);
    if (r.left < text.right || r.top > middle || r.bottom <= middle || r.left >= nearestLeft) continue;
    nearestLeft = r.left;
    nearest = other;
  }
  return nearest && UndescribedChoice(*nearest);
}

// A tray label of the setup page names its slot's paper through the value
// map of the slot's paper item. A slot item the model database gives no map
// names no paper, nor does a slot that holds none the printer named (0, the
// map's "unknown", or a value no map row offers): the label would end in a
// lone arrow.
bool PaperlessTrayLabel(SettingsContext* context, const PageRecord* page, const ControlRecord& control) {
  if (!context || !control.window || page->pageId != kPageInit) return false;
  const int slot = TrayLabelSlot(control.controlId);
  if (slot < 0 || slot > 31) return false;
  ItemRecord* paper = ItemFind(context, static_cast<WORD>(kItemTrayPaper + slot));
  if (!paper || !paper->mapBlock || !paper->mapBlock->valueMap) return true;
  const ULONGLONG held = ItemValueRead(context, paper);
  return held == kTrayPaperUnknown || !ItemIsValueMapped(context, paper, held);
}

// The controls that show nothing a model could fill: hidden for the life of
// the page's window, whatever room they leave.
bool Unfillable(SettingsContext* context, const PageRecord* page, const ControlRecord& control) {
  return UndescribedChoice(control) || CaptionsUndescribedChoice(page, control) ||
         PaperlessTrayLabel(context, page, control);
}

// The controls whose room a layout may give back: shown by nothing.
bool Roomless(SettingsContext* context, const PageRecord* page, const ControlRecord* control) {
  return control && (Undescribed(*control) || CaptionsOnlyUndescribed(page, *control) ||
                     Unfillable(context, page, *control));
}

bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Inside one group box, each band of rows that only roomless controls fill
// is closed up: they are hidden for the window's life (and a roomless one
// reaching into the band from above with them), what lies below them in the
// box moves up by the band and the box shrinks by it. A band with nothing
// below it runs from the bottom of what stays above it to the bottom of its
// last control, so that the box ends as far below what stays as it did
// below its last row. A band that another control of the box reaches into,
// that cuts a roomless control or that would leave the box empty stays.
void CloseUpGroup(SettingsContext* context, PageRecord* page, HWND pageWindow, HWND group) {
  LONG from = kFarAbove;
  for (;;) {
    RECT box = ChildRect(pageWindow, group);
    if (box.right - box.left <= 1 || box.bottom - box.top <= 1) return;
    LONG top = kFarBelow;
    for (WORD i = 0; i < page->controlCount; ++i) {
      ControlRecord* control = &page->controls[i];
      if ((control->state & kStateHidden) || !Roomless(context, page, control)) continue;
      const RECT r = ChildRect(pageWindow, control->window);
      if (Within(r, box) && r.top >= from && r.top < top) top = r.top;
    }
    if (top == kFarBelow) return;
    LONG next = kFarBelow;
    bool reached = false;
    for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (child == group || Roomless(context, page, ControlOfWindow(page, child))) continue;
      const RECT r = ChildRect(pageWindow, child);
      if (!Within(r, box)) continue;
      if (r.top >= top) next = next < r.top ? next : r.top;
      else if (r.bottom > top) reached = true;
    }
    // The band holds its pictures whole: a picture beside other controls
    // shares their rows and keeps them.
    for (WORD i = 0; i < page->controlCount && !reached; ++i) {
      ControlRecord* control = &page->controls[i];
      if ((control->state & kStateHidden) || !Roomless(context, page, control)) continue;
      const RECT r = ChildRect(pageWindow, control->window);
      if (Within(r, box) && r.top >= top && r.top < next && r.bottom > next) reached = true;
    }
    LONG band = next - top;
    if (!reached && next == kFarBelow) {
      LONG last = kFarAbove, kept = kFarAbove;
      for (WORD i = 0; i < page->controlCount; ++i) {
        ControlRecord* control = &page->controls[i];
        if ((control->state & kStateHidden) || !Roomless(context, page, control)) continue;
        const RECT r = ChildRect(pageWindow, control->window);
        if (Within(r, box) && r.bottom > top && r.bottom > last) last = r.bottom;
      }
      for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == group || Roomless(context, page, ControlOfWindow(page, child))) continue;
        const RECT r = ChildRect(pageWindow, child);
        if (Within(r, box) && r.bottom > kept) kept = r.bottom;
      }
      band = kept == kFarAbove ? 0 : last - kept;
    }
    if (reached || band <= 0) {
      from = top + 1;
      continue;
    }
    for (WORD i = 0; i < page->controlCount; ++i) {
      ControlRecord* control = &page->controls[i];
      if ((control->state & kStateHidden) || !Roomless(context, page, control)) continue;
      const RECT r = ChildRect(pageWindow, control->window);
      // One that reaches into the band from above goes as well: it shows
      // nothing, and what moves up would lie under it.
      if (!Within(r, box) || r.bottom <= top || r.top >= next) continue;
      control->state |= kStateHidden | kStateLaidAway;
      ShowWindow(control->window, SW_HIDE);
    }
    for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (child == group) continue;
      const RECT r = ChildRect(pageWindow, child);
      if (Within(r, box) && r.top >= next)
        MoveWindow(child, r.left, r.top - band, r.right - r.left, r.bottom - r.top, TRUE);
    }
    MoveWindow(group, box.left, box.top, box.right - box.left, box.bottom - box.top - band, TRUE);
    from = top;
  }
}

void LayAway(ControlRecord* control) {
  control->state |= kStateHidden | kStateLaidAway;
  ShowWindow(control->window, SW_HIDE);
}

// A group box that lost its choices to the layout and holds nothing else
// but plain texts and pictures frames words about a choice it cannot offer:
// it goes with all it holds.
void LayAwayEmptiedGroups(PageRecord* page, HWND pageWindow) {
  for (WORD g = 0; g < page->controlCount; ++g) {
    ControlRecord* group = &page->controls[g];
    if (!group->window || (group->state & kStateHidden) || !IsGroupBoxWindow(group->window)) continue;
    const RECT box = ChildRect(pageWindow, group->window);
    bool emptied = false, holds = false;
    for (WORD i = 0; i < page->controlCount; ++i) {
      const ControlRecord& control = page->controls[i];
      if (&control == group || !control.window || !Within(ChildRect(pageWindow, control.window), box)) continue;
      if (control.state & kStateHidden) {
        emptied = emptied || UndescribedChoice(control);
        continue;
      }
      const bool plainText = control.kind == kKindStaticText && !control.optionNode && !control.item;
      if (!plainText && !Undescribed(control)) holds = true;
    }
    if (!emptied || holds) continue;
    for (WORD i = 0; i < page->controlCount; ++i) {
      ControlRecord* control = &page->controls[i];
      if (control != group && control->window && !(control->state & kStateHidden) &&
          Within(ChildRect(pageWindow, control->window), box))
        LayAway(control);
    }
    LayAway(group);
  }
}

// A group box frames no empty band where its pictures cannot be drawn or
// its choices and tray labels cannot be filled; such a choice, its caption
// and such a tray label are hidden wherever they stand.
void CloseUpRoomlessControls(SettingsContext* context, PageRecord* page, HWND pageWindow) {
  if (!page) return;
  // A page window is new from its template each time the page is shown in
  // a sheet: what an earlier window of the page laid away is laid out again,
  // by what the model holds now.
  for (WORD i = 0; i < page->controlCount; ++i) {
    ControlRecord* control = &page->controls[i];
    if (control->state & kStateLaidAway) control->state &= static_cast<WORD>(~(kStateHidden | kStateLaidAway));
  }
  for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsGroupBoxWindow(child)) CloseUpGroup(context, page, pageWindow, child);
  // Captions first: they are known by the choice beside them, still shown.
  for (int pass = 0; pass < 2; ++pass) {
    for (WORD i = 0; i < page->controlCount; ++i) {
      ControlRecord* control = &page->controls[i];
      if ((control->state & kStateHidden) || !control->window) continue;
      const bool caption = CaptionsUndescribedChoice(page, *control);
      if (pass == 0 ? !caption : !Unfillable(context, page, *control)) continue;
      LayAway(control);
    }
  }
  LayAwayEmptiedGroups(page, pageWindow);
}

// ---- Indicator icons ------------------------------------------------------

HWND FindIndicator(HWND pageWindow, const ControlRecord* control) {
  for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control) &&
        GetDlgCtrlID(child) != control->controlId) {
      return child;
    }
  }
  return nullptr;
}

void CreateIndicator(HWND pageWindow, ControlRecord* control) {
  if (!control->window || FindIndicator(pageWindow, control)) return;
  RECT rect = {};
  GetWindowRect(control->window, &rect);
  POINT corner[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  MapWindowPoints(nullptr, pageWindow, corner, 2);
  int x = corner[0].x - kIndicatorSize;
  int y = corner[1].y - corner[0].y <= kIndicatorSize ? corner[1].y - kIndicatorSize : corner[0].y;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // SS_NOTIFY: a static without it lets the mouse through to the page, and
  // the icon takes the click itself.
  HWND icon = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP | SS_NOTIFY,
                              x, y,
                              kIndicatorSize, kIndicatorSize, pageWindow, nullptr, nullptr, nullptr);
  if (!icon) return;
  SetWindowPos(icon, control->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  // The icon's own procedure draws the picture, shows the hand and explains
  // on a click; the plain static would show an empty frame.
  SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IndicatorWindowProc));
  InvalidateRect(icon, nullptr, TRUE);
}

void DestroyIndicator(HWND pageWindow, const ControlRecord* control) {
  if (HWND icon = FindIndicator(pageWindow, control)) DestroyWindow(icon);
}

// ---- Refresh helpers ------------------------------------------------------

// The preset selection falls back to "no preset" when a setting other than
// the preset's own texts changed while a preset was selected.
void PresetFallBack(SettingsContext* context, PageRecord* page) {
  if (page->pageId == kPageMaintenance) return;
  ItemRecord* preset = ItemFind(context, kItemPresetNo);
  if (!preset) return;
  const ULONGLONG ui = ItemValueReadUi(context, preset);
  if (ui < kPresetFirstUi || ui > kPresetLastUi) return;
  if (ItemGet(context, kItemUiModeChangeFlag, nullptr) != 0) return;
  if (ItemChanged(preset)) return;
  if (page->pageId == kPageOption && page->window && !(GetWindowLongPtrW(page->window, GWL_STYLE) & WS_CHILD)) return;
  if (page->pageId == kPageSavePreset) return;
  for (INT_PTR i = 0; i < context->items->count; ++i) {
    const ItemRecord& row = context->items->rows[i];
    if (!ItemChanged(&row)) continue;
    const ULONG_PTR item = row.itemNumber;
    if (item == kItemPresetName || item == kItemPresetComment || item == kItemUiModeChange || item == kItemLogCode ||
        item == kItemChapterNum) {
      continue;
    }
    ItemValueWriteUi(context, preset, kNoPresetUi);
    ReinitPresetControls(context);
    PresetApplyByIndex(context, -1);
    return;
  }
}

// 1 when only dmCopies (or nothing) changed.
bool OnlyCopiesChanged(SettingsContext* context) {
  for (INT_PTR i = 0; i < context->items->count; ++i) {
    const ItemRecord& row = context->items->rows[i];
    if ((row.state & 0x3) == 1 && row.itemNumber != kItemCopies) return false;
  }
  return true;
}

bool AnyOf(SettingsContext* context, const WORD* items, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (ItemNumberChanged(context, items[i])) return true;
  return false;
}

// A control whose own item did not change is still refreshed when an item
// it shows besides changed.
bool WatchedItemChanged(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  if (const WORD* data = GetControlKindData(control, 1)) {
    for (int w = 3; w <= 8; ++w)
      if (ItemNumberChanged(context, data[w])) return true;
  }
  if (const WORD* data = GetControlKindData(control, 8)) {
    if (ItemNumberChanged(context, kItemWatermarkOn)) return true;
    if (ItemGet(context, kItemWatermarkOn, nullptr)) {
      for (int w = 1; w <= 14; ++w)
        if (data[w] && ItemNumberChanged(context, data[w])) return true;
    }
  }
  if (ItemGet(context, kItemCopyProtect, nullptr)) {
    for (WORD item = 512; item <= 529; ++item)
      if (item != 521 && ItemNumberChanged(context, item)) return true;
  }
  static const WORD kFreeSize[] = {918, 919, 342, 343, 346, 347, 1167, 1168, 1163, 1164, 1165, 1166};
  static const WORD kPage4024[] = {604, 605, 606};
  static const WORD kPage4031[] = {10422};
  if ((page->pageId == 1017 || page->pageId == 1041) && AnyOf(context, kFreeSize, std::size(kFreeSize))) return true;
  if (page->pageId == 4024 && AnyOf(context, kPage4024, std::size(kPage4024))) return true;
  if (page->pageId == 4031 && AnyOf(context, kPage4031, std::size(kPage4031))) return true;
  return false;
}

// A shown control in a tab other than the selected one is hidden.
bool HiddenByTab(PageRecord* page, const ControlRecord* control) {
  for (WORD i = 0; i < page->controlCount; ++i) {
    ControlRecord& tab = page->controls[i];
    if (tab.kind != 104) continue;
    const WORD* data = GetControlKindData(&tab, 6);
    if (!data || !tab.window) return false;
    const LRESULT selected = SendMessageW(tab.window, TCM_GETCURSEL, 0, 0);
    // The tab list: a count of tabs, then per tab a count and its control ids.
    const WORD tabs = data[1];
    size_t at = 2;
    for (WORD t = 0; t < tabs; ++t) {
      const WORD n = data[at++];
      for (WORD k = 0; k < n; ++k, ++at)
        if (data[at] == control->controlId && t != selected) return true;
    }
    return false;
  }
  return false;
}

void MoveFocusOn(HWND had) {
  if (!had || IsWindowEnabled(had)) return;
  HWND parent = GetParent(had);
  if (!parent) return;
  HWND next = GetWindow(had, GW_HWNDNEXT);
  for (int pass = 0; pass < 2; ++pass) {
    for (; next; next = GetWindow(next, GW_HWNDNEXT)) {
      if (IsWindowEnabled(next) && IsWindowVisible(next)) {
        SetFocus(next);
        return;
      }
    }
    next = GetWindow(parent, GW_CHILD);
  }
}

}  // namespace

INT_PTR BindDialogTables(SettingsContext* context, PageRecord* page) {
  if (!context || !context->workArea || !context->pages || !context->pages->rows) return 0;
  ContextWorkArea* work = context->workArea;
  if (ItemRecord* start = ItemFind(context, kItemUiStart); start && ItemValueRead(context, start) == 0) {
    ItemValueWrite(context, start, 1);
    start->state &= ~static_cast<ULONG_PTR>(0x3);
  }
  if (!work->chapterList) {
    ChapterArrayEnsure(context);
    UcfNotifyModules(context, 12, nullptr);
  }
  PageRecord* probe = page ? page : &context->pages->rows[0];
  if (work->tablesBound) return probe->controlCount;
  for (WORD i = 0; i < probe->controlCount; ++i)
    if (probe->controls[i].optionNode) return probe->controlCount;
  FixupDialogTables(context);
  for (INT_PTR p = 0; p < context->pages->count; ++p) {
    PageRecord& row = context->pages->rows[p];
    for (WORD c = 0; c < row.controlCount; ++c) {
      ControlRecord& control = row.controls[c];
      control.item = ItemFindByIdentifier(context, control.identifier);
      WORD identifier = control.identifier;
      if (control.kind == 23 && control.linkedControl) {
        if (ControlRecord* linked = PageFindControl(&row, control.linkedControl)) identifier = linked->identifier;
      }
      control.optionNode = context->modelImage ? MdlGetKeywordDescriptor(context, identifier) : nullptr;
      if (control.textControlId == 0) control.textControlId = control.controlId;
    }
  }
  work->tablesBound = 1;
  MarkChangeGroups(context, 0);
  FreeSizeListLoadOnce(context);
  HMODULE resources = ResourceDllGet(context);
  work->handCursor = LoadCursorW(resources, MAKEINTRESOURCEW(8000));
  work->pressedHandCursor = LoadCursorW(resources, MAKEINTRESOURCEW(8001));
  work->savedCursor = nullptr;
  work->buttonFaceColour = GetSysColor(COLOR_BTNFACE);
  // The colour see-through pixels of the pictures show from now on; the
  // painters change it only for one drawing and put it back.
  work->backgroundColour = GetSysColor(COLOR_BTNFACE);
  if (!work->brushes[0]) work->brushes[0] = CreateSolidBrush(work->buttonFaceColour);
  if (!work->brushes[1]) work->brushes[1] = CreateSolidBrush(0xFFFFFF);
  ItemRecord* preset = ItemFind(context, kItemPresetNo);
  const ULONGLONG presetUi = preset ? ItemValueReadUi(context, preset) : 0;
  if (presetUi >= kPresetFirstUi && presetUi <= kPresetLastUi) {
    const int index = static_cast<int>(presetUi - kPresetFirstUi);
    const WCHAR* ini = UserIniPath(context);
    const WCHAR* section = PrinterNameGet(context);
    WCHAR key[64] = {};
    WCHAR* text = work->text;
    struct Field {
      int kind;
      WORD item;
    };
    for (Field field : {Field{1, kItemPresetName}, Field{2, kItemPresetComment}}) {
      ItemRecord* row = ItemFind(context, field.item);
      BYTE* target = row ? ItemValuePtr(context, row) : nullptr;
      if (!target || !ini || !section) continue;
      PresetKeyFormat(key, index, field.kind);
      text[0] = 0;
      GetPrivateProfileStringW(section, key, u"", text, kWorkTextChars, ini);
      // The ANSI field sizes: 37 bytes for the name, 513 for the comment.
      WideToAnsi(reinterpret_cast<char*>(target), text, field.item == kItemPresetName ? 37 : 513);
    }
  }
  {
    // A watermark kind 1 to 3 keeps its selection only while the function is
    // on and the stamp exists; otherwise function and selection go back to 0.
    const bool on = ItemGet(context, kItemWatermarkOn, nullptr) != 0;
    const ULONGLONG id = ItemGet(context, kItemWatermarkId, nullptr);
    const ULONGLONG kind = ItemGet(context, kItemWatermarkKind, nullptr);
    if (kind >= 1 && kind <= 3) {
      if (on && id < static_cast<ULONGLONG>(StampCountGet(context))) {
        StampLoadByIndex(context, static_cast<int>(id));
        ItemSet(context, kItemWatermarkId, id);
      } else {
        ItemSet(context, kItemWatermarkOn, 0);
        ItemSet(context, kItemWatermarkId, 0);
      }
    }
  }
  if (ItemGet(context, kItemUseUserMacro, nullptr) == 1) {
    const ULONGLONG macro = ItemGet(context, kItemUserMacro, nullptr);
    // Entries start at 32: a smaller value names no entry.
    if (macro >= 32) QualityApplyByIndex(context, static_cast<int>(macro - 32));
  }
  work->settingsChanged = 0;
  ClearItemMarks(context);
  DevmodeHistoryPush(context);
  return 1;
}

void RefreshPage(SettingsContext* context, PageRecord* page, int full) {
  if (!context || !context->workArea || !page || !page->window || !context->items) return;
  ContextWorkArea* work = context->workArea;
  if (work->layoutPending || work->refreshGuard) return;
  work->refreshGuard = 1;
  HWND hadFocus = GetFocus();
  PresetFallBack(context, page);
  bool refreshAll = work->settingsChanged != 0;
  work->settingsChanged = 0;
  if (refreshAll && OnlyCopiesChanged(context)) refreshAll = false;
  if (ItemNumberChanged(context, kItemOrientation)) ReinitNupDuplexControls(context);
  if (full) MarkAllItems(context);
  const DmStateFlags& state = reinterpret_cast<DriverDevmode*>(context->itemAreas)->state;
  for (WORD i = 0; i < page->controlCount; ++i) {
    ControlRecord* control = &page->controls[i];
    if (!control->window) control->window = GetDlgItem(page->window, control->controlId);
    if (!control->window) continue;
    const bool shownBefore = (control->state & 0x3) == 0;
    if ((full || refreshAll) && control->kind == 50 && shownBefore) InvalidateRect(control->window, nullptr, FALSE);
    const DWORD shared = work->pendingRefresh & control->flags & kChangeGroupMask;
    if (shared) {
      InitControl(context, page, control);
      work->pendingRefresh &= ~shared;
    } else if ((IsControlDisabledStale(context, page, control) || IsControlHiddenStale(context, control))) {
      if (control->kind >= 42 && control->kind <= 49 && !(control->flags & kFlagNoStaleRefill) &&
          !(control->lockBits & 0x2)) {
        InitControl(context, page, control);
      }
    } else if (!full && !(control->item && ItemChanged(control->item)) &&
               !WatchedItemChanged(context, page, control) && control->controlId != 2406) {
      RECT update = {};
      if (!GetUpdateRect(control->window, &update, FALSE)) continue;
    }
    control->lockBits &= ~0x2u;
    WORD hidden = control->state & 0x3;
    if (control->optionNode && !(control->state & kStateLaidAway)) {
      hidden = GetControlHiddenState(context, control->optionNode, control->controlId) ? 1 : 0;
    }
    if (!hidden && HiddenByTab(page, control)) hidden = 1;
    if (work->forcedOptions && page->pageId == kPageOption && control->controlId == 2) hidden = 1;
    WORD disabled = hidden ? 1 : (GetControlDisabledState(context, page, control) ? 1 : 0);
    control->state = static_cast<WORD>((control->state & ~0xF) | hidden | (disabled << 2));
    const bool windowEnabled = IsWindowEnabled(control->window) != 0;
    const bool locked = IsControlLocked(context, control) != 0;
    if (windowEnabled == (disabled != 0)) {
      if (!(control->controlId == 2164 && disabled)) EnableWindow(control->window, disabled ? FALSE : TRUE);
      if (control->kind == 23)
        EnableScrollBar(control->window, SB_CTL, disabled ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
      if (control->kind == 50 || control->kind == 47) InvalidateRect(control->window, nullptr, TRUE);
      if (!hidden && (control->textIds[2] || control->lockWord)) {
        const BYTE generation = state.osGeneration;
        if ((generation == 1 || generation == 2) && state.noPermission == 1 && state.defaultSettings == 1) {
          control->textIds[2] = 0;
          control->lockWord = 0;
          control->lockItem = 0;
        } else if ((disabled && (control->textIds[2] || (control->lockBits & 1))) || locked) {
          CreateIndicator(page->window, control);
        } else {
          DestroyIndicator(page->window, control);
        }
      }
    } else {
      if (locked) CreateIndicator(page->window, control);
      if (!disabled || (!control->textIds[2] && !(control->lockBits & 1))) {
        if (!locked) DestroyIndicator(page->window, control);
      }
    }
    if ((IsWindowVisible(control->window) != 0) == (hidden != 0)) ShowWindow(control->window, hidden ? SW_HIDE : SW_SHOW);
    if ((!hidden || (control->flags & kFlagUpdateHidden)) && (control->kind != 23 || !disabled))
      UpdateControl(context, page, control);
  }
  ClearItemMarks(context);
  for (HWND child = GetWindow(page->window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    auto* owner = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(child, GWLP_USERDATA));
    if (!owner || owner < page->controls || owner >= page->controls + page->controlCount) continue;
    if (owner->window != child) InvalidateRect(child, nullptr, FALSE);
  }
  MoveFocusOn(hadFocus);
  work->refreshGuard = 0;
}

void ScalePageLayout(SettingsContext* context, HWND pageWindow) {
  if (!context || !context->workArea || !pageWindow) return;
  PageRecord* page = PageFindByWindow(context, pageWindow);
  RECT client = {};
  GetClientRect(pageWindow, &client);
  const int width = client.right - client.left - 3;
  const int height = client.bottom - client.top - 3;
  int extentX = width, extentY = height;
  for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r = {};
    GetWindowRect(child, &r);
    POINT corner[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, pageWindow, corner, 2);
    if (corner[1].x > extentX) extentX = corner[1].x;
    if (corner[1].y > extentY) extentY = corner[1].y;
  }
  // An empty client area has nothing to scale into.
  if (width > 0 && height > 0 && (extentX > width || extentY > height)) {
    for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT r = {};
      GetWindowRect(child, &r);
      POINT corner[2] = {{r.left, r.top}, {r.right, r.bottom}};
      MapWindowPoints(nullptr, pageWindow, corner, 2);
      const int left = MulDiv(corner[0].x, width, extentX), right = MulDiv(corner[1].x, width, extentX);
      const int top = MulDiv(corner[0].y, height, extentY), bottom = MulDiv(corner[1].y, height, extentY);
      MoveWindow(child, left, top, right - left, bottom - top, TRUE);
    }
  }
  // After the scaling, so that a second pass finds the same rows.
  CloseUpRoomlessControls(context, page, pageWindow);
  for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!ControlOfWindow(page, child)) ShowWindow(child, SW_SHOW);
  }
  EnableWindow(pageWindow, TRUE);
  context->workArea->layoutPending = 0;
  ClearItemMarks(context);
  RefreshPage(context, page, 1);
}
