// Records that drawing calls fill and hand to the record encoders: the
// drawing colours, the brush and the font of a text call.
#pragma once

#include <cstddef>

#include "zwin/types.h"

// Drawing colours of one vector-mode call. Zero-filled by the caller; colours
// already carry red in the low byte when they reach the colour record.
struct GrDrawAttrs {
  WORD mix;             // foreground binary raster operation, 1-16
  WORD backgroundMode;  // 1 transparent, 2 opaque
  DWORD background;
  DWORD foreground;
  DWORD third;          // stroke colour of a stroke-and-fill, else 0
  WORD strokeAndFill;   // 1: the record carries a fill and a stroke colour
  WORD drawKind;        // 0 fill, 1 stroke, 2 text, 3 stroke-and-fill, 4 transfer
  DWORD hostIcm;        // 1: colours already matched by the host
};
static_assert(sizeof(GrDrawAttrs) == 24);
static_assert(offsetof(GrDrawAttrs, background) == 4);
static_assert(offsetof(GrDrawAttrs, foreground) == 8);
static_assert(offsetof(GrDrawAttrs, third) == 12);
static_assert(offsetof(GrDrawAttrs, strokeAndFill) == 16);
static_assert(offsetof(GrDrawAttrs, drawKind) == 18);
static_assert(offsetof(GrDrawAttrs, hostIcm) == 20);

#define GR_DRAW_FILL 0
#define GR_DRAW_STROKE 1
#define GR_DRAW_TEXT 2
#define GR_DRAW_STROKE_AND_FILL 3
#define GR_DRAW_TRANSFER 4

// Brush kinds.
#define GR_BRUSH_SOLID 0
#define GR_BRUSH_MONO_PATTERN 2
#define GR_BRUSH_COLOR_PATTERN 3

#define GR_BRUSH_SIDE 32
#define GR_BRUSH_PATTERN_1BPP_BYTES 128   // 32 rows of 4 bytes
#define GR_BRUSH_PATTERN_24BPP_BYTES 3072 // 32 rows of 96 bytes

// The realised brush, and the device's scratch solid brush, which is the
// same record without pattern bytes. A pattern brush is allocated with its
// pattern right behind the record (GrBrushPattern): 32 rows, top row first.
// The pattern record's marker flag (0x40) has no field here and stays 0.
struct GrRealBrush {
  WORD kind;        // GR_BRUSH_*
  WORD originX;     // low 8 bits of the brush origin; no record carries it
  WORD originY;
  WORD reserved;
  DWORD foreground; // colour of the 1 bits of a monochrome pattern
  DWORD background; // colour of the 0 bits
  WORD bitsPerPixel;// 1 or 24 (0 in the scratch brush)
  WORD side;        // pixels per row and number of rows
  DWORD hostIcm;
};
static_assert(sizeof(GrRealBrush) == 24);
static_assert(offsetof(GrRealBrush, foreground) == 8);
static_assert(offsetof(GrRealBrush, bitsPerPixel) == 16);
static_assert(offsetof(GrRealBrush, side) == 18);
static_assert(offsetof(GrRealBrush, hostIcm) == 20);

typedef GrRealBrush GrScratchBrush;

inline const BYTE* GrBrushPattern(const GrRealBrush* brush) {
  return reinterpret_cast<const BYTE*>(brush + 1);
}
inline BYTE* GrBrushPattern(GrRealBrush* brush) {
  return reinterpret_cast<BYTE*>(brush + 1);
}

#define GR_FACE_NAME_BYTES 260

// Font kinds and code kinds of a font description.
#define GR_FONT_CODES 2
#define GR_FONT_OUTLINES 4
#define GR_FONT_GLYPHS 5
#define GR_CODES_UNICODE 2
#define GR_CODES_GLYPH_INDEX 3

// The font of one text output call. Names are in the printer's byte
// encoding, NUL-ended and zero-filled.
struct GrFontDescription {
  BYTE italicSimulated;
  BYTE boldSimulated;
  BYTE fontKind;          // GR_FONT_*
  BYTE vertical;
  BYTE furtherFlag;       // always 0 as descriptions are built
  BYTE charSet;
  BYTE pitchAndFamily;
  BYTE boldSimulatedCopy;
  WORD weight;
  SHORT escapement;       // degrees counter-clockwise, 0-359
  WORD emHeight;
  WORD emWidth;
  WORD averageWidth;
  BYTE familyName[GR_FACE_NAME_BYTES];
  BYTE faceName[GR_FACE_NAME_BYTES];
  WORD internalLeading;
  WORD defaultChar;
  WORD reserved;
  DWORD fontIdentity;
  WORD glyphGeneration;
  BYTE codeKind;          // GR_CODES_*
  BYTE reserved2;
};
static_assert(sizeof(GrFontDescription) == 552);
static_assert(offsetof(GrFontDescription, weight) == 8);
static_assert(offsetof(GrFontDescription, familyName) == 18);
static_assert(offsetof(GrFontDescription, faceName) == 278);
static_assert(offsetof(GrFontDescription, internalLeading) == 538);
static_assert(offsetof(GrFontDescription, fontIdentity) == 544);
static_assert(offsetof(GrFontDescription, codeKind) == 550);
