#include "surface_png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "zwin/gdi/objects.h"

namespace zelm_png {
namespace {

void WriteImage(png_structp png, png_infop info, FILE* f, const uint32_t* rgb, png_byte* row, LONG cx, LONG cy) {
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(cx), static_cast<png_uint_32>(cy), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (LONG y = 0; y < cy; ++y) {
    const uint32_t* src = rgb + static_cast<size_t>(y) * static_cast<size_t>(cx);
    for (LONG x = 0; x < cx; ++x) {
      row[x * 3] = static_cast<png_byte>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
}

// libpng reports errors by longjmp: this frame holds nothing that changes
// after setjmp.
bool Encode(png_structp png, png_infop info, FILE* f, const uint32_t* rgb, png_byte* row, LONG cx, LONG cy) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  WriteImage(png, info, f, rgb, row, cx, cy);
  return true;
}

}  // namespace

bool WriteSurfacePng(const SURFOBJ* pso, const std::string& path) {
  std::vector<uint32_t> rgb;
  if (!pso || !zwin::gdi::ReadSurfaceRgb(pso, &rgb)) return false;
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  std::vector<png_byte> row(static_cast<size_t>(cx) * 3);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && Encode(png, info, f, rgb.data(), row.data(), cx, cy);
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace zelm_png
