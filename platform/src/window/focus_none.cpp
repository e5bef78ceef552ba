// Dialog controls and the keyboard focus while no window exists: every handle
// names no window.
#include "zwin/window.h"

ZWINAPI HWND GetDlgItem(HWND, int) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

ZWINAPI HWND SetFocus(HWND) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}
