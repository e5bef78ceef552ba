// The drawing surface: a band bitmap in raster mode, a device surface in
// vector mode.
#pragma once

#include "pdev.h"

#define GR_BAND_TARGET_BYTES 307200
#define GR_RASTER_HOOKS (HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT)

// Band height of a page width: about 300 KB of 1-bit scan lines, a multiple
// of 32 plus 32, at most pageHeight.
LONG GrBandHeight(LONG pageWidth, LONG pageHeight);
