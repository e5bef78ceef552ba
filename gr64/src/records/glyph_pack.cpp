#include "records/glyph_pack.h"

namespace {

struct Packer {
  BYTE* buffer;
  DWORD size;
  DWORD used;
  bool full;

  void Put(BYTE value) {
    // A byte at or past the buffer size ends the packing, and so does one
    // that would make the length overflow its 16 bits.
    if (used >= size || used >= 0xFFFF) {
      full = true;
      return;
    }
    buffer[used++] = value;
  }
  // The part of a count beyond its head field: 255s, then the rest.
  void PutExtension(DWORD value) {
    while (value >= 255) {
      Put(255);
      value -= 255;
    }
    Put(static_cast<BYTE>(value));
  }
};

}  // namespace

LONG GrPackGlyphRle(const BYTE* data, DWORD dataLength, BYTE* buffer, DWORD bufferSize) {
  if ((data == nullptr && dataLength != 0) || (buffer == nullptr && bufferSize != 0)) return -1;
  Packer out = {buffer, bufferSize, 0, false};
  DWORD at = 0;
  while (at < dataLength && !out.full) {
    DWORD zeros = 0;
    while (at + zeros < dataLength && data[at + zeros] == 0) zeros++;
    if (at + zeros == dataLength) break;  // trailing zeros are implied
    at += zeros;
    BYTE b = data[at];
    DWORD equal = 0;
    while (at + 1 + equal < dataLength && data[at + 1 + equal] == b) equal++;

    bool repeat = equal >= 2;
    DWORD count;
    if (repeat) {
      count = equal + 1;
    } else {
      // A literal stops at a zero byte, at the end of the input, before a
      // row of four equal bytes, or before three equal bytes that a zero
      // follows: those go better as a repeat run.
      DWORD k = at;
      DWORD end = at;
      while (true) {
        if (k == dataLength) {
          end = k;
          break;
        }
        if (k >= at + 3 && data[k - 1] == data[k - 2] && data[k - 2] == data[k - 3]) {
          if (data[k] == data[k - 1] || data[k] == 0) {
            end = k - 3;
            break;
          }
        }
        if (data[k] == 0) {
          end = k;
          break;
        }
        k++;
      }
      count = end - at;
    }

    DWORD v = repeat ? count - 2 : count - 1;
    BYTE head = static_cast<BYTE>((repeat ? 0x80 : 0) | ((zeros < 15 ? zeros : 15) << 3) |
                                  (v < 7 ? v : 7));
    out.Put(head);
    if (zeros >= 15) out.PutExtension(zeros - 15);
    if (v >= 7) out.PutExtension(v - 7);
    if (repeat) {
      out.Put(b);
    } else {
      for (DWORD i = 0; i < count; i++) out.Put(data[at + i]);
    }
    at += count;
  }
  if (out.full) return -1;
  return static_cast<LONG>(out.used);
}

DWORD GrPackGlyph(const BYTE* bitmap, BYTE* buffer, DWORD bufferSize, DWORD rows, DWORD rowBytes) {
  ULONGLONG size = static_cast<ULONGLONG>(rows) * rowBytes;
  if (size > 0xFFFFFFFFull) return 0;
  LONG packed = GrPackGlyphRle(bitmap, static_cast<DWORD>(size), buffer, bufferSize);
  return packed < 0 ? 0 : static_cast<DWORD>(packed);
}
