// Entries whose work is not built yet: each answers its failure value with
// ERROR_NOT_SUPPORTED.
#include "draw/common_checks.h"
#include "entry/ddi_entries.h"
#include "zwin/errors.h"

extern "C" BOOL DrvCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  return GrVectorNotSupported();
}

extern "C" BOOL DrvStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                 RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  return GrVectorNotSupported();
}
