// Pens as the line-attribute records take them: width, join, cap, miter
// limit and a 32-bit dash pattern.
#include <cmath>
#include <cstring>

#include "path/path.h"
#include "records/encoders.h"
#include "stream/pool.h"
#include "zwin/gdi/objcalls.h"

namespace {

// Values from applications are floats of any kind; only a finite value in
// [0, 2^31) converts to an integer without undefined behaviour.
bool Truncate(FLOATL value, LONGLONG* out) {
  if (!std::isfinite(value) || value < 0.0f || value >= 2147483648.0f) return false;
  *out = static_cast<LONGLONG>(value);
  return true;
}

// A matrix element times 256 (or 8), truncated; false when it cannot be.
bool Scaled(FLOATL value, double factor, LONGLONG* out) {
  double v = static_cast<double>(value) * factor;
  if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0) return false;
  *out = static_cast<LONGLONG>(v);
  return true;
}

constexpr ULONG kMostStyleElements = 0x10000;
// Any length above 8160 already needs a unit above 255; lengths are held
// below 2^40 so that sums and their 32-fold products stay in 64 bits.
constexpr ULONGLONG kLongestDash = 1ull << 40;

struct Dash {
  GrPdev* device;
  bool geometric;
  ULONGLONG* lengths;
  ULONG count;
};

enum DashResult { DASH_PATTERN, DASH_SOLID, DASH_REFUSED };

// The failure answer of a pattern that cannot be built: a geometric pen
// goes back to GDI, a cosmetic one is drawn solid.
DashResult CannotBuild(const Dash& d) { return d.geometric ? DASH_REFUSED : DASH_SOLID; }

// Shifts the elements into a 32-bit pattern, ink first, entering at the
// least significant end.
DWORD Bits(const ULONGLONG* lengths, ULONG count, ULONGLONG rep, ULONGLONG rem) {
  DWORD pattern = 0;
  unsigned bits = 0;
  DWORD last = 0;
  for (ULONG i = 0; i < count && bits < 32; ++i) {
    ULONGLONG n = lengths[i] * rep;
    if (rem > 0) {
      ++n;
      --rem;
    }
    DWORD bit = (i % 2 == 0) ? 1u : 0u;
    for (ULONGLONG k = 0; k < n && bits < 32; ++k, ++bits) pattern = (pattern << 1) | bit;
    last = bit;
  }
  for (; rem > 0 && bits < 32; --rem, ++bits) pattern = (pattern << 1) | last;
  return pattern;
}

DashResult BuildPattern(Dash& d, ULONGLONG gap, GrLineAttrs* out) {
  ULONGLONG sum = 0;
  for (ULONG i = 0; i < d.count; ++i) sum += d.lengths[i];
  if (sum == 0) return DASH_SOLID;
  out->dashOffset = static_cast<WORD>((gap * 32) / sum);
  // A zero length would vanish: it takes its neighbour's length.
  sum = 0;
  for (ULONG i = 0; i < d.count; ++i) {
    if (d.lengths[i] == 0) d.lengths[i] = i + 1 < d.count ? d.lengths[i + 1] : d.lengths[i - 1];
    sum += d.lengths[i];
  }
  ULONGLONG unit = 1;
  if (sum > 32) {
    unit = sum / 32;
    if (unit > 255) {
      if (d.geometric) return DASH_REFUSED;
      unit = 255;
    }
    ULONGLONG total = 0;
    for (ULONG i = 0; i < d.count; ++i) {
      d.lengths[i] = (d.lengths[i] * 32) / sum;
      if (d.lengths[i] == 0) d.lengths[i] = 1;
      total += d.lengths[i];
    }
    if (total > 32) return CannotBuild(d);
    ULONGLONG shortfall = 32 - total;
    for (ULONG i = 0; i < d.count && shortfall > 0; ++i, --shortfall) ++d.lengths[i];
    ULONGLONG others = 0;
    for (ULONG i = 0; i + 1 < d.count; ++i) others += d.lengths[i];
    d.lengths[d.count - 1] = 32 - others;
    sum = 32;
  }
  out->dashUnit = static_cast<WORD>(unit);
  ULONGLONG rep = 32 / sum;
  ULONGLONG rem = 32 % sum;
  if (rep > 1) {
    ULONGLONG n = d.count * rep;
    auto* repeated = static_cast<ULONGLONG*>(GrPoolAlloc(d.device->pool, n * sizeof(ULONGLONG)));
    if (repeated != nullptr) {
      for (ULONGLONG i = 0; i < n; ++i) repeated[i] = d.lengths[i % d.count] + rem / n + (i < rem % n ? 1 : 0);
      out->dashPattern = Bits(repeated, static_cast<ULONG>(n), 1, 0);
      GrPoolFree(d.device->pool, repeated);
      return DASH_PATTERN;
    }
  }
  out->dashPattern = Bits(d.lengths, d.count, rep, rem);
  return DASH_PATTERN;
}

