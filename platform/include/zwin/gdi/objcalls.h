// The calls a graphics driver makes on the objects GDI hands it (paths,
// clips, brushes, transforms, strings and fonts), and the engine's drawing
// fallbacks for text and paths. Every object here was made by GDI's side
// (zwin/gdi/objects.h, zwin/gdi/descriptions.h); a pointer the engine did not make
// is refused (ERROR_INVALID_PARAMETER) instead of being read.
#pragma once

#include "zwin/gdi/ddi.h"

// ---- Paths -----------------------------------------------------------------------

// Starts the enumeration of the path's pieces again.
ZWINAPI void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The next piece: points of one kind (lines, or Béziers with PD_BEZIERS), with
// PD_BEGINSUBPATH on the first piece of a figure (its first point is the
// figure's start) and PD_ENDSUBPATH (plus PD_CLOSEFIGURE) on its last. TRUE
// while more pieces follow; FALSE with the last piece, or with count 0 and
// flags 0 when nothing is left. Points stay valid until the path is deleted.
ZWINAPI BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The smallest rectangle holding every point (control points included), 28.4.
ZWINAPI void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// Frees a path GDI gave the driver to keep (CLIPOBJ_ppoGetPath). Paths that
// belong to a font or to a drawing call are left alone.
ZWINAPI void EngDeletePath(PATHOBJ* ppo);

// ---- Clips -------------------------------------------------------------------------

// Starts enumerating the clip's rectangles (iType CT_RECTANGLES; iDirection
// CD_RIGHTDOWN, CD_LEFTDOWN, CD_RIGHTUP, CD_LEFTUP or CD_ANY). Answers the
// number of rectangles, or 0xFFFFFFFF when cLimit is not 0 and the count
// exceeds it. The whole region is enumerated whatever bAll says.
ZWINAPI ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Fills pul, an ENUMRECTS of cj bytes, with as many rectangles as fit; TRUE
// while more follow.
ZWINAPI BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// The region as a path (one closed figure per rectangle of the region); the
// caller frees it with EngDeletePath. Null for a clip that is not a region
// of the engine's or when the test hook says so.
ZWINAPI PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// ---- Brushes -----------------------------------------------------------------------

// Memory for the driver's realisation of the brush (from DrvRealizeBrush),
// freed with the brush; a second call replaces the first block.
ZWINAPI PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The driver's realisation: on first use DrvRealizeBrush is called through
// the function table of the device of the surface the brush is drawn on
// (zwin::gdi::BindBrush), and its result kept. Null when the driver refuses.
ZWINAPI PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);

// ---- Transforms --------------------------------------------------------------------

// GX_IDENTITY, GX_OFFSET, GX_SCALE or GX_GENERAL (the matrix is copied into
// pxform when given), DDI_ERROR for a bad object.
ZWINAPI ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);

// ---- Strings and fonts ---------------------------------------------------------------

ZWINAPI void STROBJ_vEnumStart(STROBJ* pstro);
// The next batch of glyph positions; TRUE while more follow.
ZWINAPI BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
ZWINAPI IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
ZWINAPI XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// One glyph's GLYPHDATA (*ppvGlyph) with its bitmap (FO_GLYPHBITS) or its
// outline (FO_PATHOBJ) in gdf; valid until the next call on the font.
// Answers 1, or 0 with the last error set.
ZWINAPI ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// The number of glyph handles of the font; with phg, the handles too (the
// caller's array holds the count). Real fonts: every handle the face's
// Unicode map reaches plus 0, ascending; the test font: 0x20..0xFF.
ZWINAPI ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);

// ---- Drawing fallbacks -----------------------------------------------------------
// They draw into engine bitmaps; on a device surface they read the area back
// through the driver's DrvCopyBits, draw into a bitmap and write it back
// through DrvCopyBits. Each call is entered in the test journal.

ZWINAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                        BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
ZWINAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                         FLONG flOptions);
ZWINAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                           LINEATTRS* plineattrs, MIX mix);
ZWINAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                  LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                  FLONG flOptions);
