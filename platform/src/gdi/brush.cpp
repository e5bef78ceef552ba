// Brush objects and their realisation by the engine.
#include "gdi/brush.h"

#include <cstring>

#include "gdi/dither.h"
#include "gdi/pixels.h"
#include "internal/alloc.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"

namespace zwin_gdi {
namespace {

const BYTE kHatches[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

}  // namespace

const BYTE* HatchRows(ULONG style) { return style < HS_DDI_MAX ? kHatches[style] : nullptr; }

// A solid brush becomes a 1 x 1 tile, a hatch an 8 x 8 tile, and a pattern brush a tile the size
// of its bitmap, every pixel passed through a translator into the destination format.
bool RealizeTile(const BRUSHOBJ* bo, const ColourEnd& dst, Tile* tile) {
  ULONG dbits = FormatBits(dst.format);
  // The shift is not used for 32 bits, since shifting by 32 is undefined; at 8 bits the mask is
  // 0xFF, so a solid value 0x1234 keeps 0x34.
  ULONG mask = dbits == 32 ? 0xFFFFFFFFu : (1u << dbits) - 1;
  if (!bo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // All ones marks a brush that is not solid; any other value is taken as a destination value as
  // it stands.
  if (bo->iSolidColor != 0xFFFFFFFFu) {
    tile->w = tile->h = 1;
    tile->px.assign(1, bo->iSolidColor & mask);
    return true;
  }
  // BrushOf finds only brushes registered by Publish below.
  Brush* b = BrushOf(bo);
  if (!b) {
    // A pattern brush the engine did not make: only its driver knows it.
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  if (b->kind == BrushKind::Hatch) {
    const BYTE* rows = HatchRows(b->hatch);
    ColourEnd src{BMF_1BPP, {}};
    Translator t;
    if (!rows || !BuildTranslator(src, dst, b->xlo, &t)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    tile->w = tile->h = 8;
    tile->px.resize(64);
    for (int y = 0; y < 8; ++y) {
      ULONG raw[8];
      // Bit x counted from the left gives 0 or 1, the index that the brush's translation maps to a
      // colour.
      for (int x = 0; x < 8; ++x) raw[x] = (rows[y] >> (7 - x)) & 1u;
      Translate(t, raw, tile->px.data() + y * 8, 8);
    }
    return true;
  }
  Surface* pattern = SurfaceOfHandle(b->pattern);
  Bits bits;
  if (!pattern || !BitsOf(&pattern->so, &bits)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  ColourEnd src;
  EndOfSurface(&pattern->so, &src);
  Translator t;
  if (!BuildTranslator(src, dst, b->xlo, &t)) return false;
  tile->w = bits.cx;
  tile->h = bits.cy;
  tile->px.resize(static_cast<size_t>(bits.cx) * static_cast<size_t>(bits.cy));
  std::vector<ULONG> raw(static_cast<size_t>(bits.cx));
  // Each row is read in source values and translated into the tile at offset y times the width.
  for (LONG y = 0; y < bits.cy; ++y) {
    ReadRow(bits, 0, y, bits.cx, raw.data());
    Translate(t, raw.data(), tile->px.data() + static_cast<size_t>(y) * static_cast<size_t>(bits.cx), bits.cx);
  }
  return true;
}

}  // namespace zwin_gdi

using namespace zwin_gdi;

namespace {

// The zero fill leaves pattern, hatch, translation, owned objects and realization empty, so
// DeleteBrush can free whatever is set.
Brush* NewBrush(BrushKind kind, ULONG solid) {
  auto* b = static_cast<Brush*>(zwin_internal::Allocate(sizeof(Brush)));
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memset(b, 0, sizeof(*b));
  b->kind = kind;
  b->bo.iSolidColor = solid;
  return b;
}

// Registration is what lets BrushOf and DeleteBrush find the brush again.
BRUSHOBJ* Publish(Brush* b) {
  AddObject(&b->bo, Kind::Brush);
  return &b->bo;
}

// A 16 x 16 tile of the ordered dither of one colour, in the target's format.
HSURF HalftonePattern(const ColourEnd& target, HDEV hdev, ULONG rgb) {
  SIZEL size{16, 16};
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, target.format, BMF_TOPDOWN, nullptr));
  Surface* s = SurfaceOfHandle(h);
  if (!s) return nullptr;
  // The new surface is tied to the target's device.
  s->so.hdev = hdev;
  Bits bits;
  BitsOf(&s->so, &bits);
  Ditherer d;
  InitDitherer(&d, target.cs);
  for (LONG y = 0; y < 16; ++y) {
    ULONG row[16];
    // Each pixel takes the ordered-dither index for its position, so the 16 x 16 tile repeats the
    // dither when the brush is tiled.
    for (LONG x = 0; x < 16; ++x) row[x] = DitherIndex(d, rgb, x, y);
    WriteRow(bits, 0, y, 16, row);
  }
  return h;
}

}  // namespace

namespace zwin::gdi {

ZWIN_CXX BRUSHOBJ* CreateSolidBrushObj(ULONG iSolidColor) {
  // All ones is the marker for a non-solid brush, so it cannot be a solid colour.
  if (iSolidColor == 0xFFFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Brush* b = NewBrush(BrushKind::Solid, iSolidColor);
  return b ? Publish(b) : nullptr;
}

ZWIN_CXX BRUSHOBJ* CreatePatternBrushObj(HSURF hsurfPattern, XLATEOBJ* pxlo) {
  Surface* s = SurfaceOfHandle(hsurfPattern);
  Bits bits;
  if (!s || !BitsOf(&s->so, &bits)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The pattern surface is only referred to, not owned: DeleteBrush leaves it alone because
  // ownPattern stays null.
  Brush* b = NewBrush(BrushKind::Pattern, 0xFFFFFFFFu);
  if (!b) return nullptr;
  b->pattern = hsurfPattern;
  b->xlo = pxlo;
  return Publish(b);
}

ZWIN_CXX BRUSHOBJ* CreateHatchBrushObj(ULONG iHatch, ULONG hatchColour, ULONG backColour) {
  if (iHatch >= HS_DDI_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Index 0 is the background and 1 the hatch colour, the values a hatch bit yields in
  // RealizeTile.
  ULONG table[2] = {backColour, hatchColour};
  XLATEOBJ* xlo = CreateTableXlate(table, 2);
  if (!xlo) return nullptr;
  Brush* b = NewBrush(BrushKind::Hatch, 0xFFFFFFFFu);
  // The translation made above is deleted here, as no brush holds it yet.
  if (!b) {
    DeleteXlate(xlo);
    return nullptr;
  }
  b->hatch = iHatch;
  b->xlo = xlo;
  // Owning the translation makes DeleteBrush delete it with the brush.
  b->ownXlate = XlateOf(xlo);
  return Publish(b);
}

ZWIN_CXX BRUSHOBJ* CreateColourBrush(SURFOBJ* target, ULONG colorref) {
  if (!target || !FormatBits(target->iBitmapFormat)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ColourEnd end;
  EndOfSurface(target, &end);
  // The colour is cut to 24 bits and its red and blue swapped before it is encoded or matched.
  ULONG rgb = SwapRedBlue(colorref & 0xFFFFFFu);
  ULONG bits = FormatBits(end.format);
  ULONG mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // Direct-colour targets get a solid brush of the encoded value, cut to the format's depth.
  if (!IsIndexed(end.format)) return CreateSolidBrushObj(EncodeDirect(end.cs, rgb) & mask);
  if (end.cs.mode != PAL_INDEXED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ULONG index;
  if (ExactIndex(end.cs, rgb, &index)) return CreateSolidBrushObj(index);
  Device* dev = DeviceOfHandle(target->hdev);
  ULONG answer = DCR_SOLID;
  // The driver is asked only when its device is known, has a dither callback and claims colour or
  // mono dithering; otherwise the answer stays DCR_SOLID.
  if (dev && dev->known && dev->ditherColor &&
      (dev->info.flGraphicsCaps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER))) {
    ULONG cells = static_cast<ULONG>(dev->info.cxDither) * dev->info.cyDither;
    // The buffer holds at least 256 entries, or cxDither times cyDither when that is larger.
    std::vector<ULONG> buffer(cells > 256 ? cells : 256);
    ULONG mode = end.format == BMF_1BPP ? DM_MONOCHROME : DM_DEFAULT;
    answer = dev->ditherColor(dev->dhpdev, mode, colorref & 0xFFFFFFu, buffer.data());
  }
  if (answer == DCR_SOLID) return CreateSolidBrushObj(NearestIndex(end.cs, rgb));
  if (answer != DCR_HALFTONE) {
    // A dither the driver makes itself is not part of the stand-in.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // For DCR_HALFTONE the engine makes its own dither tile, which the brush owns and DeleteBrush
  // deletes.
  HSURF pattern = HalftonePattern(end, target->hdev, rgb);
  if (!pattern) return nullptr;
  Brush* b = NewBrush(BrushKind::Pattern, 0xFFFFFFFFu);
  if (!b) {
    EngDeleteSurface(pattern);
    return nullptr;
  }
  b->pattern = pattern;
  b->ownPattern = pattern;
  return Publish(b);
}

// The brush is unregistered first, then its owned pattern, translation, realization and the brush
// itself are freed.
ZWIN_CXX void DeleteBrush(BRUSHOBJ* pbo) {
  Brush* b = BrushOf(pbo);
  if (!b) return;
  RemoveObject(&b->bo);
  if (b->ownPattern) EngDeleteSurface(b->ownPattern);
  if (b->ownXlate) DeleteXlate(&b->ownXlate->xo);
  zwin_internal::Free(b->realization);
  zwin_internal::Free(b);
}

}  // namespace zwin::gdi
