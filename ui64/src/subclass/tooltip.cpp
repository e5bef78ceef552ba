// The custom tooltip: a popup "STATIC" made hidden on hover, shown by the
// page's one-second timer, and removed by the next hover elsewhere or by
// any change.
#include <cstring>

#include "kinds/control_kinds.h"
#include "model/model_lookup.h"
#include "modules/ucf_modules.h"
#include "settings/context.h"
#include "settings/resource_libs.h"
#include "subclass/subclass.h"
#include "zwin/controls.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// The controls with these two ids key their tooltip by the anchor's y coordinate; every other
// control keys it by x.
bool IsTray(WORD id) { return id == 2067 || id == 3203; }
// Kinds 43 and 48 take a tooltip per combo row. A null control counts as neither.
bool IsTipCombo(const ControlRecord* c) { return c && (c->kind == 43 || c->kind == 48); }

// Clears every tooltip field, so the next ShowTooltip starts from nothing.
void RemoveTooltip(ContextWorkArea* area, HWND pageWindow) {
  // The timer is cleared only after ShowPendingTooltip has run, so a window without a pending
  // timer is the one that may be on screen.
  bool wasShown = area->tooltipWindow && !area->tooltipTimer;
  if (area->tooltipTimer) {
    KillTimer(pageWindow, kTooltipTimer);
    area->tooltipTimer = 0;
  }
  if (area->tooltipWindow) DestroyWindow(area->tooltipWindow);
  area->tooltipWindow = nullptr;
  area->tooltipControlId = 0;
  area->tooltipKey = 0;
  area->tooltipControlWindow = nullptr;
  // The page is repainted only when a tooltip may have been visible over it.
  if (wasShown && pageWindow) PostMessageW(pageWindow, WM_PAINT, 0, 0);
}

// Lines split at a break character: the widest and the sum of heights.
SIZE MeasureLines(HDC dc, const WCHAR* text, WCHAR lineBreak) {
  // An empty line is measured as one space, so it still adds a line height but never sets the
  // width. For example, "ab\n\ncd" sums three heights, and its width is the wider of "ab" and
  // "cd".
  SIZE total{0, 0};
  const WCHAR* start = text;
  for (const WCHAR* p = text;; ++p) {
    if (*p == lineBreak || !*p) {
      SIZE line{};
      int n = static_cast<int>(p - start);
      GetTextExtentPoint32W(dc, n ? start : u" ", n ? n : 1, &line);
      if (line.cx > total.cx && n) total.cx = line.cx;
      total.cy += line.cy;
      if (!*p) break;
      start = p + 1;
    }
  }
  return total;
}

}  // namespace

// Returns the height unchanged; the device context is not used.
int TooltipFontHeight(HDC, int height) { return height; }

RECT TooltipBounds() {
  // Starts from the whole primary screen, which stays the result when no taskbar window is found.
  RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT screen = bounds;
  HWND bar = FindWindowW(u"Shell_TrayWnd", nullptr);
  RECT r{};
  if (bar && GetWindowRect(bar, &r)) {
    // Finds the taskbar's side by comparing it with the screen's middle. On a 1920x1080 screen
    // with the bar at top 1040 and bottom 1080, the first three tests fail and 1040 > 540, so the
    // bottom bound becomes 1040.
    if (r.left > screen.right / 2) bounds.right = r.left;
    else if (r.right < screen.right / 2) bounds.left = r.right;
    else if (r.bottom < screen.bottom / 2) bounds.top = r.bottom;
    else if (r.top > screen.bottom / 2) bounds.bottom = r.top;
  }
  return bounds;
}

POINT PlaceTooltip(POINT anchor, int width, int height, const RECT& bounds) {
  // The anchor moves left or up only when the tooltip plus a margin (16 across, 12 down) would
  // overflow. For example, x 1800 with width 200 and right bound 1920 gives 2016 > 1920, so x
  // becomes 1704. A tooltip larger than the bounds is pinned to the left or top margin.
  if (anchor.x + width + 16 > bounds.right) {
    anchor.x = bounds.right - width - 16;
    if (anchor.x < bounds.left + 16) anchor.x = bounds.left + 16;
  }
  if (anchor.y + height + 12 > bounds.bottom) {
    anchor.y = bounds.bottom - height - 12;
    if (anchor.y < bounds.top + 12) anchor.y = bounds.top + 12;
  }
  return anchor;
}

