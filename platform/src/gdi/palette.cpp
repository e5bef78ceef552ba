// Palettes and GDI's device record.
#include <cstring>

#include "gdi/colour.h"
#include "gdi/faults.h"
#include "gdi/records.h"
#include "internal/alloc.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"

using namespace zwin_gdi;

// CallFails is asked first with this entry point's tag, and a yes returns null with
// ERROR_NOT_ENOUGH_MEMORY before any work is done. The record is then built on the stack by
// MakePalette, copied into raw memory from Allocate and wrapped in a Palette handle. Each failure
// returns null with the last error set.
ZWINAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                  FLONG flBlue) {
  if (CallFails(zwin::test::EngCall::CreatePalette)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (iMode == PAL_CMYK) {
    // CMYK devices are not part of the stand-in.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  Palette made;
  if (!MakePalette(iMode, cColors, pulColors, flRed, flGreen, flBlue, &made)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* pal = static_cast<Palette*>(zwin_internal::Allocate(sizeof(Palette)));
  if (!pal) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  *pal = made;
  void* h = NewHandle(Kind::Palette, pal);
  // If the handle cannot be made, the allocation is given back here; EngDeletePalette is the only
  // other place that frees it.
  if (!h) {
    zwin_internal::Free(pal);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HPALETTE>(h);
}

// The record is fetched before the handle is dropped so that it can still be freed afterwards. A
// null, unknown or wrongly kinded handle gives ERROR_INVALID_HANDLE and FALSE.
ZWINAPI BOOL EngDeletePalette(HPALETTE hpal) {
  Palette* pal = PaletteOfHandle(hpal);
  if (!pal || !DropHandle(hpal, Kind::Palette)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  zwin_internal::Free(pal);
  return TRUE;
}

namespace zwin::gdi {

ZWIN_CXX HDEV CreateEngineDevice() {
  auto* dev = static_cast<Device*>(zwin_internal::Allocate(sizeof(Device)));
  if (!dev) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Zero-filling leaves known false, so DevicePalette in play.cpp ignores the device until
  // SetEngineDevice fills it in.
  std::memset(dev, 0, sizeof(*dev));
  void* h = NewHandle(Kind::Device, dev);
  if (!h) {
    zwin_internal::Free(dev);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HDEV>(h);
}

ZWIN_CXX bool SetEngineDevice(HDEV hdev, DHPDEV dhpdev, const DEVINFO* devinfo, PFN_DrvDitherColor ditherColor) {
  Device* dev = DeviceOfHandle(hdev);
  // A null devinfo is reported as ERROR_INVALID_HANDLE too.
  if (!dev || !devinfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  dev->dhpdev = dhpdev;
  // DEVINFO is copied by value, so the caller's structure need not outlive this call.
  dev->info = *devinfo;
  dev->ditherColor = ditherColor;
  dev->known = true;
  return true;
}

ZWIN_CXX bool DeleteEngineDevice(HDEV hdev) {
  Device* dev = DeviceOfHandle(hdev);
  // This takes the same steps in the same order as EngDeletePalette: look the record up, drop the
  // handle, then free.
  if (!dev || !DropHandle(hdev, Kind::Device)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  zwin_internal::Free(dev);
  return true;
}

}  // namespace zwin::gdi
