// DrvTextOut in vector mode: clip, opaque rectangle, the text's drawing
// state, the font and its characters by the route the job chooses, then
// the extra rectangles.
#include "records/encoders.h"
#include "state/state.h"
#include "text/text.h"
#include "zwin/gdi/objcalls.h"

namespace {

// Only equal edges count as empty, so an inverted rectangle counts as non-empty. The same test
// ends the list of extra rectangles.
bool EmptyRect(const RECTL* r) { return r->left == r->right || r->top == r->bottom; }

// Gives 1 only for a non-null fore that carries BR_HOST_ICM, so a null brush yields 0.
DWORD HostIcm(const BRUSHOBJ* fore) {
  return fore != nullptr && (fore->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
}

// Colours, background mode and raster operation of one drawing state.
bool SendColours(GrPdev* device, GrDrawAttrs* attrs, MIX mix) {
  // The mode is read before GrSwapAttrColours, so the mode sent is the one the caller set.
  BYTE mode = static_cast<BYTE>(attrs->backgroundMode);
  GrSwapAttrColours(attrs);
  // Sends the colour, then the background mode, then the raster operation built from the low byte
  // of mix. The first failure skips the rest and returns false.
  return GrSetColour(device, attrs) != 0 && GrSetBackMode(device, mode) != 0 &&
         GrSetRop(device, GrMixToRop3(mix & 0xFF)) != 0;
}

// Fills the opaque rectangle with brushObject. fore only decides the host ICM flag.
bool OpaqueRectangle(GrPdev* device, SURFOBJ* surface, RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* brushObject,
                     POINTL* brushOrigin, MIX mix) {
  GrDrawAttrs attrs = {};
  GrSetMixAttrs(device, mix, &attrs, 0);
  GrRealBrush* brush = GrGetDrawBrush(device, surface, brushObject, brushOrigin);
  // A null realised brush is not an error here. The brush record is skipped and the colours fall
  // back to white.
  if (brush != nullptr && !GrSetBrush(device, brush)) return false;
  // 0xFFFFFFFF in iSolidColor marks a non-solid brush. A solid brush uses mode 1 with background
  // 0; a pattern uses mode 2 with the brush's two colours.
  if (brushObject->iSolidColor != 0xFFFFFFFFu) {
    attrs.backgroundMode = 1;
    attrs.foreground = brushObject->iSolidColor;
    attrs.background = 0;
  } else {
    attrs.backgroundMode = 2;
    attrs.foreground = brush != nullptr ? brush->foreground : 0xFFFFFF;
    attrs.background = brush != nullptr ? brush->background : 0xFFFFFF;
  }
  attrs.third = 0;
  attrs.strokeAndFill = 0;
  attrs.drawKind = GR_DRAW_TEXT;
  attrs.hostIcm = HostIcm(fore);
  if (!SendColours(device, &attrs, mix)) return false;
  RECT rect = {opaque->left, opaque->top, opaque->right, opaque->bottom};
  return GrEmitRect(&device->stream, &rect, &rect, 1) != nullptr;
}

bool TextState(GrPdev* device, SURFOBJ* surface, BRUSHOBJ* fore, POINTL* brushOrigin, MIX mix) {
  GrDrawAttrs attrs = {};
  GrSetMixAttrs(device, mix, &attrs, 0);
  GrRealBrush* brush = GrGetDrawBrush(device, surface, fore, brushOrigin);
  if (!GrSetBrush(device, brush)) return false;
  // Same choice as in OpaqueRectangle, except that a solid colour gets white 0xFFFFFF as its
  // background.
  if (fore->iSolidColor != 0xFFFFFFFFu) {
    attrs.backgroundMode = 1;
    attrs.foreground = fore->iSolidColor;
    attrs.background = 0xFFFFFF;
  } else {
    attrs.backgroundMode = 2;
    attrs.foreground = brush->foreground;
    attrs.background = brush->background;
  }
  attrs.third = 0;
  attrs.strokeAndFill = 0;
  attrs.drawKind = GR_DRAW_TEXT;
  attrs.hostIcm = HostIcm(fore);
  return SendColours(device, &attrs, mix);
}

}  // namespace

BOOL GrTextOutVector(GrPdev* device, SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                     RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix) {
  // The clip goes first so the fill, the text and the extra rectangles are all emitted under it.
  // -1 means failure.
  if (GrSetClip(device, clip) == -1) return FALSE;
  // The fill precedes the text so the text lands on top. A missing brush, missing rectangle or
  // empty rectangle skips the fill without failing.
  if (opaqueBrush != nullptr && opaque != nullptr && !EmptyRect(opaque) &&
      !OpaqueRectangle(device, surface, opaque, fore, opaqueBrush, brushOrigin, mix)) {
    return FALSE;
  }
  if (!TextState(device, surface, fore, brushOrigin, mix)) return FALSE;

  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  XFORMOBJ* transform = FONTOBJ_pxoGetXform(font);
  if (ifi == nullptr || transform == nullptr) return FALSE;
  XFORML matrix = {};
  if (XFORMOBJ_iGetXform(transform, &matrix) == DDI_ERROR) return FALSE;
  GrTextMetrics metrics = {};
  // A size the records cannot carry: GDI draws the text.
  if (!GrTextMetricsOf(ifi, &matrix, &metrics)) return FALSE;

  GrFontDescription description = {};
  BOOL drawn;
  // The download route needs all four conditions; any other case takes the device-font route.
  if (device->textAsBitmap != 0 && device->printMethod != 5 && device->apiUse == 0 && device->devmodeBlock == 0) {
    if (!GrDescribeDownloadFont(device, text, font, clip, ifi, &matrix, &metrics, &description)) return FALSE;
    // Both routes send codes for GR_FONT_CODES. Otherwise this route draws glyphs with the matrix,
    // and the other route draws outlines.
    drawn = description.fontKind == GR_FONT_CODES
                ? GrTextAsCodes(device, font, text, &metrics, &description)
                : GrTextAsGlyphs(device, font, text, &metrics, &matrix, &description);
  } else {
    if (!GrDescribeDeviceFont(device, text, font, clip, ifi, &matrix, &metrics, &description)) return FALSE;
    drawn = description.fontKind == GR_FONT_CODES ? GrTextAsCodes(device, font, text, &metrics, &description)
                                                  : GrTextAsOutlines(device, font, text, &metrics);
  }
  if (!drawn) return FALSE;

  if (extra != nullptr) {
    // extra must end with an empty rectangle, which is not emitted. A failure midway returns FALSE
    // with the earlier rectangles already in the stream.
    for (RECTL* r = extra; !EmptyRect(r); r++) {
      RECT rect = {r->left, r->top, r->right, r->bottom};
      if (GrEmitRect(&device->stream, &rect, &rect, 1) == nullptr) return FALSE;
    }
  }
  return TRUE;
}
