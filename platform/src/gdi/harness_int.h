// Inside the harness: its record, and the player that draws one operation of
// a page into one band, through the driver or the engine.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "zwin/gdi/harness.h"

namespace zwin_gdi {

constexpr ULONG kTableSize = 128;

// Where and how operations are drawn.
struct PlayTarget {
  SURFOBJ* so;
  HDEV hdev;
  bool driver;  // through the driver's hooked functions (false: the engine alone)
  FLONG hooks;
  const PFN* table;  // kTableSize entries when driver
  DHPDEV dhpdev;
  POINTL origin;                     // the band's origin in page coordinates
  RECTL band;                        // the band in page coordinates
  std::map<ULONG, FONTOBJ*>* fonts;  // shared fonts by iUniq
  std::set<ULONG>* glyphModes;       // fonts the driver was asked about
};

// The objects of one operation that live for the whole page: brushes (so a
// driver realises each once), bitmaps, translations, the font.
struct PreparedOp {
  const zwin::gdi::DrawOp* op = nullptr;
  bool ok = false;
  RECTL bounds{};  // page coordinates
  BRUSHOBJ* brush = nullptr;
  BRUSHOBJ* opaque = nullptr;
  BRUSHOBJ* pen = nullptr;
  SURFOBJ* source = nullptr;
  SURFOBJ* mask = nullptr;
  XLATEOBJ* sourceXlate = nullptr;
  XFORMOBJ* penXform = nullptr;
  FONTOBJ* font = nullptr;
  bool ownFont = false;
  LINEATTRS lineAttrs{};
  std::vector<FLOAT_LONG> style;
  // Everything to free with the operation.
  std::vector<HSURF> surfaces;
  std::vector<SURFOBJ*> locks;
  std::vector<HPALETTE> palettes;
  std::vector<XLATEOBJ*> xlates;
};

bool PrepareOp(const PlayTarget& t, const zwin::gdi::DrawOp& op, PreparedOp* p, zwin::gdi::OpOutcome* outcome);
void ReleaseOp(PreparedOp* p);
// Draws the operation into the target's band (nothing when it lies outside).
void PlayOp(const PlayTarget& t, PreparedOp& p, zwin::gdi::OpOutcome* outcome);

// Where the operation can draw, in page coordinates (inside its clip).
RECTL OperationBounds(const zwin::gdi::DrawOp& op);

// The colour's value on the surface (an index, or the packed colour), as
// GDI puts colours into translation tables.
ULONG DeviceValue(const SURFOBJ* so, COLORREF colour);

// A white bitmap of the page (GDIINFO's resolution) in the format of the
// harness's surface, associated with its device; locked.
SURFOBJ* NewPageBitmap(zwin::gdi::Harness* h, HSURF* handle);

}  // namespace zwin_gdi

namespace zwin::gdi {

struct Harness {
  HarnessSetup setup;
  HarnessError error;
  HANDLE printer = nullptr;
  HMODULE module = nullptr;
  bool driverEnabled = false;
  ULONG driverVersion = 0;
  PFN table[zwin_gdi::kTableSize] = {};
  std::vector<DRVFN> functions;
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  GDIINFO gdiinfo{};
  DEVINFO devinfo{};
  HSURF patterns[HS_DDI_MAX] = {};
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  SurfaceKind kind = SurfaceKind::None;
  FLONG hooks = 0;
  std::u16string documentName;
  DWORD jobId = 0;
  bool documentOpen = false;
  HDC hdc = nullptr;
  PFN_DocumentEvent documentEvent = nullptr;
  std::map<ULONG, FONTOBJ*> fonts;
  std::set<ULONG> glyphModes;
};

}  // namespace zwin::gdi
