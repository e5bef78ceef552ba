// The image pipeline shared by the bitmap entries and the band output.
//
// Rule of every image path: an image whose record cannot be written (neither
// GrImageCommand nor GrImageRecordByRows can reserve it) is not dropped in
// silence. The path returns FALSE and sets the device's write-failed flag,
// so the page and every later drawing call of the job fail.
#pragma once

#include "pdev.h"

// Image flags: bits 0-7 kind (0x80 from DrvBitBlt), 8-15 byte 3, 16-23 byte 1.
#define GR_IMAGE_FLAG_HOST_ICM 0x800u
#define GR_IMAGE_FLAG_REDUCED 0x20000u

// The image kind of a bitmap format (0, 1, 2 or 4) and whether the printer
// takes that format unchanged.
ULONG GrImageKind(ULONG bitmapFormat);
bool GrFormatSendable(ULONG bitmapFormat);
// The format of a temporary bitmap for a source format.
ULONG GrTempFormat(ULONG bitmapFormat);
// Scan-line bytes of a bitmap: whole bytes rounded up to a multiple of 4.
ULONG GrScanBytes(ULONG bitmapFormat, LONG width);
// A locked new top-down bitmap associated with the engine device, or null
// (then *bitmap is null too). The caller unlocks and deletes it.
SURFOBJ* GrCreateTempSurface(GrPdev* device, HBITMAP* bitmap, LONG width, LONG height, ULONG bitmapFormat);
void GrDeleteTempSurface(SURFOBJ* surface, HBITMAP bitmap);
// The palette an image of the kind carries for the translation (3 bytes per
// entry in the device palette's order), from the pool; null without one
// (no translation, a plain grey ramp, or a 24-bit kind). *failed is set when
// the pool is exhausted.
BYTE* GrImagePalette(GrPdev* device, XLATEOBJ* translation, ULONG kind, ULONG sourceFormat, bool* failed);

BOOL GrCopyBitsImage(GrPdev* device, XLATEOBJ* translation, SURFOBJ* source, POINTL* sourceOrigin, RECTL* dest);
// A 24-bit source cut to the destination size in one record; null when the
// area is not inside the source or the record cannot be reserved.
BYTE* GrImageDirect24(GrPdev* device, SURFOBJ* source, POINTL* sourceOrigin, RECTL* dest);
// Same arguments and record as GrImageCommand: a head plus one piece per
// row. A row that cannot be reserved takes the record back (the job fails
// when its head was already written out); null then.
BYTE* GrImageRecordByRows(GrStream* stream, LONG x, LONG y, LONG width, LONG height, LONG sourceX, LONG sourceY,
                          LONG sourceWidth, LONG sourceHeight, DWORD flags, const BYTE* bits, const BYTE* palette,
                          BOOL bottomUp);
// GrImageCommand, then GrImageRecordByRows; when both fail the job is failed
// (write-failed) and FALSE returned.
BOOL GrSendImage(GrPdev* device, LONG x, LONG y, LONG width, LONG height, LONG sourceX, LONG sourceY,
                 LONG sourceWidth, LONG sourceHeight, DWORD flags, const BYTE* bits, const BYTE* palette,
                 BOOL bottomUp);
