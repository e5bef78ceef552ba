// Device-independent bitmaps and palettes. Every bitmap of the table is 32
// bits inside: DIBs are decoded on the way in (1, 4, 8, 16, 24, 32 bits,
// RLE4 and RLE8) and coded on the way out. A machine profile of 8 screen
// bits makes a palette display: GetNearestColor answers the selected
// palette's nearest entry and RealizePalette maps its entries.
#include <algorithm>
#include <cstring>

#include "gdi/user_objects.h"
#include "paint/dib_int.h"
#include "paint/paint_int.h"
#include "zwin/gdi/engine.h"
#include "zwin/machine.h"

namespace zwin_internal {
namespace {

// Reads blue, green, red bytes as 0x00RRGGBB and ignores any fourth byte, so 24- and 32-bit pixels
// use it too.
ULONG Quad(const BYTE* q) { return q[0] | q[1] << 8 | ULONG{q[2]} << 16; }  // blue, green, red

// The colour table after the header: RGB quads, or (DIB_PAL_COLORS) WORD
// indices into the DC's palette.
bool ColoursOf(const BITMAPINFO* bmi, UINT usage, HDC hdc, std::vector<ULONG>* out) {
  size_t count = 0, stride = 0;
  if (!CheckDibHeader(bmi->bmiHeader, &count, &stride)) return false;
  // The table starts right after the header, at biSize, with the count CheckDibHeader works out.
  const BYTE* table = reinterpret_cast<const BYTE*>(bmi) + bmi->bmiHeader.biSize;
  out->clear();
  if (usage == DIB_RGB_COLORS) {
    for (size_t i = 0; i < count; ++i) out->push_back(Quad(table + 4 * i));
    return true;
  }
  // Any usage other than the two handled here fails.
  if (usage != DIB_PAL_COLORS) return false;
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  std::vector<COLORREF> palette = ReadUserObject(dc && dc->palette ? dc->palette : DefaultPalette()).palette;
  for (size_t i = 0; i < count; ++i) {
    WORD index = 0;
    std::memcpy(&index, table + 2 * i, 2);
    // An index past the DC's palette (or the default palette) reads as black.
    out->push_back(index < palette.size() ? DeviceColour(palette[index]) : 0);
  }
  return true;
}

// Scan s of a DIB as a top-down row.
LONG RowOf(const BITMAPINFOHEADER& h, LONG height, LONG scan) { return h.biHeight < 0 ? scan : height - 1 - scan; }

bool DecodeRle(const BITMAPINFOHEADER& h, const std::vector<ULONG>& colours, const BYTE* bits, size_t size,
               DibPixels* out) {
  bool four = h.biCompression == BI_RLE4;
  LONG x = 0, scan = 0;
  size_t i = 0;
  auto put = [&](ULONG index) {
    if (x < out->width && scan < out->height) {
      size_t at = static_cast<size_t>(RowOf(h, out->height, scan)) * static_cast<size_t>(out->width) +
                  static_cast<size_t>(x);
      out->pixels[at] = index < colours.size() ? colours[index] : 0;
      out->set[at] = true;
    }
    ++x;
  };
  while (i + 1 < size && scan < out->height) {
    BYTE n = bits[i], c = bits[i + 1];
    i += 2;
    if (n) {
      // RLE4 runs alternate the high and low nibble: n 5 and c 0x12 give 1, 2, 1, 2, 1.
      for (BYTE k = 0; k < n; ++k) put(four ? (k % 2 ? c & 15 : c >> 4) : c);
      continue;
    }
    if (c == 0) {  // end of line
      x = 0, ++scan;
    } else if (c == 1) {  // end of bitmap
      return true;
    } else if (c == 2) {  // delta
      if (i + 1 >= size) return false;
      // A delta moves right by the first byte and down the scans by the second; scans run
      // bottom-up here.
      x += bits[i], scan += bits[i + 1];
      i += 2;
    } else {  // c pixels as they are, padded to a word
      // Literal bytes are padded to an even count: RLE4 with 5 pixels reads 3 bytes and skips 4.
      size_t bytes = four ? (c + 1u) / 2 : c;
      if (i + bytes > size) return false;
      for (BYTE k = 0; k < c; ++k) put(four ? (k % 2 ? bits[i + k / 2] & 15 : bits[i + k / 2] >> 4) : bits[i + k]);
      i += (bytes + 1) & ~size_t{1};
    }
  }
  // Running out of data without an end-of-bitmap code still counts as success.
  return true;
}

// The standard tables GetDIBits writes: 2, 16 and 256 colours (0x00RRGGBB).
std::vector<ULONG> StandardColours(WORD bits) {
  std::vector<ULONG> c;
  if (bits == 1) return {0x000000u, 0xFFFFFFu};
  if (bits == 4) {
    for (ULONG v : {0x000000u, 0x800000u, 0x008000u, 0x808000u, 0x000080u, 0x800080u, 0x008080u, 0xC0C0C0u,
                    0x808080u, 0xFF0000u, 0x00FF00u, 0xFFFF00u, 0x0000FFu, 0xFF00FFu, 0x00FFFFu, 0xFFFFFFu})
      c.push_back(v);
    return c;
  }
  // A 6x6x6 cube, then 40 greys.
  for (ULONG r = 0; r < 6; ++r)
    for (ULONG g = 0; g < 6; ++g)
      for (ULONG b = 0; b < 6; ++b) c.push_back(r * 51 << 16 | g * 51 << 8 | b * 51);
  // 216 cube entries plus 40 greys make 256. Grey k is (k+1) x 255 / 41, from 6 at k 0 to 248 at k
  // 39.
  for (ULONG k = 0; k < 40; ++k) {
    ULONG v = (k + 1) * 255 / 41;
    c.push_back(v << 16 | v << 8 | v);
  }
  return c;
}

// Squared RGB distance. The first entry wins a tie, an exact match stops the search, and an empty
// table answers 0.
size_t Nearest(const std::vector<ULONG>& table, ULONG colour) {
  size_t best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    long dr = static_cast<long>((table[i] >> 16) & 255) - static_cast<long>((colour >> 16) & 255);
    long dg = static_cast<long>((table[i] >> 8) & 255) - static_cast<long>((colour >> 8) & 255);
    long db = static_cast<long>(table[i] & 255) - static_cast<long>(colour & 255);
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    if (d == 0) break;
  }
  return best;
}

// A screen of 8 bits or fewer counts as a palette display.
bool PaletteDisplay() { return zwin::GetMachineProfile().screenBits <= 8; }

}  // namespace

