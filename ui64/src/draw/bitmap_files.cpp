// ".bmp" files of watermark and stamp images. The header decides reads and
// a buffer, so every field is checked against the file before use.
#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/draw_services.h"
#include "zwin/access.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

namespace {

// The file header and the info header are read as fixed 14- and 40-byte blocks; only the 40-byte
// header is accepted.
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
// Files over 64 MB are not read, which leaves the data empty so the check rejects them.
constexpr LONGLONG kMaxFile = 64LL << 20;
constexpr DWORD kReadPiece = 16384;

}  // namespace

// Returns 1 and fills layout only when the header is an uncompressed 1- to 32-bit bitmap whose
// palette and pixel rows lie inside the given bytes. Otherwise it returns 0 and leaves layout
// untouched.
int CheckBitmapFile(const BYTE* data, size_t size, BitmapFileLayout* layout) {
  if (!data || !layout || size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data + kFileHeader, sizeof h);
  if (h.biSize != kInfoHeader || h.biPlanes != 1) return 0;
  WORD bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  if (h.biCompression != BI_RGB) return 0;
  // A negative height marks top-down rows; its magnitude is taken in 64 bits, so even the most
  // negative LONG negates without overflow.
  LONGLONG height = h.biHeight < 0 ? -LONGLONG{h.biHeight} : LONGLONG{h.biHeight};
  if (h.biWidth < 1 || h.biWidth > 32767 || height < 1 || height > 32767) return 0;
  // A palette may hold at most 1 << bits entries, and none above 8 bits. With 8 bits, a biClrUsed
  // of 300 exceeds 256 and is rejected.
  ULONGLONG most = bits <= 8 ? 1ULL << bits : 0;
  ULONGLONG colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : most) : 0;
  if (colours > most) return 0;
  // Sizes in 64 bits, and the rows inside the file.
  ULONGLONG bitsOffset = kFileHeader + kInfoHeader + colours * 4;
  // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3 words, so 12 bytes.
  ULONGLONG stride = ((ULONGLONG{static_cast<ULONG>(h.biWidth)} * bits + 31) / 32) * 4;
  ULONGLONG bitsSize = stride * static_cast<ULONGLONG>(height);
  // Comparing against size - bitsOffset avoids adding two large values.
  if (bitsOffset > size || bitsSize > size - bitsOffset) return 0;
  layout->width = h.biWidth;
  layout->height = h.biHeight;
  layout->bits = bits;
  layout->colours = static_cast<DWORD>(colours);
  layout->infoOffset = kFileHeader;
  layout->bitsOffset = static_cast<size_t>(bitsOffset);
  layout->bitsSize = static_cast<size_t>(bitsSize);
  return 1;
}

HBITMAP LoadBitmapFile(const WCHAR* path, LONG* width, LONG* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!path) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER length{};
  std::vector<BYTE> data;
  if (GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart <= kMaxFile) {
    data.resize(static_cast<size_t>(length.QuadPart));
    size_t done = 0;
    // Read in pieces of at most 16 KB.
    while (done < data.size()) {
      DWORD piece = static_cast<DWORD>(std::min<size_t>(kReadPiece, data.size() - done)), got = 0;
      // A failed or empty read ends the loop; the resize below keeps only the bytes actually read.
      if (!ReadFile(file, data.data() + done, piece, &got, nullptr) || got == 0) break;
      done += got;
    }
    data.resize(done);
  }
  CloseHandle(file);
  BitmapFileLayout layout{};
  if (!CheckBitmapFile(data.data(), data.size(), &layout)) return nullptr;
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (!display) return nullptr;
  // The header and palette sit at offset 14 of the file: copied to an
  // aligned block before they are read as a BITMAPINFO.
  std::vector<DWORD> header((kInfoHeader + layout.colours * 4) / 4 + 1);
  std::memcpy(header.data(), data.data() + layout.infoOffset, kInfoHeader + layout.colours * 4);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(header.data());
  HBITMAP bitmap = CreateDIBitmap(display, &info->bmiHeader, CBM_INIT, data.data() + layout.bitsOffset, info,
                                  DIB_RGB_COLORS);
  DeleteDC(display);
  if (!bitmap) return nullptr;
  if (width) *width = layout.width;
  // The returned height is always positive, whichever row order the file uses.
  if (height) *height = layout.height < 0 ? -layout.height : layout.height;
  return bitmap;
}
