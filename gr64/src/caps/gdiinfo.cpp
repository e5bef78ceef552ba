// GDIINFO: sizes, resolution, colours and halftoning of the device.
#include <cstring>

#include "caps/caps.h"

// Takes the smaller of the two resolutions and picks an odd code by range; for example, 600 x 300
// gives 300 and code 5. Reduce lowers any code by 2, so 5 becomes 3 and 3 becomes 1.
ULONG GrHalftonePatternSize(ULONG xResolution, ULONG yResolution, BOOL reduce) {
  ULONG r = xResolution < yResolution ? xResolution : yResolution;
  ULONG code;
  if (r >= 2400) {
    code = 15;
  } else if (r >= 1800) {
    code = 13;
  } else if (r >= 1200) {
    code = 11;
  } else if (r >= 900) {
    code = 9;
  } else if (r >= 400) {
    code = 7;
  } else if (r < 180) {
    code = 3;
  } else {
    code = 5;
  }
  return reduce ? code - 2 : code;
}

namespace {

bool Monochrome(const GrPdev* device) { return device->colorProcess == 1 && device->color == 1; }

// Colour depth depends on the device kind: raster mode gives 1 bit for monochrome and 8 bits in 3
// planes otherwise; the other modes choose by colorProcess.
void FillColours(const GrPdev* device, GDIINFO* info) {
  auto set = [info](ULONG bits, ULONG planes, ULONG colours, ULONG registers) {
    info->cBitsPixel = bits;
    info->cPlanes = planes;
    info->ulNumColors = colours;
    info->ulNumPalReg = registers;
  };
  if (device->rasterMode != 0) {
    if (Monochrome(device)) {
      set(1, 1, 2, 2);
    } else {
      set(8, 3, 0xFFFFFF, 0xFFFFFF);
    }
  } else if (device->colorProcess == 1) {
    // In this branch, colour value 2 reports 8 colours and 20 palette registers at 1 bit per
    // pixel.
    if (device->color == 2) {
      set(1, 1, 8, 20);
    } else {
      set(1, 1, 2, 2);
    }
  } else if (device->colorProcess == 2) {
    set(24, 1, 0xFFFFFF, 0xFFFFFF);
  } else {
    set(8, 3, 0xFFFFFF, 0xFFFFFF);
  }
}

}  // namespace

void GrFillGdiInfo(GrPdev* device, ULONG size, void* gdiInfo) {
  GDIINFO info;
  static_assert(sizeof(info) == GR_GDIINFO_BYTES);
  std::memset(&info, 0, sizeof(info));
  LONG resolution = device->resolution;
  info.ulVersion = 0x500;
  info.ulTechnology = DT_RASPRINTER;
  // With extPrintArea 2 the sizes are millimetres, so 2100 tenths gives 210; any other value gives
  // -210000, a negative count of micrometres.
  if (device->extPrintArea == 2) {
    info.ulHorzSize = static_cast<ULONG>(device->printableWidthTenthMm / 10);
    info.ulVertSize = static_cast<ULONG>(device->printableLengthTenthMm / 10);
  } else {
    // Negative: micrometres.
    info.ulHorzSize = static_cast<ULONG>(-(device->printableWidthTenthMm * 100));
    info.ulVertSize = static_cast<ULONG>(-(device->printableLengthTenthMm * 100));
  }
  info.ulHorzRes = static_cast<ULONG>(device->printableWidth);
  info.ulVertRes = static_cast<ULONG>(device->printableLength);
  // The printable size is also stored on the device as the page size in pixels, even when gdiInfo
  // is null.
  device->pageWidthPixels = device->printableWidth;
  device->pageHeightPixels = device->printableLength;
  FillColours(device, &info);
  info.ulLogPixelsX = info.ulLogPixelsY = static_cast<ULONG>(resolution);
  info.flTextCaps = TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_90 | TC_CR_ANY | TC_UA_ABLE |
                    TC_SO_ABLE | TC_VA_ABLE;
  info.ulAspectX = info.ulAspectY = static_cast<ULONG>(resolution);
  // For example, 600 dpi gives an XY aspect of 600 * 1414 / 1000 = 848 and a style-step
  // denominator of 600 / 25 = 24.
  info.ulAspectXY = static_cast<ULONG>(resolution * 1414 / 1000);
  info.xStyleStep = info.yStyleStep = 1;
  info.denStyleStep = resolution / 25;
  info.ptlPhysOffset = {device->offsetX, device->offsetY};
  info.szlPhysSize = {static_cast<LONG>(device->paperWidthDots), static_cast<LONG>(device->paperLengthDots)};
  info.ciDevice = {{6380, 3350, 0},
                   {2345, 6075, 0},
                   {1410, 932, 0},
                   {2000, 2450, 0},
                   {5210, 2100, 0},
                   {4750, 5100, 0},
                   {3127, 3290, 0},
                   12500,
                   12500,
                   12500,
                   585,
                   120,
                   0,
                   0,
                   0,
                   10000};
  info.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  // Both axes use the single device resolution and are not reduced, so 600 dpi gives code 7.
  info.ulHTPatternSize = GrHalftonePatternSize(static_cast<ULONG>(resolution), static_cast<ULONG>(resolution), FALSE);
  // Output is 1 bit only for a monochrome device that is in raster mode or has hiddenFunc30 set;
  // otherwise it is 24 bits.
  info.ulHTOutputFormat =
      ((device->rasterMode != 0 || device->hiddenFunc30 != 0) && Monochrome(device)) ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  // At most size bytes are copied, so a shorter caller buffer gets only the leading part of
  // GDIINFO.
  if (gdiInfo != nullptr) std::memcpy(gdiInfo, &info, size < sizeof(info) ? size : sizeof(info));
}
