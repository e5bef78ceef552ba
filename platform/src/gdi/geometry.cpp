// Flattening, scan conversion, cosmetic lines and the widening of pens. All
// results depend on coordinate differences only (points are whole 28.4
// values; every offset is computed from a point and added to it), so moving
// the input by whole pixels moves the output by the same pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "gdi/draw.h"

namespace zwin_gdi {
namespace {

using zwin::gdi::PathElement;
using zwin::gdi::PathFigure;
using zwin::gdi::PathSpec;

// C++ division truncates toward zero, so when a non-zero remainder has the opposite sign to the
// divisor the quotient is one too high and is lowered. Example: FloorDiv(-17, 16) gives q = -1 and
// r = -1; r is negative and d is not, so q becomes -2, which is floor(-1.0625).
LONGLONG FloorDiv(LONGLONG n, LONGLONG d) {
  LONGLONG q = n / d, r = n % d;
  if (r != 0 && ((r < 0) != (d < 0))) --q;
  return q;
}

// Ceiling through floor of the negated numerator: CeilDiv(17, 16) = -FloorDiv(-17, 16) = 2, while
// CeilDiv(16, 16) = 1.
LONGLONG CeilDiv(LONGLONG n, LONGLONG d) { return -FloorDiv(-n, d); }

// Only the offset is rounded (lround, halves away from zero), and base is added unchanged, so
// shifting base by whole pixels shifts the result by the same amount.
FIX Offset(FIX base, double delta) { return base + static_cast<FIX>(std::lround(delta)); }

// The points after p0 of a flattened Bézier, p3 last.
void FlattenBezier(POINTFIX p0, const PathElement& e, std::vector<POINTFIX>* out) {
  // The element's three points are the two control points and the end point; p0 is the figure's
  // current point.
  const POINTFIX& c1 = e.pt[0];
  const POINTFIX& c2 = e.pt[1];
  const POINTFIX& p3 = e.pt[2];
  // Magnitude of the second difference a - 2b + c of three consecutive control coordinates; the
  // largest of the four bounds how far the curve bends.
  auto second = [](LONG a, LONG b, LONG c) { return std::llabs(static_cast<LONGLONG>(a) - 2LL * b + c); };
  LONGLONG d = std::max(
      {second(p0.x, c1.x, c2.x), second(p0.y, c1.y, c2.y), second(c1.x, c2.x, p3.x), second(c1.y, c2.y, p3.y)});
  // Uniform steps stay within 0.75 d / n^2 of the curve; aim at 2 (1/8 pixel).
  LONG n = static_cast<LONG>(std::ceil(std::sqrt(0.75 * static_cast<double>(d) / 2.0)));
  // A curve with no bend (d = 0) gives n = 0 and is raised to one step, so only p3 is emitted.
  // Example: d = 96 gives sqrt(0.75 * 96 / 2) = 6 steps.
  n = std::clamp<LONG>(n, 1, 1024);
  // Offsets of the other control points from p0, so each emitted point is p0 plus a rounded
  // offset.
  double ax = c1.x - p0.x, ay = c1.y - p0.y, bx = c2.x - p0.x, by = c2.y - p0.y, ex = p3.x - p0.x, ey = p3.y - p0.y;
  // Only the n - 1 interior points are computed here; p3 is appended exactly afterwards.
  for (LONG i = 1; i < n; ++i) {
    double t = static_cast<double>(i) / n, u = 1.0 - t;
    // Bernstein weights for c1, c2 and p3; p0's weight drops out because every offset is measured
    // from p0.
    double k1 = 3 * u * u * t, k2 = 3 * u * t * t, k3 = t * t * t;
    out->push_back(POINTFIX{Offset(p0.x, k1 * ax + k2 * bx + k3 * ex), Offset(p0.y, k1 * ay + k2 * by + k3 * ey)});
  }
  // The end point is copied rather than computed, so the next element starts from the exact p3.
  out->push_back(p3);
}

}  // namespace

// Each figure becomes one polyline seeded with its start point; elements must be visited in order
// because a Bézier takes the last point so far as its own start.
std::vector<Polyline> Flatten(const std::vector<PathFigure>& figures) {
  std::vector<Polyline> out;
  for (const PathFigure& f : figures) {
    Polyline p{{f.start}, f.closed};
    for (const PathElement& e : f.elements) {
      // p.pts.back() is the current point: the figure start or the end of the previous element.
      if (e.bezier)
        FlattenBezier(p.pts.back(), e, &p.pts);
      else
        p.pts.push_back(e.pt[0]);
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Rebuilds figures from the flattened polylines, each element carrying one point in pt[0]; the
// closed flag passes through unchanged.
PathSpec FlattenedSpec(const std::vector<PathFigure>& figures) {
  PathSpec spec;
  for (const Polyline& p : Flatten(figures)) {
    PathFigure f;
    // pts[0] always exists, since Flatten seeds each polyline with the figure start.
    f.start = p.pts[0];
    f.closed = p.closed;
    for (size_t i = 1; i < p.pts.size(); ++i) {
      PathElement e;
      e.pt[0] = p.pts[i];
      f.elements.push_back(e);
    }
    spec.figures.push_back(std::move(f));
  }
  return spec;
}

// Every coordinate must lie within ±kMaxFix; a Bézier element has three points checked, a line
// element only pt[0].
bool InRange(const std::vector<PathFigure>& figures) {
  auto ok = [](const POINTFIX& p) { return std::labs(p.x) <= kMaxFix && std::labs(p.y) <= kMaxFix; };
  for (const PathFigure& f : figures) {
    if (!ok(f.start)) return false;
    for (const PathElement& e : f.elements)
      for (int i = 0; i < (e.bezier ? 3 : 1); ++i)
        if (!ok(e.pt[i])) return false;
  }
  return true;
}

void ScanFigures(const std::vector<Polyline>& polys, bool winding, LONG rowFrom, LONG rowTo, std::vector<Span>* spans) {
  // The output is cleared first, so it holds only this call's spans, and it stays empty on every
  // early return.
  spans->clear();
  struct Edge {
    POINTFIX a, b;
    int dir;
  };
  std::vector<Edge> edges;
  LONGLONG top = 0, bottom = 0;
  bool any = false;
  for (const Polyline& p : polys) {
    size_t n = p.pts.size();
    for (size_t i = 0; i < n; ++i) {
      // Filling closes every figure.
      POINTFIX a = p.pts[i], b = p.pts[(i + 1) % n];
      // Horizontal edges never cross a row's sample line and would make dy zero below, so they are
      // dropped.
      if (a.y == b.y) continue;
      // dir is +1 for an edge running down (y growing) and -1 for one running up; the winding rule
      // adds these.
      edges.push_back(Edge{a, b, b.y > a.y ? 1 : -1});
      LONGLONG lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      // top and bottom track the y extent of the non-horizontal edges only.
      top = any ? std::min(top, lo) : lo;
      bottom = any ? std::max(bottom, hi) : hi;
      any = true;
    }
  }
  // With no usable edges there is nothing to fill.
  if (!any) return;
  // Rows whose centre 16y lies in [top, bottom).
  LONG first = static_cast<LONG>(std::max<LONGLONG>(CeilDiv(top, 16), rowFrom));
  // Example: top = 20 and bottom = 48 give first = 2 (sample 32 lies at or below 20) and last = 3,
  // so only row 2 is scanned; row 3 samples at 48, which the half-open range leaves out.
  LONG last = static_cast<LONG>(std::min<LONGLONG>(CeilDiv(bottom, 16), rowTo));
  if (first >= last) return;
  // One bucket of (x, dir) crossings per row in [first, last).
  std::vector<std::vector<std::pair<LONGLONG, int>>> rows(static_cast<size_t>(last - first));
  for (const Edge& e : edges) {
    LONGLONG lo = std::min(e.a.y, e.b.y), hi = std::max(e.a.y, e.b.y);
    // Each edge uses the same half-open rule as the figure, so at a vertex shared by two edges
    // exactly one of them counts the row whose sample lands on it.
    LONG r0 = static_cast<LONG>(std::max<LONGLONG>(CeilDiv(lo, 16), first));
    LONG r1 = static_cast<LONG>(std::min<LONGLONG>(CeilDiv(hi, 16), last));
    LONGLONG dy = static_cast<LONGLONG>(e.b.y) - e.a.y, dx = static_cast<LONGLONG>(e.b.x) - e.a.x;
    for (LONG y = r0; y < r1; ++y) {
      // x of the edge at 16y is num / den; the first pixel whose centre is at
      // or right of it starts (or ends) a run.
      LONGLONG num = static_cast<LONGLONG>(e.a.x) * dy + (16LL * y - e.a.y) * dx;
      // The denominator is made positive so that the division below rounds in the intended
      // direction. Example: an edge crossing the sample line at x = 20 (1.25 pixels) gives
      // CeilDiv(20, 16) = 2.
      LONGLONG den = dy;
      if (den < 0) {
        num = -num;
        den = -den;
      }
      rows[static_cast<size_t>(y - first)].emplace_back(CeilDiv(num, 16 * den), e.dir);
    }
  }
  for (LONG y = first; y < last; ++y) {
    auto& xs = rows[static_cast<size_t>(y - first)];
    // Sorting by x (then by dir) puts the crossings of a row in left-to-right order for both
    // rules.
    std::sort(xs.begin(), xs.end());
    if (!winding) {
      // Even-odd: crossings pair up in order; a pair at the same x gives an empty span, which is
      // skipped.
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i].first < xs[i + 1].first)
          spans->push_back(Span{y, static_cast<LONG>(xs[i].first), static_cast<LONG>(xs[i + 1].first)});
    } else {
      // Non-zero winding: a span opens when the count leaves zero and closes when it returns.
      // Example: crossings 0(+1), 2(+1), 5(-1), 8(-1) give counts 1, 2, 1, 0 and a single span [0,
      // 8).
      int wind = 0;
      LONGLONG start = 0;
      for (const auto& x : xs) {
        int before = wind;
        wind += x.second;
        if (before == 0 && wind != 0) start = x.first;
        if (before != 0 && wind == 0 && start < x.first)
          spans->push_back(Span{y, static_cast<LONG>(start), static_cast<LONG>(x.first)});
      }
    }
  }
}

void LinePixels(POINTFIX a, POINTFIX b, std::vector<POINTL>* out) {
  LONGLONG dx = static_cast<LONGLONG>(b.x) - a.x, dy = static_cast<LONGLONG>(b.y) - a.y;
  // A zero-length line sets no pixels.
  if (dx == 0 && dy == 0) return;
  // Equal |dx| and |dy| counts as x-major.
  bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // Along the major axis: the pixels whose centre lies from the start
  // (included) to the end (left out).
  LONGLONG s = xMajor ? a.x : a.y, e = xMajor ? b.x : b.y;
  LONGLONG d = xMajor ? dx : dy, dm = xMajor ? dy : dx, sm = xMajor ? a.y : a.x;
  LONGLONG from, to, step;
  // Forward lines take pixels from ceil(s/16) up to ceil(e/16) exclusive, so centres in [s, e);
  // backward lines use floor, so centres in (e, s]. Example: x from 8 to 40 gives pixels 1 and 2
  // (centres 16 and 32).
  if (d > 0) {
    from = CeilDiv(s, 16);
    to = CeilDiv(e, 16);
    step = 1;
  } else {
    from = FloorDiv(s, 16);
    to = FloorDiv(e, 16);
    step = -1;
  }
  for (LONGLONG i = from; i != to; i += step) {
    // The minor coordinate at 16i, rounded to the nearest pixel centre.
    LONGLONG num = sm * d + (16 * i - s) * dm + 8 * d, den = 16 * d;
    if (den < 0) {
      num = -num;
      den = -den;
    }
    LONG m = static_cast<LONG>(FloorDiv(num, den));
    out->push_back(xMajor ? POINTL{static_cast<LONG>(i), m} : POINTL{m, static_cast<LONG>(i)});
  }
}

// ---- Widening ----------------------------------------------------------------------

namespace {

// A direction or an offset in 28.4 units, kept unrounded until At adds it to a point.
struct Vec {
  double x, y;
};

// A polygon in offsets from whole 28.4 points.
struct Poly {
  // Each vertex is a whole point built by At from a base point and an offset.
  std::vector<POINTFIX> pts;
};

// Each axis of the offset is rounded separately and added to the base.
POINTFIX At(POINTFIX base, double ox, double oy) { return POINTFIX{Offset(base.x, ox), Offset(base.y, oy)}; }

void AddCircle(POINTFIX c, double r, std::vector<Poly>* out) {
  // About one vertex per two pixels of circumference (32 units), from 8 to 64 vertices. Example: r
  // = 80 (5 pixels) gives ceil(15.7) = 16 vertices.
  int n = std::clamp(static_cast<int>(std::ceil(2 * std::numbers::pi * r / 32.0)), 8, 64);
  Poly p;
  for (int i = 0; i < n; ++i) {
    double a = 2 * std::numbers::pi * i / n;
    p.pts.push_back(At(c, r * std::cos(a), r * std::sin(a)));
  }
  out->push_back(std::move(p));
}

void Orient(Poly* p) {
  // Twice the signed area (shoelace sum); a negative result is reversed, so all output polygons
  // turn the same way and overlapping pieces add under non-zero winding rather than cancel.
  double area = 0;
  size_t n = p->pts.size();
  for (size_t i = 0; i < n; ++i) {
    const POINTFIX& a = p->pts[i];
    const POINTFIX& b = p->pts[(i + 1) % n];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (area < 0) std::reverse(p->pts.begin(), p->pts.end());
}

// One open or closed run of the pen: quads along the segments, joins at the
// inner points (all points when closed), caps at the ends of an open run.
void Stroke(const std::vector<POINTFIX>& pts, bool closed, double half, const LINEATTRS& la, std::vector<Poly>* out) {
  size_t n = pts.size();
  // A lone point, or two equal points, gets only its cap: a circle of radius half for round caps,
  // an axis-aligned square of side 2*half for square caps, and nothing for flat caps.
  if (n == 1 || (n == 2 && pts[0].x == pts[1].x && pts[0].y == pts[1].y)) {
    if (la.iEndCap == ENDCAP_ROUND) {
      AddCircle(pts[0], half, out);
    } else if (la.iEndCap == ENDCAP_SQUARE) {
      out->push_back(
          Poly{{At(pts[0], -half, -half), At(pts[0], half, -half), At(pts[0], half, half), At(pts[0], -half, half)}});
    }
    return;
  }
  // A closed run has an extra segment from the last point back to the first.
  size_t segs = closed ? n : n - 1;
  // Unit direction of segment i, wrapping to pts[0] after the last point.
  auto unit = [&](size_t i) {
    const POINTFIX& a = pts[i];
    const POINTFIX& b = pts[(i + 1) % n];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    return Vec{dx / len, dy / len};
  };
  for (size_t i = 0; i < segs; ++i) {
    POINTFIX a = pts[i], b = pts[(i + 1) % n];
    Vec u = unit(i);
    // Left normal scaled to half the pen width; the quad spans from +nrm to -nrm about the
    // segment.
    Vec nrm{-u.y * half, u.x * half};
    double sa = 0, sb = 0;
    // Square caps lengthen the first segment backward and the last one forward by half; closed
    // runs have no ends.
    if (!closed && la.iEndCap == ENDCAP_SQUARE) {
      if (i == 0) sa = half;
      if (i + 1 == segs) sb = half;
    }
    out->push_back(Poly{{At(a, nrm.x - u.x * sa, nrm.y - u.y * sa), At(b, nrm.x + u.x * sb, nrm.y + u.y * sb),
                         At(b, -nrm.x + u.x * sb, -nrm.y + u.y * sb), At(a, -nrm.x - u.x * sa, -nrm.y - u.y * sa)}});
  }
  // Joins.
  size_t firstJoin = closed ? 0 : 1, lastJoin = closed ? n : n - 1;
  for (size_t j = firstJoin; j < lastJoin; ++j) {
    POINTFIX v = pts[j];
    if (la.iJoin == JOIN_ROUND) {
      AddCircle(v, half, out);
      continue;
    }
    // u1 is the incoming segment and u2 the outgoing one; on a closed run, (0 + segs - 1) % segs
    // makes point 0 use the last segment as incoming.
    Vec u1 = unit((j + segs - 1) % segs), u2 = unit(j % segs);
    Vec n1{-u1.y * half, u1.x * half}, n2{-u2.y * half, u2.x * half};
    // Bevel triangles are added on both sides without choosing the outer one.
    out->push_back(Poly{{v, At(v, n1.x, n1.y), At(v, n2.x, n2.y)}});
    out->push_back(Poly{{v, At(v, -n1.x, -n1.y), At(v, -n2.x, -n2.y)}});
    if (la.iJoin == JOIN_MITER) {
      double cross = u1.x * u2.y - u1.y * u2.x, dot = u1.x * u2.x + u1.y * u2.y;
      // cosHalf is the cosine of half the angle between the two normals, and 1/cosHalf is the
      // miter length over the half-width. Example: a right-angle turn (dot = 0) gives cosHalf ≈
      // 0.707 and a ratio of 1.414, which is drawn under any limit of at least 1.414.
      double cosHalf = std::sqrt(std::max(0.0, (1 + dot) / 2));
      double limit = la.eMiterLimit >= 1.0f ? la.eMiterLimit : 1.0;
      // A full reversal (cosHalf near 0) and a straight continuation (cross near 0) get no miter;
      // a limit below 1 counts as 1.
      if (cosHalf > 1e-9 && 1.0 / cosHalf <= limit && std::fabs(cross) > 1e-12) {
        // The outer side is the one the path turns away from.
        double side = cross > 0 ? -1.0 : 1.0;
        // The sum of the two normals points along the bisector; its length is non-zero because
        // cosHalf is above zero.
        Vec bis{n1.x + n2.x, n1.y + n2.y};
        double bl = std::hypot(bis.x, bis.y);
        double reach = half / cosHalf;
        Vec m{side * bis.x / bl * reach, side * bis.y / bl * reach};
        // Triangle from the two outer normal ends to the miter tip, which lies half/cosHalf from
        // the vertex.
        out->push_back(Poly{{At(v, side * n1.x, side * n1.y), At(v, m.x, m.y), At(v, side * n2.x, side * n2.y)}});
      }
    }
  }
  // Round caps are full circles at both ends; the half inside the run lies under the first and
  // last quads.
  if (!closed && la.iEndCap == ENDCAP_ROUND) {
    AddCircle(pts[0], half, out);
    AddCircle(pts[n - 1], half, out);
  }
}

// Cuts a run into its dashes: the runs where the style is on.
void Dash(const std::vector<POINTFIX>& pts, bool closed, const std::vector<double>& style, bool startGap,
          std::vector<std::vector<POINTFIX>>* dashes) {
  // A closed run repeats its first point at the end, so the closing segment is dashed too.
  std::vector<POINTFIX> path = pts;
  if (closed) path.push_back(pts[0]);
  // k indexes the style and left is the length still owed to entry k; the pattern carries across
  // vertices and is never restarted.
  size_t k = 0;
  double left = style[0];
  // With startGap the first entry is a gap, so no dash is open at the start.
  bool on = !startGap;
  std::vector<POINTFIX> cur;
  if (on) cur.push_back(path[0]);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    POINTFIX a = path[i], b = path[i + 1];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy), done = 0;
    // Strictly greater: an entry that ends exactly at a vertex is cut at done = 0 on the next
    // segment.
    while (len - done > left) {
      done += left;
      // Each cut either closes the open dash at p or starts a new one from p.
      POINTFIX p = At(a, dx * done / len, dy * done / len);
      if (on) {
        cur.push_back(p);
        dashes->push_back(cur);
        cur.clear();
      } else {
        cur = {p};
      }
      on = !on;
      k = (k + 1) % style.size();
      left = style[k];
    }
    // The rest of this segment is taken from the current entry and carried on to the next segment.
    left -= len - done;
    if (on) cur.push_back(b);
  }
  // A final dash still open is kept only if it has at least two points.
  if (on && cur.size() >= 2) dashes->push_back(cur);
}

}  // namespace

bool WidenFigures(const std::vector<Polyline>& polys, const LINEATTRS& la, const XFORML& m, PathSpec* out) {
  // The square root of |determinant| gives one scale for the pen; a singular or non-finite
  // transform is refused before out is touched.
  double scale = std::sqrt(std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21));
  if (!std::isfinite(scale) || scale <= 0) return false;
  // Pen width in 28.4 units. Example: width 3 at scale 2 gives 96 (6 pixels).
  double width = la.elWidth.e * scale * 16.0;
  // Offsets stay well inside 28.4 coordinates.
  if (!std::isfinite(width) || width > kMaxFix) return false;
  // The pen is never narrower than one pixel, so half is at least 8.
  double half = std::max(width, 16.0) / 2.0;
  std::vector<double> style;
  // Styling needs the style flag, an array and a non-zero count; each entry is used by absolute
  // value and scaled like the width.
  if ((la.fl & LA_STYLED) && la.pstyle && la.cstyle) {
    double sum = 0;
    for (ULONG i = 0; i < la.cstyle; ++i) {
      double v = std::fabs(la.pstyle[i].e) * scale * 16.0;
      if (!std::isfinite(v) || v > kMaxFix) return false;
      style.push_back(v);
      sum += v;
    }
    if (sum < 16.0) style.clear();  // shorter than a pixel: solid
  }
  std::vector<Poly> polygons;
  for (const Polyline& p : polys) {
    std::vector<POINTFIX> pts;
    for (const POINTFIX& pt : p.pts)
      if (pts.empty() || pts.back().x != pt.x || pts.back().y != pt.y) pts.push_back(pt);
    // A run is treated as closed only when it has at least three distinct points; a repeated start
    // point at the end is removed.
    bool closed = p.closed && pts.size() > 2;
    if (closed && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    if (style.empty()) {
      Stroke(pts, closed, half, la, &polygons);
      continue;
    }
    // A dashed figure reduced to a single point draws nothing.
    if (pts.size() < 2) continue;
    std::vector<std::vector<POINTFIX>> dashes;
    Dash(pts, closed, style, (la.fl & LA_STARTGAP) != 0, &dashes);
    // Every dash is stroked as an open run, so it gets its own caps.
    for (const auto& d : dashes) Stroke(d, false, half, la, &polygons);
  }
  // out is replaced only after every input has been accepted; on a false return it is left as it
  // was.
  out->figures.clear();
  for (Poly& poly : polygons) {
    // Each kept polygon becomes a closed figure of straight elements, all turning the same way.
    if (poly.pts.size() < 3) continue;
    Orient(&poly);
    PathFigure f;
    f.start = poly.pts[0];
    for (size_t i = 1; i < poly.pts.size(); ++i) {
      PathElement e;
      e.pt[0] = poly.pts[i];
      f.elements.push_back(e);
    }
    f.closed = true;
    out->figures.push_back(std::move(f));
  }
  return true;
}

}  // namespace zwin_gdi
