// Vector paths: the line attributes of a pen, the path records (0x11,
// 0x12) and the bare path body of glyph outlines.
#pragma once

#include "pdev.h"

// The converted line attributes of one call.
struct GrLineAttrs {
  WORD dashUnit;     // device pixels per pattern bit, 1-255
  WORD join;         // 0 round, 1 bevel, 2 miter
  WORD cap;          // 0 round, 1 butt, 2 square
  WORD dashOffset;   // phase of the pattern in pattern bits
  DWORD width;       // device pixels, at least 1; above 16 bits no record takes it
  LONG miterLimit;   // 8.8 fixed point
  DWORD dashPattern; // one bit per unit, first dash in the high bits
  DWORD colour;      // the pen's iSolidColor
};
static_assert(sizeof(GrLineAttrs) == 24);
static_assert(offsetof(GrLineAttrs, width) == 8 && offsetof(GrLineAttrs, dashPattern) == 16);

#define GR_PATH_CURVE_LIMIT 5000u
#define GR_PATH_STROKE 0
#define GR_PATH_FILL_ALTERNATE 1
#define GR_PATH_FILL_WINDING 2
#define GR_PATH_BOTH_ALTERNATE 3
#define GR_PATH_BOTH_WINDING 4
#define GR_PATH_CLIP 5

// Scale of a transform in 1/256 units: -1 for the identity, 0 for a pure
// scaling with unequal x and y; rotations and shears give 256 times the
// square root of the determinant's magnitude.
LONG GrXformScale(XFORMOBJ* xform);
// 1 converted, 0 refused. geometric receives 1 for a geometric pen.
int GrConvertLineAttrs(GrPdev* device, const LINEATTRS* line, DWORD colour, XFORMOBJ* xform, GrLineAttrs* out,
                       int* geometric);
// Sends what differs from the page's line-attribute cache; 1, or 0 when a
// record cannot be reserved or a value does not fit its record.
int GrSetLineAttrs(GrPdev* device, const GrLineAttrs* attrs);

// Bytes a path of this many curves can take (40 per curve plus 40);
// computed in 64 bits.
inline ULONGLONG GrPathReserveBytes(ULONG curves) { return 40ull * curves + 40ull; }
inline ULONGLONG GrPathBodyBytes(ULONG curves) { return 40ull * curves + 16ull; }

// BYTE* GrEncodePath(GrPdev*, PATHOBJ*, BYTE) is declared in state/state.h.
// One record per figure, all with the whole path's bounds; the last record
// or null (nothing left written). Earlier records may already be written
// out and their blocks freed.
BYTE* GrEncodePathPerFigure(GrPdev* device, PATHOBJ* path, BYTE flags);
// A pool buffer for the body of a path of curves curves; GrPoolFree it.
BYTE* GrAllocPathBody(GrPdev* device, ULONG curves);
// Writes the body (size estimate, then the figures, every point plus the
// offset) into buffer of capacity bytes. The byte size, or 0 when the path
// is malformed or does not fit. closed receives 1 when a figure was closed.
DWORD GrEncodePathBody(GrPdev* device, PATHOBJ* path, int* closed, BYTE* buffer, DWORD capacity, LONG offsetX,
                       LONG offsetY);
// 0 when the curve limit is on and the path has more than 5000 curves.
int GrPathWithinLimit(GrPdev* device, PATHOBJ* path);
