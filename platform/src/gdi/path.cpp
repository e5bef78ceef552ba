// Path objects: figures of lines and Béziers in 28.4 fixed point, handed out
// in pieces as GDI enumerates them.
#include <algorithm>
#include <atomic>

#include "gdi/drvobj.h"
#include "zwin/errors.h"
#include "zwin/gdi/objcalls.h"

namespace zwin_gdi {
namespace {

using zwin::gdi::PathElement;
using zwin::gdi::PathFigure;
using zwin::gdi::PathSpec;

// Every chunk indexes one shared point array by its first point and count. PATHOBJ_bEnum can then
// hand out a pointer into that array with no copying.
void AddChunk(Path* p, FLONG flags, const std::vector<POINTFIX>& pts) {
  PathChunk c{flags, static_cast<ULONG>(p->points.size()), static_cast<ULONG>(pts.size())};
  p->points.insert(p->points.end(), pts.begin(), pts.end());
  p->chunks.push_back(c);
}

// The pieces of one figure: runs of lines or Béziers, each cut to at most
// `limit` points (whole curves for Béziers); the first carries the start.
void AddFigure(Path* p, const PathFigure& f, ULONG limit) {
  // Only the last piece of the figure gets these end flags.
  FLONG end = PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
  if (f.elements.empty()) {
    // A figure with no elements still yields one chunk, holding only its start point, that opens
    // and ends the subpath at once.
    AddChunk(p, PD_BEGINSUBPATH | PD_RESETSTYLE | end, {f.start});
    return;
  }
  struct Piece {
    bool bezier;
    std::vector<POINTFIX> pts;
  };
  std::vector<Piece> pieces;
  bool first = true;
  for (size_t i = 0; i < f.elements.size();) {
    bool bezier = f.elements[i].bezier;
    size_t j = i;
    while (j < f.elements.size() && f.elements[j].bezier == bezier) ++j;
    // Elements i..j-1 form one run.
    size_t k = i;
    // The start point counts toward the room of the first piece. For example, a run of 7 lines
    // with limit 4 gives a first piece of start plus 3 points, then one piece of 4 points.
    while (k < j) {
      Piece piece{bezier, {}};
      if (first) piece.pts.push_back(f.start);
      // A limit of 0 means the run is not cut.
      ULONG room = limit ? limit : 0xFFFFFFFFu;
      size_t per = bezier ? 3 : 1;
      // Always at least one element per piece.
      do {
        // A Bézier element adds its three control points; a line adds only pt[0].
        const PathElement& e = f.elements[k];
        for (size_t q = 0; q < per; ++q) piece.pts.push_back(e.pt[bezier ? q : 0]);
        ++k;
      } while (k < j && piece.pts.size() + per <= room);
      pieces.push_back(std::move(piece));
      first = false;
    }
    i = j;
  }
  // A change between lines and Béziers always starts a new piece. Only the first piece begins the
  // subpath and resets the style.
  for (size_t i = 0; i < pieces.size(); ++i) {
    FLONG flags = pieces[i].bezier ? PD_BEZIERS : 0;
    if (i == 0) flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
    if (i + 1 == pieces.size()) flags |= end;
    AddChunk(p, flags, pieces[i].pts);
  }
}

}  // namespace

namespace {
// Paths made and not yet freed, whoever owns them.
std::atomic<ULONG> g_livePaths{0};
}  // namespace

Path* PathOf(const PATHOBJ* po) { return static_cast<Path*>(RecordOf(po, ObjKind::Path)); }

// When rawChunks is non-empty, the chunks come from it alone and the figures are not cut into
// chunks. They are still stored for GetPathFigures and still counted as curves.
Path* NewPath(const PathSpec& spec, PathOwner owner) {
  if (!MayAllocate()) return nullptr;
  Path* p = new Path();
  g_livePaths++;
  p->owner = owner;
  p->figures = spec.figures;
  ULONG curves = 0;
  bool beziers = false, integers = true;
  for (const PathFigure& f : spec.figures) {
    if (spec.rawChunks.empty()) AddFigure(p, f, spec.chunkPoints);
    // Each element counts as one curve and an empty figure counts as 1. For example, a figure of 3
    // lines plus an empty figure gives 4 curves; raw chunks add their point count.
    curves += f.elements.empty() ? 1u : static_cast<ULONG>(f.elements.size());
    for (const PathElement& e : f.elements) beziers = beziers || e.bezier;
  }
  for (const PathSpec::RawChunk& c : spec.rawChunks) {
    AddChunk(p, c.flags, c.points);
    curves += static_cast<ULONG>(c.points.size());
  }
  if (!p->points.empty()) {
    RECTFX b{p->points[0].x, p->points[0].y, p->points[0].x, p->points[0].y};
    for (const POINTFIX& pt : p->points) {
      b.xLeft = std::min(b.xLeft, pt.x);
      b.yTop = std::min(b.yTop, pt.y);
      b.xRight = std::max(b.xRight, pt.x);
      b.yBottom = std::max(b.yBottom, pt.y);
      // In 28.4 fixed point the low four bits are the fraction. For example, 0x30 (3.0) keeps the
      // flag and 0x38 (3.5) clears it.
      integers = integers && (pt.x & 15) == 0 && (pt.y & 15) == 0;
    }
    p->bounds = b;
  }
  // A non-zero claimedCurves replaces the counted value.
  p->po.cCurves = spec.claimedCurves != 0 ? spec.claimedCurves : curves;
  p->po.fl = (beziers ? PO_BEZIERS : 0) | (integers ? PO_ALL_INTEGERS : 0);
  // The path is registered only once it is fully built, so PathOf never finds a half-made one.
  Register(&p->po, ObjKind::Path, p);
  return p;
}

void FreePath(Path* p) {
  if (!p) return;
  // The path is unregistered before it is deleted so that PathOf cannot reach the freed record.
  Unregister(&p->po);
  delete p;
  g_livePaths--;
}

}  // namespace zwin_gdi

