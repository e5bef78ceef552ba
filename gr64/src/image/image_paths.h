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

// ---- Bit-block transfers in vector mode ----------------------------------

// The image path of DrvStretchBlt and DrvStretchBltROP.
BOOL GrStretchImage(GrPdev* device, XLATEOBJ* translation, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                    POINTL* halftoneOrigin, RECTL* dest, RECTL* sourceRect, SURFOBJ* mask, POINTL* maskOrigin,
                    ROP4 rop4);
// The image path of DrvBitBlt.
BOOL GrBltImage(GrPdev* device, XLATEOBJ* translation, SURFOBJ* source, RECTL* target, POINTL* sourceOrigin,
                SURFOBJ* mask, POINTL* maskOrigin, ROP4 rop4);
// An 8-, 24- or 32-bit source written one row at a time when no temporary
// bitmap of the whole image can be made. FALSE (write-failed set when a
// record was lost) or TRUE.
BOOL GrImageFromSource(GrPdev* device, XLATEOBJ* translation, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                       RECTL* dest, RECTL* sourceRect);
// The clip region as span records, each rectangle cut to the target; the
// last record, or null when one cannot be reserved or there were no spans.
BYTE* GrFillClipSpans(GrStream* stream, CLIPOBJ* clip, const RECTL* target);
// One span record of count spans (6 bytes each, 12 with GR_SPAN_WIDE).
BYTE* GrEmitSpans(GrStream* stream, BYTE flags, const RECTL* target, const BYTE* spans, ULONG count);

#define GR_SPAN_BUFFER 2000u
// The image kind flag of DrvBitBlt's images.
#define GR_IMAGE_FLAG_BITBLT 0x80u
// Halved by GrImageFromSource (byte 1).
#define GR_IMAGE_HALVED 0x02
#define GR_IMAGE_HALVE_ABOVE 0xA00000ull
