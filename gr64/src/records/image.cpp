// Image records: the head with the palette, then the rows, either in one
// reservation or as a head and pieces of at most 1 MiB of rows.
#include <cstring>

#include "pdev.h"
#include "records/encoders.h"

namespace {

constexpr DWORD kPieceBytes = 0x100000;  // largest piece of rows

struct ImagePlan {
  const BYTE* bits;       // first row to send
  ptrdiff_t step;         // from one source row to the next
  SIZE_T sourceRowBytes;
  SIZE_T rowBytes;        // of the rows as sent
  LONG pixelsPerRow;
  LONG rows;
  bool grey;              // 24-bit rows sent as 8-bit grey
  const BYTE* palette;
  DWORD paletteBytes;     // as sent
  ULONGLONG dataBytes;    // rows * rowBytes
  DWORD length;           // record length
  ImageRecord head;
};

DWORD BitsPerPixel(DWORD format) {
  switch (format & 0xF) {
    case GR_IMAGE_1BPP: return 1;
    case GR_IMAGE_4BPP: return 4;
    case GR_IMAGE_8BPP: return 8;
    default: return 24;
  }
}

DWORD PaletteBytes(DWORD format) {
  switch (format & 0xF) {
    case GR_IMAGE_1BPP: return 6;
    case GR_IMAGE_4BPP: return 48;
    case GR_IMAGE_8BPP: return 768;
    default: return 0;
  }
}

ULONGLONG RowBytes(LONG pixelsPerRow, DWORD bitsPerPixel) {
  return (static_cast<ULONGLONG>(pixelsPerRow) * bitsPerPixel + 31) / 32 * 4;
}

bool PlanImage(GrStream* stream, LONG x, LONG y, LONG width, LONG height, LONG sourceX,
               LONG sourceY, LONG pixelsPerRow, LONG rows, DWORD format, const BYTE* bits,
               const BYTE* palette, BOOL bottomUp, bool allowGrey, ImagePlan* plan) {
  if (stream == nullptr || stream->device == nullptr || stream->tail == nullptr ||
      bits == nullptr || pixelsPerRow <= 0 || rows <= 0) {
    return false;
  }
  const GrPdev* device = stream->device;
  ULONGLONG sourceRowBytes = RowBytes(pixelsPerRow, BitsPerPixel(format));
  plan->grey = allowGrey && format == 4 && (device->machineTypeColor == 0 || device->color == 1);
  ULONGLONG rowBytes = plan->grey ? RowBytes(pixelsPerRow, 8) : sourceRowBytes;
  plan->paletteBytes = (palette != nullptr && !plan->grey) ? PaletteBytes(format) : 0;
  plan->palette = plan->paletteBytes != 0 ? palette : nullptr;
  plan->dataBytes = rowBytes * static_cast<ULONGLONG>(rows);
  ULONGLONG length = (sizeof(ImageRecord) + plan->paletteBytes + plan->dataBytes + 3) & ~3ull;
  if (rowBytes == 0 || length > GR_RESERVE_MAX_BYTES) return false;
  plan->sourceRowBytes = static_cast<SIZE_T>(sourceRowBytes);
  plan->rowBytes = static_cast<SIZE_T>(rowBytes);
  plan->step = bottomUp ? -static_cast<ptrdiff_t>(sourceRowBytes)
                        : static_cast<ptrdiff_t>(sourceRowBytes);
  plan->bits = bits;
  plan->pixelsPerRow = pixelsPerRow;
  plan->rows = rows;
  plan->length = static_cast<DWORD>(length);

  ImageRecord& head = plan->head;
  head = {};
  head.opcode = GR_OP_IMAGE;
  head.format16 = static_cast<BYTE>(format >> 16);
  BYTE format0 = static_cast<BYTE>(format);
  if (plan->grey) format0 = static_cast<BYTE>((format0 & 0xF0) | GR_IMAGE_GREY | GR_IMAGE_8BPP);
  if (plan->paletteBytes == 0) format0 |= GR_IMAGE_NO_PALETTE;
  head.format0 = format0;
  head.format8 = static_cast<BYTE>(format >> 8);
  if (device->rasterMode != 0) head.format8 |= GR_IMAGE_RASTER;
  head.length = plan->length;
  // Right and bottom wrap like the 32-bit fields they go into.
  head.bounds = {x, y, static_cast<LONG>(static_cast<DWORD>(x) + static_cast<DWORD>(width)),
                 static_cast<LONG>(static_cast<DWORD>(y) + static_cast<DWORD>(height))};
  head.sourceX = sourceX;
  head.sourceY = sourceY;
  head.pixelsPerRow = pixelsPerRow;
  head.rows = rows;
  head.x = x;
  head.y = y;
  head.width = width;
  head.height = height;
  return true;
}

// Writes bytes [start, start + count) of the row data as sent; bytes past
// the last row are zero.
void FillData(const ImagePlan* plan, BYTE* dest, ULONGLONG start, SIZE_T count) {
  while (count > 0) {
    ULONGLONG row = start / plan->rowBytes;
    SIZE_T column = static_cast<SIZE_T>(start % plan->rowBytes);
    SIZE_T n = plan->rowBytes - column;
    if (n > count) n = count;
    if (row >= static_cast<ULONGLONG>(plan->rows)) {
      std::memset(dest, 0, count);
      return;
    }
    const BYTE* source = plan->bits + static_cast<ptrdiff_t>(row) * plan->step;
    if (plan->grey) {
      for (SIZE_T i = 0; i < n; i++) {
        SIZE_T pixel = column + i;
        if (pixel < static_cast<SIZE_T>(plan->pixelsPerRow)) {
          const BYTE* bgr = source + 3 * pixel;
          dest[i] = static_cast<BYTE>((306u * bgr[2] + 601u * bgr[1] + 117u * bgr[0]) >> 10);
        } else {
          dest[i] = 0;
        }
      }
    } else {
      std::memcpy(dest, source + column, n);
    }
    dest += n;
    start += n;
    count -= n;
  }
}

// Head and palette; the rest of the reservation is row data from byte 0 on.
void FillRecord(const ImagePlan* plan, BYTE* record, DWORD reserved) {
  std::memcpy(record, &plan->head, sizeof(ImageRecord));
  DWORD at = sizeof(ImageRecord);
  if (plan->paletteBytes != 0) {
    std::memcpy(record + at, plan->palette, plan->paletteBytes);
    at += plan->paletteBytes;
  }
  FillData(plan, record + at, 0, reserved - at);
}

}  // namespace

