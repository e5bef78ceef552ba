// The recording test driver (see recdrv.h).
#include "recdrv.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/descriptions.h"

// A recording printer driver for the GDI tests. Every Drv entry point adds its name, and sometimes
// a detail, to the test journal. Each answers with a result set by RecSetResult under that name,
// or with a default. Drawing calls that have no set result forward to the matching Eng function,
// with a device surface's output sent to a private page bitmap. The Pdev pointer serves as both
// DHPDEV and DHSURF and is checked by its magic value. RecConfigure's settings are copied into
// each Pdev at DrvEnablePDEV, and the REC_EXPORT entry points have C linkage and default
// visibility.
#define REC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Marks a live Pdev. DrvDisablePDEV zeroes it before deleting.
constexpr ULONG kMagic = 0x5245434Bu;

RecConfig g_config;
// Answers keyed by exact Drv function name; a later RecSetResult for the same name replaces the
// earlier one.
std::map<std::string, ULONG> g_results;
// The locked page of the latest RecDevice surface, handed out by RecDevicePage.
SURFOBJ* g_devicePage = nullptr;
// Each escape's number and input bytes, in order.
std::vector<std::pair<ULONG, std::vector<BYTE>>> g_escapes;

struct Pdev {
  ULONG magic = kMagic;
  HDEV hdev = nullptr;
  HPALETTE hpal = nullptr;
  HSURF hsurf = nullptr;
  // page and pageSo are set only for RecDevice surfaces; hsurf is the surface given to GDI.
  HSURF page = nullptr;  // the device's page (device surfaces)
  SURFOBJ* pageSo = nullptr;
  RecConfig config;
  // Top of the current band; pageStarted is set by StartPage and cleared when banding starts.
  LONG bandY = 0;
  bool pageStarted = false;
};

// With no detail the entry is just the call's name; otherwise the name, a space and the detail.
void Log(const char* call, const std::string& detail = std::string()) {
  zwin::test::JournalAdd(detail.empty() ? std::string(call) : std::string(call) + " " + detail);
}

// The configured answer of a call, or the default.
ULONG Result(const char* call, ULONG otherwise) {
  auto it = g_results.find(call);
  return it == g_results.end() ? otherwise : it->second;
}

// Tells an unset answer apart from any set value. Drawing calls use it to return the set answer
// without drawing.
bool HasResult(const char* call, ULONG* result) {
  auto it = g_results.find(call);
  if (it == g_results.end()) return false;
  *result = it->second;
  return true;
}

// Null, or a pointer whose magic does not match, gives nullptr.
Pdev* PdevOf(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<Pdev*>(dhpdev);
  return p && p->magic == kMagic ? p : nullptr;
}

Pdev* PdevOf(SURFOBJ* pso) { return pso ? PdevOf(pso->dhpdev) : nullptr; }

// Device surfaces are skipped, since their drawing lands on pageSo, which callers erase directly.
// Other surfaces are filled over their full size.
void EraseWhite(SURFOBJ* so) {
  if (!so || so->iType == STYPE_DEVICE) return;
  RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  EngEraseSurface(so, &all, 0xFFFFFFFFu);
}

// Where a drawing call lands: the driver's device page for its device surface.
SURFOBJ* Target(SURFOBJ* pso) {
  Pdev* p = PdevOf(pso);
  // Bitmaps, banding surfaces, and surfaces with no live Pdev pass through unchanged.
  return pso && pso->iType == STYPE_DEVICE && p ? p->pageSo : pso;
}

// A pattern brush is realised through GDI, as a vector driver asks for it.
void AskBrush(BRUSHOBJ* pbo) {
  // Solid brushes are skipped. The returned pointer is discarded, because the Eng call draws; only
  // the realisation call and its journal entry matter.
  if (pbo && pbo->iSolidColor == 0xFFFFFFFFu) BRUSHOBJ_pvGetRbrush(pbo);
}

