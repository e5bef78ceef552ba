// Page pictures for hosts that print many pages: one picture drawn into
// page after page, and the colours of a picture's raw values for writers
// that convert its rows themselves.
#pragma once

#include <cstdint>

#include "zwin/gdi/harness.h"

namespace zwin::gdi {

// A page picture of the device's page size and surface format, for
// HarnessPageInto; its pixels are undefined until a page is drawn into it.
// Delete with EngDeleteSurface.
ZWIN_CXX HSURF HarnessNewPicture(Harness* h);

// HarnessPage drawing into `picture` (from HarnessNewPicture, reused from
// page to page: the bands write their rows and only rows no band wrote are
// erased white), or into no picture when it is null. outcome->picture is
// `picture`, still the caller's.
ZWIN_CXX bool HarnessPageInto(Harness* h, const PageSpec& page, HSURF picture, PageOutcome* outcome);

// One raw pixel value as 0x00RRGGBB through the surface's palette, as
// ReadSurfaceRgb reads it.
ZWIN_CXX bool SurfaceColourOf(const SURFOBJ* pso, ULONG value, uint32_t* rgb);

}  // namespace zwin::gdi
