// What plays GDI around the engine (the harness, the reference renderer and
// tests): GDI's physical device as the engine knows it, and the engine
// objects a drawing call takes (clips, brushes, translations), each built
// from a plain description. The engine reads these objects when it draws.
#pragma once

#include <cstdint>
#include <vector>

#include "zwin/gdi/ddi.h"

namespace zwin::gdi {

// ---- GDI's physical device -------------------------------------------------

// A device record for DrvEnablePDEV's hdev. It knows nothing until
// SetEngineDevice tells it what the driver answered.
ZWIN_CXX HDEV CreateEngineDevice();
// The driver's device, its DEVINFO (the palette hpalDefault gives surfaces
// their colours; the dither capabilities decide how solid colours are made)
// and its DrvDitherColor (may be null). False for an unknown device.
ZWIN_CXX bool SetEngineDevice(HDEV hdev, DHPDEV dhpdev, const DEVINFO* devinfo, PFN_DrvDitherColor ditherColor);
ZWIN_CXX bool DeleteEngineDevice(HDEV hdev);

// ---- Surfaces ----------------------------------------------------------------

// Gives a bitmap colours of its own (a device-independent bitmap's colour
// table); they win over the device palette. Null removes them.
ZWIN_CXX bool SetSurfacePalette(HSURF hsurf, HPALETTE hpal);

struct SurfaceState {
  HDEV hdev;      // null until associated
  FLONG hooks;    // EngAssociateSurface's flHooks
  bool banding;   // EngMarkBandingSurface was called
  ULONG locks;    // EngLockSurface calls not yet unlocked
};
ZWIN_CXX bool GetSurfaceState(HSURF hsurf, SurfaceState* state);

// The raw value of one pixel (an index, or the packed colour); false outside
// the bitmap or for a surface without bits.
ZWIN_CXX bool GetSurfacePixel(const SURFOBJ* pso, LONG x, LONG y, ULONG* value);
// Every pixel as 0x00RRGGBB, top row first, through the surface's palette
// (indexed bitmaps without one read as a grey ramp of their indices).
ZWIN_CXX bool ReadSurfaceRgb(const SURFOBJ* pso, std::vector<uint32_t>* rgb);

// ---- Translations ------------------------------------------------------------

// GDI's translation from one palette to another: for an indexed source a
// table of the destination value of every source entry (the exact or nearest
// index of an indexed destination, the packed colour of a direct one); for a
// direct source no table, colours converted through both palettes.
// extraFlags are added to flXlate (XO_HOST_ICM).
ZWIN_CXX XLATEOBJ* CreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst, FLONG extraFlags = 0);
// A translation given as its table (an indexed source's destination values).
ZWIN_CXX XLATEOBJ* CreateTableXlate(const ULONG* table, ULONG count, FLONG extraFlags = 0);
ZWIN_CXX void DeleteXlate(XLATEOBJ* pxlo);

// ---- Clips -----------------------------------------------------------------------

// DC_TRIVIAL (rects may be null; rclBounds = rects[0] when given), DC_RECT
// (rects[0]) or DC_COMPLEX (the union of count rectangles, kept as a list of
// rectangles that do not overlap, in rows from the top). iUniq 0 takes a
// fresh identifier. Null for an empty region or a bad description.
ZWIN_CXX CLIPOBJ* CreateClip(BYTE complexity, const RECTL* rects, ULONG count, ULONG iUniq = 0);
ZWIN_CXX void DeleteClip(CLIPOBJ* pco);
// The rectangles a clip lets through (DC_TRIVIAL: none, the caller's bounds
// rule), in the engine's order.
ZWIN_CXX bool GetClipRects(const CLIPOBJ* pco, std::vector<RECTL>* rects);

// ---- Brushes -------------------------------------------------------------------

// A solid brush of a device colour (an index on an indexed surface).
ZWIN_CXX BRUSHOBJ* CreateSolidBrushObj(ULONG iSolidColor);
// A pattern brush: the pattern bitmap and the translation from its format
// to the destination's (null: the pattern already holds destination values).
// Both stay the caller's and must outlive the brush.
ZWIN_CXX BRUSHOBJ* CreatePatternBrushObj(HSURF hsurfPattern, XLATEOBJ* pxlo);
// A hatch brush (HS_HORIZONTAL .. HS_DIAGCROSS) in destination values: the
// hatch lines in hatchColour, the rest in backColour. Its translation is
// {backColour, hatchColour}, as GDI gives a hatch's (bit 1 the hatch).
ZWIN_CXX BRUSHOBJ* CreateHatchBrushObj(ULONG iHatch, ULONG hatchColour, ULONG backColour);
// GDI's brush for an RGB colour (a COLORREF, red in the low byte) on target:
// the packed colour on a direct surface; on an indexed surface the index of
// an exact palette entry, else a halftone pattern of the ordered dither when
// the device answers DCR_HALFTONE to DrvDitherColor, else the nearest index.
// Null (last error set) when the surface's colours are unknown or the device
// answers DCR_DRIVER.
ZWIN_CXX BRUSHOBJ* CreateColourBrush(SURFOBJ* target, ULONG colorref);
ZWIN_CXX void DeleteBrush(BRUSHOBJ* pbo);

// ---- The ordered dither ------------------------------------------------------

// The threshold (0-255) of the 16 x 16 ordered-dither matrix at (x, y),
// taken modulo 16; x and y are measured from the dither origin.
ZWIN_CXX ULONG DitherThreshold(LONG x, LONG y);

}  // namespace zwin::gdi
