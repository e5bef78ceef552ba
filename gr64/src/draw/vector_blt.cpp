// DrvBitBlt, DrvStretchBlt, DrvStretchBltROP and DrvCopyBits in vector mode:
// fills become rectangle (or span) records, transfers with a source image
// records. The raster branches of DrvBitBlt and DrvStretchBlt are in
// raster_draw.cpp.
#include "draw/common_checks.h"
#include "draw/vector_blt.h"
#include "entry/ddi_entries.h"
#include "image/image_paths.h"
#include "path/path.h"
#include "records/encoders.h"
#include "state/state.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objcalls.h"

namespace {

// The high byte is the background ROP. For example, 0xAACC gives 0xAA and mode 1, while 0xCCAA
// gives 0xCC and mode 2.
BYTE BackModeOfRop4(ROP4 rop4) { return ((rop4 >> 8) & 0xFF) == 0xAA ? 1 : 2; }

// The ROP of a transfer with a source: a plain copy without a mask goes out
// as 0xCC, every other call with its foreground ROP3.
BYTE SourceRop(ROP4 rop4, SURFOBJ* mask) {
  return (rop4 == 0xCCAA && mask == nullptr) ? 0xCC : static_cast<BYTE>(rop4 & 0xFF);
}

// There is one scratch brush per device, rewritten on each call. The returned pointer holds these
// colours only until the next call.
GrRealBrush* ScratchBrush(GrPdev* device, DWORD foreground, DWORD background) {
  GrScratchBrush* scratch = &device->scratchBrush;
  scratch->kind = GR_BRUSH_SOLID;
  scratch->originX = 0;
  scratch->originY = 0;
  scratch->foreground = foreground;
  scratch->background = background;
  scratch->hostIcm = 0;
  return scratch;
}

// The clip region as spans when the curve limit is on and its path is
// beyond it; the path is freed on every branch. true when the spans were
// sent (the fill is done).
bool FillAsSpans(GrPdev* device, CLIPOBJ* clip, RECTL* target) {
  // Only a complex clip with hidden2Func11 set is tried. Any other clip falls through to the
  // normal clip and rectangle.
  if (device->hidden2Func11 == 0 || clip == nullptr || clip->iDComplexity != DC_COMPLEX) return false;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (path == nullptr) return false;
  bool done = false;
  if (!GrPathWithinLimit(device, path)) {
    // The clip is cleared before the spans, since the spans themselves trace the region. Either
    // failure reports false, and then Fill goes on to the rectangle.
    done = GrSetClip(device, nullptr) != -1 && GrFillClipSpans(&device->stream, clip, target) != nullptr;
  }
  EngDeletePath(path);
  return done;
}

BOOL Fill(GrPdev* device, SURFOBJ* target, CLIPOBJ* clip, RECTL* rect, BRUSHOBJ* brushObject, POINTL* brushOrigin,
          ROP4 rop4) {
  BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
  GrRealBrush* brush;
  // ROP3 0x00 fills black and 0xFF fills white. 0x55 with no brush also gets a white scratch
  // brush. Every other ROP takes the caller's brush.
  if (rop3 == 0x00) {
    brush = ScratchBrush(device, 0x000000, 0xFFFFFF);
  } else if (rop3 == 0xFF) {
    brush = ScratchBrush(device, 0xFFFFFF, 0xFFFFFF);
  } else if (rop3 == 0x55 && brushObject == nullptr) {
    brush = ScratchBrush(device, 0xFFFFFF, 0xFFFFFF);
  } else {
    brush = GrGetDrawBrush(device, target, brushObject, brushOrigin);
  }
  if (!GrSetBrush(device, brush)) return FALSE;
  ULONG mixes = GrMixFromRop4(rop4);
  GrDrawAttrs attrs = {};
  GrSetMixAttrs(device, mixes, &attrs, 0);
  attrs.foreground = brush->foreground;
  attrs.background = brush->background;
  attrs.drawKind = GR_DRAW_FILL;
  // The host-ICM mark comes from the caller's brush object, even when a scratch brush was chosen.
  attrs.hostIcm = (brushObject != nullptr && (brushObject->flColorType & BR_HOST_ICM) != 0) ? 1 : 0;
  GrSwapAttrColours(&attrs);
  if (!GrSetColour(device, &attrs) || !GrSetBackMode(device, static_cast<BYTE>(attrs.backgroundMode)) ||
      !GrSetRop(device, GrMixToRop3(mixes & 0xFF))) {
    return FALSE;
  }
  // When spans were sent the fill is done. Otherwise the clip is set and the target rectangle is
  // sent.
  if (FillAsSpans(device, clip, rect)) return TRUE;
  if (GrSetClip(device, clip) == -1) return FALSE;
  RECT r = {rect->left, rect->top, rect->right, rect->bottom};
  // The same rectangle is passed as both rectangle arguments.
  return GrEmitRect(&device->stream, &r, &r, GR_RECT_FILL) != nullptr ? TRUE : FALSE;
}

// Brush, colours, background mode and ROP of a transfer with a source.
BOOL SourceState(GrPdev* device, SURFOBJ* target, SURFOBJ* mask, BRUSHOBJ* brushObject, POINTL* brushOrigin,
                 ROP4 rop4) {
  // When there is no brush, or the brush cannot be made, the colours stay white.
  GrDrawAttrs attrs = {};
  attrs.mix = 11;
  attrs.foreground = 0xFFFFFF;
  attrs.background = 0xFFFFFF;
  if (brushObject != nullptr) {
    GrRealBrush* brush = GrGetDrawBrush(device, target, brushObject, brushOrigin);
    if (brush != nullptr) {
      if (!GrSetBrush(device, brush)) return FALSE;
      attrs.foreground = brush->foreground;
      attrs.background = brush->background;
      attrs.hostIcm = brush->hostIcm;
    }
  }
  // The order here is brush, background mode, ROP, then colour.
  attrs.backgroundMode = BackModeOfRop4(rop4);
  if (!GrSetBackMode(device, static_cast<BYTE>(attrs.backgroundMode))) return FALSE;
  if (!GrSetRop(device, SourceRop(rop4, mask))) return FALSE;
  attrs.drawKind = GR_DRAW_TRANSFER;
  GrSwapAttrColours(&attrs);
  return GrSetColour(device, &attrs) != 0 ? TRUE : FALSE;
}

// DrvStretchBltROP's order differs from DrvBitBlt's: background mode,
// brush, colour (kind 4, mix 0), then the ROP.
BOOL StretchRopState(GrPdev* device, SURFOBJ* target, SURFOBJ* mask, BRUSHOBJ* brushObject, POINTL* brushOrigin,
                     ROP4 rop4) {
  GrDrawAttrs attrs = {};
  attrs.foreground = 0xFFFFFF;
  attrs.background = 0xFFFFFF;
  // The background mode is set before the brush is read, so a failed mode sends nothing else.
  attrs.backgroundMode = BackModeOfRop4(rop4);
  if (!GrSetBackMode(device, static_cast<BYTE>(attrs.backgroundMode))) return FALSE;
  if (brushObject != nullptr) {
    GrRealBrush* brush = GrGetDrawBrush(device, target, brushObject, brushOrigin);
    if (brush != nullptr) {
      if (!GrSetBrush(device, brush)) return FALSE;
      attrs.foreground = brush->foreground;
      attrs.background = brush->background;
      attrs.hostIcm = brush->hostIcm;
    }
  }
  attrs.drawKind = GR_DRAW_TRANSFER;
  GrSwapAttrColours(&attrs);
  if (!GrSetColour(device, &attrs)) return FALSE;
  return GrSetRop(device, SourceRop(rop4, mask)) != 0 ? TRUE : FALSE;
}

bool Monochrome(const GrPdev* device) { return device->colorProcess == 1 && device->color == 1; }

}  // namespace

