// Enumeration of a clip's rectangles and the clip region as a path.
#include <algorithm>
#include <vector>

#include "gdi/drvobj.h"
#include "zwin/errors.h"
#include "zwin/gdi/objcalls.h"

using namespace zwin_gdi;

namespace {

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// The clip's rectangles in the engine's order (rows from the top, each left
// to right).
bool RectsOf(const Clip* c, std::vector<RECTL>* out) {
  out->clear();
  switch (c->co.iDComplexity) {
    case DC_TRIVIAL:
    case DC_RECT:
      // A trivial clip made without rectangles has zero bounds and so enumerates nothing.
      if (!Empty(c->co.rclBounds)) out->push_back(c->co.rclBounds);
      return true;
    case DC_COMPLEX:
      out->assign(c->rects, c->rects + c->count);
      return true;
    default:
      return false;
  }
}

// Reorders rows (runs of equal top) and the rectangles inside them.
void Direct(std::vector<RECTL>* rects, ULONG direction) {
  bool leftward = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
  bool upward = direction == CD_RIGHTUP || direction == CD_LEFTUP;
  std::vector<std::vector<RECTL>> rows;
  for (const RECTL& r : *rects) {
    // Rows are runs of equal top, which relies on the input already being ordered from the top.
    if (rows.empty() || rows.back().front().top != r.top) rows.emplace_back();
    rows.back().push_back(r);
  }
  if (upward) std::reverse(rows.begin(), rows.end());
  rects->clear();
  for (auto& row : rows) {
    if (leftward) std::reverse(row.begin(), row.end());
    rects->insert(rects->end(), row.begin(), row.end());
  }
}

}  // namespace

ZWINAPI ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  Clip* c = ClipOf(pco);
  std::vector<RECTL> rects;
  // The rectangles are counted here and rebuilt by each bEnum call; only the position and settings
  // are kept in the clip.
  if (!c || iType != CT_RECTANGLES || iDirection > CD_ANY || !RectsOf(c, &rects)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFFu;
  }
  c->enumNext = 0;
  c->enumType = iType;
  // CD_ANY is stored as CD_RIGHTDOWN, so Direct always sees a concrete order.
  c->enumDirection = iDirection == CD_ANY ? CD_RIGHTDOWN : iDirection;
  c->enumAll = bAll;
  c->enumLimit = cLimit;
  ULONG count = static_cast<ULONG>(rects.size());
  // More rectangles than a non-zero cLimit gives 0xFFFFFFFF; a cLimit of 0 sets no limit.
  return cLimit != 0 && count > cLimit ? 0xFFFFFFFFu : count;
}

ZWINAPI BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  Clip* c = ClipOf(pco);
  std::vector<RECTL> rects;
  if (!c || !pul || cj < sizeof(ULONG) || !RectsOf(c, &rects)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Direct(&rects, c->enumDirection);
  auto* out = reinterpret_cast<ENUMRECTS*>(pul);
  // room counts the rectangles that fit after the header: cj equal to the offset of arcl plus
  // three RECTL sizes gives 3.
  ULONG room = (cj - static_cast<ULONG>(offsetof(ENUMRECTS, arcl))) / sizeof(RECTL);
  ULONG n = 0;
  while (n < room && c->enumNext < rects.size()) out->arcl[n++] = rects[c->enumNext++];
  out->c = n;
  // TRUE tells the caller rectangles remain for another call.
  return c->enumNext < rects.size() ? TRUE : FALSE;
}

ZWINAPI PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  Clip* c = ClipOf(pco);
  std::vector<RECTL> rects;
  // A trivial clip or a clip without rectangles has no path to give.
  if (!c || c->co.iDComplexity == DC_TRIVIAL || !RectsOf(c, &rects) || rects.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (ClipPathFails()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  zwin::gdi::PathSpec spec;
  // Each rectangle becomes its own figure in the path, which the caller owns.
  for (const RECTL& r : rects) spec.figures.push_back(zwin::gdi::RectangleFigure(r));
  Path* p = NewPath(spec, PathOwner::Caller);
  return p ? &p->po : nullptr;
}
