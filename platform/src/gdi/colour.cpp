/*
 * Converts between raw pixel values and 0x00RRGGBB colours for indexed, BGR, RGB and bit-field
 * formats. MakePalette checks and stores a palette's arguments. SpaceFromPalette turns a palette
 * into a ColourSpace for one bitmap format, working out each mask's shift and width. SurfaceSpace
 * tries the surface's own palette, then its device's default palette, then DefaultSpace.
 * DecodeColour and EncodeColour then read and write pixels through that space, and an indexed
 * space encodes to its nearest entry.
 */
#include "gdi/colour.h"

#include <cstring>

#include "gdi/pixels.h"

namespace zwin_gdi {
namespace {

// True when the set bits form one unbroken run. mask & (~mask + 1) isolates the lowest set bit,
// and adding it carries through that run, so any bit still shared with mask belongs to a second
// run. 0x03E0 gives 0x0400 & mask = 0, which is true; 0x0505 gives 0x0506 & mask = 0x0504, which
// is false. A zero mask is refused.
bool Contiguous(ULONG mask) {
  if (!mask) return false;
  ULONG low = mask & (~mask + 1);
  return ((mask + low) & mask) == 0;
}

// Counts trailing zero bits, so a channel is (raw & mask) >> Shift; 0x7C00 gives 10.
BYTE Shift(ULONG mask) {
  BYTE s = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

BYTE Width(ULONG mask) {
  BYTE n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

// A channel of `bits` bits widened to 8 by repeating its bits.
ULONG Widen(ULONG v, BYTE bits) {
  // Wider channels keep their top 8 bits. Narrower ones are repeated until 8 bits are filled, and
  // the surplus low bits are dropped. A 5-bit 0x10 becomes 0b1000010000 (10 bits filled), which
  // shifts right by 2 to 0x84; 0x1F becomes 0xFF.
  if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
  ULONG out = 0;
  int filled = 0;
  while (filled < 8) {
    out = (out << bits) | v;
    filled += bits;
  }
  return (out >> (filled - 8)) & 0xFF;
}

// Up to 8 bits keeps the top of c, so 0xFF to 5 bits is 0x1F. From 9 to 16 bits, c is moved up and
// the low bits are refilled from its top, so 0xFF to 10 bits is 0x3FC | 0x3 = 0x3FF. Above 16 bits
// the low bits stay zero.
ULONG Narrow(ULONG c, BYTE bits) {
  if (bits <= 8) return c >> (8 - bits);
  ULONG out = c << (bits - 8);
  if (bits <= 16) out |= c >> (16 - bits);
  return out;
}

void SetMasks(ColourSpace* cs, const ULONG masks[3]) {
  for (int i = 0; i < 3; ++i) {
    cs->masks[i] = masks[i];
    cs->shifts[i] = Shift(masks[i]);
    cs->bits[i] = Width(masks[i]);
  }
}

}  // namespace

bool MakePalette(ULONG mode, ULONG count, const ULONG* colours, FLONG red, FLONG green, FLONG blue, Palette* out) {
  std::memset(out, 0, sizeof(*out));
  out->mode = mode;
  switch (mode) {
    case PAL_INDEXED:
      if (count == 0 || count > 256 || !colours) return false;
      out->count = count;
      // Entries arrive as PALETTEENTRY values: red in the low byte.
      for (ULONG i = 0; i < count; ++i) out->colours[i] = SwapRedBlue(colours[i] & 0xFFFFFFu);
      return true;
    case PAL_BITFIELDS:
      if (!Contiguous(red) || !Contiguous(green) || !Contiguous(blue)) return false;
      if ((red & green) || (red & blue) || (green & blue)) return false;
      out->masks[0] = red;
      out->masks[1] = green;
      out->masks[2] = blue;
      return true;
    case PAL_BGR:
    case PAL_RGB:
      return true;
    default:
      return false;
  }
}

bool SpaceFromPalette(const Palette& pal, ULONG format, ColourSpace* cs) {
  ULONG bpp = FormatBits(format);
  if (!bpp) return false;
  std::memset(cs, 0, sizeof(*cs));
  switch (pal.mode) {
    case PAL_INDEXED: {
      if (!IsIndexed(format)) return false;
      // Entries beyond what the format can index are dropped: a 256-entry palette on a 4-bit
      // format keeps 16.
      ULONG indices = 1u << bpp;
      cs->mode = PAL_INDEXED;
      cs->count = pal.count < indices ? pal.count : indices;
      std::memcpy(cs->colours, pal.colours, sizeof(ULONG) * cs->count);
      return true;
    }
    case PAL_BGR:
    case PAL_RGB:
      if (bpp < 24) return false;
      cs->mode = pal.mode;
      return true;
    case PAL_BITFIELDS: {
      // Bit fields need at least 16 bits and are refused at 24; at 16 bits every mask must lie in
      // the low word.
      if (bpp < 16) return false;
      ULONG all = pal.masks[0] | pal.masks[1] | pal.masks[2];
      if (bpp == 16 && (all & 0xFFFF0000u)) return false;
      if (bpp == 24) return false;
      cs->mode = PAL_BITFIELDS;
      SetMasks(cs, pal.masks);
      return true;
    }
    default:
      return false;
  }
}

// Formats other than 16, 24 and 32 bits get mode 0, which DecodeColour reads as grey and
// EncodeDirect writes as 0.
void DefaultSpace(ULONG format, ColourSpace* cs) {
  std::memset(cs, 0, sizeof(*cs));
  switch (format) {
    case BMF_16BPP: {
      static const ULONG k555[3] = {0x7C00u, 0x03E0u, 0x001Fu};
      cs->mode = PAL_BITFIELDS;
      SetMasks(cs, k555);
      break;
    }
    case BMF_24BPP:
    case BMF_32BPP:
      cs->mode = PAL_BGR;
      break;
    default:
      cs->mode = 0;
      break;
  }
}

void SurfaceSpace(const SURFOBJ* so, ColourSpace* cs) {
  Surface* s = SurfaceOf(so);
  if (s) {
    if (Palette* own = PaletteOfHandle(s->ownPalette)) {
      if (SpaceFromPalette(*own, so->iBitmapFormat, cs)) return;
    }
    if (Device* dev = DeviceOfHandle(so->hdev)) {
      if (dev->known) {
        if (Palette* pal = PaletteOfHandle(dev->info.hpalDefault)) {
          if (SpaceFromPalette(*pal, so->iBitmapFormat, cs)) return;
        }
      }
    }
  }
  DefaultSpace(so->iBitmapFormat, cs);
}

ULONG DecodeColour(const ColourSpace& cs, ULONG raw) {
  switch (cs.mode) {
    case PAL_INDEXED:
      return raw < cs.count ? cs.colours[raw] : 0;
    case PAL_BGR:
      return raw & 0xFFFFFFu;
    case PAL_RGB:
      return SwapRedBlue(raw & 0xFFFFFFu);
    case PAL_BITFIELDS: {
      // A 5-5-5 raw value of 0x7FFF gives 0x1F in each channel, each widened to 0xFF, so the
      // result is 0xFFFFFF.
      ULONG r = Widen((raw & cs.masks[0]) >> cs.shifts[0], cs.bits[0]);
      ULONG g = Widen((raw & cs.masks[1]) >> cs.shifts[1], cs.bits[1]);
      ULONG b = Widen((raw & cs.masks[2]) >> cs.shifts[2], cs.bits[2]);
      return (r << 16) | (g << 8) | b;
    }
    default:
      // Unknown colours: read the index as a grey level.
      return (raw & 0xFF) * 0x010101u;
  }
}

ULONG EncodeDirect(const ColourSpace& cs, ULONG rgb) {
  switch (cs.mode) {
    case PAL_BGR:
      return rgb & 0xFFFFFFu;
    case PAL_RGB:
      return SwapRedBlue(rgb & 0xFFFFFFu);
    case PAL_BITFIELDS: {
      ULONG c[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
      ULONG out = 0;
      // Each 8-bit channel is narrowed to its mask's width, shifted into place and clipped to its
      // mask. 0xFF8000 in 5-5-5 gives 0x7C00 | 0x0200 | 0 = 0x7E00.
      for (int i = 0; i < 3; ++i) out |= (Narrow(c[i], cs.bits[i]) << cs.shifts[i]) & cs.masks[i];
      return out;
    }
    default:
      return 0;
  }
}

ULONG NearestIndex(const ColourSpace& cs, ULONG rgb) {
  LONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  ULONG best = 0;
  LONG bestDist = 0x7FFFFFFF;
  for (ULONG i = 0; i < cs.count; ++i) {
    ULONG c = cs.colours[i];
    LONG dr = r - static_cast<LONG>((c >> 16) & 0xFF);
    LONG dg = g - static_cast<LONG>((c >> 8) & 0xFF);
    LONG db = b - static_cast<LONG>(c & 0xFF);
    LONG d = dr * dr + dg * dg + db * db;
    // Strictly less keeps the lowest index among equal distances, and an exact match ends the
    // search. An empty space returns 0.
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

bool ExactIndex(const ColourSpace& cs, ULONG rgb, ULONG* index) {
  for (ULONG i = 0; i < cs.count; ++i) {
    if (cs.colours[i] == (rgb & 0xFFFFFFu)) {
      *index = i;
      return true;
    }
  }
  return false;
}

ULONG EncodeColour(const ColourSpace& cs, ULONG rgb) {
  return cs.mode == PAL_INDEXED ? NearestIndex(cs, rgb) : EncodeDirect(cs, rgb);
}

}  // namespace zwin_gdi
