// ControlSubclassProc: the common behaviour of the table-driven controls.
// The modules' control hooks see every message first; then hand cursors,
// picture clicks, the stepping buttons' auto-repeat, arrow keys on numeric
// edits, the edits' character filters and the painting of pictures and
// custom-drawn sliders.
#include "draw/draw_services.h"
#include "kinds/control_kinds.h"
#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "model/ui_tables.h"
#include "settings/settings_hooks.h"
#include "modules/ucf_modules.h"
#include "services/text_convert.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "subclass/subclass.h"
#include "zwin/controls.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/dialogs.h"
#include "zwin/sheets.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Timer id 2, set on the button's own window; the repeat loop takes only WM_TIMER messages with
// this id and this window, so any other timer of the window is still dispatched.
constexpr UINT_PTR kRepeatTimer = 2;
// Number of 100 ms ticks skipped before repeating. The press steps once at once; ticks 1 to 3
// count the delay down to 0, and tick 4 (about 400 ms in) gives the second step.
constexpr int kRepeatDelayTicks = 3;
// Event number that StepNumber passes to SendControlEvent with the new value.
constexpr UINT kEventNumberKey = 55;
// When this flag is set, a kind 63 control skips StepNumber, and its arrow keys go to the saved
// procedure.
constexpr DWORD kFlagNoArrowKeys = 0x200000u;
// Marks a length item: the step comes from ItemLengthFromDisplay and the range may come from
// FreeSizeControlRange.
constexpr DWORD kFlagLength = 0x80000000u;

// Bits 0 and 1 of state; either one hides the control, so a state of 2 counts as hidden.
bool Hidden(const ControlRecord* c) { return (c->state & 3) != 0; }
// Bits 2 and 3 of state (mask 0xC); a state of 4 is disabled but not hidden.
bool Disabled(const ControlRecord* c) { return (c->state & 0xC) != 0; }
// Only these controls get the auto-repeat loop and the space-bar start and stop.
bool Stepping(const ControlRecord* c) { return c->kind == 21 && KindBlock(c, 5); }

// Every unhandled message ends here: the procedure saved at subclassing, or the default procedure
// when none was saved.
LRESULT PassOn(const ControlRecord* control, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!control->savedWindowProc) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(reinterpret_cast<WNDPROC>(control->savedWindowProc), window, message, wParam, lParam);
}

// The context lives in the DWLP_USER slot of the parent dialog; with no parent this returns null,
// and ControlSubclassProc then only passes messages on.
SettingsContext* ContextOf(HWND window) {
  HWND parent = GetParent(window);
  return parent ? reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(parent, DWLP_USER)) : nullptr;
}

// Returns early while the hand or pressed hand is up, so savedCursor keeps the cursor from before
// the hand and is not overwritten by the hand on the next hit test.
void ShowHand(ContextWorkArea* area) {
  HCURSOR now = GetCursor();
  if (now == area->handCursor || now == area->pressedHandCursor) return;
  area->savedCursor = SetCursor(static_cast<HCURSOR>(area->handCursor));
}

// Clearing savedCursor matters: Click and WM_SETCURSOR test it to know whether the hand is
// showing.
void DropHand(ContextWorkArea* area) {
  if (!area->savedCursor) return;
  SetCursor(static_cast<HCURSOR>(area->savedCursor));
  area->savedCursor = nullptr;
}

// Combos whose choice a tray hot spot sets; TrayHit counts a spot only while its combo is on the
// page and enabled.
constexpr WORD kInputTrayCombo = 2007;
constexpr WORD kOutputTrayCombo = 2066;
constexpr WORD kItemDefaultSource = 13;
constexpr WORD kItemLockedTray = 1202;  // wdmLock001Info, stored value

// These pictures send clicks to TrayClick and hit tests to the tray tables, not to the option
// layout.
bool TrayPicture(const ControlRecord* c) { return c->kind == 2 && (c->controlId == 2067 || c->controlId == 3203); }

