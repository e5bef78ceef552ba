/*
 * Turns raw pixel values of one bitmap format into another's as an XLATEOBJ directs, and creates
 * and deletes the XLATEOBJ records. BuildTranslator must fill a Translator before Translate uses
 * it; it picks a masked identity, a 256-entry lookup table or per-pixel decoding and encoding
 * through both sides' colour spaces. BuildColourReader and ReadColours follow the same pattern for
 * turning source values into RGB. Each side's colours come from the translation's own palette when
 * that fits the format, else from the surface. The records and their tables are allocated with the
 * library allocator and registered until DeleteXlate.
 */
#include "gdi/xlate.h"

#include <cstring>

#include "gdi/pixels.h"
#include "internal/alloc.h"
#include "zwin/errors.h"
#include "zwin/gdi/objects.h"

namespace zwin_gdi {
namespace {

// Only direct modes can match. Bitfield spaces must also share their masks, while indexed spaces
// and mode 0 never match, because their palettes are not compared here.
bool SameSpace(const ColourSpace& a, const ColourSpace& b) {
  if (a.mode != b.mode) return false;
  if (a.mode == PAL_BITFIELDS) return std::memcmp(a.masks, b.masks, sizeof(a.masks)) == 0;
  return a.mode != PAL_INDEXED && a.mode != 0;
}

// The colours of a translation's side: its own palette when it has one that
// fits the format, else the bitmap's.
ColourSpace SideSpace(const ColourEnd& end, const Xlate* ext, bool source) {
  ColourSpace cs;
  if (ext && (source ? ext->hasSrc : ext->hasDst) &&
      SpaceFromPalette(source ? ext->src : ext->dst, end.format, &cs))
    return cs;
  return end.cs;
}

bool HasTable(const XLATEOBJ* xlo) { return xlo && xlo->pulXlate && xlo->cEntries > 0; }

// Indices at or past cEntries read as 0, so a 16-entry table over an 8-bit source maps values 16
// to 255 to 0.
ULONG TableValue(const XLATEOBJ* xlo, ULONG index) {
  // An index beyond the table reads as entry 0's neighbour in GDI's short
  // colour tables: black. The engine takes 0.
  return index < xlo->cEntries ? xlo->pulXlate[index] : 0;
}

}  // namespace

void EndOfSurface(const SURFOBJ* so, ColourEnd* end) {
  end->format = so->iBitmapFormat;
  SurfaceSpace(so, &end->cs);
}

bool BuildTranslator(const ColourEnd& src, const ColourEnd& dst, const XLATEOBJ* xlo, Translator* t) {
  ULONG sbits = FormatBits(src.format), dbits = FormatBits(dst.format);
  bool srcIdx = IsIndexed(src.format), dstIdx = IsIndexed(dst.format);
  const Xlate* ext = XlateOf(xlo);
  // A 16-bit destination gets 0xFFFF; 32 bits is handled apart because shifting by 32 is
  // undefined.
  t->dstMask = dbits == 32 ? 0xFFFFFFFFu : (1u << dbits) - 1;
  t->src = SideSpace(src, ext, true);
  t->dst = SideSpace(dst, ext, false);
  bool identity = !xlo || (xlo->flXlate & XO_TRIVIAL);

  // An explicit table over an indexed source wins: one entry per possible source value, masked to
  // the destination width.
  if (!identity && srcIdx && HasTable(xlo)) {
    t->kind = Translator::Kind::Table;
    for (ULONG i = 0; i < (1u << sbits); ++i) t->table[i] = TableValue(xlo, i) & t->dstMask;
    return true;
  }
  if (identity) {
    // A trivial translation keeps values unchanged when the formats match or an index only widens,
    // as from 4bpp to 8bpp; otherwise it falls through to conversion by colour.
    if (src.format == dst.format || (srcIdx && dstIdx && sbits <= dbits)) {
      t->kind = Translator::Kind::Identity;
      return true;
    }
  } else if (!srcIdx && src.format == dst.format && SameSpace(t->src, t->dst)) {
    t->kind = Translator::Kind::Identity;
    return true;
  }
  // Through the colours of both sides.
  if (t->src.mode == 0 || t->dst.mode == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // An indexed source is decoded and re-encoded once per index into the table, so Translate never
  // decodes per pixel.
  if (srcIdx) {
    t->kind = Translator::Kind::Table;
    for (ULONG i = 0; i < (1u << sbits); ++i)
      t->table[i] = EncodeColour(t->dst, DecodeColour(t->src, i)) & t->dstMask;
    return true;
  }
  t->kind = Translator::Kind::Convert;
  return true;
}

void Translate(Translator& t, const ULONG* in, ULONG* out, LONG n) {
  switch (t.kind) {
    case Translator::Kind::Identity:
      for (LONG i = 0; i < n; ++i) out[i] = in[i] & t.dstMask;
      break;
    case Translator::Kind::Table:
      // Masking to the low byte keeps any value inside the 256-entry table.
      for (LONG i = 0; i < n; ++i) out[i] = t.table[in[i] & 0xFF];
      break;
    case Translator::Kind::Convert:
      if (t.dst.mode == PAL_INDEXED) {
        for (LONG i = 0; i < n; ++i) {
          ULONG rgb = DecodeColour(t.src, in[i]);
          auto it = t.nearest.find(rgb);
          // Nearest-index searches are cached per colour in the translator, which is why Translate
          // takes it by non-const reference.
          if (it == t.nearest.end()) it = t.nearest.emplace(rgb, NearestIndex(t.dst, rgb)).first;
          out[i] = it->second;
        }
      } else {
        for (LONG i = 0; i < n; ++i) out[i] = EncodeDirect(t.dst, DecodeColour(t.src, in[i])) & t.dstMask;
      }
      break;
  }
}

// The order is the translation's own source palette, then its table read through a direct
// destination, then the source's palette, then the table read through any destination colours; it
// fails only when none of these applies.
bool BuildColourReader(const ColourEnd& src, const ColourEnd& dst, const XLATEOBJ* xlo, ColourReader* r) {
  ULONG sbits = FormatBits(src.format);
  bool srcIdx = IsIndexed(src.format);
  const Xlate* ext = XlateOf(xlo);
  bool identity = !xlo || (xlo->flXlate & XO_TRIVIAL);
  bool table = !identity && srcIdx && HasTable(xlo);
  ColourSpace dstCs = SideSpace(dst, ext, false);
  r->byTable = false;
  if (ext && ext->hasSrc && SpaceFromPalette(ext->src, src.format, &r->src)) return true;
  if (table && !IsIndexed(dst.format) && dstCs.mode != 0) {
    r->byTable = true;
    for (ULONG i = 0; i < (1u << sbits); ++i) r->table[i] = DecodeColour(dstCs, TableValue(xlo, i));
    return true;
  }
  if (src.cs.mode != 0) {
    r->src = src.cs;
    return true;
  }
  if (table && dstCs.mode != 0) {
    r->byTable = true;
    for (ULONG i = 0; i < (1u << sbits); ++i) r->table[i] = DecodeColour(dstCs, TableValue(xlo, i));
    return true;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

void ReadColours(const ColourReader& r, const ULONG* in, ULONG* rgb, LONG n) {
  if (r.byTable) {
    for (LONG i = 0; i < n; ++i) rgb[i] = r.table[in[i] & 0xFF];
  } else {
    for (LONG i = 0; i < n; ++i) rgb[i] = DecodeColour(r.src, in[i]);
  }
}

}  // namespace zwin_gdi

// ---- Translation objects -------------------------------------------------------

using namespace zwin_gdi;

namespace {

// A palette's colours without a bitmap format.
void SpaceOfPalette(const Palette& pal, ColourSpace* cs) {
  std::memset(cs, 0, sizeof(*cs));
  switch (pal.mode) {
    case PAL_INDEXED:
      SpaceFromPalette(pal, BMF_8BPP, cs);
      break;
    case PAL_BITFIELDS:
      SpaceFromPalette(pal, BMF_32BPP, cs);
      break;
    default:
      cs->mode = pal.mode;
      break;
  }
}

// Zeroing the record makes hasSrc, hasDst and flXlate start false. The table is allocated only for
// a nonzero count, and if that allocation fails the record is freed too.
Xlate* NewXlate(ULONG entries) {
  auto* x = static_cast<Xlate*>(zwin_internal::Allocate(sizeof(Xlate)));
  if (!x) return nullptr;
  std::memset(x, 0, sizeof(*x));
  if (entries) {
    x->table = static_cast<ULONG*>(zwin_internal::Allocate(sizeof(ULONG) * entries));
    if (!x->table) {
      zwin_internal::Free(x);
      return nullptr;
    }
  }
  x->xo.iUniq = NextUniq();
  x->xo.cEntries = entries;
  x->xo.pulXlate = x->table;
  return x;
}

XLATEOBJ* PublishXlate(Xlate* x) {
  AddObject(&x->xo, Kind::Xlate);
  return &x->xo;
}

}  // namespace

namespace zwin::gdi {

ZWIN_CXX XLATEOBJ* CreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst, FLONG extraFlags) {
  Palette* src = PaletteOfHandle(hpalSrc);
  Palette* dst = PaletteOfHandle(hpalDst);
  if (!src || !dst) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Only an indexed source palette gets a table, one entry per palette colour; other sources rely
  // on the copied palettes.
  ULONG entries = src->mode == PAL_INDEXED ? src->count : 0;
  Xlate* x = NewXlate(entries);
  if (!x) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  x->hasSrc = x->hasDst = true;
  x->src = *src;
  x->dst = *dst;
  ColourSpace scs, dcs;
  SpaceOfPalette(*src, &scs);
  SpaceOfPalette(*dst, &dcs);
  // Trivial only with at least one entry and each index mapping to itself, as two identical
  // indexed palettes give.
  bool trivial = entries > 0;
  for (ULONG i = 0; i < entries; ++i) {
    x->table[i] = EncodeColour(dcs, DecodeColour(scs, i));
    trivial = trivial && x->table[i] == i;
  }
  x->xo.flXlate = (entries ? XO_TABLE : 0) | (trivial ? XO_TRIVIAL : 0) | extraFlags;
  return PublishXlate(x);
}

ZWIN_CXX XLATEOBJ* CreateTableXlate(const ULONG* table, ULONG count, FLONG extraFlags) {
  // The count must lie between 1 and 256, the size of the translators' tables.
  if (!table || count == 0 || count > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Xlate* x = NewXlate(count);
  if (!x) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(x->table, table, sizeof(ULONG) * count);
  x->xo.flXlate = XO_TABLE | extraFlags;
  return PublishXlate(x);
}

// The object leaves the registry before its table and record are freed.
ZWIN_CXX void DeleteXlate(XLATEOBJ* pxlo) {
  Xlate* x = XlateOf(pxlo);
  if (!x) return;
  RemoveObject(&x->xo);
  zwin_internal::Free(x->table);
  zwin_internal::Free(x);
}

}  // namespace zwin::gdi
