/*
 * Reads, writes, fills and copies rows of an engine bitmap described by Bits, which BitsOf fills
 * from a SURFOBJ after checking the format and the row pitch. Each row call starts at RowPtr,
 * which steps delta bytes per row from scan0, so a negative delta works as well. Pixels are then
 * packed or unpacked by bits per pixel: 1-bit pixels most significant bit first, 4-bit pixels high
 * nibble first, and wider pixels little-endian. FillRow and CopyRow fall back on WriteRow and
 * ReadRow where there is no byte-wide shortcut. No call checks bounds.
 */
#include "gdi/pixels.h"

#include <cstring>

namespace zwin_gdi {

// Any other format gives 0, which BitsOf rejects.
ULONG FormatBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

ULONGLONG RowBytes(ULONG format, LONG width) {
  // The product is taken in 64 bits. For example, 10 pixels at 4 bits per pixel is (40+7)/8 = 5
  // bytes, and 9 pixels at 1 bit per pixel is 2 bytes.
  return (static_cast<ULONGLONG>(width) * FormatBits(format) + 7) / 8;
}

bool BitsOf(const SURFOBJ* so, Bits* bits) {
  // A device surface has no bits this code can touch.
  if (!so || !so->pvScan0 || so->iType == STYPE_DEVICE) return false;
  ULONG bpp = FormatBits(so->iBitmapFormat);
  if (!bpp || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0) return false;
  ULONGLONG need = RowBytes(so->iBitmapFormat, so->sizlBitmap.cx);
  LONG delta = so->lDelta;
  // The magnitude is taken in 64 bits so that negating the most negative LONG cannot overflow. For
  // example, 3 pixels at 24 bits per pixel need 9 bytes, so a delta of -9 or 12 passes and 8
  // fails.
  ULONGLONG mag = delta < 0 ? -static_cast<LONGLONG>(delta) : delta;
  if (mag < need) return false;
  bits->scan0 = static_cast<BYTE*>(so->pvScan0);
  bits->delta = delta;
  bits->cx = so->sizlBitmap.cx;
  bits->cy = so->sizlBitmap.cy;
  bits->format = so->iBitmapFormat;
  bits->bpp = bpp;
  // 32 bits per pixel is handled apart because 1u << 32 is undefined.
  bits->valueMask = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
  return true;
}

namespace {

// The 64-bit multiply keeps y times delta from overflowing a LONG.
inline BYTE* RowPtr(const Bits& b, LONG y) { return b.scan0 + static_cast<LONGLONG>(y) * b.delta; }

}  // namespace

void ReadRow(const Bits& b, LONG x, LONG y, LONG n, ULONG* out) {
  const BYTE* row = RowPtr(b, y);
  switch (b.bpp) {
    case 1: {
      LONG i = 0;
      // Pixels are read singly up to a byte boundary, then a whole byte at a time, then singly for
      // the tail. For example, x=5 and n=12 read pixels 5 to 7 singly, 8 to 15 from one byte, and
      // 16 singly.
      for (; i < n && ((x + i) & 7); ++i) out[i] = (row[(x + i) >> 3] >> (7 - ((x + i) & 7))) & 1u;
      for (; i + 8 <= n; i += 8) {
        ULONG v = row[(x + i) >> 3];
        for (int k = 0; k < 8; ++k) out[i + k] = (v >> (7 - k)) & 1u;
      }
      for (; i < n; ++i) out[i] = (row[(x + i) >> 3] >> (7 - ((x + i) & 7))) & 1u;
      break;
    }
    case 4:
      for (LONG i = 0; i < n; ++i) {
        LONG px = x + i;
        BYTE v = row[px >> 1];
        // An odd pixel is the low nibble of its byte.
        out[i] = (px & 1) ? (v & 0x0Fu) : (v >> 4);
      }
      break;
    case 8:
      for (LONG i = 0; i < n; ++i) out[i] = row[x + i];
      break;
    case 16: {
      const BYTE* p = row + static_cast<LONGLONG>(x) * 2;
      for (LONG i = 0; i < n; ++i, p += 2) out[i] = static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8);
      break;
    }
    case 24: {
      const BYTE* p = row + static_cast<LONGLONG>(x) * 3;
      for (LONG i = 0; i < n; ++i, p += 3)
        out[i] = static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8) | (static_cast<ULONG>(p[2]) << 16);
      break;
    }
    case 32:
      // This is a raw byte copy; it matches the order of the other cases on a little-endian host.
      std::memcpy(out, row + static_cast<LONGLONG>(x) * 4, static_cast<size_t>(n) * 4);
      break;
  }
}

