// What the device tells GDI about itself: GDIINFO, DEVINFO and the code
// page questions behind the default font.
#pragma once

#include "pdev.h"

#define GR_GDIINFO_BYTES 320

void GrFillGdiInfo(GrPdev* device, ULONG size, void* gdiInfo);
// 1, or 0 when the palette cannot be made.
int GrFillDevInfo(GrPdev* device, ULONG size, DEVINFO* devInfo, ULONG halftonePatternSize);
ULONG GrHalftonePatternSize(ULONG xResolution, ULONG yResolution, BOOL reduce);
// direction 1: value is a character set; 2: a code page. 1 with both values
// of the pair, else 0.
int GrCharsetCodePage(ULONG value, ULONG pair[2], int direction);
ULONG GrAnsiCodePage();
// Dither cell side for a halftone pattern-size code (0-15).
USHORT GrDitherSize(ULONG halftonePatternSize);
