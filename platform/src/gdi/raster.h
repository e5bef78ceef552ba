// The one drawing loop behind EngBitBlt, EngCopyBits, EngStretchBlt and
// EngStretchBltROP: a ROP4 over a (possibly stretched and mirrored) source,
// a brush and a mask, row by row inside the clip.
#pragma once

#include "zwin/gdi/ddi.h"

namespace zwin_gdi {

struct RasterCall {
  SURFOBJ* dst;
  SURFOBJ* src;   // null when the ROP4 uses none
  SURFOBJ* mask;  // 1 bit per pixel; in source coordinates
  CLIPOBJ* clip;
  XLATEOBJ* xlo;
  RECTL dstRect;  // may be mirrored (left > right, top > bottom) for a stretch
  RECTL srcRect;  // the source pixels that map onto dstRect
  POINTL maskOrg;  // the mask pixel of the source rectangle's top-left pixel
  BRUSHOBJ* brush;
  POINTL brushOrg;
  POINTL htOrg;  // origin of the halftone's dither
  ULONG mode;    // BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE
  ULONG rop4;
};

// TRUE when drawn (also when nothing was inside the clip); FALSE with the
// last error set when the call cannot be drawn as asked. Nothing is drawn
// before every check has passed.
BOOL RunRaster(const RasterCall& c);

}  // namespace zwin_gdi
