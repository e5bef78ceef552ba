// Windows and dialog controls: the calls of the window manager that the
// libraries use.
#pragma once

#include "zwin/api.h"
#include "zwin/errors.h"
#include "zwin/types.h"

// The child control of a dialog with that id, or null (last error
// ERROR_INVALID_WINDOW_HANDLE when the dialog is no window).
ZWINAPI HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
// Gives the keyboard focus to the window; the window that had it, or null
// (last error ERROR_INVALID_WINDOW_HANDLE when the window is no window).
ZWINAPI HWND SetFocus(HWND hWnd);
