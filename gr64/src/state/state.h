// The drawing state sent on the page: the one-entry clip cache and the
// raster operation.
#pragma once

#include "pdev.h"

GrClipCache* GrClipCacheCreate(GrPdev* device);
void GrClipCacheReset(GrClipCache* cache);
void GrClipCacheFree(GrPdev* device);
// Clears the valid flags of every attribute cache and empties the clip cache.
void GrAttrCachesReset(GrPdev* device);

// 1 when the record was sent or not needed, 0 when it cannot be reserved.
int GrSetRop(GrPdev* device, BYTE rop3);
// -1 on failure (the cache unchanged); otherwise 0 or a positive token of
// the clip record sent, new for each record. Callers take every other
// value as success.
LONG_PTR GrSetClip(GrPdev* device, CLIPOBJ* clip);
// The rectangle clip record (0x10, kind 5, 24 bytes) of a clip's bounds.
BYTE* GrEmitClipRect(GrStream* stream, const RECTL* bounds);
// One path record of the path with the flags byte given (5: a clip), or
// null when it cannot be written. The record lies in the stream's current
// block: good until the next reservation, which may write the block out.
BYTE* GrEncodePath(GrPdev* device, PATHOBJ* path, BYTE flags);

// The brush a drawing call draws with: the realised pattern brush
// (BRUSHOBJ_pvGetRbrush) or the device's scratch solid brush; null without
// a brush object or when the realisation fails.
GrRealBrush* GrGetDrawBrush(GrPdev* device, SURFOBJ* surface, BRUSHOBJ* brush, POINTL* brushOrigin);
// Fills mix, background mode and stroke-and-fill of attrs from a MIX; 1.
int GrSetMixAttrs(GrPdev* device, MIX mix, GrDrawAttrs* attrs, int strokeAndFill);
// ROP3 of a binary raster operation (the printer's table: R2_BLACK 0xFF,
// R2_WHITE 0x00; 0 and above 16 give 0xCC).
BYTE GrMixToRop3(ULONG mix);
// Mix of the low ROP3 of a ROP4 in the low byte, of its high ROP3 in the
// second byte (0 where a ROP3 has no mix).
ULONG GrMixFromRop4(ULONG rop4);
// The ROP3 of a 32-bit raster-operation code (0xCC0020 gives 0xCC).
BYTE GrRop3OfRop(ULONG rop);
DWORD GrSwapRedBlue(DWORD colour);
// Foreground and background (and a non-zero third colour) to red in the
// low byte, as the colour record takes them.
void GrSwapAttrColours(GrDrawAttrs* attrs);

// Each sends its record when the printer's state differs and returns 1; 0
// when the record cannot be reserved (the cache keeps its old content) or,
// for brush and colour, when given null.
int GrSetBrush(GrPdev* device, const GrRealBrush* brush);
int GrSetColour(GrPdev* device, const GrDrawAttrs* attrs);
int GrSetBackMode(GrPdev* device, BYTE mode);
