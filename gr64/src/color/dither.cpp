// Solid colours the device cannot show are halftoned by GDI.
#include "entry/ddi_entries.h"

extern "C" ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }
