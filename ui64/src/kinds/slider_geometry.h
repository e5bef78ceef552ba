// Where the custom-drawn slider puts its thumb.
#pragma once

#include "zwin/types.h"

// The thumb's left edge on a track from left + arrow to right - arrow with a
// thumb one arrow wide. An empty range (maximum <= minimum) gives the track's
// start. Computed in 64 bits: a wide track times a wide range overflows 32.
LONG SliderThumbLeft(LONG left, LONG right, LONG arrow, LONG position, LONG minimum, LONG maximum);
