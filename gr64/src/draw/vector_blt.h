// The vector branches of DrvBitBlt and DrvStretchBlt, after the common
// checks.
#pragma once

#include "pdev.h"

// Declares the vector paths of the bit-block and stretch-block entries; each takes the device as
// well as the arguments of the matching DDI entry and returns a BOOL.
BOOL GrBitBltVector(GrPdev* device, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                    XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                    POINTL* pptlBrush, ROP4 rop4);
BOOL GrStretchBltVector(GrPdev* device, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                        POINTL* pptlMask, ULONG iMode);
