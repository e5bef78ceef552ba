// An image written from its source one row at a time, for when no
// temporary bitmap of the whole image can be had: 8- and 24-bit rows are
// copied, 32-bit rows converted by the engine through a one-row bitmap.
// Large or doubly shrunk 32-bit images are halved.
#include <cstring>

#include "image/image_paths.h"
#include "records/job_format.h"
#include "zwin/gdi/engine.h"

namespace {

LONG Abs(LONG v) { return v < 0 ? -v : v; }

// The image is lost: the record is taken back (or the job failed when its
// head already went out) and the job cannot print as drawn.
BOOL Lost(GrPdev* device, const GrStreamMark* mark) {
  // Returns FALSE so that every failure path can end with return Lost(...).
  GrRollbackStream(&device->stream, mark);
  device->flags |= GR_PDEV_WRITE_FAILED;
  return FALSE;
}

}  // namespace

BOOL GrImageFromSource(GrPdev* device, XLATEOBJ* translation, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                       RECTL* dest, RECTL* sourceRect) {
  if (device == nullptr || source == nullptr || dest == nullptr || sourceRect == nullptr ||
      source->pvScan0 == nullptr) {
    return FALSE;
  }
  ULONG format = source->iBitmapFormat;
  // Only 8-, 24- and 32-bit sources are handled. Any other format fails before anything is
  // reserved.
  ULONG inBytes = format == BMF_8BPP ? 1 : format == BMF_24BPP ? 3 : format == BMF_32BPP ? 4 : 0;
  if (inBytes == 0) return FALSE;
  // 24- and 32-bit sources are both written as 3 bytes per pixel.
  ULONG outBytes = inBytes == 1 ? 1 : 3;
  bool failed = false;
  // Only an 8-bit source gets a palette, of kind 2, which holds 256 entries and so takes 768
  // bytes. A pool failure returns before anything is reserved.
  BYTE* palette = format == BMF_8BPP ? GrImagePalette(device, translation, 2, format, &failed) : nullptr;
  if (failed) return FALSE;
  ULONG paletteBytes = palette != nullptr ? 768 : 0;

  LONG x = dest->left < dest->right ? dest->left : dest->right;
  LONG y = dest->top < dest->bottom ? dest->top : dest->bottom;
  LONG w = Abs(dest->right - dest->left);
  LONG h = Abs(dest->bottom - dest->top);
  LONG sx = sourceRect->left < sourceRect->right ? sourceRect->left : sourceRect->right;
  LONG sy = sourceRect->top < sourceRect->bottom ? sourceRect->top : sourceRect->bottom;
  LONG sw = Abs(sourceRect->right - sourceRect->left);
  LONG sh = Abs(sourceRect->bottom - sourceRect->top);
  // The rows read must lie inside the bitmap.
  if (sx < 0 || sy < 0 || static_cast<LONGLONG>(sx) + sw > Abs(source->sizlBitmap.cx) ||
      static_cast<LONGLONG>(sy) + sh > Abs(source->sizlBitmap.cy) || sw == 0 || sh == 0) {
    // The palette comes from the pool, so every exit taken before it is copied into the head frees
    // it.
    if (palette != nullptr) GrPoolFree(device->pool, palette);
    return FALSE;
  }

  // A 32-bit image is halved when both destination sides are smaller than the source, or when its
  // 24-bit size exceeds the limit. For example, 2000 × 2000 × 3 = 12,000,000 exceeds 0xA00000.
  bool halved = format == BMF_32BPP && ((w < sw && h < sh) ||
                                        static_cast<ULONGLONG>(sw) * static_cast<ULONGLONG>(sh) * 3 >
                                            GR_IMAGE_HALVE_ABOVE);
  // Halving drops an odd last column or row. A source 1 pixel wide gives outWidth 0, so no head is
  // reserved and the image is lost.
  LONG outWidth = halved ? sw / 2 : sw;
  LONG outRows = halved ? sh / 2 : sh;
  // Output rows are padded to 4 bytes. For example, 5 pixels × 3 bytes = 15, which pads to 16.
  ULONGLONG rowBytes = (static_cast<ULONGLONG>(outWidth) * outBytes + 3) & ~3ull;
  ULONGLONG length = sizeof(ImageRecord) + paletteBytes + rowBytes * static_cast<ULONGLONG>(outRows);

  GrStreamMark mark;
  // The mark is taken before any reservation, so Lost can roll back even when the head itself was
  // never reserved.
  GrMarkStream(&device->stream, &mark);
  BYTE* head = nullptr;
  if (outWidth != 0 && outRows != 0 && length <= GR_RESERVE_MAX_BYTES) {
    head = GrReserveMarked(&device->stream, static_cast<DWORD>(sizeof(ImageRecord) + paletteBytes), &mark);
  }
  if (head == nullptr) {
    if (palette != nullptr) GrPoolFree(device->pool, palette);
    return Lost(device, &mark);
  }
  ImageRecord record = {};
  record.opcode = GR_OP_IMAGE;
  record.format16 = halved ? GR_IMAGE_HALVED : 0;
  // The format byte depends only on the output depth and on whether an 8-bit image carries a
  // palette.
  record.format0 = static_cast<BYTE>(outBytes == 3 ? 0x24 : palette != nullptr ? 0x02 : 0x22);
  record.length = static_cast<DWORD>(length);
  record.bounds = {x, y, static_cast<LONG>(static_cast<DWORD>(x) + static_cast<DWORD>(w)),
                   static_cast<LONG>(static_cast<DWORD>(y) + static_cast<DWORD>(h))};
  record.pixelsPerRow = outWidth;
  record.rows = outRows;
  record.x = x;
  record.y = y;
  record.width = w;
  record.height = h;
  std::memcpy(head, &record, sizeof(record));
  if (palette != nullptr) {
    std::memcpy(head + sizeof(record), palette, paletteBytes);
    // The palette has now been copied into the head, so it is freed here. The later failure paths
    // do not free it again.
    GrPoolFree(device->pool, palette);
  }

  const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
  if (format != BMF_32BPP) {
    for (LONG i = 0; i < outRows; i++) {
      BYTE* piece = GrReserveCommand(&device->stream, static_cast<DWORD>(rowBytes));
      if (piece == nullptr) return Lost(device, &mark);
      // lDelta may be negative for a bottom-up source. The row address is therefore computed with
      // signed arithmetic from scan0.
      const BYTE* line = scan0 + static_cast<ptrdiff_t>(sy + i) * source->lDelta +
                         static_cast<ptrdiff_t>(sx) * static_cast<ptrdiff_t>(inBytes);
      // sw * inBytes never exceeds rowBytes here, because 8- and 24-bit sources are never halved.
      // Zeroing first fills only the padding.
      std::memset(piece, 0, static_cast<SIZE_T>(rowBytes));
      std::memcpy(piece, line, static_cast<SIZE_T>(sw) * inBytes);
    }
    return TRUE;
  }

  // 32 bits: the engine converts one row at a time.
  HBITMAP bitmap = nullptr;
  // One 24-bit bitmap, one row high, is reused for every row. The engine applies the translation
  // and colour adjustment into it.
  SURFOBJ* row = GrCreateTempSurface(device, &bitmap, sw, 1, BMF_24BPP);
  if (row == nullptr) return Lost(device, &mark);
  BOOL result = TRUE;
  RECTL into = {0, 0, sw, 1};
  for (LONG r = 0; r < outRows; r++) {
    // A halved image reads every second source row: output row r comes from source row sy + 2r.
    LONG line = sy + (halved ? 2 * r : r);
    RECTL from = {sx, line, sx + sw, line + 1};
    BYTE* piece = nullptr;
    if (EngStretchBlt(row, source, nullptr, nullptr, translation, adjustment, nullptr, &into, &from, nullptr,
                      COLORONCOLOR)) {
      piece = GrReserveCommand(&device->stream, static_cast<DWORD>(rowBytes));
    }
    // A failed conversion and a failed reservation both lose the whole record, including the rows
    // already written.
    if (piece == nullptr) {
      result = Lost(device, &mark);
      break;
    }
    std::memset(piece, 0, static_cast<SIZE_T>(rowBytes));
    const BYTE* pixels = static_cast<const BYTE*>(row->pvScan0);
    if (!halved) {
      std::memcpy(piece, pixels, 3 * static_cast<SIZE_T>(sw));
    } else {
      // A halved row keeps every second pixel. Output pixel i is copied from byte 6i of the
      // converted row.
      for (LONG i = 0; i < outWidth; i++) std::memcpy(piece + 3 * i, pixels + 6 * i, 3);
    }
  }
  // The one-row bitmap is deleted on both the success path and the failure path.
  GrDeleteTempSurface(row, bitmap);
  return result;
}
