// ".bmp" files of watermark and stamp images: the header check, then the
// bitmap made from what it accepted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/draw_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> copy(data, data + size);
  BitmapFileLayout layout{};
  if (!CheckBitmapFile(copy.data(), copy.size(), &layout)) return 0;
  // Keep the pictures small enough for a fast round.
  if (static_cast<long long>(layout.width) * (layout.height < 0 ? -layout.height : layout.height) > (1 << 20))
    return 0;
  std::vector<DWORD> header((40 + layout.colours * 4) / 4 + 1);
  std::memcpy(header.data(), copy.data() + layout.infoOffset, 40 + layout.colours * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateDIBitmap(dc, reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), CBM_INIT,
                             copy.data() + layout.bitsOffset, reinterpret_cast<const BITMAPINFO*>(header.data()),
                             DIB_RGB_COLORS);
  if (b) DeleteObject(b);
  DeleteDC(dc);
  return 0;
}
