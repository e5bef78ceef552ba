// The engine's own records behind the public DDI objects, and the tables that
// find them. Each record starts with the public part a driver sees, so the
// record is the object; a pointer is accepted as ours only when it is in the
// table of live objects (a driver's own SURFOBJ or BRUSHOBJ is read by its
// public fields alone).
#pragma once

#include <atomic>
#include "zwin/gdi/ddi.h"

namespace zwin_gdi {

enum class Kind : int { Surface, Palette, Device, Xlate, Clip, Brush };

// Colours of one palette, with the entries of an indexed palette as
// 0x00RRGGBB whatever order the driver gave them in.
struct Palette {
  ULONG mode;  // PAL_INDEXED, PAL_BGR, PAL_RGB, PAL_BITFIELDS
  ULONG count;
  ULONG colours[256];
  ULONG masks[3];  // red, green, blue
};

struct Device {
  DHPDEV dhpdev;
  bool known;  // SetEngineDevice was called
  DEVINFO info;
  PFN_DrvDitherColor ditherColor;
};

struct Surface {
  SURFOBJ so;  // first: the record is the SURFOBJ handed out
  void* ownBits;  // bits the engine allocated (null for caller's bits)
  FLONG hooks;
  bool banding;
  HPALETTE ownPalette;
  ULONG locks;
  bool deleted;  // the handle is gone; freed at the last unlock
};

struct Xlate {
  XLATEOBJ xo;  // first
  bool hasSrc, hasDst;
  Palette src, dst;  // copies: the translation outlives the palettes
  ULONG* table;      // owned
};

struct Clip {
  CLIPOBJ co;  // first
  ULONG count;
  RECTL* rects;  // owned; rows from the top, left to right, not overlapping
  // Enumeration state, for CLIPOBJ_cEnumStart / CLIPOBJ_bEnum.
  ULONG enumNext;
  ULONG enumLimit;
  ULONG enumType;
  ULONG enumDirection;
  BOOL enumAll;
};

enum class BrushKind : int { Solid, Pattern, Hatch };

struct Brush {
  BRUSHOBJ bo;  // first
  BrushKind kind;
  HSURF pattern;    // Pattern: the pattern bitmap
  XLATEOBJ* xlo;    // Pattern and Hatch: pattern values to destination values (may be null)
  ULONG hatch;      // Hatch: HS_*
  HSURF ownPattern;  // a pattern the brush made itself (halftone), deleted with it
  Xlate* ownXlate;   // a translation the brush made itself (hatch colours)
  // The driver's realised brush (BRUSHOBJ_pvAllocRbrush): allocated with
  // zwin_internal::Allocate, freed with the brush.
  void* realization;
};

// Handles (surfaces, palettes, devices): values that are never reused, so a
// stale handle fails instead of reaching another object.
void* NewHandle(Kind kind, void* object);
void* FindHandle(const void* handle, Kind kind);
bool DropHandle(const void* handle, Kind kind);

// Live objects by address (surfaces, translations, clips, brushes).
void AddObject(const void* address, Kind kind);
void RemoveObject(const void* address);
bool IsObject(const void* address, Kind kind);

// A fresh surface uniqueness number (never 0).
ULONG NextUniq();

Surface* SurfaceOf(const SURFOBJ* so);       // null for a surface that is not ours
Surface* SurfaceOfHandle(const void* hsurf);  // null for an unknown handle
Palette* PaletteOfHandle(const void* hpal);
Device* DeviceOfHandle(const void* hdev);
Xlate* XlateOf(const XLATEOBJ* xo);
Clip* ClipOf(const CLIPOBJ* co);
Brush* BrushOf(const BRUSHOBJ* bo);

// Frees a surface record and its bits (after its handle was dropped).
void FreeSurface(Surface* s);
// Surfaces published and not yet freed.
extern std::atomic<ULONG> g_liveSurfaces;

// Marks a surface as changed by a drawing call.
void Touched(SURFOBJ* so);

}  // namespace zwin_gdi
