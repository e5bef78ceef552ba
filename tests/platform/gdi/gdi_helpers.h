// Small tools for the engine tests: bitmaps that clean up after themselves,
// pixel access through the engine's own calls, a device with a palette, and
// a comparison that leaves pictures when two surfaces differ.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/surface_png.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/faults.h"
#include "zwin/gdi/objects.h"

namespace gdi_test {

// A locked engine bitmap.
struct Bitmap {
  HSURF h = nullptr;
  SURFOBJ* so = nullptr;

  Bitmap(ULONG format, LONG cx, LONG cy, FLONG fl = BMF_TOPDOWN, HDEV hdev = nullptr) {
    h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, format, fl, nullptr));
    if (h && hdev) EngAssociateSurface(h, hdev, 0);
    if (h) so = EngLockSurface(h);
  }
  ~Bitmap() {
    if (so) EngUnlockSurface(so);
    if (h) EngDeleteSurface(h);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  ULONG Get(LONG x, LONG y) const {
    ULONG v = 0xDEADBEEF;
    zwin::gdi::GetSurfacePixel(so, x, y, &v);
    return v;
  }
  void Set(LONG x, LONG y, ULONG v) {
    RECTL r{x, y, x + 1, y + 1};
    EngEraseSurface(so, &r, v);
  }
  void Fill(ULONG v) {
    RECTL r{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    EngEraseSurface(so, &r, v);
  }
  LONG cx() const { return so->sizlBitmap.cx; }
  LONG cy() const { return so->sizlBitmap.cy; }
};

// GDI's device with a default palette and, optionally, a dither answer.
struct EngineDevice {
  HDEV hdev = nullptr;
  HPALETTE hpal = nullptr;

  EngineDevice(HPALETTE palette, FLONG caps = 0, PFN_DrvDitherColor dither = nullptr) : hpal(palette) {
    hdev = zwin::gdi::CreateEngineDevice();
    DEVINFO di{};
    di.flGraphicsCaps = caps;
    di.hpalDefault = palette;
    zwin::gdi::SetEngineDevice(hdev, reinterpret_cast<DHPDEV>(0x1234), &di, dither);
  }
  ~EngineDevice() {
    zwin::gdi::DeleteEngineDevice(hdev);
    if (hpal) EngDeletePalette(hpal);
  }
  EngineDevice(const EngineDevice&) = delete;
  EngineDevice& operator=(const EngineDevice&) = delete;
};

inline HPALETTE MonoPalette() {
  ULONG bw[2] = {0x000000, 0xFFFFFF};
  return EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);
}
inline HPALETTE BgrPalette() { return EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0); }
inline HPALETTE GreyRampPalette() {
  ULONG grey[256];
  for (ULONG i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
  return EngCreatePalette(PAL_INDEXED, 256, grey, 0, 0, 0);
}

// Every pixel of a equals the pixel of b at (x + dx, y + dy); on the first
// difference both pictures are saved and the failure names them.
inline ::testing::AssertionResult SamePixels(const Bitmap& a, const Bitmap& b, LONG dx, LONG dy,
                                             const std::string& name) {
  for (LONG y = 0; y < a.cy(); ++y) {
    for (LONG x = 0; x < a.cx(); ++x) {
      if (a.Get(x, y) != b.Get(x + dx, y + dy)) {
        std::string pa = zwin_test::SaveSurfacePicture(a.so, name + "-a");
        std::string pb = zwin_test::SaveSurfacePicture(b.so, name + "-b");
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs: " << std::hex
                                             << a.Get(x, y) << " against " << b.Get(x + dx, y + dy) << "; pictures "
                                             << pa << " and " << pb;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Engine tests run on a fresh machine with no failure hooks left over.
class GdiTest : public zwin_test::MachineTest {
 protected:
  void TearDown() override {
    zwin::test::StopFailingEngCalls();
    zwin_test::MachineTest::TearDown();
  }
};

}  // namespace gdi_test
