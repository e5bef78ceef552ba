// Colour transforms kept per device, and the pieces of brush realisation.
#pragma once

#include "pdev.h"

// Releases every colour transform the device still holds (its profiles too).
void GrColorTransformsRelease(GrPdev* device);
// Moves the held transforms from one device to another (a reset): each pair
// keeps one owner. 0 when a pair could not be moved; it stays with from.
int GrColorTransformsMove(GrPdev* from, GrPdev* to);

// 1 when the 64 pixels of an 8 x 8 24-bit pattern (rows lDelta apart, the
// top row at scan0) hold at most two colours; colours[0] the first pixel's,
// colours[1] the other (0 for none), both 0x00RRGGBB.
int GrTwoColourPattern(const BYTE* scan0, LONG lDelta, ULONG format, DWORD colours[2]);
// Fills a 32 x 32 24-bit tile (blue, green, red) by stretching the pattern
// to 4, 8, 16 or 32 pixels square; 1 when it did, 0 for an 8 x 8 pattern or
// a failed surface or stretch.
int GrStretchPattern(GrPdev* device, SURFOBJ* pattern, XLATEOBJ* xlate, BYTE* tile);
