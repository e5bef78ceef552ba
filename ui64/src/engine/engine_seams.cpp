// Entry points the engine calls whose owners come later: value change and
// conflicts, tooltips, context help.
#include "engine/engine_services.h"

void ShowControlHelp(HWND, HWND, UINT) {
  // seam: context help on controls
}