// A screen point relative to the control's top-left corner; the mirrored
// printer picture (3203) measures from its top-right corner.
POINT Relative(const ControlRecord* control, HWND window, POINT screen) {
  RECT r{};
  GetWindowRect(window, &r);
  // With a window rect from left 100 to right 300 and a screen x of 150, the result x is 50; for
  // 3203 it is 150 - 300 = -50.
  return POINT{screen.x - (control->controlId == 3203 ? r.right : r.left), screen.y - r.top};
}

// The hot spot of a tray table under the point while the page's tray combo
// is enabled; its rectangle in *spot.
const HotSpotRow* TrayHit(SettingsContext* context, PageRecord* page, WORD combo, const HotSpotRow* table, POINT rel,
                          RECT* spot) {
  const ControlRecord* c = PageFindControl(page, combo);
  // Checks both the record's state and, when the combo has a window, that window; either one being
  // disabled means no hit.
  if (!c || Disabled(c) || (c->window && !IsWindowEnabled(c->window))) return nullptr;
  return FindHotSpot(context, spot, rel.x, rel.y, table);
}

// A picture's link: the control with that id on any page, else (unless
// byIdOnly) the first shown and enabled control whose identifier is the link.
ControlRecord* LinkedControl(SettingsContext* context, WORD link, bool byIdOnly = false) {
  // Two passes, so a match by id on any page wins over a match by identifier on an earlier page;
  // byIdOnly stops after the first pass.
  for (int pass = 0; pass < (byIdOnly ? 1 : 2); ++pass) {
    for (INT_PTR p = 0; context->pages && p < context->pages->count; ++p) {
      PageRecord& page = context->pages->rows[p];
      for (WORD i = 0; page.controls && i < page.controlCount; ++i) {
        ControlRecord* c = &page.controls[i];
        if (pass == 0 && c->controlId == link) return c;
        if (pass == 1 && c->identifier == link && !Hidden(c) && !Disabled(c)) return c;
      }
    }
  }
  return nullptr;
}

// The member of a linked group after the selected one (the member whose id
// is its item's value), by table order, wrapping to the first shown and
// enabled member that is not the value; null when none.
ControlRecord* NextGroupMember(SettingsContext* context, WORD link) {
  for (INT_PTR p = 0; context->pages && p < context->pages->count; ++p) {
    PageRecord& page = context->pages->rows[p];
    for (WORD i = 0; page.controls && i < page.controlCount; ++i) {
      ControlRecord* c = &page.controls[i];
      // c must be the selected member: its identifier is the link, it has an item, and the low 16
      // bits of its UI value equal its own controlId.
      if (c->identifier != link || !c->item || (ControlUi(context, c) & 0xFFFF) != c->controlId) continue;
      auto member = [&](WORD j) {
        ControlRecord* m = &page.controls[j];
        return m->identifier == link && !Hidden(m) && !Disabled(m) && m->controlId != c->controlId;
      };
      // With members 501, 502 and 503 and a value of 502, this gives 503; if 503 is hidden, the
      // wrap below gives 501.
      for (WORD j = static_cast<WORD>(i + 1); j < page.controlCount; ++j)
        if (member(j)) return &page.controls[j];
      for (WORD j = 0; j < i; ++j)
        if (member(j)) return &page.controls[j];
      // The selected member was found but no other member qualifies; the search does not go on to
      // later pages.
      return nullptr;
    }
  }
  return nullptr;
}

// State passed through the void pointer to TakeLayoutRow: the table base used for the index
// arithmetic, the point, and the index found.
struct LayoutWalk {
  const IllustrationLayoutRow* table;
  POINT at;
  LONG hot;
};

int TakeLayoutRow(WORD option, void* data) {
  auto* walk = static_cast<LayoutWalk*>(data);
  const IllustrationLayoutRow* row = FindIllustrationLayoutRow(option);
  // The table's first row never makes a picture hot; the last option wins.
  if (!row || row == walk->table) return 1;
  if (walk->at.x >= row->x && walk->at.x < row->x + row->width && walk->at.y >= row->y &&
      walk->at.y < row->y + row->height)
    walk->hot = static_cast<LONG>(row - walk->table);
  return 1;
}

