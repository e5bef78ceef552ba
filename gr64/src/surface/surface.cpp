/*
 * Creates the surface GDI draws on for a device. In raster mode this is a top-down band bitmap
 * marked for banding; in vector mode it is a device-managed surface of the printable size. Either
 * surface is associated with the device and the hooks for its mode. DrvDisableSurface deletes what
 * DrvEnableSurface stored in device->surface.
 */
#include "surface/surface.h"

#include "entry/ddi_entries.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"

namespace {

bool Monochrome(const GrPdev* device) { return device->colorProcess == 1 && device->color == 1; }

}  // namespace

LONG GrBandHeight(LONG pageWidth, LONG pageHeight) {
  // Bytes of one 1-bit scan line rounded up to a DWORD, e.g. width 2480 gives (2480 + 31) / 32 * 4
  // = 312.
  LONG scanBytes = static_cast<LONG>((static_cast<ULONGLONG>(pageWidth > 0 ? pageWidth : 1) + 31) / 32 * 4);
  // For 312, 307200 / 312 = 984, rounded down to a multiple of 32 gives 960, plus 32 gives 992,
  // then capped at the page height.
  LONG height = GR_BAND_TARGET_BYTES / scanBytes / 32 * 32 + 32;
  if (height > pageHeight) height = pageHeight;
  return height;
}

extern "C" HSURF DrvEnableSurface(DHPDEV dhpdev) {
  auto* device = reinterpret_cast<GrPdev*>(dhpdev);
  if (!GrCheckPdev(device)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HSURF surface = nullptr;
  FLONG hooks;
  if (device->rasterMode != 0) {
    if (device->pageWidthPixels <= 0 || device->pageHeightPixels <= 0) return nullptr;
    SIZEL band = {device->pageWidthPixels, GrBandHeight(device->pageWidthPixels, device->pageHeightPixels)};
    HBITMAP bitmap =
        EngCreateBitmap(band, 0, Monochrome(device) ? BMF_1BPP : BMF_24BPP, BMF_TOPDOWN, nullptr);
    surface = reinterpret_cast<HSURF>(bitmap);
    if (surface == nullptr) return nullptr;
    if (!EngMarkBandingSurface(surface)) {
      EngDeleteSurface(surface);
      return nullptr;
    }
    hooks = GR_RASTER_HOOKS;
  } else {
    SIZEL size = {device->printableWidth, device->printableLength};
    ULONG format = (device->hiddenFunc30 != 0 && Monochrome(device)) ? BMF_1BPP : BMF_24BPP;
    surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(device), size, format);
    if (surface == nullptr) return nullptr;
    hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
            HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
    if (device->hiddenFunc5 == 0) hooks |= HOOK_STRETCHBLTROP;
  }
  // The surface just created is deleted on failure, so device->surface is set only after every
  // step succeeded.
  if (!EngAssociateSurface(surface, device->engineDevice, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  device->surface = surface;
  return surface;
}

extern "C" void DrvDisableSurface(DHPDEV dhpdev) {
  auto* device = reinterpret_cast<GrPdev*>(dhpdev);
  if (!GrCheckPdev(device)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  if (device->surface != nullptr) EngDeleteSurface(device->surface);
  device->surface = nullptr;
}
