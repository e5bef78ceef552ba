// Bit-block transfers, stretches and text in raster mode: the engine draws
// them into the band. Vector transfers go to vector_blt.cpp, vector text to
// text/text_out.cpp.
#include "draw/common_checks.h"
#include "draw/vector_blt.h"
#include "entry/ddi_entries.h"
#include "text/text.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objcalls.h"

GrDrawCheck GrCommonChecks(SURFOBJ* surface, GrPdev** device) {
  *device = GrPdevOfSurface(surface);
  // The checks run in order: an invalid device, then hiddenFunc18 (TRUE with nothing drawn), then
  // an earlier failed write (FALSE).
  if (*device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GR_DRAW_INVALID;
  }
  if ((*device)->hiddenFunc18 != 0) return GR_DRAW_NOTHING;
  if (((*device)->flags & GR_PDEV_WRITE_FAILED) != 0) return GR_DRAW_FAILED_JOB;
  return GR_DRAW_GO;
}

extern "C" BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                          ROP4 rop4) {
  GrPdev* device = nullptr;
  GrDrawCheck check = GrCommonChecks(psoTrg, &device);
  if (check != GR_DRAW_GO) return GrCheckAnswer(check);
  // A zero rasterMode sends the call to the vector records. Otherwise the engine draws into the
  // band.
  if (device->rasterMode == 0) {
    return GrBitBltVector(device, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  }
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

extern "C" BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                              POINTL* pptlMask, ULONG iMode) {
  GrPdev* device = nullptr;
  GrDrawCheck check = GrCommonChecks(psoDest, &device);
  if (check != GR_DRAW_GO) return GrCheckAnswer(check);
  if (device->rasterMode == 0) {
    return GrStretchBltVector(device, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                              iMode);
  }
  // A monochrome job halftones every stretch.
  if (device->colorProcess == 1 && device->color == 1) iMode = HALFTONE;
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

extern "C" BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  GrPdev* device = GrPdevOfSurface(pso);
  // Text also needs its string, its font and the font's IFIMETRICS. These are checked before the
  // common checks and fail with ERROR_INVALID_PARAMETER.
  if (device == nullptr || pstro == nullptr || pfo == nullptr || FONTOBJ_pifi(pfo) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GrDrawCheck check = GrCommonChecks(pso, &device);
  if (check != GR_DRAW_GO) return GrCheckAnswer(check);
  if (device->rasterMode == 0) {
    return GrTextOutVector(device, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  }
  POINTL zero = {0, 0};
  // A null brush origin is passed on as (0, 0).
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg != nullptr ? pptlOrg : &zero,
                    mix);
}
