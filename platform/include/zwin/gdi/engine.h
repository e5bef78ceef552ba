// The graphics-driver engine's services a printer graphics driver calls:
// surfaces, palettes, the raster operations that draw into engine bitmaps,
// code pages and the local time. Pixels are real: every call below that
// draws changes the bits of an engine bitmap.
#pragma once

#include "zwin/gdi/ddi.h"

// ---- Surfaces ----------------------------------------------------------------

// A bitmap of sizl in format iFormat (BMF_1BPP .. BMF_32BPP). lWidth is the
// scan-line width in bytes, 0 for the DWORD-aligned width. fl: BMF_TOPDOWN
// (else bottom-up: negative lDelta, pvScan0 on the top row, pvBits the
// lowest address), BMF_NOZEROINIT. pvBits: the caller's memory, kept and
// never freed by the engine.
ZWINAPI HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// A surface the driver draws itself (STYPE_DEVICE, no bits).
ZWINAPI HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Ties the surface to GDI's device: its dhpdev, its palette and the drawing
// calls the driver hooks. Unknown surface or device handles fail.
ZWINAPI BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
ZWINAPI BOOL EngMarkBandingSurface(HSURF hsurf);
// The surface's SURFOBJ with a fresh iUniq; null for an unknown handle.
ZWINAPI SURFOBJ* EngLockSurface(HSURF hsurf);
ZWINAPI void EngUnlockSurface(SURFOBJ* pso);
// A surface still locked is freed at its last EngUnlockSurface.
ZWINAPI BOOL EngDeleteSurface(HSURF hsurf);
// Fills prcl (cut to the surface) with the device colour iColor.
ZWINAPI BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// ---- Palettes ------------------------------------------------------------------

// PAL_INDEXED: cColors (1-256) entries, each with red in the low byte as a
// PALETTEENTRY. PAL_BGR: device colours 0x00RRGGBB (blue in the low byte).
// PAL_RGB: 0x00BBGGRR. PAL_BITFIELDS: the three contiguous masks.
ZWINAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                  FLONG flBlue);
ZWINAPI BOOL EngDeletePalette(HPALETTE hpal);

// ---- Raster operations -----------------------------------------------------------

// rop4: low byte the foreground ROP3 (where the mask is 1), high byte the
// background ROP3 (where it is 0).
ZWINAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       ROP4 rop4);
ZWINAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                         POINTL* pptlSrc);
ZWINAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                           POINTL* pptlMask, ULONG iMode);
ZWINAPI BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                              POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);

// ---- Code pages and time ---------------------------------------------------------

ZWINAPI void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
// UTF-16 (BytesInUnicodeString bytes) to the ANSI code page, whole characters
// only; *BytesInMultiByteString (when given) receives the bytes written.
ZWINAPI void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                    PULONG BytesInMultiByteString, PWSTR UnicodeString, ULONG BytesInUnicodeString);
ZWINAPI void EngQueryLocalTime(PENG_TIME_FIELDS ptf);
