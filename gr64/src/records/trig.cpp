/*
 * Integer angle and trigonometry helpers for rotated text. GrVectorAngle folds a vector into one
 * quadrant and looks up the ratio of its sides in the tangent table. GrSin and GrCos reduce whole
 * degrees to 0..89 and read the sine table, mirroring and negating by quadrant. GrScaleFloat
 * multiplies and saturates the result.
 */
#include "records/trig.h"

#include <cstdint>
#include <cmath>

#include "zwin/kernel.h"

namespace {

// INT32_MIN has no positive counterpart, so it gives INT32_MAX.
LONG Magnitude(LONG value) {
  if (value == INT32_MIN) return INT32_MAX;
  return value < 0 ? -value : value;
}

// sin or cos from the sine table; quarter counts from 0 for the sine and 1
// for the cosine.
LONG TableTrig(LONG degrees, LONG quarter) {
  // Negative angles are moved into 0..360: -30 gives 330, which the loop turns into 60 with the
  // quarter raised by 3, so the result is -sin 30.
  if (degrees < 0) degrees = degrees % 360 + 360;
  while (degrees > 89) {
    degrees -= 90;
    quarter++;
  }
  // In odd quarters the table is read mirrored; GrCos(0) starts at quarter 1 and reads entry 90.
  LONG value = kGrSineTable[(quarter & 1) != 0 ? 90 - degrees : degrees];
  return (quarter & 2) != 0 ? -value : value;
}

}  // namespace

SHORT GrVectorAngle(LONG x, LONG y) {
  if (y == 0) return x < 0 ? 180 : 0;
  if (x == 0) return y < 0 ? -90 : 90;
  LONG base;
  LONG e;
  LONG d;
  if (x > 0 && y > 0) {
    base = 0, e = x, d = y;
  } else if (x < 0 && y > 0) {
    base = 90, e = y, d = Magnitude(x);
  } else if (x < 0) {
    base = -180, e = Magnitude(x), d = Magnitude(y);
  } else {
    base = -90, e = Magnitude(y), d = x;
  }
  LONG g;
  if (e == d) {
    g = 45;
  } else {
    LONG smaller = e < d ? e : d;
    LONG larger = e < d ? d : e;
    LONG c = MulDiv(smaller, 32767, larger);
    LONG m = 0;
    for (LONG i = GR_TANGENT_ENTRIES - 1; i > 0; i--) {
      if (kGrTangentTable[i] < c) {
        m = i;
        break;
      }
    }
    // m is in tenths of a degree and is rounded to whole degrees, then reflected when the sides
    // were swapped; for (100, 50), c is 16383, m is 265 and g is 27.
    g = e >= d ? (m + 5) / 10 : (900 - m + 5) / 10;
  }
  return static_cast<SHORT>(base + g);
}

LONG GrSin(LONG degrees) { return TableTrig(degrees, 0); }

LONG GrCos(LONG degrees) { return TableTrig(degrees, 1); }

LONG GrScaleFloat(FLOAT value, LONG factor) {
  FLOAT product = value * static_cast<FLOAT>(factor);
  // Out-of-range products saturate instead of being undefined.
  if (std::isnan(product)) return 0;
  // 2147483648.0f is exactly 2^31, the first value that does not fit a LONG.
  if (product >= 2147483648.0f) return INT32_MAX;
  if (product <= -2147483648.0f) return INT32_MIN;
  return static_cast<LONG>(product);
}