// Casts any Drv function to PFN through a plain function pointer for the DRVFN table.
template <typename F>
PFN Fn(F* f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

// Shared by DrvStartPage and the page DrvStartBanding starts itself. The page is marked started
// and erased even when the configured answer is FALSE.
BOOL StartPage(SURFOBJ* pso, const char* detail) {
  Pdev* p = PdevOf(pso);
  Log("DrvStartPage", detail);
  if (p) {
    p->pageStarted = true;
    EraseWhite(p->pageSo);
  }
  return static_cast<BOOL>(Result("DrvStartPage", TRUE));
}

// ---- Device and surface -----------------------------------------------------------------

DHPDEV DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                     ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR, HANDLE) {
  Log("DrvEnablePDEV");
  // A zero answer set for DrvEnablePDEV fails before any Pdev is made.
  if (!Result("DrvEnablePDEV", TRUE)) return nullptr;
  auto* p = new Pdev();
  p->config = g_config;
  p->hdev = hdev;
  // 1bpp gives a two-colour black and white indexed palette with the configured dither size. Any
  // other format gives a 24bpp BGR palette.
  bool mono = p->config.format == BMF_1BPP;
  GDIINFO gi{};
  gi.ulVersion = 0x500;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzRes = static_cast<ULONG>(p->config.pageWidth);
  gi.ulVertRes = static_cast<ULONG>(p->config.pageHeight);
  gi.cBitsPixel = mono ? 1 : 24;
  gi.cPlanes = 1;
  gi.ulNumColors = mono ? 2 : 0xFFFFFF;
  gi.ulLogPixelsX = gi.ulLogPixelsY = 600;
  gi.ulAspectX = gi.ulAspectY = 600;
  gi.ulHTOutputFormat = mono ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  // Copies at most cjCaps bytes, so a shorter caller buffer is not overrun; the same holds for
  // DEVINFO below.
  if (pdevcaps) std::memcpy(pdevcaps, &gi, cjCaps < sizeof(gi) ? cjCaps : sizeof(gi));
  DEVINFO di{};
  di.flGraphicsCaps = p->config.graphicsCaps;
  di.cFonts = p->config.deviceFonts;
  if (mono) {
    ULONG bw[2] = {0x000000, 0xFFFFFF};
    p->hpal = EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);
    di.iDitherFormat = BMF_1BPP;
    di.cxDither = di.cyDither = p->config.ditherSize;
  } else {
    p->hpal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    di.iDitherFormat = BMF_24BPP;
  }
  di.hpalDefault = p->hpal;
  if (pdi) std::memcpy(pdi, &di, cjDevInfo < sizeof(di) ? cjDevInfo : sizeof(di));
  // Every pattern surface slot is set to null.
  for (ULONG i = 0; phsurfPatterns && i < cPat; ++i) phsurfPatterns[i] = nullptr;
  return reinterpret_cast<DHPDEV>(p);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Log("DrvCompletePDEV");
  // Keeps the HDEV GDI passes here; DrvEnableSurface uses it when associating surfaces.
  if (Pdev* p = PdevOf(dhpdev)) p->hdev = hdev;
}

BOOL DrvResetPDEV(DHPDEV, DHPDEV) {
  Log("DrvResetPDEV");
  return static_cast<BOOL>(Result("DrvResetPDEV", TRUE));
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  Log("DrvDisablePDEV");
  Pdev* p = PdevOf(dhpdev);
  if (!p) return;
  // Only the palette and the Pdev are freed here; surfaces go in DrvDisableSurface.
  if (p->hpal) EngDeletePalette(p->hpal);
  p->magic = 0;
  delete p;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  Log("DrvEnableSurface");
  Pdev* p = PdevOf(dhpdev);
  if (!p || !Result("DrvEnableSurface", TRUE)) return nullptr;
  const RecConfig& c = p->config;
  SIZEL page{c.pageWidth, c.pageHeight};
  HSURF h = nullptr;
  // A device surface gets the Pdev as its DHSURF, plus a top-down page bitmap associated with no
  // hooks and locked. That page is where Target sends drawing.
  if (c.surface == RecDevice) {
    h = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), page, c.format);
    p->page = reinterpret_cast<HSURF>(EngCreateBitmap(page, 0, c.format, BMF_TOPDOWN, nullptr));
    if (p->page && EngAssociateSurface(p->page, p->hdev, 0)) p->pageSo = EngLockSurface(p->page);
    g_devicePage = p->pageSo;
    EraseWhite(p->pageSo);
  } else {
    // A banded surface is bandHeight tall; a plain bitmap is the full page.
    SIZEL size{c.pageWidth, c.surface == RecBanded ? c.bandHeight : c.pageHeight};
    h = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, c.format, BMF_TOPDOWN, nullptr));
    if (h && c.surface == RecBanded) EngMarkBandingSurface(h);
  }
  // Association with the configured hooks decides success; on failure the new surface is deleted
  // and null returned.
  if (!h || !EngAssociateSurface(h, p->hdev, c.hooks)) {
    if (h) EngDeleteSurface(h);
    return nullptr;
  }
  p->hsurf = h;
  return h;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  Log("DrvDisableSurface");
  Pdev* p = PdevOf(dhpdev);
  if (!p) return;
  // The page is unlocked before it is deleted. g_devicePage is cleared only if it points at this
  // page.
  if (p->hsurf) EngDeleteSurface(p->hsurf);
  if (p->pageSo) EngUnlockSurface(p->pageSo);
  if (p->page) EngDeleteSurface(p->page);
  if (g_devicePage == p->pageSo) g_devicePage = nullptr;
  p->hsurf = p->page = nullptr;
  p->pageSo = nullptr;
}