// The layout row index of an offered option's picture under the point, 0
// when none.
LONG PictureHot(SettingsContext* context, const ControlRecord* control, POINT rel) {
  // No hot spot for a picture without option values or a link, or for 2039.
  if (!control->optionNode || !control->optionNode->values || !control->linkedControl || control->controlId == 2039)
    return 0;
  LayoutWalk walk{GetIllustrationLayoutTable(nullptr), rel, 0};
  ForEachVisibleOption(context, control, TakeLayoutRow, &walk);
  return walk.hot;
}

// A click on a tray of the printer picture: that tray chosen in its combo.
// While the tray lock is on, only the locked input tray is taken.
void TrayClick(SettingsContext* context, PageRecord* page, POINT rel) {
  // The sheet is the page's parent; PSM_CHANGED marks the page as changed so the sheet's Apply
  // button is enabled.
  HWND sheet = page->window ? GetParent(page->window) : nullptr;
  RECT spot{};
  if (const HotSpotRow* row = TrayHit(context, page, kInputTrayCombo, GetInputTrayHotSpotTable(), rel, &spot)) {
    bool refused = false;
    if (IsTrayLocked(context)) {
      ItemRecord* source = ItemFind(context, kItemDefaultSource);
      const ULONGLONG locked = ItemGet(context, kItemLockedTray, nullptr);
      // The locked tray's stored value is turned into UI form through the default-source item when
      // it exists, then compared; a click on any other tray does nothing.
      refused = (source ? ItemRawToUi(context, source, locked) : locked) != row->selectValue;
    }
    if (!refused) {
      SelectComboByData(context, page, kInputTrayCombo, row->selectValue);
      if (page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
      if (sheet) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
    }
  }
  // Both tables are tested, so a point inside spots of both tables sets both combos.
  if (const HotSpotRow* row = TrayHit(context, page, kOutputTrayCombo, GetOutputTrayHotSpotTable(), rel, &spot)) {
    SelectComboByData(context, page, kOutputTrayCombo, row->selectValue);
    if (page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
    if (sheet) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  }
}

// The auto-repeat of a stepping button, inside the button's procedure: it
// runs until a posted stop (0x8002 with wParam 0) arrives, the thread is
// told to quit, or the button is destroyed.
void AutoRepeat(SettingsContext* context, PageRecord* page, ControlRecord* control, HWND window, WPARAM start) {
  // The first step happens at the press, before any timer tick.
  ButtonStepValues(context, page, control);
  if (page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
  SetTimer(window, kRepeatTimer, 100, nullptr);
  bool over = true;
  int delay = kRepeatDelayTicks;
  MSG msg{};
  for (;;) {
    // Ends the loop if a step or a dispatched message destroyed the button.
    if (!IsWindow(window)) return;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Nothing due: the thread waits as it would in GetMessage.
      if (!IsWindow(window)) return;
      continue;
    }
    if (msg.message == WM_QUIT) {
      // Not ours to take: the quit goes back for the thread's own loop.
      KillTimer(window, kRepeatTimer);
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // Any kAutoRepeatMessage that reaches this window ends the loop, whatever its wParam.
    if (msg.message == kAutoRepeatMessage && msg.hwnd == window) {
      KillTimer(window, kRepeatTimer);
      return;
    }
    // The pointer is tracked only when a mouse press started the repeat; after a key start, over
    // stays true. The move message is still dispatched below.
    if (msg.message == WM_MOUSEMOVE && start != WM_KEYDOWN) {
      POINT pt{};
      GetCursorPos(&pt);
      // While the pointer is off the button, ticks are counted but give no steps; stepping resumes
      // when the pointer comes back.
      over = ControlAtPoint(page, pt.x, pt.y) == control;
    }
    // Ticks of this timer are used up here and never reach the button's procedure.
    if (msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kRepeatTimer) {
      if (delay > 0) {
        --delay;
      } else if (over) {
        ButtonStepValues(context, page, control);
        if (page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
      }
      continue;
    }
    // Everything else, including the WM_LBUTTONUP whose case posts the stop, is dispatched, so the
    // page keeps working during the repeat.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Arrow keys on a numeric edit.
void StepNumber(SettingsContext* context, PageRecord* page, ControlRecord* control, bool up) {
  NumericRecordView record{};
  if (!control->item || !ReadNumericRecord(control, &record)) return;
  LONG value = static_cast<LONG>(ControlUi(context, control));
  LONG step = 1;
  LONG minimum = record.minimum, maximum = record.maximum;
  // For length items, one display unit is turned into the item's units. If that gives 10, a value
  // of 100 steps to 110.
  if (control->flags & kFlagLength) {
    step = static_cast<LONG>(ItemLengthFromDisplay(context, static_cast<WORD>(control->item->itemNumber), 1));
    LONG hi = 0, lo = 0;
    // The record's range is replaced only when FreeSizeControlRange succeeds.
    if (up::FreeSizeControlRange(context, control, &hi, &lo)) minimum = lo, maximum = hi;
  }
  LONG next = up ? value + step : value - step;
  // Clamping applies only in the direction of movement. With a maximum of 50, a value of 49 and a
  // step of 5, 54 becomes 50; at 50 the next step equals the value and nothing is sent.
  if (up && next > maximum) next = maximum;
  if (!up && next < minimum) next = minimum;
  if (next == value) return;
  // The event carries the new value before the item is written.
  SendControlEvent(context, kEventNumberKey, control, next);
  ItemValueWriteUi(context, control->item, static_cast<ULONGLONG>(static_cast<LONGLONG>(next)));
  PostMessageW(control->window, WM_PAINT, 0, 0);
  if (page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
}

int AnsiLength(const WCHAR* text, int count) {
  char buffer[2048 * kAnsiUnitBytes] = {};
  WCHAR part[2048] = {};
  // The ANSI byte count of the first count characters, capped at 2047; it stops at the first zero
  // byte of the converted text.
  if (count > 2047) count = 2047;
  for (int i = 0; i < count; ++i) part[i] = text[i];
  part[count] = 0;
  WideToAnsi(buffer, part, sizeof buffer);
  int n = 0;
  while (buffer[n]) ++n;
  return n;
}

// The ANSI bytes of the edit's text with its selection taken out.
int EditBytesWithoutSelection(HWND window) {
  WCHAR text[2048] = {};
  int length = GetWindowTextW(window, text, 2048);
  DWORD start = 0, end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // A selection past the text is clipped to its length, and an inverted one becomes empty at its
  // end.
  if (end > static_cast<DWORD>(length)) end = static_cast<DWORD>(length);
  if (start > end) start = end;
  // The two sides are measured apart. For "abcdef" with 2..4 selected, "ab" and "ef" give 4
  // single-byte characters.
  int before = AnsiLength(text, static_cast<int>(start));
  int after = AnsiLength(text + end, length - static_cast<int>(end));
  return before + after;
}

// 1 when a text edit takes the character.
bool EditTakesChar(SettingsContext*, ControlRecord* control, WCHAR ch) {
  // Without an item or a string format, every character is taken.
  if (!control->item || !control->optionNode || !control->optionNode->values) return true;
  const StringFormat* format = static_cast<const StringFormat*>(control->optionNode->values);
  // Charset bit 0x2 allows only ASCII digits and letters; backspace (8) always passes both checks.
  if (format && (format->charset & 0x2) && ch != 8) {
    bool ok = (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
    if (!ok) return false;
  }
  if (ch == 8) return true;
  WCHAR one[2] = {ch, 0};
  int bytes = EditBytesWithoutSelection(control->window) + AnsiLength(one, 1);
  // After the selection is replaced by ch, the bytes must be at most the storage size less one.
  // With a storage size of 9 and 7 bytes left, a 1-byte character gives 8 and is taken; the next
  // one is refused.
  return bytes <= static_cast<int>(StorageSize(control->item->storage)) - 1;
}

// A click over a picture or a control it links to.
LRESULT Click(SettingsContext* context, PageRecord* page, ControlRecord* control, HWND window, UINT message,
              WPARAM wParam, LPARAM lParam) {
  // Kind 49 only reports the message through ControlMessage and then always passes it on.
  if (control->kind == 49) {
    ControlMessage(context, page, control, message, wParam, lParam);
    return PassOn(control, window, message, wParam, lParam);
  }
  // A hidden or disabled kind 84 swallows the click entirely.
  if (control->kind == 84 && (Hidden(control) || Disabled(control))) return 0;
  bool picture = control->kind == 2 || control->kind == 3;
  // A non-picture control uses its link only while the hand is up; HitTest raises it for kinds 50
  // and 47.
  if (!picture && !context->workArea->savedCursor) return PassOn(control, window, message, wParam, lParam);
  POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  // A space release on a stepping button is handled as a click at (0,0), which always lies inside
  // the client rectangle.
  if (message == WM_KEYUP) pt = POINT{0, 0};
  RECT r{};
  GetClientRect(window, &r);
  // A release outside the client rectangle (the edges count as inside) is passed on, so dragging
  // off the control drops the click.
  if (pt.x < r.left || pt.x > r.right || pt.y < r.top || pt.y > r.bottom)
    return PassOn(control, window, message, wParam, lParam);
  if (TrayPicture(control)) {
    POINT screen = pt;
    ClientToScreen(window, &screen);
    TrayClick(context, page, Relative(control, window, screen));
    return 0;
  }
  ControlRecord* target = control;
  // Resolution order: the id on this page, the id on any page, then the group member after the
  // selected one. A click on a group picture then acts on that next member.
  if (control->linkedControl) {
    target = PageFindControl(page, control->linkedControl);
    if (!target) target = LinkedControl(context, control->linkedControl, true);
    if (!target) target = NextGroupMember(context, control->linkedControl);
    if (!target || Hidden(target) || Disabled(target)) return PassOn(control, window, message, wParam, lParam);
  }
  const ControlKindRow* row = FindControlKind(target->kind);
  // A nonzero result from the kind's click handler means it was handled: the target gets the focus
  // and the page is redrawn; otherwise the message is passed on.
  if (row && row->click && row->click(context, page, target, message, wParam, lParam)) {
    if (target->window) SetFocus(target->window);
    if (page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
    return 0;
  }
  return PassOn(control, window, message, wParam, lParam);
}

// Kinds 2 and 84: earlier siblings that lie over the control stay intact.
void Paint(SettingsContext* context, PageRecord* page, ControlRecord* control, HWND window) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT mine{};
  GetWindowRect(window, &mine);
  for (HWND sibling = GetWindow(window, GW_HWNDPREV); sibling; sibling = GetWindow(sibling, GW_HWNDPREV)) {
    RECT r{};
    if (!IsWindowVisible(sibling) || !GetWindowRect(sibling, &r)) continue;
    // Siblings above in the z-order are clipped out of this control's painting. One that wholly
    // contains the control, such as a frame, is kept, or nothing would be drawn.
    if (r.left <= mine.left && r.top <= mine.top && r.right >= mine.right && r.bottom >= mine.bottom) continue;
    ExcludeClipRect(dc, r.left - mine.left, r.top - mine.top, r.right - mine.left, r.bottom - mine.top);
  }
  // paintDc is set only for the drawing calls and cleared before EndPaint.
  context->workArea->paintDc = dc;
  if (control->kind == 2) {
    PaintPictureControl(context, page, control, nullptr, nullptr);
  } else if (IsSliderMirrored(context, control)) {
    DrawMirroredSlider(context, page, control);
  } else {
    DrawSlider(context, page, control);
  }
  context->workArea->paintDc = nullptr;
  EndPaint(window, &ps);
}

// 1 when a slider's value sits at the limit of the arrow under x.
bool SliderArrowAtLimit(SettingsContext* context, ControlRecord* control, int x) {
  if (!control->item || !control->optionNode) return false;
  RECT r{};
  GetClientRect(control->window, &r);
  int arrow = GetScrollArrowWidth();
  INT lo = 0, hi = 0;
  SendMessageW(control->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  LONG value = static_cast<LONG>(ControlUi(context, control));
  if (IsSliderMirrored(context, control)) {
    // A mirrored slider's value is flipped. With lo 0, hi 10 and a value of 0, it becomes 10, so
    // the right arrow is the one at its limit.
    value = hi - value;
    if (value < lo) value = lo;
    if (value > hi) value = hi;
  }
  // x is in client coordinates; a press on an arrow that cannot move the value further gives true.
  return (x < arrow && value <= lo) || (x >= r.right - arrow && value >= hi);
}

// Whether the screen point lies on something that sits over the control: a
// shown child of the page that is no control's window (a label; a frame
// that wholly holds the control is behind it), or a later shown control of
// the page that is not a tab.
bool CoveredAt(PageRecord* page, const ControlRecord* control, HWND window, POINT pt) {
  if (!page->window) return false;
  RECT own{};
  GetWindowRect(window, &own);
  for (HWND child = GetWindow(page->window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == window || !IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) continue;
    int owner = -1, self = -1;
    // owner is the first control whose window is this child; self is the control's own index. A
    // control not in the table leaves self at -1, so every control window counts as later.
    for (WORD i = 0; i < page->controlCount; ++i) {
      if (page->controls[i].window == child && owner < 0) owner = i;
      if (&page->controls[i] == control) self = i;
    }
    if (owner < 0) {
      const bool holds = r.left <= own.left && r.top <= own.top && r.right >= own.right && r.bottom >= own.bottom;
      if (!holds) return true;
    } else if (owner > self && !Hidden(&page->controls[owner]) && page->controls[owner].kind != 104) {
      return true;
    }
  }
  return false;
}

LRESULT HitTest(SettingsContext* context, PageRecord* page, ControlRecord* control, HWND window, WPARAM wParam,
                LPARAM lParam) {
  POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  // A covered point gets the default hit test and no cursor or tooltip update.
  if (CoveredAt(page, control, window, pt)) return PassOn(control, window, WM_NCHITTEST, wParam, lParam);
  ContextWorkArea* area = context->workArea;
  RECT r{};
  GetWindowRect(window, &r);
  // Default tooltip anchor, in screen coordinates: 4 pixels below the control's bottom-left
  // corner.
  POINT anchor{r.left, r.bottom + 4};
  bool hot = false;
  const bool offered = !Hidden(control) && !Disabled(control);
  if (offered && (control->kind == 50 || (control->kind == 47 && control->controlId != 2164))) {
    hot = true;
  } else if (offered && TrayPicture(control)) {
    const POINT rel = Relative(control, window, pt);
    RECT spot{};
    // textIds[1] holds the selectValue of the tray spot under the pointer (0 when none) before
    // RefreshTooltip runs.
    control->textIds[1] = 0;
    const HotSpotRow* row = TrayHit(context, page, kInputTrayCombo, GetInputTrayHotSpotTable(), rel, &spot);
    if (!row) row = TrayHit(context, page, kOutputTrayCombo, GetOutputTrayHotSpotTable(), rel, &spot);
    if (row) {
      hot = true;
      control->textIds[1] = row->selectValue;
      const LONG origin = control->controlId == 3203 ? r.right : r.left;
      // The anchor is at the spot's leftmost edge and below its bottom, measured from the same
      // left or right origin that Relative uses.
      anchor = POINT{origin + (spot.left < spot.right ? spot.left : spot.right), r.top + spot.bottom};
    }
  } else if (offered && (control->kind == 2 || control->kind == 3)) {
    // Pictures are hot only over an option's layout row; a kind 2 picture also needs its linked
    // control, found by either pass, to be shown and enabled.
    hot = PictureHot(context, control, Relative(control, window, pt)) != 0;
    if (hot && control->kind == 2) {
      const ControlRecord* linked = LinkedControl(context, control->linkedControl);
      if (!linked || Hidden(linked) || Disabled(linked)) hot = false;
    }
  }
  if (hot) ShowHand(area);
  else DropHand(area);
  // Over the preset list's first row: the centre of the cell under the point.
  const ListItemMetricsRow* metrics = control->kind == 50 ? FindListItemMetrics(control->controlId) : nullptr;
  // With items 40 wide and 30 high, a control at (100,200) and the pointer at (185,210): 10 < 30,
  // column 85/40 = 2, so the anchor is (200,215).
  if (metrics && metrics->itemWidth > 0 && metrics->itemHeight > 0 && pt.y - r.top < metrics->itemHeight &&
      pt.x >= r.left)
    anchor = POINT{r.left + (pt.x - r.left) / metrics->itemWidth * metrics->itemWidth + metrics->itemWidth / 2,
                   r.top + metrics->itemHeight / 2};
  if (page->window) {
    // Tooltip coordinates are in the page's client space.
    ScreenToClient(page->window, &anchor);
    RefreshTooltip(context, control, page->window, anchor.x, anchor.y);
  }
  // Kinds 1 to 4 always report HTCLIENT, so they get mouse messages whatever their own procedure
  // would answer.
  if (control->kind >= 1 && control->kind <= 4) return HTCLIENT;
  // HTERROR marks a slider arrow whose value is already at its limit.
  if (control->kind == 84 && SliderArrowAtLimit(context, control, pt.x - r.left)) return HTERROR;
  return PassOn(control, window, WM_NCHITTEST, wParam, lParam);
}

}  // namespace

int NumericKeyFilter(SettingsContext* context, int character) {
  signed char c = static_cast<signed char>(character);
  // The character is cut to a signed char; digits and backspace pass, and so does the separator,
  // which is ',' for decimal-comma languages and '.' otherwise, including with no context.
  if ((c >= '0' && c <= '9') || c == 8) return 1;
  char separator = context && IsDecimalCommaLanguage(context) ? ',' : '.';
  return c == separator ? 1 : 0;
}

LRESULT ControlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The record is set in GWLP_USERDATA at subclassing; with none, the message is dropped, not
  // passed on.
  auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!control) return 0;
  SettingsContext* context = ContextOf(window);
  PageRecord* page = context ? PageFindByWindow(context, GetParent(window)) : nullptr;
  if (!context || !page || !context->workArea) return PassOn(control, window, message, wParam, lParam);
  // Module hooks come first; a result of 1 uses the message up.
  if (UcfRunControlHooks(context, page, control, message, wParam, lParam) == 1) return 0;
  ContextWorkArea* area = context->workArea;
  switch (message) {
    case WM_PASTE:
      // A kind 61 paste is blocked only when nothing is selected and the text already fills the
      // storage.
      if (control->kind == 61 && control->item && control->optionNode && control->optionNode->values) {
        DWORD start = 0, end = 0;
        SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (start == end &&
            EditBytesWithoutSelection(window) >= static_cast<int>(StorageSize(control->item->storage)) - 1)
          return 0;
      }
      break;
    case kAutoRepeatMessage:
      // Only starts (wParam is the starting message) enter the loop; a stop that arrives with no
      // loop running is passed on.
      if (Stepping(control) && wParam) {
        AutoRepeat(context, page, control, window, wParam);
        return 0;
      }
      break;
    case WM_RBUTTONDOWN:
      // The right button pressed while the left is held posts a left release, which stops a repeat
      // and completes the click.
      if (wParam & MK_LBUTTON) PostMessageW(window, WM_LBUTTONUP, wParam, lParam);
      break;
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) && GetCursor() == area->handCursor) SetCursor(static_cast<HCURSOR>(area->pressedHandCursor));
      break;
    case WM_LBUTTONDOWN:
      if (GetCursor() == area->handCursor && area->handCursor) SetCursor(static_cast<HCURSOR>(area->pressedHandCursor));
      [[fallthrough]];
    case WM_LBUTTONDBLCLK:
      if (Stepping(control)) {
        // The start is posted, not run here, so the saved procedure handles the press first; the
        // loop begins when the posted message is dispatched.
        PostMessageW(window, kAutoRepeatMessage, message, 0);
      } else if (control->kind == 84) {
        if (Hidden(control) || Disabled(control)) return 0;
        if (control->item && control->optionNode) {
          if (SliderArrowAtLimit(context, control, static_cast<SHORT>(LOWORD(lParam)))) return 0;
          // The tooltip is hidden, and the marker lives only while the saved procedure handles the
          // press.
          ShowTooltip(context, nullptr, page->window, 0, 0, -1);
          HWND marker = MakeSliderMarker(context, page, control, static_cast<SHORT>(LOWORD(lParam)));
          LRESULT result = PassOn(control, window, message, wParam, lParam);
          if (marker) DestroyWindow(marker);
          return result;
        }
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Stepping(control)) {
        // Started by the key: the steps go on wherever the pointer is.
        PostMessageW(window, kAutoRepeatMessage, WM_KEYDOWN, 0);
        return 0;
      }
      // Up and down step kind 63 numbers unless kFlagNoArrowKeys is set.
      if ((wParam == VK_UP || wParam == VK_DOWN) && control->kind == 63 && !(control->flags & kFlagNoArrowKeys)) {
        StepNumber(context, page, control, wParam == VK_UP);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && Stepping(control)) {
        // Stops the repeat, then the release counts as a click.
        PostMessageW(window, kAutoRepeatMessage, 0, 0);
        return Click(context, page, control, window, message, wParam, lParam);
      }
      break;
    case WM_LBUTTONUP:
      // Posted for every control; for a non-stepping control the stop is passed on to its saved
      // procedure.
      PostMessageW(window, kAutoRepeatMessage, 0, 0);
      if (GetCursor() == area->pressedHandCursor && area->pressedHandCursor) SetCursor(static_cast<HCURSOR>(area->handCursor));
      return Click(context, page, control, window, message, wParam, lParam);
    case WM_CHAR:
      if (control->kind == 49) ControlMessage(context, page, control, message, wParam, lParam);
      // A filter that returns 0 swallows the character.
      if (control->kind == 63 && !NumericKeyFilter(context, static_cast<int>(wParam))) return 0;
      if (control->kind == 61 && !EditTakesChar(context, control, static_cast<WCHAR>(wParam))) return 0;
      break;
    case WM_KILLFOCUS:
      if (control->kind == 63) ControlMessage(context, page, control, message, wParam, lParam);
      if (control->kind == 84) InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_PAINT:
      if (control->kind == 2 || control->kind == 84) {
        Paint(context, page, control, window);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // Disabled controls get the button-face brush, kind 47 white, and the rest the page's brush,
      // with white when that brush is null; returning 1 reports the background as erased.
      if (control->kind == 50 || control->kind == 47 ||
          (control->kind == 2 && (control->controlId == 2039 || control->controlId == 0))) {
        RECT r{};
        GetClientRect(window, &r);
        HGDIOBJ brush = !IsWindowEnabled(window)  ? GetSysColorBrush(COLOR_BTNFACE)
                        : control->kind == 47 ? GetStockObject(WHITE_BRUSH)
                                              : area->brushes[1];  // the page's white brush
        if (!brush) brush = GetStockObject(WHITE_BRUSH);
        FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(brush));
        return 1;
      }
      break;
    case WM_SETCURSOR:
      // While the hand is up, returning 1 keeps the default procedure from replacing it with the
      // class cursor.
      if (area->savedCursor) return 1;
      break;
    case WM_NCHITTEST:
      return HitTest(context, page, control, window, wParam, lParam);
    default:
      break;
  }
  return PassOn(control, window, message, wParam, lParam);
}
