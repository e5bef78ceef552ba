// Dialog controls and the keyboard focus while no window exists: every handle
// names no window.
#include "zwin/window.h"

// seam: GetDlgItem of the window stand-in finds the dialog's control
ZWINAPI HWND GetDlgItem(HWND, int) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

// seam: SetFocus of the window stand-in moves the keyboard focus
ZWINAPI HWND SetFocus(HWND) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}