// The dash pattern of a styled or geometric pen with a style array.
DashResult ConvertDashes(GrPdev* device, const LINEATTRS* line, bool geometric, LONG scale, GrLineAttrs* out) {
  if (out->width != 1) return DASH_REFUSED;
  ULONG n = line->cstyle;
  if (n <= 1) return DASH_SOLID;
  // Far more elements than 32 pattern bits can show; also keeps the
  // 64-bit sums below overflow.
  if (n > kMostStyleElements) return geometric ? DASH_REFUSED : DASH_SOLID;
  const FLOAT_LONG* style = line->pstyle;
  ULONGLONG unit = device->resolution != 0 ? device->resolution / 50u : 600u / 50u;
  ULONGLONG gap = 0;
  if ((line->fl & LA_STARTGAP) != 0) {
    if (geometric) {
      LONGLONG g = 0;
      if (!Truncate(style[0].e, &g)) return DASH_REFUSED;
      gap = static_cast<ULONGLONG>(g) & 0xFF;
    } else {
      gap = style[0].l > 0 ? static_cast<ULONGLONG>(style[0].l) & 0xFF : 0;
    }
    ++style;
    --n;
    if (n <= 1) return DASH_SOLID;
  }
  Dash d = {device, geometric, nullptr, n};
  d.lengths = static_cast<ULONGLONG*>(GrPoolAlloc(device->pool, (static_cast<SIZE_T>(n) + 1) * sizeof(ULONGLONG)));
  if (d.lengths == nullptr) return geometric ? DASH_REFUSED : DASH_SOLID;
  DashResult result = DASH_PATTERN;
  for (ULONG i = 0; i < n; ++i) {
    if (geometric) {
      LONGLONG length = 0;
      if (!Truncate(style[i].e, &length)) {
        result = DASH_REFUSED;
        break;
      }
      d.lengths[i] = static_cast<ULONGLONG>(length);
      if (scale > 0) d.lengths[i] = (d.lengths[i] * static_cast<ULONGLONG>(scale)) >> 8;
    } else {
      d.lengths[i] = style[i].l > 0 ? static_cast<ULONGLONG>(style[i].l) * unit : 0;
    }
    if (d.lengths[i] > kLongestDash) d.lengths[i] = kLongestDash;
  }
  if (result == DASH_PATTERN) result = BuildPattern(d, gap, out);
  GrPoolFree(device->pool, d.lengths);
  return result;
}

}  // namespace

LONG GrXformScale(XFORMOBJ* xform) {
  if (xform == nullptr) return -1;
  XFORML m = {};
  ULONG kind = XFORMOBJ_iGetXform(xform, &m);
  if (kind == GX_IDENTITY) return -1;
  if (kind == GX_SCALE) {
    LONGLONG x8 = 0, y8 = 0, x = 0, y = 0;
    if (!Scaled(m.eM11, 8.0, &x8) || !Scaled(m.eM22, 8.0, &y8) || x8 != y8) return 0;
    if (!Scaled(m.eM11, 256.0, &x) || !Scaled(m.eM22, 256.0, &y)) return 0;
    return static_cast<LONG>(((x < 0 ? -x : x) + (y < 0 ? -y : y)) / 2);
  }
  // Rotations and shears: the factor by which the transform scales areas,
  // taken as a length; equal to the diagonal for an equal scaling.
  double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  double s = 256.0 * std::sqrt(std::fabs(det));
  if (!std::isfinite(s) || s >= 2147483648.0) return 0;
  return static_cast<LONG>(s);
}

