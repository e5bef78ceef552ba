// The previews over the page pictures (drawn from the watermark module's
// answer to event 7) and the tray labels.
#include "draw/draw_services.h"
#include "engine/engine_services.h"

void DrawWatermarkPreview(SettingsContext*, ControlRecord*, int, int, HDC, const RECT*) {
  // seam: the watermark preview over the page picture
}

void DrawCopyGuardPreview(SettingsContext*, ControlRecord*, int, int, HDC, const RECT*) {
  // seam: the copy-guard pattern preview over the page picture
}

int PaintTrayLabel(SettingsContext*, PageRecord*, ControlRecord*, UINT, int, int) {
  // seam: the tray label painter (label, paper, paper type, feed arrow)
  return 0;
}

INT_PTR TrayLabelControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) {
  // seam: the tray labels of the initial-settings dialog
  return 0;
}
