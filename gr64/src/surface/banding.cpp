// Raster pages band by band: GDI draws into the band bitmap, and each
// finished band goes out as image records.
#include <cstring>

#include "entry/ddi_entries.h"
#include "image/image_paths.h"
#include "state/state.h"
#include "surface/surface.h"
#include "zwin/errors.h"

namespace {

void Whiten(SURFOBJ* band) {
  if (band->pvBits != nullptr) std::memset(band->pvBits, 0xFF, band->cjBits);
}

}  // namespace

extern "C" BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin) {
  GrPdev* device = GrPdevOfSurface(pso);
  if (device == nullptr || origin == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (device->emfSpool != 0 && device->pageStartedByGdi == 0) {
    if (!DrvStartPage(pso)) return FALSE;
    device->pageStartedByGdi = 0;
  }
  // Every band of every page needs blocks of the same size: keep them.
  device->stream.keepSpares = 1;
  device->bandOriginX = device->bandOriginY = 0;
  *origin = {0, 0};
  device->bandCount = 0;
  if (GrSetClip(device, nullptr) == -1) return FALSE;
  if (!GrSetRop(device, 0xCC)) return FALSE;
  Whiten(pso);
  return TRUE;
}

extern "C" BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin) {
  GrPdev* device = GrPdevOfSurface(pso);
  if (device == nullptr || origin == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  device->bandCount += 1;
  LONG bandWidth = pso->sizlBitmap.cx;
  LONG bandHeight = pso->sizlBitmap.cy;
  RECTL area = {device->bandOriginX, device->bandOriginY, device->bandOriginX + bandWidth,
                device->bandOriginY + bandHeight};
  POINTL next = {device->bandOriginX, device->bandOriginY + bandHeight};
  if (device->pageHeightPixels < device->bandOriginY + bandHeight) next = {-1, -1};
  *origin = next;
  POINTL zero = {0, 0};
  // A band that cannot be sent fails the page, and with write-failed the job.
  BOOL sent = GrCopyBitsImage(device, nullptr, pso, &zero, &area);
  Whiten(pso);
  device->bandOriginX = next.x;
  device->bandOriginY = next.y;
  if (!sent) return FALSE;
  if (next.x == -1 && next.y == -1) return DrvSendPage(pso);
  return TRUE;
}
