// Pictures of engine surfaces, so that a failing pixel test leaves something
// to look at.
#pragma once

#include <string>

#include "zwin/gdi/ddi.h"

namespace zwin_test {

// Writes the surface as an 8-bit RGB PNG (indexed bitmaps through their
// palette, or as a grey ramp without one). False when it cannot.
bool WriteSurfacePng(const SURFOBJ* pso, const std::string& path);

// Writes <name>.png into the test output folder ($ZELM_TEST_BINARY_DIR/
// pictures, else the system's temporary folder) and returns its path, or a
// note why it could not, for a failure message.
std::string SaveSurfacePicture(const SURFOBJ* pso, const std::string& name);

}  // namespace zwin_test
