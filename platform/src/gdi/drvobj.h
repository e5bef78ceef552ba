// The engine's records behind the driver objects of the second layer
// (paths, transforms, fonts, strings), the table that finds a record from
// the public object a driver holds, and the helpers the fallbacks share.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "gdi/records.h"
#include "zwin/gdi/descriptions.h"

namespace zwin_gdi {

enum class ObjKind : int { Path, Xform, Font, Str };

// Live objects of this layer: the public object's address, its kind and the
// record that holds it.
void Register(const void* address, ObjKind kind, void* record);
void Unregister(const void* address);
void* RecordOf(const void* address, ObjKind kind);  // null for anything else
// New records honour the allocation hook: false when it says no (last error
// ERROR_NOT_ENOUGH_MEMORY).
bool MayAllocate();

struct PathChunk {
  FLONG flags;
  ULONG first;
  ULONG count;
};

enum class PathOwner : int { Caller, Font };

struct Path {
  PATHOBJ po;
  std::vector<POINTFIX> points;
  std::vector<PathChunk> chunks;
  size_t next = 0;
  RECTFX bounds{};
  PathOwner owner = PathOwner::Caller;
  std::vector<zwin::gdi::PathFigure> figures;
};

Path* PathOf(const PATHOBJ* po);
// A registered path made from figures; null on failure (last error set).
Path* NewPath(const zwin::gdi::PathSpec& spec, PathOwner owner);
void FreePath(Path* p);

struct Xform {
  XFORMOBJ xo;
  XFORML m;
  bool failing;
};
Xform* XformOf(const XFORMOBJ* xo);
// The matrix of a transform (identity for null); false for a failing or
// foreign object.
bool ReadXform(const XFORMOBJ* xo, XFORML* m);

struct GlyphEntry {
  std::vector<BYTE> block;  // GLYPHBITS: head and rows
  GLYPHDEF def;
  zwin::gdi::TestGlyph glyph;
  LONG advanceX = 0, advanceY = 0;  // real fonts: the advance in 26.6 device units (y down)
};

struct RealFont;  // gdi/realfont.h

struct Font {
  FONTOBJ fo;
  zwin::gdi::TestFontSpec spec;
  std::vector<BYTE> ifi;  // IFIMETRICS, then the names
  XFORMOBJ* xform;
  std::map<HGLYPH, std::unique_ptr<GlyphEntry>> glyphs;
  GLYPHDATA data;  // the answer of the last FONTOBJ_cGetGlyphs
  Path* outline;   // the outline of the last FO_PATHOBJ answer
  LONG ascent, descent;
  RealFont* real = nullptr;  // null: the test font
};
Font* FontOf(const FONTOBJ* fo);
bool GlyphFails(const Font* f, HGLYPH hg);
// The glyph's cached entry (made on first use); null for a failing glyph.
GlyphEntry* GlyphOf(Font* f, HGLYPH hg);

struct Str {
  STROBJ so;
  std::u16string text;  // with a terminating NUL
  std::vector<GLYPHPOS> pos;
  Font* font;
  bool withPositions;
  ULONG batch;
  ULONG next;
};
Str* StrOf(const STROBJ* so);

// A brush's driver realisation state beyond the Brush record.
struct BrushBinding {
  SURFOBJ* target = nullptr;
  ULONG realizeCalls = 0;
};
BrushBinding* BindingOf(const BRUSHOBJ* bo);

// Object failure hooks.
bool AllocRbrushFails();
bool ClipPathFails();
bool StyledStrokeResult(BOOL* result);

// The journal.
void Journal(const char* entry);

// A driver function of a device, as its type (null when the driver has none).
template <typename F>
F DriverFunction(HDEV hdev, ULONG index) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(zwin::gdi::DeviceDriverFunction(hdev, index)));
}

}  // namespace zwin_gdi