BYTE* GrEmitImageRecord(GrStream* stream, LONG x, LONG y, LONG width, LONG height, LONG sourceX,
                        LONG sourceY, LONG pixelsPerRow, LONG rows, DWORD format,
                        const BYTE* bits, const BYTE* palette, BOOL bottomUp) {
  ImagePlan plan;
  if (!PlanImage(stream, x, y, width, height, sourceX, sourceY, pixelsPerRow, rows, format, bits,
                 palette, bottomUp, false, &plan)) {
    return nullptr;
  }
  BYTE* record = GrReserveCommand(stream, plan.length);
  if (record != nullptr) FillRecord(&plan, record, plan.length);
  return record;
}

BYTE* GrImageCommand(GrStream* stream, LONG x, LONG y, LONG width, LONG height, LONG sourceX,
                     LONG sourceY, LONG pixelsPerRow, LONG rows, DWORD format, const BYTE* bits,
                     const BYTE* palette, BOOL bottomUp) {
  if (stream == nullptr || stream->device == nullptr) return nullptr;
  const GrPdev* device = stream->device;
  if (device->printMethod == 5 || device->apiUse != 0 || device->devmodeBlock != 0 ||
      device->printMethod7 != 0) {
    return GrEmitImageRecord(stream, x, y, width, height, sourceX, sourceY, pixelsPerRow, rows,
                             format, bits, palette, bottomUp);
  }
  ImagePlan plan;
  if (!PlanImage(stream, x, y, width, height, sourceX, sourceY, pixelsPerRow, rows, format, bits,
                 palette, bottomUp, true, &plan)) {
    return nullptr;
  }
  // The head takes the data bytes up to its 4-byte end (two bytes behind a
  // 1-bit palette); each piece is then shifted by as much, and the record
  // ends in that many zero bytes.
  DWORD headBytes = (sizeof(ImageRecord) + plan.paletteBytes + 3) & ~3u;
  // Marked at the head: a flush made by the head's own reservation wrote
  // only what came before it.
  GrStreamMark mark;
  BYTE* record = GrReserveMarked(stream, headBytes, &mark);
  if (record == nullptr) return nullptr;
  FillRecord(&plan, record, headBytes);

  ULONGLONG offset = headBytes - sizeof(ImageRecord) - plan.paletteBytes;
  LONG rowsPerPiece = plan.rowBytes <= kPieceBytes
                          ? static_cast<LONG>(kPieceBytes / plan.rowBytes)
                          : 1;
  for (LONG done = 0; done < plan.rows;) {
    LONG n = plan.rows - done < rowsPerPiece ? plan.rows - done : rowsPerPiece;
    DWORD pieceBytes = static_cast<DWORD>(plan.rowBytes * static_cast<SIZE_T>(n));
    BYTE* piece = GrReserveCommand(stream, pieceBytes);
    if (piece == nullptr) {
      // Never leave a head that claims rows which do not follow. Taken
      // back, the caller can still send the image row by row; once the head
      // was written out, the job is failed instead.
      GrRollbackStream(stream, &mark);
      return nullptr;
    }
    FillData(&plan, piece, offset, pieceBytes);
    offset += pieceBytes;
    done += n;
  }
  return record;
}
