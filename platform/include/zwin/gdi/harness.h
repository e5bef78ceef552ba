// The stand-in's GDI as the tests and the print host use it: it loads a
// graphics driver by name through the loader and plays GDI's calls in GDI's
// order (driver, device, surface, documents, pages and bands, reset, and
// the questions GDI asks), plays pages of drawing operations through the
// driver's hooked functions or the engine, judges the answers as GDI does,
// and renders the same pages with the engine alone as a reference picture.
#pragma once

#include <string>
#include <vector>

#include "zwin/gdi/ddi.h"
#include "zwin/gdi/descriptions.h"

namespace zwin::gdi {

// ---- Pages ------------------------------------------------------------------------------
// Colours of brushes and pens are COLORREFs (red in the low byte), as an
// application gives them; bitmap pixels and palettes are 0x00RRGGBB, as a
// device-independent bitmap holds them.

struct BitmapSpec {
  ULONG format = BMF_24BPP;
  LONG cx = 0, cy = 0;
  std::vector<ULONG> pixels;   // cx * cy raw values, top row first
  std::vector<ULONG> palette;  // indexed formats: 0x00RRGGBB per index (empty: a grey ramp)
};

struct BrushSpec {
  enum class Kind : int { None, Solid, Pattern, Hatch };
  Kind kind = Kind::None;
  COLORREF colour = 0;             // Solid; Hatch: the hatch lines; 1-bit pattern: its 0 bits (the text colour)
  COLORREF backColour = 0xFFFFFF;  // Hatch and 1-bit pattern: the rest
  ULONG hatch = HS_HORIZONTAL;
  BitmapSpec pattern;
  FLONG flColorType = 0;  // BR_HOST_ICM, ...
};

struct PenSpec {
  FLONG fl = 0;  // LA_GEOMETRIC, LA_STYLED, LA_STARTGAP, LA_ALTERNATE
  ULONG join = JOIN_ROUND;
  ULONG endCap = ENDCAP_ROUND;
  FLOATL width = 1.0f;  // geometric pens: world units (through xform)
  FLOATL miterLimit = 10.0f;
  std::vector<FLOATL> style;  // geometric: world units; cosmetic: style steps
  COLORREF colour = 0;
  XFORML xform = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};

struct ClipSpec {
  BYTE complexity = DC_TRIVIAL;  // DC_TRIVIAL, DC_RECT or DC_COMPLEX
  std::vector<RECTL> rects;
};

enum class DrawKind : int {
  Fill,           // dest with brush and rop4 (no source)
  BitBlt,         // source at src.left/top to dest, with rop4, mask and brush
  StretchBlt,     // src rectangle to dest rectangle, stretchMode, mask
  StretchBltROP,  // as StretchBlt with brush and rop4
  CopyBits,       // source at src.left/top to dest
  FillPath,
  StrokePath,
  StrokeAndFillPath,
  Text,
};

struct DrawOp {
  DrawKind kind = DrawKind::Fill;
  ClipSpec clip;
  RECTL dest{};
  RECTL src{};
  ULONG rop4 = 0xF0F0;  // PATCOPY
  ULONG stretchMode = COLORONCOLOR;
  POINTL htOrigin{0, 0};
  BitmapSpec source;
  FLONG xlateFlags = 0;  // added to the source's translation (XO_HOST_ICM)
  bool hasMask = false;
  BitmapSpec mask;  // BMF_1BPP
  POINTL maskOrigin{0, 0};
  BrushSpec brush;  // fills; the fill of a stroke-and-fill; the text's foreground
  POINTL brushOrigin{0, 0};
  PathSpec path;
  ULONG fillMode = FP_ALTERNATEMODE;
  PenSpec pen;
  MIX mix = R2_COPYPEN | (R2_COPYPEN << 8);
  TestFontSpec font;  // fonts with the same non-zero iUniq are one font object per device
  TextSpec text;
  RECTL opaqueRect{};  // empty: none
  BrushSpec opaque;
  std::vector<RECTL> extraRects;
};

struct PageSpec {
  std::vector<DrawOp> ops;
  // False leaves DrvStartPage out before DrvStartBanding, as EMF spooling does.
  bool startPage = true;
};

// ---- The harness ------------------------------------------------------------------------

struct HarnessSetup {
  std::u16string printer;       // opened with OpenPrinterW: the printer handle of DrvEnablePDEV
  std::u16string driverModule;  // for LoadLibraryW; empty: the printer's driver file
  ULONG engineVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
  ULONG enableDataSize = sizeof(DRVENABLEDATA);
  std::vector<BYTE> devmode;  // empty: the printer's default device mode (or none)
  std::u16string deviceName;  // empty: the printer's name
};

enum class SurfaceKind : int { None, Banded, Bitmap, Device };

// What GDI did for one drawing operation: the calls made in order
// ("DrvFillPath", "DrvFillPath flattened", "EngFillPath", ...), and whether
// the operation failed (DDI_ERROR, or an engine call that failed).
struct OpOutcome {
  std::vector<std::string> steps;
  bool failed = false;
  DWORD error = 0;
};

struct PageOutcome {
  std::vector<OpOutcome> ops;  // one per operation, its steps over all bands
  std::vector<POINTL> bands;   // band origins, in order
  // Banded and bitmap surfaces: the page as the driver's surface held it
  // before each DrvNextBand (or DrvSendPage), assembled. Delete with
  // EngDeleteSurface.
  HSURF picture = nullptr;
};

// The call that failed and why; call is empty while nothing failed.
struct HarnessError {
  std::string call;
  DWORD error = 0;
  std::string message;
};

struct HarnessState {
  HMODULE module;
  ULONG driverVersion;
  HANDLE printer;
  HDEV hdev;
  DHPDEV dhpdev;
  HSURF hsurf;
  SURFOBJ* surface;
  SurfaceKind kind;
  FLONG hooks;
  GDIINFO gdiinfo;
  DEVINFO devinfo;
  DWORD jobId;
  bool documentOpen;
  HDC hdc;
};

struct Harness;

ZWIN_CXX Harness* CreateHarness(const HarnessSetup& setup);
// Ends whatever is still open (document aborted, surface, device, driver).
ZWIN_CXX void DeleteHarness(Harness* h);

// Every step below answers false when a call failed; HarnessLastError names it.
// LoadLibraryW, DrvEnableDriver and the check of its function table.
ZWIN_CXX bool HarnessLoad(Harness* h);
// DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface and the check of the
// surface (associated with GDI's device, its kind and hooks); then, when
// DEVINFO claims device fonts, DrvQueryFont for each and DrvQueryFontTree
// (QFT_GLYPHSET, QFT_KERNPAIRS) for each that answers.
ZWIN_CXX bool HarnessEnable(Harness* h);
// StartDocPrinterW, then DrvStartDoc with the job's id.
ZWIN_CXX bool HarnessStartDoc(Harness* h, const std::u16string& documentName);
// One page: DrvStartPage, then on a banding surface DrvStartBanding and the
// page drawn into every band until DrvNextBand answers (-1, -1); else the
// drawing and DrvSendPage. A document or page call answering FALSE ends the
// job (DrvEndDoc with ED_ABORTDOC, AbortPrinter).
ZWIN_CXX bool HarnessPage(Harness* h, const PageSpec& page, PageOutcome* outcome);
// DrvEndDoc, then EndDocPrinter.
ZWIN_CXX bool HarnessEndDoc(Harness* h);
// ResetDC: DrvEnablePDEV with the new device mode, DrvResetPDEV(old, new),
// DrvCompletePDEV and DrvEnableSurface of the new device, the old surface and
// device disabled, DrvStartDoc again when a document is open.
ZWIN_CXX bool HarnessReset(Harness* h, const std::vector<BYTE>& devmode);
// DrvDisableSurface and DrvDisablePDEV.
ZWIN_CXX bool HarnessDisable(Harness* h);
// DrvDisableDriver and FreeLibrary.
ZWIN_CXX void HarnessUnload(Harness* h);

ZWIN_CXX const HarnessError& HarnessLastError(const Harness* h);
ZWIN_CXX bool GetHarnessState(const Harness* h, HarnessState* state);

// GDI's other questions, on request.
ZWIN_CXX bool HarnessQueryDriverInfo(Harness* h, DWORD mode, PVOID buffer, DWORD size, DWORD* needed, BOOL* result);
ZWIN_CXX HANDLE HarnessIcmCreateColorTransform(Harness* h, LOGCOLORSPACEW* colourSpace, PVOID source, ULONG sourceSize,
                                               PVOID dest, ULONG destSize, PVOID target, ULONG targetSize);
ZWIN_CXX BOOL HarnessIcmDeleteColorTransform(Harness* h, HANDLE transform);

// A printer-interface library's DrvDocumentEvent, told of escapes sent to
// the harness's device context (DOCUMENTEVENT_ESCAPE) before the driver.
typedef int (*PFN_DocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
ZWIN_CXX void SetHarnessDocumentEvent(Harness* h, PFN_DocumentEvent documentEvent);

// The whole job in one call: load, enable, document, pages, end, disable,
// unload. The outcome's pictures belong to the caller.
struct JobSpec {
  std::u16string documentName = u"Document";
  std::vector<PageSpec> pages;
};
struct JobOutcome {
  std::vector<PageOutcome> pages;
  HarnessError error;
  DWORD jobId = 0;
};
ZWIN_CXX bool RunJob(const HarnessSetup& setup, const JobSpec& job, JobOutcome* outcome);

// ---- The reference renderer ----------------------------------------------------------------

// The page drawn by the engine alone into one page bitmap (GDIINFO's
// resolution, the format of the driver's surface, its device's palette and
// dither answer): the picture a raster job must produce. Delete with
// EngDeleteSurface.
ZWIN_CXX HSURF RenderReference(Harness* h, const PageSpec& page);

// Where a driver substitutes something of its own in raster mode.
struct CompareRules {
  bool stretchesHalftoned = false;  // the driver forces HALFTONE on stretches
  bool brushOriginFree = false;     // the driver sets its own brush origin
  // A vector page painted from the job: the printer's own pattern and hatch
  // tiles, dashes and resampling are left out, and printer-font text too
  // when the driver chose that route; a monochrome job compares grey levels
  // ((306 R + 601 G + 117 B) >> 10, as its 24-bit images go out).
  bool vector = false;
  bool printerFonts = false;
  bool grey = false;
};
struct Comparison {
  bool same = true;
  ULONG differing = 0;
  POINTL first{-1, -1};
  ULONG expected = 0, actual = 0;        // at the first difference (raw values)
  std::vector<std::string> notCompared;  // what the rules left out, and why
};
// Compares two pages pixel by pixel, leaving out the areas of the operations
// the rules name.
ZWIN_CXX bool ComparePictures(const SURFOBJ* picture, const SURFOBJ* reference, const PageSpec& page,
                              const CompareRules& rules, Comparison* result);

}  // namespace zwin::gdi

// GDI's escape on a device context; the harness's HDC reaches DrvEscape.
ZWINAPI int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

#ifndef DOCUMENTEVENT_ESCAPE
#define DOCUMENTEVENT_ESCAPE 11
#endif
