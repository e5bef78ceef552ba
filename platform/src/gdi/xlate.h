// Translation of raw pixel values from one bitmap format to another, as an
// XLATEOBJ asks for it; a null XLATEOBJ is the identity.
#pragma once

#include <unordered_map>

#include "gdi/colour.h"

namespace zwin_gdi {

// One side of a translation: a bitmap format and its colours.
struct ColourEnd {
  ULONG format;
  ColourSpace cs;
};
void EndOfSurface(const SURFOBJ* so, ColourEnd* end);

struct Translator {
  enum class Kind { Identity, Table, Convert } kind;
  ULONG dstMask;
  ULONG table[256];
  ColourSpace src, dst;
  std::unordered_map<ULONG, ULONG> nearest;  // Convert to an indexed destination: colour to index
};

// False (last error ERROR_INVALID_PARAMETER) when the translation needs
// colours nobody gave: an indexed side without palette or table.
bool BuildTranslator(const ColourEnd& src, const ColourEnd& dst, const XLATEOBJ* xlo, Translator* t);
void Translate(Translator& t, const ULONG* in, ULONG* out, LONG n);

// Raw source values to colours, for the halftone: the translation's own
// source palette first, then its table when it gives colours, then the
// source's palette, then the table read through the destination's palette.
struct ColourReader {
  bool byTable;
  ULONG table[256];
  ColourSpace src;
};
bool BuildColourReader(const ColourEnd& src, const ColourEnd& dst, const XLATEOBJ* xlo, ColourReader* r);
void ReadColours(const ColourReader& r, const ULONG* in, ULONG* rgb, LONG n);

}  // namespace zwin_gdi