// ---- Documents, pages and bands -------------------------------------------------------

BOOL DrvStartDoc(SURFOBJ*, LPWSTR, DWORD dwJobId) {
  Log("DrvStartDoc", "job=" + std::to_string(dwJobId));
  return static_cast<BOOL>(Result("DrvStartDoc", TRUE));
}

BOOL DrvEndDoc(SURFOBJ*, FLONG fl) {
  // Logs abort when ED_ABORTDOC is set.
  Log("DrvEndDoc", (fl & ED_ABORTDOC) ? "abort" : "");
  return static_cast<BOOL>(Result("DrvEndDoc", TRUE));
}

BOOL DrvStartPage(SURFOBJ* pso) { return StartPage(pso, ""); }

BOOL DrvSendPage(SURFOBJ*) {
  Log("DrvSendPage");
  return static_cast<BOOL>(Result("DrvSendPage", TRUE));
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  Log("DrvStartBanding");
  Pdev* p = PdevOf(pso);
  if (!p || !pptl) return FALSE;
  // When spooling as EMF and no page was started, the driver starts one itself, logged by-driver,
  // and fails if that fails.
  if (p->config.emfSpool && !p->pageStarted && !StartPage(pso, "by-driver")) return FALSE;
  // Cleared so the next page needs a fresh start; each banding pass begins at y 0 on an erased
  // band.
  p->pageStarted = false;
  p->bandY = 0;
  *pptl = POINTL{0, 0};
  EraseWhite(pso);
  return static_cast<BOOL>(Result("DrvStartBanding", TRUE));
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  Pdev* p = PdevOf(pso);
  if (!p || !pptl) return FALSE;
  // The page ends once a band would reach past it: a page that is an exact
  // multiple of the band height gets one more band at its bottom edge.
  bool last = p->config.pageHeight < p->bandY + p->config.bandHeight;
  *pptl = last ? POINTL{-1, -1} : POINTL{0, p->bandY + p->config.bandHeight};
  Log("DrvNextBand", std::to_string(pptl->x) + "," + std::to_string(pptl->y));
  // A FALSE answer returns after pptl is written but before erasing or moving bandY.
  if (!Result("DrvNextBand", TRUE)) return FALSE;
  EraseWhite(pso);
  p->bandY = pptl->y;
  // The page is sent by the driver itself, logged by-driver, with DrvSendPage's configured answer.
  if (last) {
    Log("DrvSendPage", "by-driver");
    return static_cast<BOOL>(Result("DrvSendPage", TRUE));
  }
  return TRUE;
}