void WriteRow(const Bits& b, LONG x, LONG y, LONG n, const ULONG* in) {
  BYTE* row = RowPtr(b, y);
  switch (b.bpp) {
    case 1: {
      // The lambda sets or clears one bit and keeps its neighbours in the byte.
      auto one = [row](LONG px, ULONG v) {
        BYTE bit = static_cast<BYTE>(0x80u >> (px & 7));
        if (v & 1u)
          row[px >> 3] |= bit;
        else
          row[px >> 3] &= static_cast<BYTE>(~bit);
      };
      LONG i = 0;
      for (; i < n && ((x + i) & 7); ++i) one(x + i, in[i]);
      for (; i + 8 <= n; i += 8) {
        ULONG v = 0;
        for (int k = 0; k < 8; ++k) v = (v << 1) | (in[i + k] & 1u);
        // The whole byte is overwritten, with the first of the eight pixels in bit 7. For example,
        // inputs 1,0,0,0,0,0,0,1 give 0x81.
        row[(x + i) >> 3] = static_cast<BYTE>(v);
      }
      for (; i < n; ++i) one(x + i, in[i]);
      break;
    }
    case 4:
      for (LONG i = 0; i < n; ++i) {
        LONG px = x + i;
        BYTE& v = row[px >> 1];
        // The other pixel's nibble is kept.
        if (px & 1)
          v = static_cast<BYTE>((v & 0xF0u) | (in[i] & 0x0Fu));
        else
          v = static_cast<BYTE>((v & 0x0Fu) | ((in[i] & 0x0Fu) << 4));
      }
      break;
    case 8:
      for (LONG i = 0; i < n; ++i) row[x + i] = static_cast<BYTE>(in[i]);
      break;
    case 16: {
      BYTE* p = row + static_cast<LONGLONG>(x) * 2;
      for (LONG i = 0; i < n; ++i, p += 2) {
        p[0] = static_cast<BYTE>(in[i]);
        p[1] = static_cast<BYTE>(in[i] >> 8);
      }
      break;
    }
    case 24: {
      BYTE* p = row + static_cast<LONGLONG>(x) * 3;
      for (LONG i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<BYTE>(in[i]);
        p[1] = static_cast<BYTE>(in[i] >> 8);
        p[2] = static_cast<BYTE>(in[i] >> 16);
      }
      break;
    }
    case 32:
      std::memcpy(row + static_cast<LONGLONG>(x) * 4, in, static_cast<size_t>(n) * 4);
      break;
  }
}

void FillRow(const Bits& b, LONG x, LONG y, LONG n, ULONG value) {
  if (n <= 0) return;
  BYTE* row = RowPtr(b, y);
  switch (b.bpp) {
    case 1: {
      BYTE fill = (value & 1u) ? 0xFF : 0x00;
      LONG i = x, end = x + n;
      for (; i < end && (i & 7); ++i) {
        BYTE bit = static_cast<BYTE>(0x80u >> (i & 7));
        row[i >> 3] = fill ? (row[i >> 3] | bit) : (row[i >> 3] & static_cast<BYTE>(~bit));
      }
      // For example, x=3 and n=20 set pixels 3 to 7 singly, then one byte for pixels 8 to 15 with
      // memset, then pixels 16 to 22 singly.
      LONG whole = (end - i) >> 3;
      if (whole > 0) {
        std::memset(row + (i >> 3), fill, static_cast<size_t>(whole));
        i += whole * 8;
      }
      for (; i < end; ++i) {
        BYTE bit = static_cast<BYTE>(0x80u >> (i & 7));
        row[i >> 3] = fill ? (row[i >> 3] | bit) : (row[i >> 3] & static_cast<BYTE>(~bit));
      }
      break;
    }
    case 8:
      std::memset(row + x, static_cast<int>(value & 0xFFu), static_cast<size_t>(n));
      break;
    case 24: {
      BYTE c0 = static_cast<BYTE>(value), c1 = static_cast<BYTE>(value >> 8), c2 = static_cast<BYTE>(value >> 16);
      BYTE* p = row + static_cast<LONGLONG>(x) * 3;
      // A grey value, with all three bytes equal, takes a single memset.
      if (c0 == c1 && c1 == c2) {
        std::memset(p, c0, static_cast<size_t>(n) * 3);
        break;
      }
      for (LONG i = 0; i < n; ++i, p += 3) {
        p[0] = c0;
        p[1] = c1;
        p[2] = c2;
      }
      break;
    }
    default: {
      // 4, 16 and 32 bits: one value repeated.
      ULONG buf[64];
      for (LONG i = 0; i < 64; ++i) buf[i] = value;
      // WriteRow is fed 64 pixels at a time. For example, n=150 goes as 64, 64 and 22.
      for (LONG done = 0; done < n;) {
        LONG k = n - done < 64 ? n - done : 64;
        WriteRow(b, x + done, y, k, buf);
        done += k;
      }
      break;
    }
  }
}

void CopyRow(const Bits& dst, LONG dx, LONG dy, const Bits& src, LONG sx, LONG sy, LONG n) {
  if (n <= 0) return;
  // Only dst.bpp is read, which is why the two bitmaps must share a format. For byte-sized pixels
  // memmove copies the row, so an overlapping source and destination in one bitmap still works.
  if (dst.bpp >= 8) {
    size_t bpp = dst.bpp / 8;
    std::memmove(RowPtr(dst, dy) + static_cast<LONGLONG>(dx) * bpp, RowPtr(src, sy) + static_cast<LONGLONG>(sx) * bpp,
                 static_cast<size_t>(n) * bpp);
    return;
  }
  // Pixels smaller than a byte may sit at different bit offsets in the two rows, so they are
  // unpacked and repacked 256 at a time.
  ULONG buf[256];
  for (LONG done = 0; done < n;) {
    LONG k = n - done < 256 ? n - done : 256;
    ReadRow(src, sx + done, sy, k, buf);
    WriteRow(dst, dx + done, dy, k, buf);
    done += k;
  }
}

}  // namespace zwin_gdi