BOOL GrBitBltVector(GrPdev* device, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                    XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                    POINTL* pptlBrush, ROP4 rop4) {
  // Both bytes 0xAA: the call succeeds with nothing sent.
  if (rop4 == 0xAAAA) return TRUE;
  if (prclTrg == nullptr) return FALSE;
  BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
  // A call with no source, or a ROP3 of 0x00 or 0xFF, needs no image and becomes a fill.
  if (psoSrc == nullptr || rop3 == 0x00 || rop3 == 0xFF) return Fill(device, psoTrg, pco, prclTrg, pbo, pptlBrush, rop4);
  if (!SourceState(device, psoTrg, psoMask, pbo, pptlBrush, rop4)) return FALSE;
  if (GrSetClip(device, pco) == -1) return FALSE;
  return GrBltImage(device, pxlo, psoSrc, prclTrg, pptlSrc, psoMask, pptlMask, rop4);
}

BOOL GrStretchBltVector(GrPdev* device, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                        POINTL* pptlMask, ULONG iMode) {
  if (psoSrc == nullptr || psoSrc->iType != STYPE_BITMAP) return FALSE;
  if (device->hiddenFunc30 != 0 && Monochrome(device)) {
    // The engine halftones it onto the 1-bit device surface.
    COLORADJUSTMENT standard = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca != nullptr ? pca : &standard, pptlHTOrg, prclDest,
                         prclSrc, pptlMask, HALFTONE);
  }
  (void)iMode;
  if (GrSetClip(device, pco) == -1 || !GrSetRop(device, 0xCC)) return FALSE;
  return GrStretchImage(device, pxlo, psoSrc, pca, pptlHTOrg, prclDest, prclSrc, psoMask, pptlMask,
                        psoMask != nullptr ? 0xCCAA : 0xCCCC);
}

extern "C" BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                 POINTL* pptlMask, ULONG, BRUSHOBJ* pbo, DWORD rop4) {
  GrPdev* device = nullptr;
  GrDrawCheck check = GrCommonChecks(psoDest, &device);
  if (check != GR_DRAW_GO) return GrCheckAnswer(check);
  // Only bitmap sources are drawn. A device or other source fails.
  if (psoSrc == nullptr || psoSrc->iType != STYPE_BITMAP) return FALSE;
  if (!StretchRopState(device, psoDest, psoMask, pbo, pptlHTOrg, rop4)) return FALSE;
  if (GrSetClip(device, pco) == -1) return FALSE;
  return GrStretchImage(device, pxlo, psoSrc, pca, pptlHTOrg, prclDest, prclSrc, psoMask, pptlMask, rop4);
}

extern "C" BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            POINTL* pptlSrc) {
  // Reading the page back: the printer keeps it, so the area reads white.
  if (psoSrc != nullptr && psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFFu);
  // Past the read-back case, only device targets with a source and a rectangle are drawn.
  if (psoDest == nullptr || psoDest->iType != STYPE_DEVICE || psoSrc == nullptr || prclDest == nullptr) return FALSE;
  GrPdev* device = nullptr;
  GrDrawCheck check = GrCommonChecks(psoDest, &device);
  if (check != GR_DRAW_GO) return GrCheckAnswer(check);
  // Copies always go out as ROP 0xCC under the caller's clip.
  if (!GrSetRop(device, 0xCC) || GrSetClip(device, pco) == -1) return FALSE;
  return GrCopyBitsImage(device, pxlo, psoSrc, pptlSrc, prclDest);
}
