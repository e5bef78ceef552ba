// The drawing services as the control kinds call them. Until the picture
// drawing is built they draw nothing.
#include "draw/draw_services.h"

int DrawButtonFace(SettingsContext*, HWND, const ControlRecord*, HWND, HDC, const RECT*, UINT, int, int) {
  // seam: the owner-drawn button face
  return 0;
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