int GrConvertLineAttrs(GrPdev* device, const LINEATTRS* line, DWORD colour, XFORMOBJ* xform, GrLineAttrs* out,
                       int* geometricOut) {
  *out = GrLineAttrs{};
  *geometricOut = 0;
  if (device == nullptr || line == nullptr) return 0;
  out->dashPattern = 0xFFFFFFFFu;
  out->dashUnit = 1;
  out->width = 1;
  bool geometric = (line->fl & LA_GEOMETRIC) != 0;
  bool styled = (line->fl & LA_STYLED) != 0;
  LONG scale = -1;
  if (geometric) {
    *geometricOut = 1;
    LONGLONG w = 0;
    // GDI widens a pen whose width is not a number it can hand over.
    if (!Truncate(line->elWidth.e, &w)) return 0;
    scale = GrXformScale(xform);
    if (scale == 0) return 0;
    // A pen thinner than one world unit is one pixel wide at any scale;
    // its dashes still follow the transform.
    if (w < 1) {
      w = 1;
    } else if (scale > 0) {
      w = (w * scale) >> 8;
      if (w < 1) w = 1;
    }
    // The line-style record refuses a width above 16 bits.
    out->width = w > 0x10000 ? 0x10000 : static_cast<DWORD>(w);
    if (line->iJoin == JOIN_BEVEL) out->join = 1;
    else if (line->iJoin == JOIN_MITER) out->join = 2;
    if (line->iEndCap == ENDCAP_SQUARE) out->cap = 2;
    else if (line->iEndCap == ENDCAP_BUTT) out->cap = 1;
  }
  if (geometric || styled) {
    float limit = line->eMiterLimit;
    if (std::isnan(limit) || limit > 32767.0f) limit = 32767.0f;
    if (limit < 1.0f) limit = 1.0f;
    out->miterLimit = static_cast<LONG>(limit * 256.0f);
  } else {
    out->miterLimit = 2560;
  }
  out->colour = colour;
  if ((geometric || styled) && line->pstyle != nullptr && line->cstyle != 0) {
    DashResult dash = ConvertDashes(device, line, geometric, scale, out);
    if (dash == DASH_REFUSED) return 0;
    if (dash == DASH_SOLID) {
      out->dashPattern = 0xFFFFFFFFu;
      out->dashUnit = 1;
      out->dashOffset = 0;
    }
  }
  return 1;
}

int GrSetLineAttrs(GrPdev* device, const GrLineAttrs* attrs) {
  GrAttrCache& cache = device->attrs;
  bool all = cache.lineValid == 0;
  BYTE cap = attrs->cap == 1 || attrs->cap == 2 ? static_cast<BYTE>(attrs->cap) : 0;
  BYTE join = attrs->join == 1 || attrs->join == 2 ? static_cast<BYTE>(attrs->join) : 0;
  if (all || cache.lineWidth != attrs->width || cache.lineDashPattern != attrs->dashPattern ||
      cache.lineDashUnit != attrs->dashUnit) {
    if (GrEmitLineStyle(&device->stream, attrs->width, attrs->dashPattern, attrs->dashUnit) == nullptr) return 0;
    cache.lineWidth = static_cast<WORD>(attrs->width);
    cache.lineDashPattern = attrs->dashPattern;
    cache.lineDashUnit = attrs->dashUnit;
  }
  // The cache holds the record's 8 bits: a longer offset goes out each time.
  if (all || cache.lineDashOffset != attrs->dashOffset) {
    if (GrEmitDashOffset(&device->stream, attrs->dashOffset & 0xFFu) == nullptr) return 0;
    cache.lineDashOffset = static_cast<BYTE>(attrs->dashOffset & 0xFFu);
  }
  if (all || cache.lineCap != cap) {
    if (GrEmitLineCap(&device->stream, cap) == nullptr) return 0;
    cache.lineCap = cap;
  }
  if (all || cache.lineJoin != join || cache.lineMiterLimit != attrs->miterLimit) {
    if (GrEmitLineJoin(&device->stream, join, static_cast<DWORD>(attrs->miterLimit)) == nullptr) return 0;
    cache.lineJoin = join;
    cache.lineMiterLimit = attrs->miterLimit;
  }
  cache.lineValid = 1;
  return 1;
}
