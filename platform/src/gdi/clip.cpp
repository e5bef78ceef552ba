// Clip objects: trivial, one rectangle, or a region kept as rectangles that
// do not overlap, in rows from the top (as GDI keeps its regions).
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi/records.h"
#include "internal/alloc.h"
#include "zwin/errors.h"
#include "zwin/gdi/objects.h"

using namespace zwin_gdi;

namespace {

// A rectangle with zero or negative width or height covers nothing.
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// The union of rects as non-overlapping rectangles: cut into horizontal bands
// at every top and bottom edge, merge the spans of each band, then join bands
// with equal spans that touch.
std::vector<RECTL> Normalize(const RECTL* rects, ULONG count) {
  std::vector<LONG> ys;
  for (ULONG i = 0; i < count; ++i) {
    if (Empty(rects[i])) continue;
    ys.push_back(rects[i].top);
    ys.push_back(rects[i].bottom);
  }
  // The sorted distinct top and bottom edges bound the bands, so a rectangle meeting a band always
  // spans all of it.
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECTL> out;
  std::vector<std::pair<LONG, LONG>> prevSpans;
  size_t prevStart = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    LONG y0 = ys[k], y1 = ys[k + 1];
    std::vector<std::pair<LONG, LONG>> spans;
    for (ULONG i = 0; i < count; ++i) {
      const RECTL& r = rects[i];
      // A rectangle belongs to band [y0, y1) only if it starts at or above y0 and ends at or below
      // y1.
      if (Empty(r) || r.top > y0 || r.bottom < y1) continue;
      spans.emplace_back(r.left, r.right);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (const auto& s : spans) {
      // Spans that touch or overlap merge: [0,5) and [5,9) become [0,9).
      if (!merged.empty() && s.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    // Rectangles {0,0,10,5} and {0,5,10,9} give bands 0-5 and 5-9 with the same span; the second
    // band touches the first, so the first grows to {0,0,10,9}. An empty band resets prevSpans, so
    // no join reaches across a gap.
    bool joins = !merged.empty() && merged == prevSpans && !out.empty() && out.back().bottom == y0;
    if (joins) {
      // prevStart marks the first rectangle of the last band, so every rectangle of that band is
      // extended.
      for (size_t j = prevStart; j < out.size(); ++j) out[j].bottom = y1;
    } else {
      prevStart = out.size();
      for (const auto& s : merged) out.push_back(RECTL{s.first, y0, s.second, y1});
    }
    prevSpans = merged;
  }
  return out;
}

}  // namespace

namespace zwin::gdi {

ZWIN_CXX CLIPOBJ* CreateClip(BYTE complexity, const RECTL* rects, ULONG count, ULONG iUniq) {
  std::vector<RECTL> region;
  RECTL bounds{0, 0, 0, 0};
  switch (complexity) {
    case DC_TRIVIAL:
      // A trivial clip may come without rectangles; its bounds then stay all zero.
      if (rects && count) bounds = rects[0];
      break;
    case DC_RECT:
      // Only the first rectangle is used for DC_RECT; any others are ignored.
      if (!rects || !count || Empty(rects[0])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      bounds = rects[0];
      break;
    case DC_COMPLEX:
      if (!rects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      region = Normalize(rects, count);
      // No rectangles, or only empty ones, leave no region and fail.
      if (region.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      bounds = region[0];
      for (const RECTL& r : region) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  auto* c = static_cast<Clip*>(zwin_internal::Allocate(sizeof(Clip)));
  if (!c) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memset(c, 0, sizeof(*c));
  if (!region.empty()) {
    c->rects = static_cast<RECTL*>(zwin_internal::Allocate(sizeof(RECTL) * region.size()));
    if (!c->rects) {
      zwin_internal::Free(c);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::memcpy(c->rects, region.data(), sizeof(RECTL) * region.size());
    c->count = static_cast<ULONG>(region.size());
  }
  // A zero iUniq asks for a fresh value from NextUniq.
  c->co.iUniq = iUniq ? iUniq : NextUniq();
  c->co.rclBounds = bounds;
  c->co.iDComplexity = complexity;
  // A complex region of up to four rectangles is reported as FC_RECT4.
  c->co.iFComplexity = complexity == DC_COMPLEX ? (c->count <= 4 ? FC_RECT4 : FC_COMPLEX)
                                                : (complexity == DC_RECT ? FC_RECT : 0);
  c->co.iMode = TC_RECTANGLES;
  AddObject(&c->co, Kind::Clip);
  return &c->co;
}

ZWIN_CXX void DeleteClip(CLIPOBJ* pco) {
  Clip* c = ClipOf(pco);
  if (!c) return;
  RemoveObject(&c->co);
  zwin_internal::Free(c->rects);
  zwin_internal::Free(c);
}

ZWIN_CXX bool GetClipRects(const CLIPOBJ* pco, std::vector<RECTL>* rects) {
  if (!pco || !rects) return false;
  rects->clear();
  switch (pco->iDComplexity) {
    case DC_TRIVIAL:
      // An empty list with true means the drawing is not clipped.
      return true;
    case DC_RECT:
      rects->push_back(pco->rclBounds);
      return true;
    case DC_COMPLEX: {
      Clip* c = ClipOf(pco);
      if (!c) return false;
      rects->assign(c->rects, c->rects + c->count);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace zwin::gdi
