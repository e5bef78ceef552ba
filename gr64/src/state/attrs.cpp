// The brush, drawing colours and background mode sent on the page, each
// only when it differs from what the page's caches hold.
#include "records/encoders.h"
#include "state/state.h"
#include "zwin/gdi/objcalls.h"

// When iSolidColor is all ones, the realised brush is returned with its origin and host-ICM flag
// refreshed. Otherwise the device's one scratch brush is set to that solid colour, so a returned
// scratch brush holds its value only until the next call.
GrRealBrush* GrGetDrawBrush(GrPdev* device, SURFOBJ*, BRUSHOBJ* brush, POINTL* brushOrigin) {
  if (brush == nullptr) return nullptr;
  DWORD hostIcm = (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
  if (brush->iSolidColor == 0xFFFFFFFFu) {
    auto* realised = static_cast<GrRealBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (realised == nullptr) return nullptr;
    // Only the low 8 bits of the origin are kept: x = 300 gives 44.
    realised->originX = brushOrigin != nullptr ? static_cast<WORD>(brushOrigin->x & 0xFF) : 0;
    realised->originY = brushOrigin != nullptr ? static_cast<WORD>(brushOrigin->y & 0xFF) : 0;
    realised->hostIcm = hostIcm;
    return realised;
  }
  GrScratchBrush* scratch = &device->scratchBrush;
  scratch->kind = GR_BRUSH_SOLID;
  scratch->originX = 0;
  scratch->originY = 0;
  scratch->foreground = brush->iSolidColor;
  scratch->background = 0xFFFFFF;
  scratch->hostIcm = hostIcm;
  return scratch;
}

int GrSetBrush(GrPdev* device, const GrRealBrush* brush) {
  if (brush == nullptr) return 0;
  GrAttrCache& cache = device->attrs;
  // A pattern is sent on every use: the printer keeps no pattern to compare.
  bool send = cache.brushValid == 0 || brush->kind != GR_BRUSH_SOLID || cache.brushKind != brush->kind;
  if (send && GrEmitPattern(&device->stream, brush) == nullptr) return 0;
  // The origin is cached but is not part of the send test above.
  cache.brushKind = brush->kind;
  cache.brushOriginX = brush->originX;
  cache.brushOriginY = brush->originY;
  cache.brushValid = 1;
  return 1;
}

namespace {

// The third colour is compared only when strokeAndFill is non-zero.
bool ColourChanged(const GrAttrCache& cache, const GrDrawAttrs* attrs) {
  if (cache.colourKind != attrs->drawKind) return true;
  if (cache.colourBackMode != attrs->backgroundMode || cache.colourStrokeAndFill != attrs->strokeAndFill) {
    return true;
  }
  if (cache.colourBackground != attrs->background || cache.colourForeground != attrs->foreground) return true;
  if (attrs->strokeAndFill != 0 && cache.colourThird != attrs->third) return true;
  // The record carries the host-matching flag: the printer matches by it.
  return cache.colourHostIcm != attrs->hostIcm;
}

}  // namespace

int GrSetColour(GrPdev* device, const GrDrawAttrs* attrs) {
  if (attrs == nullptr) return 0;
  GrAttrCache& cache = device->attrs;
  // The cache is written only after the record was emitted, so a failed emit leaves it untouched
  // and the next call tries again.
  if (cache.colourValid != 0 && !ColourChanged(cache, attrs)) return 1;
  if (GrEmitColor(&device->stream, attrs) == nullptr) return 0;
  cache.colourKind = attrs->drawKind;
  cache.colourBackMode = attrs->backgroundMode;
  cache.colourStrokeAndFill = attrs->strokeAndFill;
  cache.colourBackground = attrs->background;
  cache.colourForeground = attrs->foreground;
  cache.colourThird = attrs->third;
  cache.colourHostIcm = attrs->hostIcm;
  cache.colourValid = 1;
  return 1;
}

// The record is sent only when the mode differs from the cached one or nothing is cached yet; the
// cache is changed only after a successful emit.
int GrSetBackMode(GrPdev* device, BYTE mode) {
  GrAttrCache& cache = device->attrs;
  if (cache.backModeValid != 0 && cache.backMode == mode) return 1;
  if (GrEmitBackgroundMode(&device->stream, mode) == nullptr) return 0;
  cache.backMode = mode;
  cache.backModeValid = 1;
  return 1;
}