void ShowTooltip(SettingsContext* context, ControlRecord* control, HWND pageWindow, int x, int y, int index) {
  if (!context || !context->workArea) return;
  ContextWorkArea* area = context->workArea;
  LONG key = control && IsTray(control->controlId) ? y : x;
  // For tip combos, the key becomes the row when one is given.
  if (IsTipCombo(control) && index >= 0) key = index;
  // Without a row, the combo's current selection supplies the text but not the key.
  if (IsTipCombo(control) && index == -1 && control->window)
    index = static_cast<int>(SendMessageW(control->window, CB_GETCURSEL, 0, 0));
  // Hovering again on the same control and key keeps the pending timer and the tooltip.
  if (control && area->tooltipWindow && area->tooltipControlId == control->controlId && area->tooltipKey == key)
    return;
  if (!control && area->tooltipWindow && area->tooltipTimer) return;  // the timer decides
  RemoveTooltip(area, pageWindow);
  if (!control || !pageWindow) return;

  WCHAR* text = area->text;
  text[0] = 0;
  WCHAR lineBreak = u'\n';
  // A control's own tooltip string takes priority over any row text.
  if (control->textIds[1]) {
    DrvLoadString(context, control->textIds[1], text, kWorkTextChars, TRUE);
  } else if (IsTipCombo(control) && index >= 0 && control->window) {
    LONG_PTR data = SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    WORD tip = GetControlValueTipId(control, static_cast<WORD>(data));
    // CB_ERR (-1) item data, or a value without a tip string, falls back to the row's own text,
    // and only if it fits the work buffer.
    if (tip && data != -1) {
      DrvLoadString(context, tip, text, kWorkTextChars, TRUE);
    } else if (SendMessageW(control->window, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < kWorkTextChars) {
      SendMessageW(control->window, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    }
  } else {
    // Kind 50's cells need the list's cell metrics, which no table gives
    // here: no tooltip and no cell anchor rather than a division by zero.
    return;
  }
  if (!text[0]) return;

  HDC screen = GetDC(nullptr);
  // The text is measured in a memory device context compatible with the screen, using the page's
  // font.
  HDC dc = screen ? CreateCompatibleDC(screen) : nullptr;
  if (screen) ReleaseDC(nullptr, screen);
  if (!dc) return;  // a tooltip that cannot be measured is not made
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(pageWindow, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size = MeasureLines(dc, text, lineBreak);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);

  POINT anchor{x, y};
  ClientToScreen(pageWindow, &anchor);
  anchor = PlaceTooltip(anchor, size.cx, size.cy, TooltipBounds());
  // The popup is made without WS_VISIBLE and stays hidden until the timer fires. The 8 and 6
  // pixels pad the measured text.
  HWND tip = CreateWindowExW(0, u"STATIC", text, WS_POPUP | WS_BORDER, anchor.x, anchor.y, size.cx + 8, size.cy + 6,
                             pageWindow, nullptr, context->resourceDll, nullptr);
  if (!tip) return;  // no window, no timer
  if (font) SendMessageW(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  area->tooltipWindow = tip;
  area->tooltipControlId = control->controlId;
  area->tooltipKey = key;
  area->tooltipControlWindow = control->window;
  // A nonzero timer id marks the tooltip as pending.
  area->tooltipTimer = SetTimer(pageWindow, kTooltipTimer, 1000, nullptr);
}

void RefreshTooltip(SettingsContext* context, ControlRecord* control, HWND window, int x, int y) {
  // Passes -1 so that a combo's current selection provides the text.
  ShowTooltip(context, control, window, x, y, -1);
}

void ShowPendingTooltip(SettingsContext* context, HWND pageWindow) {
  if (!context || !context->workArea) return;
  ContextWorkArea* area = context->workArea;
  // The timer fires only once: it is killed first and its mark is cleared.
  KillTimer(pageWindow, kTooltipTimer);
  area->tooltipTimer = 0;
  if (!area->tooltipWindow || !area->tooltipControlWindow) return;
  PageRecord* page = PageFindByWindow(context, GetParent(area->tooltipControlWindow));
  ControlRecord* control = nullptr;
  // Finds the control record that owns the hovered window by searching every page.
  for (INT_PTR p = 0; context->pages && p < context->pages->count && !control; ++p)
    for (WORD c = 0; c < context->pages->rows[p].controlCount; ++c)
      if (context->pages->rows[p].controls[c].window == area->tooltipControlWindow)
        control = &context->pages->rows[p].controls[c];
  (void)page;
  RECT reference{};
  // For these combo kinds, the pointer is tested against the rectangle that
  // CB_GETDROPPEDCONTROLRECT returns. Other controls use their window rectangle.
  if (control && (control->kind == 43 || control->kind == 45 || control->kind == 48))
    SendMessageW(control->window, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&reference));
  else
    GetWindowRect(area->tooltipControlWindow, &reference);
  POINT cursor{};
  GetCursorPos(&cursor);
  bool inside = cursor.x >= reference.left && cursor.x <= reference.right && cursor.y >= reference.top &&
                cursor.y <= reference.bottom;
  HWND focus = GetFocus();
  HWND parent = GetParent(area->tooltipControlWindow);
  HWND focusParent = focus ? GetParent(focus) : nullptr;
  // The page counts as active when focus lies in the control's parent or grandparent, or on the
  // parent itself.
  bool active = focusParent && (focusParent == parent || focusParent == GetParent(parent) || focus == parent);
  if (inside && active) {
    // The tooltip is shown without taking activation, so focus stays where it is.
    ShowWindow(area->tooltipWindow, SW_SHOWNOACTIVATE);
    PaintTooltip(context);
  }
}

// Draws the tooltip itself and overwrites the shared work text buffer with the window's text.
void PaintTooltip(SettingsContext* context) {
  if (!context || !context->workArea || !context->workArea->tooltipWindow) return;
  HWND tip = context->workArea->tooltipWindow;
  WCHAR* text = context->workArea->text;
  GetWindowTextW(tip, text, kWorkTextChars);
  HDC dc = GetDC(tip);
  if (!dc) return;
  RECT r{};
  GetClientRect(tip, &r);
  HBRUSH back = CreateSolidBrush(RGB(255, 255, 216));
  FillRect(dc, &r, back);
  DeleteObject(back);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(tip, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  // Leaves a 2-pixel inset inside the border.
  RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  DrawTextW(dc, text, -1, &inner, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
  if (old) SelectObject(dc, old);
  ReleaseDC(tip, dc);
  // Validation marks the whole window as drawn, so no pending paint covers what was drawn here.
  ValidateRect(tip, nullptr);
}