// ---- Drawing ------------------------------------------------------------------------------

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  Log("DrvBitBlt");
  ULONG r;
  if (HasResult("DrvBitBlt", &r)) return static_cast<BOOL>(r);
  AskBrush(pbo);
  // Only the target is redirected; the source is passed as given.
  return EngBitBlt(Target(psoTrg), psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  // Logged read when the source is a device surface and write when the destination is one; both
  // sides go through Target.
  bool read = psoSrc && psoSrc->iType == STYPE_DEVICE;
  bool write = psoDest && psoDest->iType == STYPE_DEVICE;
  Log("DrvCopyBits", read ? "read" : (write ? "write" : ""));
  ULONG r;
  if (HasResult("DrvCopyBits", &r)) return static_cast<BOOL>(r);
  Pdev* p = PdevOf(read ? psoSrc : psoDest);
  // With readBackWhite, a read from the device fills the caller's destination white and reports
  // success without copying.
  if (read && p && p->config.readBackWhite) {
    EraseWhite(psoDest);
    return TRUE;
  }
  return EngCopyBits(Target(psoDest), Target(psoSrc), pco, pxlo, prclDest, pptlSrc);
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  Log("DrvStretchBlt");
  ULONG r;
  if (HasResult("DrvStretchBlt", &r)) return static_cast<BOOL>(r);
  // Neither this nor DrvTextOut or DrvStrokeAndFillPath asks for brush realisation.
  return EngStretchBlt(Target(psoDest), psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  Log("DrvStretchBltROP");
  ULONG r;
  if (HasResult("DrvStretchBltROP", &r)) return static_cast<BOOL>(r);
  AskBrush(pbo);
  return EngStretchBltROP(Target(psoDest), psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                          iMode, pbo, rop4);
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  Log("DrvTextOut");
  ULONG r;
  if (HasResult("DrvTextOut", &r)) return static_cast<BOOL>(r);
  return EngTextOut(Target(pso), pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  // The detail is beziers when the path has PO_BEZIERS, otherwise lines.
  Log("DrvStrokePath", (ppo && (ppo->fl & PO_BEZIERS)) ? "beziers" : "lines");
  ULONG r;
  if (HasResult("DrvStrokePath", &r)) return static_cast<BOOL>(r);
  return EngStrokePath(Target(pso), ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  Log("DrvFillPath", (ppo && (ppo->fl & PO_BEZIERS)) ? "beziers" : "lines");
  ULONG r;
  if (HasResult("DrvFillPath", &r)) return static_cast<BOOL>(r);
  AskBrush(pbo);
  return EngFillPath(Target(pso), ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  Log("DrvStrokeAndFillPath");
  ULONG r;
  if (HasResult("DrvStrokeAndFillPath", &r)) return static_cast<BOOL>(r);
  return EngStrokeAndFillPath(Target(pso), ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                              flOptions);
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
  Log("DrvRealizeBrush");
  if (!Result("DrvRealizeBrush", TRUE)) return FALSE;
  // The realised brush holds iHatch and the pattern's format in its first two ULONGs; the other 8
  // bytes are left as allocated.
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 16));
  if (!rb) return FALSE;
  rb[0] = iHatch;
  rb[1] = psoPattern ? psoPattern->iBitmapFormat : 0;
  pbo->pvRbrush = rb;
  return TRUE;
}

ULONG DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG, ULONG*) {
  Log("DrvDitherColor");
  Pdev* p = PdevOf(dhpdev);
  // Defaults to the configured ditherAnswer, or DCR_SOLID without a live Pdev; a set answer
  // overrides both.
  return Result("DrvDitherColor", p ? p->config.ditherAnswer : DCR_SOLID);
}

// ---- Questions ---------------------------------------------------------------------------

ULONG DrvEscape(SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  Log("DrvEscape", "esc=" + std::to_string(iEsc));
  const BYTE* in = static_cast<const BYTE*>(pvIn);
  // The input is recorded before the reply. A null pvIn records an empty input whatever cjIn says.
  g_escapes.emplace_back(iEsc, in ? std::vector<BYTE>(in, in + cjIn) : std::vector<BYTE>());
  // Echoes the input back, truncated to the smaller of cjIn and cjOut.
  if (pvIn && pvOut) std::memcpy(pvOut, pvIn, cjIn < cjOut ? cjIn : cjOut);
  return Result("DrvEscape", 1);
}

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ* pfo) {
  Log("DrvGetGlyphMode", pfo ? "font=" + std::to_string(pfo->iUniq) : "");
  return Result("DrvGetGlyphMode", FO_GLYPHBITS);
}

PIFIMETRICS DrvQueryFont(DHPDEV, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  Log("DrvQueryFont", "face=" + std::to_string(iFace));
  // Fails always, with the id zeroed and ERROR_INVALID_PARAMETER set.
  if (pid) *pid = 0;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PVOID DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG iMode, ULONG_PTR* pid) {
  Log("DrvQueryFontTree", "mode=" + std::to_string(iMode));
  if (pid) *pid = 0;
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  Log("DrvQueryFontData");
  SetLastError(ERROR_INVALID_PARAMETER);
  return static_cast<LONG>(FD_ERROR);
}

BOOL DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG cGlyphs) {
  Log("DrvQueryAdvanceWidths");
  // Succeeds only when asked for zero glyphs.
  return cGlyphs == 0;
}

HANDLE DrvIcmCreateColorTransform(DHPDEV, LOGCOLORSPACEW*, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD) {
  Log("DrvIcmCreateColorTransform");
  // A set answer becomes the handle's value; the default is a fixed non-zero handle.
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(Result("DrvIcmCreateColorTransform", 0x1CC)));
}

