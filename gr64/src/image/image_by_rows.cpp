// The fallback image encoder: a head, then one reservation per row.
#include <cstring>

#include "image/image_paths.h"
#include "records/job_format.h"

BYTE* GrImageRecordByRows(GrStream* stream, LONG x, LONG y, LONG width, LONG height, LONG sourceX, LONG sourceY,
                          LONG sourceWidth, LONG sourceHeight, DWORD flags, const BYTE* bits, const BYTE* palette,
                          BOOL bottomUp) {
  // Only the source size and the pointers are checked. The destination width and height go into
  // the head unchecked, even when they are zero or negative.
  if (stream == nullptr || bits == nullptr || sourceWidth <= 0 || sourceHeight <= 0) return nullptr;
  // Masking with 0x7F keeps GR_IMAGE_FLAG_BITBLT (0x80) and the upper flag bytes out of the kind.
  // Kinds 0, 1 and 2 give 1, 4 and 8 bits; any other kind is treated as 24-bit.
  DWORD kind = flags & 0x7F;
  DWORD bitsPerPixel = kind == 0 ? 1 : kind == 1 ? 4 : kind == 2 ? 8 : 24;
  DWORD paletteBytes = 0;
  // The palette holds 2, 16 or 256 entries of 3 bytes each. A 24-bit kind carries none, even when
  // a palette is passed.
  if (palette != nullptr) paletteBytes = kind == 0 ? 6 : kind == 1 ? 48 : kind == 2 ? 768 : 0;
  // With a 1-bit palette, the first two bytes of bits are written into the head after the palette.
  // Every row piece below is then shifted by those two bytes.
  DWORD leadBytes = (kind == 0 && paletteBytes != 0) ? 2 : 0;
  // Rows are padded to whole 32-bit words. For example, 100 pixels at 4 bits give (400 + 31) / 32
  // * 4 = 52 bytes.
  ULONGLONG rowBytes = (static_cast<ULONGLONG>(sourceWidth) * bitsPerPixel + 31) / 32 * 4;
  ULONGLONG length = (paletteBytes + rowBytes * static_cast<ULONGLONG>(sourceHeight) + 59) & ~3ull;
  if (length > GR_RESERVE_MAX_BYTES) return nullptr;
  // bits points at the first row to send. With bottomUp, each later row lies rowBytes lower in
  // memory.
  ptrdiff_t step = bottomUp ? -static_cast<ptrdiff_t>(rowBytes) : static_cast<ptrdiff_t>(rowBytes);

  // rowBytes is a multiple of 4, so length above always equals headBytes plus sourceHeight pieces
  // of rowBytes. For example, palette 48 and 10 rows of 52 give 624 = 104 + 520.
  DWORD headBytes = (paletteBytes + 59) & ~3u;
  GrStreamMark mark;
  // The mark lets a failed row reservation below take back this head together with the pieces
  // already reserved.
  BYTE* record = GrReserveMarked(stream, headBytes, &mark);
  if (record == nullptr) return nullptr;
  ImageRecord head = {};
  head.opcode = GR_OP_IMAGE;
  head.format16 = static_cast<BYTE>(flags >> 16);
  head.format0 = static_cast<BYTE>(flags);
  if (paletteBytes == 0) head.format0 |= GR_IMAGE_NO_PALETTE;
  head.format8 = static_cast<BYTE>(flags >> 8);
  head.length = static_cast<DWORD>(length);
  // Adding as DWORD makes an overflowing right or bottom wrap around instead of overflowing a
  // signed LONG.
  head.bounds = {x, y, static_cast<LONG>(static_cast<DWORD>(x) + static_cast<DWORD>(width)),
                 static_cast<LONG>(static_cast<DWORD>(y) + static_cast<DWORD>(height))};
  head.sourceX = sourceX;
  head.sourceY = sourceY;
  head.pixelsPerRow = sourceWidth;
  head.rows = sourceHeight;
  head.x = x;
  head.y = y;
  head.width = width;
  head.height = height;
  // Zeroes the padding between the end of the head (plus palette and lead bytes) and headBytes.
  std::memset(record, 0, headBytes);
  std::memcpy(record, &head, sizeof(head));
  if (paletteBytes != 0) std::memcpy(record + sizeof(head), palette, paletteBytes);
  if (leadBytes != 0) std::memcpy(record + sizeof(head) + paletteBytes, bits, leadBytes);

  for (LONG row = 0; row < sourceHeight; row++) {
    BYTE* piece = GrReserveCommand(stream, static_cast<DWORD>(rowBytes));
    if (piece == nullptr) {
      // Never leave a head that claims rows which do not follow.
      GrRollbackStream(stream, &mark);
      return nullptr;
    }
    const BYTE* source = bits + row * step;
    if (leadBytes == 0) {
      std::memcpy(piece, source, static_cast<SIZE_T>(rowBytes));
      continue;
    }
    // Shifted by the two lead bytes the head took.
    std::memcpy(piece, source + leadBytes, static_cast<SIZE_T>(rowBytes) - leadBytes);
    BYTE* tail = piece + rowBytes - leadBytes;
    if (row + 1 < sourceHeight) {
      std::memcpy(tail, source + step, leadBytes);
    } else {
      std::memset(tail, 0, leadBytes);
    }
  }
  // The head is returned, not the last row piece.
  return record;
}