using namespace zwin_gdi;

ZWINAPI void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  // This rewinds the chunk cursor; an object that is not a path is ignored.
  if (Path* p = PathOf(ppo)) p->next = 0;
}

ZWINAPI BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  Path* p = PathOf(ppo);
  if (!ppd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The outputs are cleared before the path is checked, so a bad object leaves the caller with
  // empty data.
  ppd->flags = 0;
  ppd->count = 0;
  ppd->pptfx = nullptr;
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (p->next >= p->chunks.size()) return FALSE;
  const PathChunk& c = p->chunks[p->next++];
  ppd->flags = c.flags;
  ppd->count = c.count;
  // The pointer stays valid only until the path is freed.
  ppd->pptfx = p->points.data() + c.first;
  // The result is TRUE while more chunks follow and FALSE with the last chunk, whose data is still
  // valid. A call after the end returns FALSE with empty data.
  return p->next < p->chunks.size() ? TRUE : FALSE;
}

ZWINAPI void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (!prectfx) return;
  Path* p = PathOf(ppo);
  *prectfx = p ? p->bounds : RECTFX{0, 0, 0, 0};
}

ZWINAPI void EngDeletePath(PATHOBJ* ppo) {
  Path* p = PathOf(ppo);
  // Paths with any other owner are left for that owner to free.
  if (p && p->owner == PathOwner::Caller) FreePath(p);
}

namespace zwin::gdi {

ZWIN_CXX PATHOBJ* CreatePath(const PathSpec& spec) {
  Path* p = NewPath(spec, PathOwner::Caller);
  return p ? &p->po : nullptr;
}

ZWIN_CXX PathFigure RectangleFigure(const RECTL& r) {
  PathFigure f;
  f.start = FixPoint(r.left, r.top);
  // The three corners after the top-left start are top-right, bottom-right and bottom-left. The
  // closing edge comes from the closed flag.
  for (POINTFIX pt : {FixPoint(r.right, r.top), FixPoint(r.right, r.bottom), FixPoint(r.left, r.bottom)}) {
    PathElement e;
    e.pt[0] = pt;
    f.elements.push_back(e);
  }
  f.closed = true;
  return f;
}

ZWIN_CXX PathFigure PolylineFigure(const std::vector<POINTL>& pixels, bool closed) {
  PathFigure f;
  // With no pixels the start keeps its default value. A single pixel gives a figure with no
  // elements.
  if (!pixels.empty()) f.start = FixPoint(pixels[0].x, pixels[0].y);
  for (size_t i = 1; i < pixels.size(); ++i) {
    PathElement e;
    e.pt[0] = FixPoint(pixels[i].x, pixels[i].y);
    f.elements.push_back(e);
  }
  f.closed = closed;
  return f;
}

ZWIN_CXX bool GetPathFigures(PATHOBJ* ppo, std::vector<PathFigure>* figures) {
  Path* p = PathOf(ppo);
  if (!p || !figures) return false;
  *figures = p->figures;
  return true;
}

}  // namespace zwin::gdi

namespace zwin::test {

// NewPath increments this counter and FreePath decrements it, so it counts paths that exist
// whoever owns them.
ZWIN_CXX ULONG LivePathCount() { return zwin_gdi::g_livePaths.load(); }

}  // namespace zwin::test
