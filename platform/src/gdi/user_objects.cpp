// The one table of user-mode GDI objects and the bitmaps of module
// resources.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "zwin/gdi/engine.h"
#include "zwin/gdi/user.h"
#include "zwin/resource.h"

namespace {

enum class UserObjectKind { kBitmap };

struct UserObjects {
  std::mutex lock;
  std::unordered_map<const void*, UserObjectKind> kinds;
};

UserObjects& Objects() {
  static UserObjects* objects = new UserObjects;  // lives as long as the process
  return *objects;
}

constexpr LONG kMaxSide = 32768;

// Decodes a packed DIB of `size` bytes into a new engine bitmap, or null.
HBITMAP DecodeDib(const BYTE* data, DWORD size) {
  BITMAPINFOHEADER h;
  if (size < sizeof(h)) return nullptr;
  std::memcpy(&h, data, sizeof(h));
  if (h.biSize < sizeof(h) || h.biSize > size || h.biPlanes != 1 || h.biCompression != BI_RGB) return nullptr;
  WORD bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  LONG width = h.biWidth;
  LONGLONG signedHeight = h.biHeight;
  LONGLONG absHeight = signedHeight < 0 ? -signedHeight : signedHeight;
  if (width <= 0 || absHeight == 0 || width > kMaxSide || absHeight > kMaxSide) return nullptr;
  LONG height = static_cast<LONG>(absHeight);
  bool topDown = h.biHeight < 0;
  ULONGLONG colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bits)) : 0;
  if (bits <= 8 && colours > (1u << bits)) return nullptr;
  ULONGLONG stride = ((ULONGLONG{static_cast<ULONG>(width)} * bits + 31) / 32) * 4;
  ULONGLONG table = ULONGLONG{h.biSize};
  ULONGLONG rows = table + colours * 4;
  if (rows + stride * static_cast<ULONG>(height) > size) return nullptr;

  SIZEL extent{width, height};
  HBITMAP bitmap = EngCreateBitmap(extent, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  if (!bitmap) return nullptr;
  SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (!surface) {
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    return nullptr;
  }
  const BYTE* palette = data + table;
  for (LONG y = 0; y < height; ++y) {
    const BYTE* row = data + rows + stride * static_cast<ULONG>(topDown ? y : height - 1 - y);
    auto* out = reinterpret_cast<ULONG*>(static_cast<BYTE*>(surface->pvScan0) + LONGLONG{surface->lDelta} * y);
    for (LONG x = 0; x < width; ++x) {
      ULONG index = 0;
      switch (bits) {
        case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
        case 8: index = row[x]; break;
        case 24: out[x] = row[x * 3] | row[x * 3 + 1] << 8 | ULONG{row[x * 3 + 2]} << 16; continue;
        default: out[x] = (row[x * 4] | row[x * 4 + 1] << 8 | ULONG{row[x * 4 + 2]} << 16); continue;
      }
      // An index past the colour table reads as black.
      if (index >= colours) {
        out[x] = 0;
      } else {
        const BYTE* q = palette + index * 4;  // blue, green, red, reserved
        out[x] = q[0] | q[1] << 8 | ULONG{q[2]} << 16;
      }
    }
  }
  EngUnlockSurface(surface);
  return bitmap;
}

HBITMAP LoadBitmapResource(HINSTANCE module, HRSRC found) {
  if (!found) return nullptr;  // FindResource's error stays
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  if (!data) return nullptr;
  HBITMAP bitmap = DecodeDib(data, SizeofResource(module, found));
  if (!bitmap) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  objects.kinds[bitmap] = UserObjectKind::kBitmap;
  return bitmap;
}

}  // namespace

ZWINAPI HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  return LoadBitmapResource(hInstance, FindResourceA(hInstance, lpBitmapName, RT_BITMAP));
}

ZWINAPI HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  return LoadBitmapResource(hInstance, FindResourceW(hInstance, lpBitmapName, RT_BITMAP));
}

ZWINAPI BOOL DeleteObject(HGDIOBJ ho) {
  UserObjects& objects = Objects();
  UserObjectKind kind;
  {
    std::lock_guard<std::mutex> guard(objects.lock);
    auto it = objects.kinds.find(ho);
    if (!ho || it == objects.kinds.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    kind = it->second;
    objects.kinds.erase(it);
  }
  switch (kind) {
    case UserObjectKind::kBitmap: return EngDeleteSurface(static_cast<HSURF>(ho));
  }
  return FALSE;
}
