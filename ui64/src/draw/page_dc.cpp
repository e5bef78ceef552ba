// The page drawing DC, plain fills and text measuring.
#include "draw/draw_services.h"
#include "settings/context.h"
#include "zwin/window.h"

// An override DC in the work area takes precedence over the window, so painting into a caller's DC
// reuses this drawing code.
HDC GetPageDC(SettingsContext* context, HWND window) {
  ContextWorkArea* work = DrawState(context);
  if (work && work->drawDcOverride) return work->drawDcOverride;
  return window ? GetDC(window) : nullptr;  // a window DC is clipped to its client area
}

void ReleasePageDC(SettingsContext* context, HWND window, HDC dc) {
  ContextWorkArea* work = DrawState(context);
  // Never releases the override DC, which its setter clears. Callers must pass the same window
  // they gave GetPageDC.
  if (!dc || (work && work->drawDcOverride == dc)) return;
  ReleaseDC(window, dc);
}

void FillRectangle(HDC dc, const RECT* rect, COLORREF colour) {
  if (!dc || !rect) return;
  HBRUSH brush = CreateSolidBrush(colour);
  // The pen matches the brush, so the border is the fill colour too.
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// Sets the size to zero first. With text, it is the string's extent; with null text, it is the
// font's average character width and height.
void MeasureText(HDC dc, const WCHAR* text, SIZE* size) {
  if (!size) return;
  *size = SIZE{};
  if (text) {
    int n = 0;
    while (text[n]) ++n;
    GetTextExtentPoint32W(dc, text, n, size);
    return;
  }
  TEXTMETRICW tm{};
  if (GetTextMetricsW(dc, &tm)) *size = SIZE{tm.tmAveCharWidth, tm.tmHeight};
}
