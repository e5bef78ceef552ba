// Engine surfaces as PNG pictures: for tools that show what was drawn and
// for pixel tests that leave a picture when they fail.
#pragma once

#include <string>

#include "zwin/gdi/ddi.h"

namespace zelm_png {

// Writes the surface as an 8-bit RGB PNG (indexed bitmaps through their
// palette, or as a grey ramp without one). False when it cannot.
bool WriteSurfacePng(const SURFOBJ* pso, const std::string& path);

}  // namespace zelm_png
