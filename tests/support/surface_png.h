// Pictures of engine surfaces, so that a failing pixel test leaves something
// to look at.
#pragma once

#include <string>

#include "surface_png_writer.h"
#include "zwin/gdi/ddi.h"

namespace zwin_test {

using zelm_png::WriteSurfacePng;

// Writes <name>.png into the test output folder ($ZELM_TEST_BINARY_DIR/
// pictures, else the system's temporary folder) and returns its path, or a
// note why it could not, for a failure message.
std::string SaveSurfacePicture(const SURFOBJ* pso, const std::string& name);

}  // namespace zwin_test
