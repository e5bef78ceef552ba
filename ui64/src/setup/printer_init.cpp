// Printer initialisation and the carry-over of a renamed printer's state.
#include "setup/printer_init.h"

int DrvInitializePrinter(HANDLE, DEVMODEW*, int, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  // seam: printer initialisation (being built on this branch)
  return 1;
}

int DrvCarryOverClientSection(SettingsContext*) {
  // seam: printer initialisation (being built on this branch)
  return 0;
}
