// Images of DrvStretchBlt, DrvStretchBltROP and DrvBitBlt: the source sent
// as it is when the printer can take it, else drawn by the engine into a
// temporary bitmap first; masks as a 1-bit image under ROP 0xEE before the
// colour image under ROP 0x88.
#include "image/image_paths.h"
#include "state/state.h"
#include "zwin/gdi/engine.h"

namespace {

LONG Abs(LONG v) { return v < 0 ? -v : v; }
LONG Clamp(LONG v, LONG low, LONG high) { return v < low ? low : v > high ? high : v; }

// Only these two ROP4s with a mask take the two-image path. Any other mask ROP is drawn through
// the temporary bitmap by the engine.
bool MaskedRop(SURFOBJ* mask, ROP4 rop4) { return mask != nullptr && (rop4 == 0xAACC || rop4 == 0xCCAA); }

// A bitmap is bottom-up only when it is not flagged top-down and its scan lines also step
// backwards.
BOOL BottomUp(const SURFOBJ* bitmap) { return (bitmap->fjBitmap & BMF_TOPDOWN) == 0 && bitmap->lDelta < 0; }

// Host ICM on the translation is passed on as an image flag.
DWORD HostIcm(const XLATEOBJ* translation) {
  return (translation != nullptr && (translation->flXlate & XO_HOST_ICM) != 0) ? GR_IMAGE_FLAG_HOST_ICM : 0;
}

// A temporary bitmap that goes with the scope.
struct Temp {
  SURFOBJ* surface = nullptr;
  HBITMAP bitmap = nullptr;
  Temp() = default;
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
  ~Temp() { Release(); }
  // The previous bitmap is released first, so a retry loop can call Make repeatedly without
  // leaving older bitmaps behind.
  bool Make(GrPdev* device, LONG width, LONG height, ULONG format) {
    Release();
    surface = GrCreateTempSurface(device, &bitmap, width, height, format);
    return surface != nullptr;
  }
  void Release() {
    GrDeleteTempSurface(surface, bitmap);
    surface = nullptr;
    bitmap = nullptr;
  }
  bool EraseWhite(LONG width, LONG height) {
    RECTL all = {0, 0, width, height};
    return EngEraseSurface(surface, &all, 0xFFFFFFFFu) != FALSE;
  }
};

// The mask as a kind-0 image without palette, drawn with ROP 0xEE; ROP
// 0x88 is left for the colour image. fill: EngBitBlt the mask into the
// erased 1-bit bitmap (0x6666 inverts it for 0xCCAA).
BOOL SendMask(GrPdev* device, SURFOBJ* mask, POINTL* maskOrigin, ROP4 rop4, LONG x0, LONG y0, LONG dw, LONG dh,
              LONG tw, LONG th) {
  // The mask is drawn at the size of the colour image, so both records cover the same pixels.
  Temp bits;
  if (!bits.Make(device, tw, th, BMF_1BPP) || !bits.EraseWhite(tw, th)) return FALSE;
  RECTL whole = {0, 0, tw, th};
  POINTL zero = {0, 0};
  // 0xCCCC copies the mask as it is. The mask origin defaults to 0, 0.
  if (!EngBitBlt(bits.surface, mask, nullptr, nullptr, nullptr, &whole, maskOrigin != nullptr ? maskOrigin : &zero,
                 nullptr, nullptr, nullptr, rop4 == 0xAACC ? 0xCCCC : 0x6666)) {
    return FALSE;
  }
  // 0xEE is set before the mask image, and 0x88 is set after it for the colour image that follows.
  if (!GrSetRop(device, 0xEE)) return FALSE;
  // Flags 0 make a top-down kind-0 image without palette, covering the whole temporary bitmap.
  if (!GrSendImage(device, x0, y0, dw, dh, 0, 0, tw, th, 0, static_cast<const BYTE*>(bits.surface->pvScan0), nullptr,
                   FALSE)) {
    return FALSE;
  }
  bits.Release();
  return GrSetRop(device, 0x88) != 0 ? TRUE : FALSE;
}

// Steps 9 and 10: palette, flags, the record.
BOOL SendBitmap(GrPdev* device, XLATEOBJ* translation, bool translated, SURFOBJ* bitmap, LONG x0, LONG y0, LONG dw,
                LONG dh, LONG sx, LONG sy, LONG sw, LONG sh, DWORD extraFlags) {
  ULONG kind = GrImageKind(bitmap->iBitmapFormat);
  bool failed = false;
  // A translated temporary bitmap already holds device colours, so no palette is built for it.
  BYTE* palette = translated ? nullptr : GrImagePalette(device, translation, kind, bitmap->iBitmapFormat, &failed);
  if (failed) return FALSE;
  BOOL sent = GrSendImage(device, x0, y0, dw, dh, sx, sy, sw, sh, kind | HostIcm(translation) | extraFlags,
                          static_cast<const BYTE*>(bitmap->pvScan0), palette, BottomUp(bitmap));
  if (palette != nullptr) GrPoolFree(device->pool, palette);
  return sent;
}

}  // namespace

