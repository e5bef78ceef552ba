// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath in vector mode: the
// drawing state brought up to date, then one path record. A pen or path the
// records cannot express answers FALSE, and GDI draws it by simpler calls.
#include "draw/common_checks.h"
#include "entry/ddi_entries.h"
#include "path/path.h"
#include "state/state.h"
#include "zwin/errors.h"
#include "zwin/gdi/objcalls.h"

namespace {

// DDI_ERROR as a BOOL; unlike FALSE, it does not ask GDI to redraw by simpler calls.
const BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);

// Used when the brush cannot be realised or sent: the call fails as out of memory instead of
// falling back to GDI.
BOOL NoBrushState() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return kDdiError;
}

// Fill and the combined call take the back mode from here; Stroke sends attrs.backgroundMode
// directly, whatever its brush.
BYTE BackModeOf(const GrRealBrush* brush, const GrDrawAttrs& attrs) {
  // A colour pattern is always drawn opaque.
  return brush->kind == GR_BRUSH_COLOR_PATTERN ? 2 : static_cast<BYTE>(attrs.backgroundMode);
}

// Only the low byte of the mix goes to the ROP3 conversion. The clip is sent only after the ROP
// succeeds, and only -1 from GrSetClip counts as failure.
bool RopAndClip(GrPdev* device, MIX mix, CLIPOBJ* clip) {
  return GrSetRop(device, GrMixToRop3(mix & 0xFF)) != 0 && GrSetClip(device, clip) != -1;
}

// State goes out in a fixed order (line attributes, brush, back mode, ROP and clip, colours)
// before the path record. A FALSE at any step leaves the call to GDI, though records already sent
// stay in the stream.
BOOL Stroke(GrPdev* device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (ppo == nullptr || pbo == nullptr || plineattrs == nullptr) return FALSE;
  if (pbo->iSolidColor == 0xFFFFFFFFu) return FALSE;  // a pattern pen
  GrLineAttrs line;
  int geometric = 0;
  if (!GrConvertLineAttrs(device, plineattrs, pbo->iSolidColor, pxo, &line, &geometric)) return FALSE;
  if (!GrSetLineAttrs(device, &line)) return FALSE;
  GrRealBrush* brush = GrGetDrawBrush(device, pso, pbo, pptlBrushOrg);
  if (!GrSetBrush(device, brush)) return NoBrushState();
  GrDrawAttrs attrs = {};
  GrSetMixAttrs(device, mix, &attrs, 0);
  if (!GrSetBackMode(device, static_cast<BYTE>(attrs.backgroundMode)) || !RopAndClip(device, mix, pco)) return FALSE;
  attrs.foreground = pbo->iSolidColor;
  attrs.background = 0xFFFFFF;
  attrs.drawKind = GR_DRAW_STROKE;
  attrs.hostIcm = brush->hostIcm;
  // Runs after every colour field is filled, so it works on the final foreground and background.
  GrSwapAttrColours(&attrs);
  if (!GrSetColour(device, &attrs)) return FALSE;
  // Only a geometric pen over the curve limit goes to EngStrokePath. A cosmetic pen is encoded
  // whatever its curve count.
  if (geometric != 0 && !GrPathWithinLimit(device, ppo)) {
    return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  }
  return GrEncodePath(device, ppo, GR_PATH_STROKE) != nullptr ? TRUE : FALSE;
}

// Unlike Stroke, this sets the colour before the back mode, ROP and clip. The brush's own
// foreground and background are the colours.
BOOL Fill(GrPdev* device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
          FLONG flOptions) {
  if (ppo == nullptr) return FALSE;
  GrRealBrush* brush = GrGetDrawBrush(device, pso, pbo, pptlBrushOrg);
  if (!GrSetBrush(device, brush)) return NoBrushState();
  GrDrawAttrs attrs = {};
  GrSetMixAttrs(device, mix, &attrs, 0);
  attrs.foreground = brush->foreground;
  attrs.background = brush->background;
  attrs.drawKind = GR_DRAW_FILL;
  attrs.hostIcm = brush->hostIcm;
  GrSwapAttrColours(&attrs);
  if (!GrSetColour(device, &attrs)) return FALSE;
  if (!GrSetBackMode(device, BackModeOf(brush, attrs)) || !RopAndClip(device, mix, pco)) return FALSE;
  BYTE flags = (flOptions & FP_WINDINGMODE) != 0 ? GR_PATH_FILL_WINDING : GR_PATH_FILL_ALTERNATE;
  // The limit is checked after the state records are sent, so a path handed to EngFillPath still
  // leaves them on the page.
  if (!GrPathWithinLimit(device, ppo)) return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
  return GrEncodePath(device, ppo, flags) != nullptr ? TRUE : FALSE;
}