bool CheckDibHeader(const BITMAPINFOHEADER& h, size_t* colours, size_t* stride) {
  // biSize must lie between the plain header size and 4096, planes must be 1, and RLE is only
  // accepted bottom-up.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biPlanes != 1) return false;
  WORD bits = h.biBitCount;
  switch (h.biCompression) {
    case BI_RGB:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
      break;
    case BI_RLE8:
      if (bits != 8 || h.biHeight < 0) return false;
      break;
    case BI_RLE4:
      if (bits != 4 || h.biHeight < 0) return false;
      break;
    default: return false;
  }
  LONGLONG height = h.biHeight < 0 ? -LONGLONG{h.biHeight} : LONGLONG{h.biHeight};
  if (h.biWidth <= 0 || h.biWidth > kMaxDibSide || height == 0 || height > kMaxDibSide) return false;
  size_t most = bits <= 8 ? size_t{1} << bits : 0;
  // Up to 8 bits the table holds biClrUsed entries, or 2^bits when that is 0, and more than 2^bits
  // fails.
  size_t used = h.biClrUsed ? h.biClrUsed : most;
  if (bits > 8 && h.biClrUsed) used = 0;  // a table for optimal palettes only: skipped below
  if (bits <= 8 && used > most) return false;
  *colours = bits <= 8 ? used : 0;
  *stride = ((static_cast<size_t>(h.biWidth) * bits + 31) / 32) * 4;
  return true;
}

