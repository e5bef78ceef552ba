// Every entry of the graphics-driver interface this library hands GDI
// through DdiFunctionTable, and the exported entry points.
#pragma once

#include "zwin/gdi/ddi.h"
#include "zwin/loader.h"

// Declares the DDI entry points and the table that hands 30 of them to GDI, along with the version
// and count that DrvEnableDriver reports. Only DllMain, DrvQueryDriverInfo, DrvEnableDriver and
// DrvDisableDriver carry the export macro; every other Drv function is reached through
// DdiFunctionTable, whose rows entry.cpp pairs with the INDEX_ values. Default visibility is the
// GCC/Clang way of exporting a symbol from a shared object built with hidden visibility.
#define ZELMGR_API __attribute__((visibility("default")))

extern "C" {

// On attach, stores the module handle and sets up the process locks; on detach, releases the
// caches and then the locks; it always returns TRUE.
ZELMGR_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
// Answers only DRVQUERY_USERMODE, writing a single DWORD; it reports the needed size even when the
// buffer is too small.
ZELMGR_API BOOL DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed);
// Refuses engines at or below 0x2FFFF and hands back the version, the count and the table.
ZELMGR_API BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
// Does nothing; process-wide state is torn down at process detach instead.
ZELMGR_API void DrvDisableDriver(void);

// Not exported: GDI finds this and the functions below only through DdiFunctionTable.
DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                     ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV engineDevice,
                     LPWSTR deviceName, HANDLE printer);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice);
void DrvDisablePDEV(DHPDEV dhpdev);
BOOL DrvResetPDEV(DHPDEV oldDevice, DHPDEV newDevice);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId);
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin);
BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin);
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions);
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* pLogColorSpace, PVOID pvSourceProfile,
                                  ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                  PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved);
BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform);

}  // extern "C"

// Must equal the number of rows in DdiFunctionTable, which is 30 at present; DrvEnableDriver
// reports it to GDI as the table length.
#define GR_DDI_FUNCTION_COUNT 30
// Written into DRVENABLEDATA::iDriverVersion by DrvEnableDriver.
#define GR_DRIVER_VERSION 0x30101u

// GDI receives this as DRVENABLEDATA::pdrvfn; it must stay valid for as long as the library is
// loaded.
extern const DRVFN DdiFunctionTable[GR_DDI_FUNCTION_COUNT];
// This library's module handle, stored at process attach.
extern HMODULE g_grModule;
