// Engine surfaces as PNG pictures: for tools that show what was drawn and
// for pixel tests that leave a picture when they fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zwin/gdi/ddi.h"

namespace zelm_png {

// A surface's rows as the encoder reads them. Made on the thread that owns
// the surface (it asks the engine for the palette); written on any thread
// while the surface's bits stay as they are.
struct PngSource {
  enum Kind : int {
    Mono,    // 1 bit per pixel, 1 white: written as 1-bit grey (invert: 0 white)
    Grey8,   // 8 bits per pixel through `grey`: written as 8-bit grey
    Bgr24,   // 24 bits, blue first: written as 8-bit RGB, or 8-bit grey when every pixel is grey
    Rgb,     // the whole picture as 0x00RRGGBB in `rgb`: written as 8-bit RGB
  };
  Kind kind = Rgb;
  bool invert = false;
  const uint8_t* bits = nullptr;  // top row
  long delta = 0;                 // bytes to the row below
  long cx = 0, cy = 0;
  uint8_t grey[256] = {};
  std::vector<uint32_t> rgb;
};

// False for a surface without bits.
bool PreparePng(const SURFOBJ* pso, PngSource* source);

// Writes the picture to `path` (zlib at a fast level); false with *why.
bool WritePng(const PngSource& source, const std::string& path, std::string* why);

// Both in one: monochrome surfaces as 1-bit grey, grey ones as 8-bit grey,
// the rest as 8-bit RGB (indexed bitmaps through their palette, or as a grey
// ramp without one). False when it cannot.
bool WriteSurfacePng(const SURFOBJ* pso, const std::string& path);

}  // namespace zelm_png
