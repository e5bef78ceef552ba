/*
 * Repaints the window tree, locks the window's surface, saves it as a picture and unlocks the
 * surface again. A failed step answers a note instead of a path.
 */
#include "window_png.h"

#include "surface_png.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"

namespace zwin::test {

std::string SaveWindowPng(HWND window, const std::string& name) {
  if (!PaintWindowTree(window)) return "no window to save";
  SURFOBJ* so = LockWindowSurface(window);
  if (!so) return "the window has no surface";
  std::string path = zwin_test::SaveSurfacePicture(so, name);
  EngUnlockSurface(so);
  return path;
}

}  // namespace zwin::test
