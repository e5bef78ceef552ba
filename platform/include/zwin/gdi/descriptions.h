// GDI's side of the driver objects, continued (zwin/gdi/objects.h has the
// clips, brushes and translations): paths, transforms, the synthetic test
// font and its strings, each built from a plain description; the binding of
// a brush and a device to the driver that realises and reads them back; and
// the journal and failure hooks the tests use.
#pragma once

#include <string>
#include <vector>

#include "zwin/gdi/ddi.h"

namespace zwin::gdi {

// ---- Paths -------------------------------------------------------------------------

inline FIX ToFix(LONG pixels) { return static_cast<FIX>(pixels * 16); }
inline POINTFIX FixPoint(LONG x, LONG y) { return POINTFIX{ToFix(x), ToFix(y)}; }

// One piece of a figure: a line to pt[0], or (bezier) a Bézier with the
// control points pt[0], pt[1] ending at pt[2].
struct PathElement {
  bool bezier = false;
  POINTFIX pt[3] = {};
};

struct PathFigure {
  POINTFIX start{};
  std::vector<PathElement> elements;  // none: a lone move-to
  bool closed = false;
};

struct PathSpec {
  std::vector<PathFigure> figures;
  // Most points one PATHOBJ_bEnum piece carries (0: a piece per run of lines
  // or Béziers); Bézier pieces keep whole curves.
  ULONG chunkPoints = 0;
  // Tests: non-zero makes cCurves claim this many curves, whatever the
  // figures hold.
  ULONG claimedCurves = 0;
  // Tests: when not empty, the enumeration hands out exactly these pieces
  // (flags PD_*, points) instead of the figures' own, well formed or not.
  struct RawChunk {
    FLONG flags = 0;
    std::vector<POINTFIX> points;
  };
  std::vector<RawChunk> rawChunks;
};

// cCurves counts the lines and Béziers, plus one for every lone move-to
// figure, so 40 bytes per curve plus 40 always hold the path as a driver
// encodes it. fl: PO_BEZIERS, PO_ALL_INTEGERS. Delete with EngDeletePath.
ZWIN_CXX PATHOBJ* CreatePath(const PathSpec& spec);
// A closed rectangle (whole pixels) and a polyline.
ZWIN_CXX PathFigure RectangleFigure(const RECTL& r);
ZWIN_CXX PathFigure PolylineFigure(const std::vector<POINTL>& pixels, bool closed);
// The figures of any path the engine made (glyph outlines, clip outlines).
ZWIN_CXX bool GetPathFigures(PATHOBJ* ppo, std::vector<PathFigure>* figures);

// ---- Transforms ----------------------------------------------------------------------

// XFORMOBJ_iGetXform answers the complexity of the matrix, or DDI_ERROR
// for every call when failing is set.
ZWIN_CXX XFORMOBJ* CreateXform(const XFORML& m, bool failing = false);
ZWIN_CXX void DeleteXform(XFORMOBJ* pxo);
inline XFORML IdentityXform() { return XFORML{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}; }

// ---- Fonts ---------------------------------------------------------------------------------
// A font object is either the synthetic test font (face empty, the default):
// no font file, every glyph's bitmap and outline follow from its code by the
// rule written in docs/platform/gdi.md ("The test font"); or a real face of
// the DejaVu family opened through FreeType (docs/platform/gdi.md, "Real
// fonts"), whose metrics and names then come from the face file.

struct TestFontSpec {
  // Real fonts: u"DejaVu Sans", u"DejaVu Sans Mono" or u"DejaVu Serif"
  // (weight 600 and above their bold forms); any other name falls back to
  // DejaVu Sans. Empty: the test font.
  std::u16string face;
  bool italic = false;   // real fonts: the face's italic, else a synthesised slant
  LONG escapement = 0;   // real fonts: baseline angle in tenths of degrees, counter-clockwise
  ULONG iUniq = 0;  // 0: a fresh one
  ULONG iFace = 1;
  FLONG flFontType = FO_TYPE_TRUETYPE;
  std::u16string familyName = u"Zelm Test";
  std::u16string styleName = u"Regular";
  std::u16string faceName = u"Zelm Test";
  std::u16string uniqueName = u"Zelm Test Regular";
  BYTE charSet = 0;
  BYTE pitchAndFamily = 0x31;  // FIXED_PITCH | FF_MODERN
  USHORT fsType = 0;
  USHORT fsSelection = FM_SEL_REGULAR;
  USHORT weight = 400;
  FWORD unitsPerEm = 2048;
  FWORD ascender = 1638;
  FWORD descender = 410;
  FWORD aveCharWidth = 1229;
  FWORD maxCharInc = 1229;
  WCHAR defaultChar = u'?';
  // Device pixels of the em (1..32767); widthPixels 0 scales x like y
  // (real fonts clamp it to 1/8..8 times the height).
  LONG heightPixels = 20;
  LONG widthPixels = 0;
  bool fixedPitch = true;
  bool useTransform = false;  // take transform instead of the scale above
  XFORML transform = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  SIZE logResPpi = {600, 600};
  bool noTransform = false;           // FONTOBJ_pxoGetXform answers null
  bool noIfimetrics = false;          // FONTOBJ_pifi answers null
  std::vector<HGLYPH> failingGlyphs;  // FONTOBJ_cGetGlyphs fails for these
  std::vector<HGLYPH> emptyGlyphs;    // bitmaps of 0 x 0 and empty outlines (besides the space)
};

// A glyph of the test font, in device pixels relative to its origin on the
// baseline.
struct TestGlyph {
  LONG advance;
  POINTL origin;           // of the bitmap's top-left pixel
  SIZEL size;              // 0 x 0 for an empty glyph
  std::vector<BYTE> bits;  // rows of (cx + 7) / 8 bytes, most significant bit leftmost
};
// The glyph of code c by the font's rule (whatever failingGlyphs says).
ZWIN_CXX bool TestFontGlyph(const TestFontSpec& spec, HGLYPH c, TestGlyph* glyph);
// The font's ascent and descent in device pixels (a real font's from its face).
ZWIN_CXX void TestFontExtent(const TestFontSpec& spec, LONG* ascent, LONG* descent);

// Either kind of font, by spec.face. Null with ERROR_INVALID_PARAMETER for a
// size out of range, ERROR_NOT_ENOUGH_MEMORY when no face file opens.
ZWIN_CXX FONTOBJ* CreateTestFont(const TestFontSpec& spec);
ZWIN_CXX void DeleteTestFont(FONTOBJ* pfo);

// What a real font object was made from.
struct FontFaceInfo {
  bool real = false;               // false: the test font
  std::string file;                // the face file opened
  bool fellBack = false;           // the face asked for was not found: DejaVu Sans
  bool italicSynthesised = false;  // italic asked for, the face has none: slanted
};
ZWIN_CXX bool GetFontFaceInfo(FONTOBJ* pfo, FontFaceInfo* info);
// The glyph handle of a character in a font (real fonts: the face's glyph
// index, 0 for a character it lacks; the test font: the code).
ZWIN_CXX HGLYPH FontGlyphHandle(FONTOBJ* pfo, WCHAR c);

struct TextSpec {
  std::u16string text;  // the codes (the test font's glyph handles; real fonts map them)
  POINTL origin{};      // the first glyph's origin on the baseline
  // Explicit origins per glyph; empty: along x by the font's advances.
  std::vector<POINTL> positions;
  FLONG flAccel = SO_HORIZONTAL;
  // With SO_FLAG_DEFAULT_PLACEMENT: the fixed advance ulCharInc (0: none).
  ULONG charInc = 0;
  bool withPositions = true;  // false: pgp null, positions by STROBJ_bEnum
  ULONG batch = 3;            // glyphs per STROBJ_bEnum when pgp is null
  bool withText = true;       // false: pwszOrg null, the codes only in the glyph handles
};
// rclBkGround is the union of the glyph cells (advance by ascent + descent).
// The font must outlive the string.
ZWIN_CXX STROBJ* CreateStr(FONTOBJ* pfo, const TextSpec& spec);
ZWIN_CXX void DeleteStr(STROBJ* pstro);

// ---- The driver behind a device ----------------------------------------------------------

// The function table the driver answered at DrvEnableDriver, for the engine's
// calls back into the driver: DrvRealizeBrush (BRUSHOBJ_pvGetRbrush) and
// DrvCopyBits (reading a device surface back). Null table: forget it.
ZWIN_CXX bool SetDeviceDriver(HDEV hdev, const DRVFN* functions, ULONG count);
// The driver's function of an index for a device, or null.
ZWIN_CXX PFN DeviceDriverFunction(HDEV hdev, ULONG index);

// The surface a brush is drawn on for the next calls (null: none). A brush
// realised by its driver keeps that realisation.
ZWIN_CXX bool BindBrush(BRUSHOBJ* pbo, SURFOBJ* target);
// Unbinds and deletes the brush (zwin::gdi::DeleteBrush).
ZWIN_CXX void ReleaseBrush(BRUSHOBJ* pbo);
// DrvRealizeBrush calls made through BRUSHOBJ_pvGetRbrush for this brush.
ZWIN_CXX ULONG BrushRealizeCount(BRUSHOBJ* pbo);

// ROP3 of a binary raster operation (R2_*) drawn with a pattern brush.
ZWIN_CXX BYTE Rop3OfMix(ULONG rop2);

}  // namespace zwin::gdi