BOOL GrStretchImage(GrPdev* device, XLATEOBJ* translation, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                    POINTL* halftoneOrigin, RECTL* dest, RECTL* sourceRect, SURFOBJ* mask, POINTL* maskOrigin,
                    ROP4 rop4) {
  if (device == nullptr || source == nullptr || dest == nullptr) return FALSE;
  LONG cx = Abs(source->sizlBitmap.cx);
  LONG cy = Abs(source->sizlBitmap.cy);
  RECTL src = sourceRect != nullptr ? *sourceRect : RECTL{0, 0, cx, cy};
  // The source rectangle is clamped into the bitmap before it is normalised.
  src = {Clamp(src.left, 0, cx), Clamp(src.top, 0, cy), Clamp(src.right, 0, cx), Clamp(src.bottom, 0, cy)};
  LONG x0 = dest->left < dest->right ? dest->left : dest->right;
  LONG y0 = dest->top < dest->bottom ? dest->top : dest->bottom;
  // The widths are computed in 64 bits, so a destination whose width or height does not fit a LONG
  // is refused.
  LONGLONG dw64 = static_cast<LONGLONG>(dest->right) - dest->left;
  LONGLONG dh64 = static_cast<LONGLONG>(dest->bottom) - dest->top;
  if (dw64 < -0x7FFFFFFF || dw64 > 0x7FFFFFFF || dh64 < -0x7FFFFFFF || dh64 > 0x7FFFFFFF) return FALSE;
  LONG dw = static_cast<LONG>(dw64);
  LONG dh = static_cast<LONG>(dh64);
  LONG sx = src.left < src.right ? src.left : src.right;
  LONG sy = src.top < src.bottom ? src.top : src.bottom;
  LONG sw = Abs(src.right - src.left);
  LONG sh = Abs(src.bottom - src.top);
  // Nothing of the source or of the page to draw.
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return TRUE;

  ULONG format = source->iBitmapFormat;
  bool masked = MaskedRop(mask, rop4);
  // A plain copy of a 24- or 32-bit image drawn smaller on an unscaled page is shrunk by the
  // engine into a bitmap of the destination size. For example, a 400 × 300 source drawn at 200 ×
  // 300 gives a 200 × 300 bitmap.
  bool reduce = device->unscaledPage != 0 && device->attrs.ropValid != 0 && device->attrs.rop3 == 0xCC &&
                (format == BMF_24BPP || format == BMF_32BPP) && (Abs(dw) < sw || Abs(dh) < sh);
  // The source goes out unchanged only when it is a sendable format, the whole bitmap, drawn
  // unmirrored and unmasked, with its bits at hand.
  bool needTemp = !GrFormatSendable(format) || sx != 0 || sy != 0 || sw != cx || sh != cy || dw < 0 || dh < 0 ||
                  reduce || masked || source->pvScan0 == nullptr;
  if (!needTemp) return SendBitmap(device, translation, false, source, x0, y0, Abs(dw), Abs(dh), 0, 0, cx, cy, 0);

  LONG tw = reduce ? Abs(dw) : sw;
  LONG th = reduce ? Abs(dh) : sh;
  // The mask record must go out first, so the ROP is 0x88 when the colour image follows.
  if (masked && !SendMask(device, mask, maskOrigin, rop4, x0, y0, Abs(dw), Abs(dh), tw, th)) return FALSE;

  ULONG tempFormat = GrTempFormat(format);
  bool translated = tempFormat != format;
  // The engine applies the translation only when the temporary format differs from the source.
  // Otherwise the palette built later carries it.
  XLATEOBJ* passed = translated ? translation : nullptr;
  DWORD extraFlags = 0;
  Temp temp;
  if (temp.Make(device, tw, th, tempFormat)) {
    // A negative destination width or height swaps the edges of the target rectangle, so the
    // engine draws the image mirrored.
    RECTL into = {dw < 0 ? tw : 0, dh < 0 ? th : 0, dw < 0 ? 0 : tw, dh < 0 ? 0 : th};
    BOOL drawn;
    if (masked) {
      // The masked ROP combines the source with what is already in the bitmap, so the bitmap is
      // erased to white first.
      drawn = temp.EraseWhite(tw, th) &&
              EngStretchBltROP(temp.surface, source, mask, nullptr, passed, adjustment, halftoneOrigin, &into, &src,
                               maskOrigin, COLORONCOLOR, nullptr, rop4);
    } else {
      drawn = EngStretchBlt(temp.surface, source, nullptr, nullptr, passed, adjustment, halftoneOrigin, &into, &src,
                            nullptr, COLORONCOLOR);
    }
    if (!drawn) return FALSE;
  } else {
    // Without a temporary bitmap, 8-, 24- and 32-bit sources go out row by row from the clamped
    // source rectangle.
    if ((format == BMF_8BPP || format == BMF_24BPP || format == BMF_32BPP) && source->pvScan0 != nullptr && cx > 0 &&
        cy > 0) {
      return GrImageFromSource(device, translation, source, adjustment, dest, &src);
    }
    // Drawn smaller, at the first size a bitmap can be had for.
    bool made = false;
    // Tries a bitmap at 1/2 through 1/5 of the size. For example, tw 1000 tries 500, 333, 250 and
    // 200. A side that divides to 0 ends the attempt.
    for (LONG d = 2; d <= 5 && !made; d++) {
      LONG rw = tw / d;
      LONG rh = th / d;
      if (rw == 0 || rh == 0) return FALSE;
      if (!temp.Make(device, rw, rh, tempFormat)) continue;
      RECTL into = {dw < 0 ? rw : 0, dh < 0 ? rh : 0, dw < 0 ? 0 : rw, dh < 0 ? 0 : rh};
      if (!EngStretchBlt(temp.surface, source, nullptr, nullptr, passed, adjustment, halftoneOrigin, &into, &src,
                         nullptr, COLORONCOLOR)) {
        return FALSE;
      }
      tw = rw;
      th = rh;
      // dw and dh stay at the destination size while the image holds fewer pixels, and the flag
      // marks it.
      extraFlags = GR_IMAGE_FLAG_REDUCED;
      made = true;
    }
    if (!made) return FALSE;
  }
  // translated tells SendBitmap that the bitmap already holds device colours.
  return SendBitmap(device, translation, translated, temp.surface, x0, y0, Abs(dw), Abs(dh), 0, 0, tw, th,
                    extraFlags);
}

