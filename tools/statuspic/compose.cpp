/*
 * Creates white 32-bit top-down engine bitmaps and draws onto them the layers that a BitmapInfo
 * lists for its first entry. Each layer bitmap comes from the caller's load procedure by name. It
 * is locked, cut to the canvas and blitted with the ROP4 built from the layer's raster operation.
 * It is then unlocked and deleted, so one layer bitmap is open at a time. The canvas stays locked
 * for the whole pass. The first failure stops the loop and leaves its message in `error`.
 */
#include "compose.h"

#include <algorithm>

#include "zwin/gdi/user.h"
#include "zwin/kernel.h"

namespace statuspic {

HBITMAP NewCanvas(LONG width, LONG height) {
  HBITMAP canvas = EngCreateBitmap(SIZEL{width, height}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* surface = canvas ? EngLockSurface(reinterpret_cast<HSURF>(canvas)) : nullptr;
  if (!surface) return nullptr;
  RECTL all{0, 0, width, height};
  EngEraseSurface(surface, &all, 0xFFFFFF);
  EngUnlockSurface(surface);
  return canvas;
}

// Bits 16 to 23 of the raster operation hold the ROP3, which is copied into both bytes so the
// foreground and background codes match. For example, 0x00CC0020 gives 0xCCCC.
ROP4 LayerRop4(DWORD rop) {
  DWORD rop3 = (rop >> 16) & 0xFF;
  return static_cast<ROP4>(rop3 | rop3 << 8);
}

bool DrawLayers(VokLoadBitmapProc loadBitmap, const BitmapInfo* info, HBITMAP canvas, std::string* error) {
  // An absent info or one with no entries counts as success and leaves the canvas white.
  if (!info || info->entryCount == 0) return true;
  SURFOBJ* target = EngLockSurface(reinterpret_cast<HSURF>(canvas));
  if (!target) {
    *error = "no canvas";
    return false;
  }
  bool ok = true;
  const BitmapInfoEntry& entry = info->entries[0];
  for (DWORD i = 0; i < entry.layerCount && ok; ++i) {
    const StatusLayer& layer = entry.layers[i];
    auto bitmap = static_cast<HBITMAP>(loadBitmap(layer.name));
    SURFOBJ* source = bitmap ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
    if (!source) {
      *error = std::string("cannot load ") + layer.name + " (error " + std::to_string(GetLastError()) + ")";
      ok = false;
    } else {
      // Cut the layer to the canvas; the source point follows the cut.
      const LONG x = layer.x, y = layer.y;
      // Example: a layer at x = -10 that is 50 wide on a 256-wide canvas gives left 0 and right
      // 40. The source point below is then x 10, skipping the ten columns that fall off the
      // canvas.
      RECTL to{std::max<LONG>(x, 0), std::max<LONG>(y, 0), std::min<LONG>(x + source->sizlBitmap.cx, target->sizlBitmap.cx),
               std::min<LONG>(y + source->sizlBitmap.cy, target->sizlBitmap.cy)};
      POINTL from{to.left - x, to.top - y};
      // A layer wholly outside the canvas yields an empty rectangle and is skipped without being
      // an error.
      if (to.left < to.right && to.top < to.bottom &&
          !EngBitBlt(target, source, nullptr, nullptr, nullptr, &to, &from, nullptr, nullptr, nullptr,
                     LayerRop4(layer.rop))) {
        *error = std::string("cannot draw ") + layer.name;
        ok = false;
      }
    }
    if (source) EngUnlockSurface(source);
    if (bitmap) DeleteObject(bitmap);
  }
  EngUnlockSurface(target);
  return ok;
}

}  // namespace statuspic
