// The per-user check.
#include "setup/user_setup.h"

int DrvCheckUserSetup(HANDLE, int, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  // seam: per-user first use (being built on this branch)
  return 1;
}
