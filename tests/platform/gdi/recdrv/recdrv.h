// The recording test driver "zgrec.dll": a graphics driver whose every DDI
// call enters itself in the test journal (zwin::test::JournalAdd) and returns
// what the test configured. Drawing calls on its bitmaps go to the engine; on
// its device surface they are drawn by the engine into a page bitmap the
// driver keeps (its "device"), which DrvCopyBits reads and writes.
#pragma once

#include "zwin/gdi/ddi.h"

#define RECDRV_FILE_NAME "zgrec.dll"

enum RecSurface : ULONG {
  RecBanded = 0,  // a banding engine bitmap (raster mode)
  RecBitmap = 1,  // one engine bitmap for the whole page
  RecDevice = 2,  // a device surface (vector mode)
};

struct RecConfig {
  ULONG surface = RecBanded;
  ULONG format = BMF_24BPP;  // BMF_1BPP uses the palette {black, white}
  LONG pageWidth = 64;
  LONG pageHeight = 100;
  LONG bandHeight = 32;
  FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
  FLONG graphicsCaps = 0;
  ULONG ditherAnswer = DCR_HALFTONE;
  USHORT ditherSize = 8;
  ULONG deviceFonts = 0;  // DEVINFO cFonts
  // DrvStartBanding starts the page itself when GDI did not (EMF spooling).
  BOOL emfSpool = FALSE;
  // DrvCopyBits from the device surface erases the bitmap to white instead
  // of giving the device's pixels.
  BOOL readBackWhite = FALSE;
};

// Exports besides the driver's own.
typedef void (*PFN_RecConfigure)(const RecConfig* config);
// The answer of a call by its journal name ("DrvStartPage"); a BOOL, an
// ULONG (DrvEscape, DrvDitherColor) or DDI_ERROR. Unset calls answer TRUE
// (drawing calls: what the engine answers).
typedef void (*PFN_RecSetResult)(const char* call, ULONG result);
// Forgets every result set and the configuration.
typedef void (*PFN_RecReset)(void);
// The input of the index-th escape since the last reset (its number in
// *escape, up to size bytes copied): its input size, 0xFFFFFFFF past the end.
typedef ULONG (*PFN_RecEscapeInput)(ULONG index, ULONG* escape, BYTE* buffer, ULONG size);
// The device page of the last device surface (vector mode), or null.
typedef SURFOBJ* (*PFN_RecDevicePage)(void);
