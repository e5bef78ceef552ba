// The drawing services as the control kinds call them. Until the picture
// drawing is built they draw nothing.
#include "draw/draw_services.h"

#include "zwin/window.h"

HDC GetPageDC(SettingsContext*, HWND window) {
  // seam: the page drawing context with the work area's drawing DC
  return window ? GetDC(window) : nullptr;
}

void ReleasePageDC(SettingsContext*, HWND window, HDC dc) {
  // seam: the page drawing context with the work area's drawing DC
  if (window && dc) ReleaseDC(window, dc);
}

int DrawButtonFace(SettingsContext*, HWND, const ControlRecord*, HWND, HDC, const RECT*, UINT, int, int) {
  // seam: the owner-drawn button face
  return 0;
}

void FillRectangle(HDC, const RECT*, COLORREF) {
  // seam: the filled and outlined rectangle
}

void PaintPictureControl(SettingsContext*, PageRecord*, ControlRecord*, HDC, const RECT*) {
  // seam: the picture-control painter
}

int DrvDrawIllustration(SettingsContext*, PageRecord*, ControlRecord*, HWND, const RECT*, WORD, DWORD, DWORD) {
  // seam: the illustration painter
  return 0;
}

int DrvComposeBitmap(SettingsContext*, PageRecord*, ControlRecord*, HDC, const RECT*, int, int, WORD, DWORD, DWORD) {
  // seam: the picture composition
  return 0;
}

void BeginComposite(SettingsContext*) {
  // seam: the off-screen composition
}

void EndComposite(SettingsContext*, HWND, const RECT*) {
  // seam: the off-screen composition
}

HBITMAP LoadIllustrationBitmap(SettingsContext*, WORD) {
  // seam: the illustration bitmaps of the resource library
  return nullptr;
}

HANDLE SetIllustrationPalette(HDC, int, COLORREF) {
  // seam: the illustration palette
  return nullptr;
}
