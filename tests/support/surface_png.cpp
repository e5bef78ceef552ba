/*
 * Picks the picture folder and hands the writing to WriteSurfacePng, turning a failed write into a
 * note for the failure message.
 */
#include "support/surface_png.h"

#include <cstdlib>
#include <filesystem>

namespace zwin_test {

std::string SaveSurfacePicture(const SURFOBJ* pso, const std::string& name) {
  const char* base = std::getenv("ZELM_TEST_BINARY_DIR");
  std::error_code ec;
  // An empty variable counts as unset.
  std::filesystem::path dir =
      base && *base ? std::filesystem::path(base) / "pictures" : std::filesystem::temp_directory_path(ec);
  std::filesystem::create_directories(dir, ec);
  std::string path = (dir / (name + ".png")).string();
  return WriteSurfacePng(pso, path) ? path : std::string("(no picture written to ") + path + ")";
}

}  // namespace zwin_test