bool DecodeDibRows(const BITMAPINFOHEADER& h, const std::vector<ULONG>& colours, const BYTE* bits, size_t size,
                   LONG first, LONG count, DibPixels* out) {
  size_t n = 0, stride = 0;
  if (!CheckDibHeader(h, &n, &stride) || !bits) return false;
  LONG height = static_cast<LONG>(h.biHeight < 0 ? -LONGLONG{h.biHeight} : LONGLONG{h.biHeight});
  // out is sized from the header only when it is still empty.
  if (out->pixels.empty()) {
    out->width = h.biWidth;
    out->height = height;
    out->pixels.assign(static_cast<size_t>(h.biWidth) * static_cast<size_t>(height), 0);
    out->set.assign(out->pixels.size(), false);
  }
  // RLE ignores first and count and decodes the whole image from the start of bits.
  if (h.biCompression != BI_RGB) return DecodeRle(h, colours, bits, size, out);
  // first counts from the DIB's first stored scan. first equal to height is accepted and decodes
  // no rows, and count is cut to the rows that exist.
  if (first < 0 || count < 0 || first > height) return false;
  count = std::min(count, height - first);
  // bits must hold every requested row.
  if (stride * static_cast<size_t>(count) > size) return false;
  for (LONG k = 0; k < count; ++k) {
    const BYTE* row = bits + stride * static_cast<size_t>(k);
    LONG y = RowOf(h, height, first + k);
    size_t base = static_cast<size_t>(y) * static_cast<size_t>(out->width);
    for (LONG x = 0; x < std::min(out->width, h.biWidth); ++x) {
      ULONG v = 0, index = 0;
      switch (h.biBitCount) {
        case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
        case 8: index = row[x]; break;
        case 16: {
          // 16 bits are read as 5-5-5 with the top bit ignored. Each 5-bit value is widened by
          // repeating its top bits: 31 becomes 255 and 16 becomes 132.
          ULONG w = row[x * 2] | ULONG{row[x * 2 + 1]} << 8;  // 5-5-5
          ULONG r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
          v = (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
          break;
        }
        case 24: v = Quad(row + x * 3); break;
        // Every other depth reaching here is 32 bits.
        default: v = Quad(row + x * 4); break;
      }
      // An index past the colour table reads as black.
      if (h.biBitCount <= 8) v = index < colours.size() ? colours[index] : 0;
      out->pixels[base + static_cast<size_t>(x)] = v;
      out->set[base + static_cast<size_t>(x)] = true;
    }
  }
  return true;
}

bool DecodePackedDib(const BYTE* data, size_t size, DibPixels* out) {
  BITMAPINFOHEADER h;
  if (!data || size < sizeof(h)) return false;
  std::memcpy(&h, data, sizeof(h));
  size_t count = 0, stride = 0;
  if (!CheckDibHeader(h, &count, &stride) || h.biSize > size) return false;
  // rows is the offset of the pixel bits: header, then the colour quads.
  size_t rows = h.biSize + count * 4;
  if (rows > size) return false;
  std::vector<ULONG> colours;
  for (size_t i = 0; i < count; ++i) colours.push_back(Quad(data + h.biSize + 4 * i));
  LONG height = static_cast<LONG>(h.biHeight < 0 ? -LONGLONG{h.biHeight} : LONGLONG{h.biHeight});
  // An uncompressed image must fit whole in what follows the table; RLE gets whatever remains.
  if (h.biCompression == BI_RGB && stride * static_cast<size_t>(height) > size - rows) return false;
  return DecodeDibRows(h, colours, data + rows, size - rows, 0, height, out);
}

HBITMAP EngineBitmapOf(const DibPixels& p) {
  // Copies the rows top-down and ignores the set flags. The bitmap comes back unlocked and belongs
  // to the caller.
  HBITMAP bitmap = EngCreateBitmap(SIZEL{p.width, p.height}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  if (!bitmap) return nullptr;
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (!so) {
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    return nullptr;
  }
  for (LONG y = 0; y < p.height; ++y) {
    auto* row = reinterpret_cast<ULONG*>(static_cast<BYTE*>(so->pvScan0) + LONGLONG{so->lDelta} * y);
    std::copy_n(p.pixels.begin() + static_cast<ptrdiff_t>(y) * p.width, p.width, row);
  }
  EngUnlockSurface(so);
  return bitmap;
}

// Twenty fixed colours.
std::vector<COLORREF> StaticColours() {
  return {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
          RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
          RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
          RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
}

// The palette-display answer of GetNearestColor (dc.cpp).
COLORREF NearestPaletteColour(HDC hdc, COLORREF colour) {
  // Without a palette display the colour is answered without its top byte.
  if (!PaletteDisplay()) return colour & 0xFFFFFFu;
  DeviceContext* dc = FindDc(hdc);
  std::vector<COLORREF> palette = ReadUserObject(dc && dc->palette ? dc->palette : DefaultPalette()).palette;
  std::vector<ULONG> table;
  for (COLORREF c : palette) table.push_back(DeviceColour(c));
  if (table.empty()) return colour & 0xFFFFFFu;
  // Answers the palette entry nearest the colour, taken from the DC's palette or the default; an
  // empty palette answers the colour itself.
  return palette[Nearest(table, DeviceColour(colour))] & 0xFFFFFFu;
}

}  // namespace zwin_internal

using namespace zwin_internal;

namespace {

// The pixels of a bitmap of the table, locked; null for another handle.
SURFOBJ* LockBitmap(HBITMAP hbm) {
  // A successful lock must be matched by EngUnlockSurface.
  if (ReadUserObject(hbm).kind != UserKind::kBitmap) return nullptr;
  return EngLockSurface(reinterpret_cast<HSURF>(hbm));
}

ULONG* Row(SURFOBJ* so, LONG y) {
  return reinterpret_cast<ULONG*>(static_cast<BYTE*>(so->pvScan0) + LONGLONG{so->lDelta} * y);
}

// Size of the bits of an uncompressed DIB's cLines rows (RLE: biSizeImage).
size_t BitsSize(const BITMAPINFOHEADER& h, size_t stride, UINT lines) {
  // For RLE the header's biSizeImage is the data size; otherwise it is stride times lines.
  if (h.biCompression != BI_RGB) return h.biSizeImage;
  return stride * lines;
}

}  // namespace

ZWINAPI HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                               const BITMAPINFO* pbmi, UINT iUsage) {
  if (!hdc || !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  size_t count = 0, stride = 0;
  // pbmih gives the bitmap's size, while pbmi describes the data, whose size may differ.
  if (!pbmih || pbmih->biWidth <= 0 || pbmih->biWidth > kMaxDibSide || pbmih->biHeight == 0 ||
      pbmih->biHeight < -kMaxDibSide || pbmih->biHeight > kMaxDibSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DibPixels p;
  p.width = pbmih->biWidth;
  p.height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  p.pixels.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), 0);
  p.set.assign(p.pixels.size(), false);
  // Without CBM_INIT every pixel stays 0.
  if (flInit & CBM_INIT) {
    std::vector<ULONG> colours;
    if (!pbmi || !pjBits || !CheckDibHeader(pbmi->bmiHeader, &count, &stride) ||
        !ColoursOf(pbmi, iUsage, hdc, &colours)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    DibPixels decoded;
    if (!DecodeDibRows(h, colours, static_cast<const BYTE*>(pjBits), BitsSize(h, stride, static_cast<UINT>(height)),
                       0, height, &decoded)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Only the overlap of the two sizes is copied, set flags aside; pixels an RLE stream skips are
    // already 0.
    for (LONG y = 0; y < std::min(p.height, decoded.height); ++y)
      for (LONG x = 0; x < std::min(p.width, decoded.width); ++x)
        p.pixels[static_cast<size_t>(y * p.width + x)] = decoded.pixels[static_cast<size_t>(y * decoded.width + x)];
  }
  HBITMAP b = EngineBitmapOf(p);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return AddUserBitmap(b);
}

ZWINAPI int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                      UINT ColorUse) {
  // hdc may be null; a DC is needed only for DIB_PAL_COLORS.
  if (hdc && !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  size_t count = 0, stride = 0;
  std::vector<ULONG> colours;
  if (!lpbmi || !lpBits || !CheckDibHeader(lpbmi->bmiHeader, &count, &stride) ||
      !ColoursOf(lpbmi, ColorUse, hdc, &colours) || start > static_cast<UINT>(kMaxDibSide) ||
      cLines > static_cast<UINT>(kMaxDibSide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SURFOBJ* so = LockBitmap(hbm);
  if (!so) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  DibPixels p;
  int done = 0;
  // p covers the whole DIB, but only the decoded scans are flagged set, so only they replace
  // bitmap pixels, top-down from the bitmap's top row.
  if (DecodeDibRows(h, colours, static_cast<const BYTE*>(lpBits), BitsSize(h, stride, cLines),
                    static_cast<LONG>(start), static_cast<LONG>(cLines), &p)) {
    for (LONG y = 0; y < std::min(p.height, so->sizlBitmap.cy); ++y) {
      ULONG* row = Row(so, y);
      for (LONG x = 0; x < std::min(p.width, so->sizlBitmap.cx); ++x) {
        size_t at = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
        if (p.set[at]) row[x] = p.pixels[at];
      }
    }
    LONG height = p.height;
    // Uncompressed: lines asked for, cut at the image end, so height 100, start 90 and cLines 20
    // give 10. RLE: the full height.
    done = h.biCompression != BI_RGB ? height
                                     : static_cast<int>(std::min<LONG>(static_cast<LONG>(cLines),
                                                                       height - static_cast<LONG>(start)));
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  EngUnlockSurface(so);
  return done;
}

ZWINAPI int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                              UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  Target t;
  // The target is held from here on and released on every exit.
  if (!Acquire(hdc, &t)) return 0;
  size_t count = 0, stride = 0;
  std::vector<ULONG> colours;
  DibPixels p;
  if (!lpbmi || !lpvBits || !CheckDibHeader(lpbmi->bmiHeader, &count, &stride) ||
      !ColoursOf(lpbmi, ColorUse, hdc, &colours) || w > static_cast<DWORD>(kMaxDibSide) ||
      h > static_cast<DWORD>(kMaxDibSide) || cLines > static_cast<UINT>(kMaxDibSide) ||
      !DecodeDibRows(lpbmi->bmiHeader, colours, static_cast<const BYTE*>(lpvBits),
                     BitsSize(lpbmi->bmiHeader, stride, cLines), static_cast<LONG>(StartScan),
                     static_cast<LONG>(cLines), &p)) {
    Release(&t);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (t.so) {
    // ySrc counts from the bottom of a bottom-up DIB.
    LONG top = lpbmi->bmiHeader.biHeight < 0 ? ySrc : p.height - ySrc - static_cast<LONG>(h);
    for (LONG dy = 0; dy < static_cast<LONG>(h); ++dy) {
      LONG sy = top + dy;
      if (sy < 0 || sy >= p.height) continue;
      for (LONG dx = 0; dx < static_cast<LONG>(w); ++dx) {
        LONG sx = xSrc + dx;
        if (sx < 0 || sx >= p.width) continue;
        size_t at = static_cast<size_t>(sy) * static_cast<size_t>(p.width) + static_cast<size_t>(sx);
        if (!p.set[at]) continue;
        LONG x = xDest + dx + t.offset.x, y = yDest + dy + t.offset.y;
        // Pixels go one by one through FillPixels, so the DC's clip holds, and unset pixels are
        // skipped.
        FillPixels(t, RECT{x, y, x + 1, y + 1}, p.pixels[at]);
      }
    }
  }
  Release(&t);
  // RLE answers the image height; otherwise cLines is answered as given.
  return static_cast<int>(lpbmi->bmiHeader.biCompression != BI_RGB ? static_cast<UINT>(p.height) : cLines);
}

ZWINAPI int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage) {
  if (!hdc || !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SURFOBJ* so = LockBitmap(hbm);
  if (!so) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  LONG width = so->sizlBitmap.cx, height = so->sizlBitmap.cy;
  // With no buffer the header is filled from the bitmap's size, with 32 bits when none was asked
  // for.
  if (!lpvBits) {
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    if (h.biBitCount == 0) h.biBitCount = 32;
    h.biCompression = BI_RGB;
  }
  WORD bits = h.biBitCount;
  // 16 bits and compression are not offered when reading bits out.
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || h.biCompression != BI_RGB ||
      h.biWidth <= 0 || h.biHeight == 0) {
    EngUnlockSurface(so);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t stride = ((static_cast<size_t>(h.biWidth) * bits + 31) / 32) * 4;
  std::vector<ULONG> table = bits <= 8 ? StandardColours(bits) : std::vector<ULONG>{};
  auto* quads = reinterpret_cast<BYTE*>(lpbmi) + h.biSize;
  // For 8 bits or fewer a standard table is written after the header, so lpbmi needs room for 2,
  // 16 or 256 quads.
  for (size_t i = 0; i < table.size(); ++i) {
    quads[4 * i] = static_cast<BYTE>(table[i]);
    quads[4 * i + 1] = static_cast<BYTE>(table[i] >> 8);
    quads[4 * i + 2] = static_cast<BYTE>(table[i] >> 16);
    quads[4 * i + 3] = 0;
  }
  if (!lpvBits) {
    // The size query answers 1 after setting biSizeImage for the bitmap's full height.
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
    h.biClrUsed = 0;
    EngUnlockSurface(so);
    return 1;
  }
  LONG dibHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  int copied = 0;
  // Scans map to bitmap rows through the header's orientation. Rows below the bitmap are zeroed
  // but still counted.
  for (UINT k = 0; k < cLines && start + k < static_cast<UINT>(dibHeight); ++k) {
    LONG y = RowOf(h, dibHeight, static_cast<LONG>(start + k));
    BYTE* out = static_cast<BYTE*>(lpvBits) + stride * k;
    std::memset(out, 0, stride);
    if (y >= height) continue;
    const ULONG* row = Row(so, y);
    for (LONG x = 0; x < std::min(width, h.biWidth); ++x) {
      ULONG v = row[x] & 0xFFFFFFu;
      switch (bits) {
        // Each pixel goes to its nearest standard entry, packed with the first pixel in the high
        // bits.
        case 1: out[x / 8] |= static_cast<BYTE>(Nearest(table, v) << (7 - x % 8)); break;
        case 4: out[x / 2] |= static_cast<BYTE>(Nearest(table, v) << (x % 2 ? 0 : 4)); break;
        case 8: out[x] = static_cast<BYTE>(Nearest(table, v)); break;
        case 24:
          out[x * 3] = static_cast<BYTE>(v), out[x * 3 + 1] = static_cast<BYTE>(v >> 8);
          out[x * 3 + 2] = static_cast<BYTE>(v >> 16);
          break;
        // 32-bit output keeps the top byte 0.
        default: std::memcpy(out + x * 4, &v, 4); break;
      }
    }
    ++copied;
  }
  EngUnlockSurface(so);
  return copied;
}

ZWINAPI HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  // 1 to 256 entries; the peFlags byte of each entry is dropped.
  if (!plpal || plpal->palNumEntries == 0 || plpal->palNumEntries > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<COLORREF> entries;
  for (WORD i = 0; i < plpal->palNumEntries; ++i) {
    const PALETTEENTRY& e = plpal->palPalEntry[i];
    entries.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
  }
  return AddUserPalette(entries);
}

ZWINAPI HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc || ReadUserObject(hPal).kind != UserKind::kPalette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The default palette is stored as null but reported by its handle; the background flag is
  // ignored.
  HGDIOBJ previous = dc->palette ? dc->palette : DefaultPalette();
  dc->palette = hPal == DefaultPalette() ? nullptr : hPal;
  return reinterpret_cast<HPALETTE>(previous);
}

ZWINAPI UINT RealizePalette(HDC hdc) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  // Answers 0 on a non-palette display or with the default palette selected, else the entry count.
  if (!PaletteDisplay() || !dc->palette) return 0;
  return static_cast<UINT>(ReadUserObject(dc->palette).palette.size());
}

ZWINAPI UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
  UserRecord r = ReadUserObject(hpal);
  if (r.kind != UserKind::kPalette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the entry count. Otherwise entries are copied from iStart while both
  // cEntries and the palette last, so a start past the end copies 0.
  if (!pPalEntries) return static_cast<UINT>(r.palette.size());
  UINT n = 0;
  for (; n < cEntries && iStart + n < r.palette.size(); ++n) {
    COLORREF c = r.palette[iStart + n];
    pPalEntries[n] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
  }
  return n;
}

namespace zwin::test {

// Entry count of the DC's palette, or the default one when none is selected; 0 for an unknown DC.
unsigned SelectedPaletteSize(HDC hdc) {
  DeviceContext* dc = hdc ? FindDc(hdc) : nullptr;
  if (!dc) return 0;
  return static_cast<unsigned>(ReadUserObject(dc->palette ? dc->palette : DefaultPalette()).palette.size());
}

}  // namespace zwin::test