namespace zwin::test {

// ---- The journal -------------------------------------------------------------------------
// One ordered list of calls for a test to read: the engine's drawing
// fallbacks enter themselves ("EngFillPath", ...), and a test driver enters
// its DDI calls, so the order across driver and engine shows.

ZWIN_CXX void JournalAdd(const std::string& entry);
// The entries since the last take, oldest first; the journal is emptied.
ZWIN_CXX std::vector<std::string> JournalTake();

// ---- Failure hooks of the objects ------------------------------------------------------------

ZWIN_CXX void FailAllocRbrush(bool fail);  // BRUSHOBJ_pvAllocRbrush answers null
ZWIN_CXX void FailClipPath(bool fail);     // CLIPOBJ_ppoGetPath answers null
// What EngStrokePath answers for a cosmetic styled pen, which the engine
// does not draw (unset: FALSE with ERROR_NOT_SUPPORTED).
ZWIN_CXX void SetStyledStrokeResult(bool set, BOOL result);
ZWIN_CXX void StopFailingObjectCalls();
// The folder real fonts are opened from (empty: the system's DejaVu folder).
// Fonts made before keep their faces.
ZWIN_CXX void SetFontFolder(const std::string& folder);
// Paths alive now (made by CreatePath, the engine or CLIPOBJ_ppoGetPath and
// not yet freed); a call that ends with more than it started with leaked one.
ZWIN_CXX ULONG LivePathCount();
// Surfaces alive now (engine bitmaps and device surfaces not yet freed).
ZWIN_CXX ULONG LiveSurfaceCount();

}  // namespace zwin::test
