// DEVINFO: graphics capabilities, the default fonts, dithering and the
// default palette.
#include <cstring>

#include "caps/caps.h"
#include "zwin/gdi/engine.h"

namespace {

// (character set, ANSI code page)
constexpr ULONG kCharsetCodePages[14][2] = {
    {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
};

constexpr WCHAR kMinchoFace[] = u"\u660E\u671D";

}  // namespace

// Looks the value up in column direction - 1 of the table (character sets for 1, code pages for 2)
// and copies the first matching row; for example, direction 2 with 932 gives pair {128, 932}. With
// no match, or any other direction, pair is left as it was.
int GrCharsetCodePage(ULONG value, ULONG pair[2], int direction) {
  if (direction != 1 && direction != 2) return 0;
  for (const auto& row : kCharsetCodePages) {
    if (row[direction - 1] == value) {
      pair[0] = row[0];
      pair[1] = row[1];
      return 1;
    }
  }
  return 0;
}

ULONG GrAnsiCodePage() {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  return ansi;
}

USHORT GrDitherSize(ULONG halftonePatternSize) {
  // 2, 2, 4, 4, ... 16, 16 by code 0-15.
  return static_cast<USHORT>((halftonePatternSize & 0xF) / 2 * 2 + 2);
}

int GrFillDevInfo(GrPdev* device, ULONG size, DEVINFO* devInfo, ULONG halftonePatternSize) {
  DEVINFO info;
  std::memset(&info, 0, sizeof(info));
  info.flGraphicsCaps = device->rasterMode != 0
                            ? GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER
                            : GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                                  GCAPS_HALFTONE;
  // GCAPS_DONTJOURNAL is set unless EMF spooling is on and forceRaw is 0.
  if (!(device->emfSpool != 0 && device->forceRaw == 0)) info.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  if (device->color == 2 && device->colorMatching == 1 && device->icmType == 1) info.flGraphicsCaps |= GCAPS_ICM;

  ULONG pair[2] = {0, 0};
  // An ANSI code page missing from the table leaves the default font's character set at 0.
  BYTE charSet = GrCharsetCodePage(GrAnsiCodePage(), pair, 2) ? static_cast<BYTE>(pair[0]) : 0;

  LOGFONTW& font = info.lfDefaultFont;
  if (device->rasterMode == 0 && device->languageId == 0 && device->hiddenFunc4 != 0) {
    // A 10.5-point cell.
    font.lfHeight = (device->resolution * 10 + device->resolution / 2) / 72;
    font.lfWidth = font.lfHeight / 2;
    font.lfWeight = 400;
    font.lfOutPrecision = 1;
    font.lfClipPrecision = 2;
    font.lfPitchAndFamily = 0x11;
    std::memcpy(font.lfFaceName, kMinchoFace, sizeof(kMinchoFace));
  }
  // The ANSI variable and fixed fonts copy the default font before its character set is filled in,
  // and their own character set is then forced to 0.
  info.lfAnsiVarFont = font;
  info.lfAnsiFixFont = font;
  font.lfCharSet = charSet;
  info.lfAnsiVarFont.lfCharSet = 0;
  info.lfAnsiFixFont.lfCharSet = 0;

  // The old palette is deleted first, so if creation fails below, the device holds no palette and
  // 0 is returned.
  if (device->palette != nullptr) {
    EngDeletePalette(device->palette);
    device->palette = nullptr;
  }
  HPALETTE palette;
  if (device->rasterMode != 0 && device->colorProcess == 1 && device->color == 1) {
    // For example, pattern-size code 7 gives an 8 x 8 dither cell.
    info.cxDither = info.cyDither = GrDitherSize(halftonePatternSize);
    ULONG entries[2] = {0x000000, 0xFFFFFF};
    palette = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
    info.iDitherFormat = BMF_1BPP;
    info.flGraphicsCaps |= GCAPS_FORCEDITHER;
  } else {
    info.iDitherFormat = BMF_24BPP;
    palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  if (palette == nullptr) return 0;
  device->palette = palette;
  info.hpalDefault = palette;
  // Only the first size bytes are copied when size is smaller than DEVINFO; with a null devInfo
  // the new palette is still kept on the device.
  if (devInfo != nullptr) std::memcpy(devInfo, &info, size < sizeof(info) ? size : sizeof(info));
  return 1;
}
