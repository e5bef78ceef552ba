/*
 * Places the thumb proportionally along the track.
 */
#include "kinds/slider_geometry.h"

LONG SliderThumbLeft(LONG left, LONG right, LONG arrow, LONG position, LONG minimum, LONG maximum) {
  long long start = static_cast<long long>(left) + arrow;
  if (maximum <= minimum) return static_cast<LONG>(start);
  long long travel = static_cast<long long>(right) - 2LL * arrow - start;
  // Example: left 0, right 100, arrow 10, position 5 of 0..10: start 10, travel 70, offset 35,
  // thumb at 45.
  long long offset = travel * (static_cast<long long>(position) - minimum) /
                     (static_cast<long long>(maximum) - minimum);
  return static_cast<LONG>(start + offset);
}
