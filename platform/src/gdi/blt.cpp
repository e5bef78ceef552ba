// The engine's bit-block transfers and stretches: argument checks, then the
// common drawing loop.
#include <algorithm>

#include "gdi/draw.h"
#include "gdi/faults.h"
#include "gdi/raster.h"
#include "gdi/rop.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"

using namespace zwin_gdi;
using zwin::test::EngCall;

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

RECTL SizedAt(const POINTL& at, const RECTL& like) {
  return RECTL{at.x, at.y, at.x + (like.right - like.left), at.y + (like.bottom - like.top)};
}

RECTL Moved(const RECTL& r, LONG dx, LONG dy) { return RECTL{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy}; }

// On a driver's own device surface the call is drawn as the other drawing
// calls are: the area read back through the driver's DrvCopyBits, drawn in
// a bitmap and written back (clipped there by the call's clip).
BOOL Run(const RasterCall& c) {
  if (!c.dst || c.dst->iType != STYPE_DEVICE) return RunRaster(c);
  RECTL bounds{std::min(c.dstRect.left, c.dstRect.right), std::min(c.dstRect.top, c.dstRect.bottom),
               std::max(c.dstRect.left, c.dstRect.right), std::max(c.dstRect.top, c.dstRect.bottom)};
  return DrawOnSurface(c.dst, c.clip, bounds, [&](const DrawTarget& t) -> BOOL {
    RasterCall moved = c;
    moved.dst = t.so;
    moved.clip = nullptr;
    moved.dstRect = Moved(c.dstRect, t.dx, t.dy);
    // Without a source the mask is read in target coordinates.
    if (!c.src) moved.srcRect = Moved(c.srcRect, t.dx, t.dy);
    moved.brushOrg = POINTL{c.brushOrg.x - t.dx, c.brushOrg.y - t.dy};
    moved.htOrg = POINTL{c.htOrg.x - t.dx, c.htOrg.y - t.dy};
    return RunRaster(moved);
  });
}

}  // namespace

ZWINAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       ROP4 rop4) {
  if (CallFails(EngCall::BitBlt)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (!psoTrg || !prclTrg || prclTrg->left > prclTrg->right || prclTrg->top > prclTrg->bottom)
    return Fail(ERROR_INVALID_PARAMETER);
  BYTE fg = static_cast<BYTE>(rop4), bg = static_cast<BYTE>(rop4 >> 8);
  bool usesS = RopUsesSource(fg) || (fg != bg && RopUsesSource(bg));
  if (usesS && (!psoSrc || !pptlSrc)) return Fail(ERROR_INVALID_PARAMETER);
  if (fg != bg && !pptlMask) return Fail(ERROR_INVALID_PARAMETER);
  RasterCall c{};
  c.dst = psoTrg;
  c.src = usesS ? psoSrc : nullptr;
  c.mask = psoMask;
  c.clip = pco;
  c.xlo = pxlo;
  c.dstRect = *prclTrg;
  // Without a source the mask is read in target coordinates.
  c.srcRect = usesS ? SizedAt(*pptlSrc, *prclTrg) : *prclTrg;
  if (pptlMask) c.maskOrg = *pptlMask;  // the mask pixel of the target's top-left corner
  c.brush = pbo;
  if (pptlBrush) c.brushOrg = *pptlBrush;
  c.mode = COLORONCOLOR;
  c.rop4 = rop4 & 0xFFFFu;
  return Run(c);
}

ZWINAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                         POINTL* pptlSrc) {
  if (CallFails(EngCall::CopyBits)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (!psoDest || !psoSrc || !prclDest || !pptlSrc || prclDest->left > prclDest->right ||
      prclDest->top > prclDest->bottom)
    return Fail(ERROR_INVALID_PARAMETER);
  RasterCall c{};
  c.dst = psoDest;
  c.src = psoSrc;
  c.clip = pco;
  c.xlo = pxlo;
  c.dstRect = *prclDest;
  c.srcRect = SizedAt(*pptlSrc, *prclDest);
  c.mode = COLORONCOLOR;
  c.rop4 = 0xCCCC;
  return Run(c);
}

namespace {

BOOL Stretch(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, POINTL* pptlHTOrg,
             RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ULONG rop4) {
  if (!psoDest || !prclDest || !prclSrc) return Fail(ERROR_INVALID_PARAMETER);
  BYTE fg = static_cast<BYTE>(rop4), bg = static_cast<BYTE>(rop4 >> 8);
  bool usesS = RopUsesSource(fg) || (fg != bg && RopUsesSource(bg));
  if (usesS && !psoSrc) return Fail(ERROR_INVALID_PARAMETER);
  if (fg != bg && !psoMask) return Fail(ERROR_INVALID_PARAMETER);
  RasterCall c{};
  c.dst = psoDest;
  c.src = usesS ? psoSrc : nullptr;
  c.mask = psoMask;
  c.clip = pco;
  c.xlo = pxlo;
  c.dstRect = *prclDest;
  c.srcRect = *prclSrc;
  if (pptlMask) c.maskOrg = *pptlMask;
  c.brush = pbo;
  // The halftone origin is also where a brush's pattern starts.
  if (pptlHTOrg) {
    c.htOrg = *pptlHTOrg;
    c.brushOrg = *pptlHTOrg;
  }
  c.mode = iMode;
  c.rop4 = rop4 & 0xFFFFu;
  return Run(c);
}

}  // namespace

ZWINAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* /*pca: the halftone takes no colour adjustment*/, POINTL* pptlHTOrg,
                           RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  if (CallFails(EngCall::StretchBlt)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (!psoSrc) return Fail(ERROR_INVALID_PARAMETER);
  // A mask selects where the source is copied (1) and where the destination
  // stays (0).
  ULONG rop4 = psoMask ? 0xAACCu : 0xCCCCu;
  return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, nullptr, rop4);
}

ZWINAPI BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT* /*pca*/, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                              POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  if (CallFails(EngCall::StretchBltROP)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}