BOOL GrBltImage(GrPdev* device, XLATEOBJ* translation, SURFOBJ* source, RECTL* target, POINTL* sourceOrigin,
                SURFOBJ* mask, POINTL* maskOrigin, ROP4 rop4) {
  if (device == nullptr || source == nullptr || target == nullptr) return FALSE;
  LONG cx = Abs(source->sizlBitmap.cx);
  LONG cy = Abs(source->sizlBitmap.cy);
  LONG x0 = target->left;
  LONG y0 = target->top;
  LONGLONG dw64 = static_cast<LONGLONG>(target->right) - target->left;
  LONGLONG dh64 = static_cast<LONGLONG>(target->bottom) - target->top;
  if (dw64 < -0x7FFFFFFF || dw64 > 0x7FFFFFFF || dh64 < -0x7FFFFFFF || dh64 > 0x7FFFFFFF) return FALSE;
  // The target is used as given for x0 and y0; only the width and height are made positive.
  LONG w = Abs(static_cast<LONG>(dw64));
  LONG h = Abs(static_cast<LONG>(dh64));
  if (w == 0 || h == 0) return TRUE;
  POINTL origin = sourceOrigin != nullptr ? *sourceOrigin : POINTL{0, 0};
  bool masked = MaskedRop(mask, rop4);
  // A source origin other than 0, 0 takes the temporary bitmap too: the
  // record would otherwise show the bitmap from its corner.
  bool needTemp = w != cx || h != cy || !GrFormatSendable(source->iBitmapFormat) || masked || origin.x != 0 ||
                  origin.y != 0 || source->pvScan0 == nullptr;
  if (!needTemp) {
    // A bitmap that matches the target exactly goes out unchanged, with the DrvBitBlt kind flag.
    return SendBitmap(device, translation, false, source, x0, y0, w, h, 0, 0, cx, cy, GR_IMAGE_FLAG_BITBLT);
  }
  // The mask is sent unscaled, at the target size.
  if (masked && !SendMask(device, mask, maskOrigin, rop4, x0, y0, w, h, w, h)) return FALSE;

  ULONG tempFormat = GrTempFormat(source->iBitmapFormat);
  bool translated = tempFormat != source->iBitmapFormat;
  XLATEOBJ* passed = translated ? translation : nullptr;
  Temp temp;
  // Unlike the stretch path, there is no row-by-row or reduced fallback here.
  if (!temp.Make(device, w, h, tempFormat)) return FALSE;
  RECTL whole = {0, 0, w, h};
  // The source area may run off the bitmap: what it does not cover stays
  // white instead of the bitmap's uninitialised bytes.
  bool covered = origin.x >= 0 && origin.y >= 0 && static_cast<LONGLONG>(origin.x) + w <= cx &&
                 static_cast<LONGLONG>(origin.y) + h <= cy;
  // A masked ROP combines the source with the bitmap's content, so that content must be white as
  // well.
  if ((masked || !covered) && !temp.EraseWhite(w, h)) return FALSE;
  BOOL drawn = masked ? EngBitBlt(temp.surface, source, mask, nullptr, passed, &whole, &origin, maskOrigin, nullptr,
                                  nullptr, rop4)
                      : EngBitBlt(temp.surface, source, nullptr, nullptr, passed, &whole, &origin, nullptr, nullptr,
                                  nullptr, 0xCCCC);
  if (!drawn) return FALSE;
  return SendBitmap(device, translation, translated, temp.surface, x0, y0, w, h, 0, 0, w, h, GR_IMAGE_FLAG_BITBLT);
}
