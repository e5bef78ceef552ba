// A memory DC to draw on in the window tests, and what was drawn: pixels,
// the box around the ink, a saved picture.
#pragma once

#include <algorithm>
#include <string>

#include "support/surface_png.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"

namespace zwin_test {

constexpr ULONG kWhite = 0x00FFFFFFu;

// A memory DC with a bitmap of cx by cy selected, filled by rop (white).
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int cx, int cy, DWORD rop = WHITENESS) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, cx, cy);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, cx, cy, rop);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  ULONG At(LONG x, LONG y) const {
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    ULONG v = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x];
    EngUnlockSurface(so);
    return v & 0x00FFFFFFu;  // the engine's fills may set the unused byte
  }
  // The box around every pixel that is not white (empty when none), and
  // how many there are.
  RECT Ink(int* count = nullptr) const {
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    RECT r{so->sizlBitmap.cx, so->sizlBitmap.cy, 0, 0};
    int n = 0;
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < so->sizlBitmap.cx; ++x)
        if ((reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x] & kWhite) != kWhite) {
          ++n;
          r.left = std::min(r.left, x), r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
        }
    EngUnlockSurface(so);
    if (count) *count = n;
    return r;
  }
  std::string Save(const std::string& name) const {
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    std::string path = SaveSurfacePicture(so, name);
    EngUnlockSurface(so);
    return path;
  }
};

}  // namespace zwin_test