BOOL DrvIcmDeleteColorTransform(DHPDEV, HANDLE) {
  Log("DrvIcmDeleteColorTransform");
  return static_cast<BOOL>(Result("DrvIcmDeleteColorTransform", TRUE));
}

// Holds each Drv function defined above; DrvEnableDriver hands GDI this table.
DRVFN g_table[] = {
    {INDEX_DrvEnablePDEV, Fn(&DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, Fn(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Fn(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Fn(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Fn(&DrvDisableSurface)},
    {INDEX_DrvResetPDEV, Fn(&DrvResetPDEV)},
    {INDEX_DrvStartDoc, Fn(&DrvStartDoc)},
    {INDEX_DrvEndDoc, Fn(&DrvEndDoc)},
    {INDEX_DrvStartPage, Fn(&DrvStartPage)},
    {INDEX_DrvSendPage, Fn(&DrvSendPage)},
    {INDEX_DrvStartBanding, Fn(&DrvStartBanding)},
    {INDEX_DrvNextBand, Fn(&DrvNextBand)},
    {INDEX_DrvBitBlt, Fn(&DrvBitBlt)},
    {INDEX_DrvCopyBits, Fn(&DrvCopyBits)},
    {INDEX_DrvStretchBlt, Fn(&DrvStretchBlt)},
    {INDEX_DrvStretchBltROP, Fn(&DrvStretchBltROP)},
    {INDEX_DrvTextOut, Fn(&DrvTextOut)},
    {INDEX_DrvStrokePath, Fn(&DrvStrokePath)},
    {INDEX_DrvFillPath, Fn(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Fn(&DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Fn(&DrvRealizeBrush)},
    {INDEX_DrvDitherColor, Fn(&DrvDitherColor)},
    {INDEX_DrvEscape, Fn(&DrvEscape)},
    {INDEX_DrvGetGlyphMode, Fn(&DrvGetGlyphMode)},
    {INDEX_DrvQueryFont, Fn(&DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Fn(&DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Fn(&DrvQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, Fn(&DrvQueryAdvanceWidths)},
    {INDEX_DrvIcmCreateColorTransform, Fn(&DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, Fn(&DrvIcmDeleteColorTransform)},
};

}  // namespace

// Checks run in order: engine version, then size and pointer, then the configured answer. A set
// failure is only seen when the arguments pass.
REC_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  Log("DrvEnableDriver");
  if (iEngineVersion <= 0x2FFFFu) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Result("DrvEnableDriver", TRUE)) return FALSE;
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
  pded->c = sizeof(g_table) / sizeof(g_table[0]);
  pded->pdrvfn = g_table;
  return TRUE;
}

REC_EXPORT void DrvDisableDriver(void) { Log("DrvDisableDriver"); }

REC_EXPORT BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  Log("DrvQueryDriverInfo");
  if (dwMode != DRVQUERY_USERMODE || !pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbNeeded = sizeof(DWORD);
  if (!pBuffer || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(pBuffer) = TRUE;
  return TRUE;
}

REC_EXPORT void RecConfigure(const RecConfig* config) {
  // Null is ignored. The copy takes effect at the next DrvEnablePDEV, not in existing PDEVs.
  if (config) g_config = *config;
}

REC_EXPORT void RecSetResult(const char* call, ULONG result) {
  if (call) g_results[call] = result;
}

REC_EXPORT ULONG RecEscapeInput(ULONG index, ULONG* escape, BYTE* buffer, ULONG size) {
  // An index past the recorded escapes gives 0xFFFFFFFF.
  if (index >= g_escapes.size()) return 0xFFFFFFFFu;
  const auto& e = g_escapes[index];
  if (escape) *escape = e.first;
  // Copies at most size bytes but returns the full recorded size, so a null buffer asks for the
  // size alone.
  if (buffer) std::memcpy(buffer, e.second.data(), std::min<size_t>(size, e.second.size()));
  return static_cast<ULONG>(e.second.size());
}

REC_EXPORT void RecReset(void) {
  // Neither g_devicePage nor the configuration already copied into a live Pdev is touched.
  g_escapes.clear();
  g_results.clear();
  g_config = RecConfig();
}

// Null before any RecDevice surface and after that surface's DrvDisableSurface.
REC_EXPORT SURFOBJ* RecDevicePage(void) { return g_devicePage; }
