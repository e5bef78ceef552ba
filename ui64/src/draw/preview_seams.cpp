// The previews over the page pictures (drawn from the watermark module's
// answer to event 7).
#include "draw/draw_services.h"
#include "engine/engine_services.h"

void DrawWatermarkPreview(SettingsContext*, ControlRecord*, int, int, HDC, const RECT*) {
  // seam: the watermark preview over the page picture
}

void DrawCopyGuardPreview(SettingsContext*, ControlRecord*, int, int, HDC, const RECT*) {
  // seam: the copy-guard pattern preview over the page picture
}
