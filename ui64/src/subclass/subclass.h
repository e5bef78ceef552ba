// The common window procedure of the table-driven controls, the indicator
// icons beside disabled or locked controls, and the custom tooltip.
#pragma once

#include "engine/engine_services.h"
#include "model/model_db.h"
#include "zwin/types.h"

// Message 0x8002: starts (wParam: the starting message) or stops (wParam 0)
// the auto-repeat of a stepping button.
constexpr UINT kAutoRepeatMessage = 0x8002;
// The tooltip's one-second timer on the page.
constexpr UINT_PTR kTooltipTimer = 1;

LRESULT IndicatorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// 1 when a numeric edit accepts the character: digits, backspace and the
// display language's decimal separator.
int NumericKeyFilter(SettingsContext* context, int character);

// The tooltip of a control at an anchor in the page's client coordinates;
// index: a combo row, -1 for none given. Without a control removes a shown
// tooltip.
void ShowTooltip(SettingsContext* context, ControlRecord* control, HWND pageWindow, int x, int y, int index);
void PaintTooltip(SettingsContext* context);
int TooltipFontHeight(HDC dc, int height);
// The page's timer fired: shows the tooltip when the pointer still lies on
// its control and the page is active.
void ShowPendingTooltip(SettingsContext* context, HWND pageWindow);

// The bounds a tooltip keeps to: the screen without the taskbar.
RECT TooltipBounds();
// Moves an anchor (screen coordinates) so that a tooltip of the size stays
// within the bounds.
POINT PlaceTooltip(POINT anchor, int width, int height, const RECT& bounds);