// The fill, and the stroke with the fill's mix only after the fill drew.
BOOL GrFillThenStrokePath(GrPdev* device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg,
                          MIX mixFill, FLONG flOptions) {
  // A fill that fails stops before the stroke. The DDI_ERROR of NoBrushState is not TRUE, so it
  // comes back here as FALSE.
  if (Fill(device, pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions) != TRUE) return FALSE;
  return Stroke(device, pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill) == TRUE ? TRUE : FALSE;
}

// The common start: the answer when the call ends here, else null.
bool Checked(SURFOBJ* pso, GrPdev** device, BOOL* answer) {
  // GR_DRAW_GO also stores the checked device through the device pointer. GR_DRAW_INVALID answers
  // DDI_ERROR, and any other check result is mapped by GrCheckAnswer.
  GrDrawCheck check = GrCommonChecks(pso, device);
  if (check == GR_DRAW_GO) return true;
  *answer = check == GR_DRAW_INVALID ? kDdiError : GrCheckAnswer(check);
  return false;
}

}  // namespace

extern "C" BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                              POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  GrPdev* device = nullptr;
  BOOL answer = FALSE;
  if (!Checked(pso, &device, &answer)) return answer;
  return Stroke(device, pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

extern "C" BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                            FLONG flOptions) {
  GrPdev* device = nullptr;
  BOOL answer = FALSE;
  if (!Checked(pso, &device, &answer)) return answer;
  return Fill(device, pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

extern "C" BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                     LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions) {
  GrPdev* device = nullptr;
  BOOL answer = FALSE;
  if (!Checked(pso, &device, &answer)) return answer;
  if (ppo == nullptr || pboStroke == nullptr || pboFill == nullptr || plineattrs == nullptr) return FALSE;
  // One combined record cannot carry a pattern brush, so the two are drawn separately. A pattern
  // pen then makes Stroke answer FALSE.
  if (pboFill->iSolidColor == 0xFFFFFFFFu || pboStroke->iSolidColor == 0xFFFFFFFFu) {
    return GrFillThenStrokePath(device, pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                flOptions);
  }
  GrLineAttrs line;
  int geometric = 0;
  if (!GrConvertLineAttrs(device, plineattrs, pboStroke->iSolidColor, pxo, &line, &geometric)) return FALSE;
  // Checked before any state is sent, so the split below costs no records.
  bool withinLimit = GrPathWithinLimit(device, ppo) != 0;
  // A cosmetic pen over the limit splits the call. Fill hands its part to EngFillPath, and Stroke
  // still encodes the cosmetic stroke. A geometric pen over the limit goes on and ends at
  // EngStrokeAndFillPath.
  if (!withinLimit && geometric == 0) {
    return GrFillThenStrokePath(device, pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                flOptions);
  }
  if (!GrSetLineAttrs(device, &line)) return FALSE;
  GrRealBrush* brush = GrGetDrawBrush(device, pso, pboFill, pptlBrushOrg);
  if (!GrSetBrush(device, brush)) return NoBrushState();
  GrDrawAttrs attrs = {};
  GrSetMixAttrs(device, mixFill, &attrs, 1);
  if (!GrSetBackMode(device, BackModeOf(brush, attrs)) || !RopAndClip(device, mixFill, pco)) return FALSE;
  attrs.foreground = brush->foreground;
  attrs.background = brush->background;
  // The pen's colour travels as the third colour beside the fill brush's pair.
  attrs.third = pboStroke->iSolidColor;
  attrs.strokeAndFill = 1;
  attrs.drawKind = GR_DRAW_STROKE_AND_FILL;
  attrs.hostIcm = brush->hostIcm;
  GrSwapAttrColours(&attrs);
  if (!GrSetColour(device, &attrs)) return FALSE;
  // The same winding choice as Fill, with the stroke-and-fill path kinds.
  BYTE flags = (flOptions & FP_WINDINGMODE) != 0 ? GR_PATH_BOTH_WINDING : GR_PATH_BOTH_ALTERNATE;
  if (!withinLimit) {
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  }
  return GrEncodePath(device, ppo, flags) != nullptr ? TRUE : FALSE;
}
