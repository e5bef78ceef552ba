// Entries whose work is not built yet: each answers its failure value with
// ERROR_NOT_SUPPORTED.
#include "draw/common_checks.h"
#include "entry/ddi_entries.h"
#include "zwin/errors.h"

extern "C" ULONG DrvEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

extern "C" BOOL DrvCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  return GrVectorNotSupported();
}

extern "C" BOOL DrvStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                 RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  return GrVectorNotSupported();
}
