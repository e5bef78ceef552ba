// Sub-dialogs of the driver's pages.
#include "dialogs/driver_dialog.h"

INT_PTR OpenDriverDialog(SettingsContext*, DWORD, WORD, HWND) {
  // seam: OpenDriverDialog of the sub-dialogs and driver file dialogs opens the page
  return 2;
}
