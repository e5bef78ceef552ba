// Bitmaps to image records: the copy path that the band output uses, the
// temporary bitmaps and the image palette.
#include <cstring>

#include "image/image_paths.h"
#include "records/encoders.h"
#include "records/job_format.h"
#include "zwin/gdi/engine.h"

// Turns GDI bitmaps into image records in the device stream. GrCopyBitsImage chooses between three
// paths: sending the whole source bitmap as it is, writing a 24-bpp record straight from the
// source rows with GrImageDirect24, or copying the area into a temporary bitmap first. Formats
// other than 1, 4, 8 and 24 bpp are converted to 24 bpp in that copy. GrImagePalette builds a
// three-byte-per-entry palette from the translation, except when the translation is a plain grey
// ramp. GrSendImage tries the image command and then a row-by-row record, and marks the device's
// write as failed when both fail.
ULONG GrImageKind(ULONG bitmapFormat) {
  switch (bitmapFormat) {
    case BMF_1BPP: return 0;
    case BMF_4BPP: return 1;
    case BMF_8BPP: return 2;
    default: return 4;
  }
}

// Only these formats go into a record without conversion.
bool GrFormatSendable(ULONG bitmapFormat) {
  return bitmapFormat == BMF_1BPP || bitmapFormat == BMF_4BPP || bitmapFormat == BMF_8BPP ||
         bitmapFormat == BMF_24BPP;
}

// Any format that cannot be sent directly, such as 16 or 32 bpp, is converted to 24 bpp.
ULONG GrTempFormat(ULONG bitmapFormat) { return GrFormatSendable(bitmapFormat) ? bitmapFormat : BMF_24BPP; }

// Bytes per row, rounded up to a multiple of four. For example, 4 bpp at width 5 is 20 bits, which
// is 3 bytes, padded to 4; 24 bpp at width 10 is 30 bytes, padded to 32. Unlisted formats count as
// 1 bit, and a negative width counts by its magnitude.
ULONG GrScanBytes(ULONG bitmapFormat, LONG width) {
  ULONG bits;
  switch (bitmapFormat) {
    case BMF_4BPP: bits = 4; break;
    case BMF_8BPP: bits = 8; break;
    case BMF_16BPP: bits = 16; break;
    case BMF_24BPP: bits = 24; break;
    case BMF_32BPP: bits = 32; break;
    default: bits = 1; break;
  }
  ULONGLONG bytes = (static_cast<ULONGLONG>(width < 0 ? -width : width) * bits + 7) / 8;
  return static_cast<ULONG>((bytes + 3) & ~3ull);
}

SURFOBJ* GrCreateTempSurface(GrPdev* device, HBITMAP* bitmap, LONG width, LONG height, ULONG bitmapFormat) {
  *bitmap = nullptr;
  SIZEL size = {width, height};
  // Zero-filled: the padding at the end of each row goes out with the
  // image, and nothing may reach the printer that nobody wrote.
  HBITMAP made = EngCreateBitmap(size, static_cast<LONG>(GrScanBytes(bitmapFormat, width)), bitmapFormat,
                                 BMF_TOPDOWN, nullptr);
  if (made == nullptr) return nullptr;
  HSURF surface = reinterpret_cast<HSURF>(made);
  SURFOBJ* locked = nullptr;
  // A bitmap that cannot be associated or locked is deleted here, so on failure the caller owns
  // nothing.
  if (EngAssociateSurface(surface, device->engineDevice, 0)) locked = EngLockSurface(surface);
  if (locked == nullptr) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  *bitmap = made;
  return locked;
}

// Either argument may be null; the surface is unlocked before the bitmap is deleted.
void GrDeleteTempSurface(SURFOBJ* surface, HBITMAP bitmap) {
  if (surface != nullptr) EngUnlockSurface(surface);
  if (bitmap != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

namespace {

ULONG SourceEntries(ULONG sourceFormat) {
  switch (sourceFormat) {
    case BMF_1BPP: return 2;
    case BMF_4BPP: return 16;
    case BMF_8BPP: return 256;
    default: return 0;
  }
}

// True when the translation maps index i to the grey 255*i/(entries-1) in every channel. For 1 bpp
// that is 0 and 0xFFFFFF; for 4 bpp the step is 17, so index 1 must be 0x111111.
bool GreyRamp(const XLATEOBJ* translation, ULONG sourceFormat) {
  ULONG entries = SourceEntries(sourceFormat);
  if (entries == 0 || translation->cEntries != entries || translation->pulXlate == nullptr) return false;
  for (ULONG i = 0; i < entries; i++) {
    ULONG g = i * 255 / (entries - 1);
    if (translation->pulXlate[i] != ((g << 16) | (g << 8) | g)) return false;
  }
  return true;
}

}  // namespace

// Returns null with failed false when there is no usable translation, for 24 bpp (kind 4), or for
// a grey ramp; the image then goes out without a palette. Only a failed pool allocation sets
// failed. A returned palette must go back through GrPoolFree.
BYTE* GrImagePalette(GrPdev* device, XLATEOBJ* translation, ULONG kind, ULONG sourceFormat, bool* failed) {
  *failed = false;
  if (translation == nullptr || kind > 2 || translation->pulXlate == nullptr || translation->cEntries == 0 ||
      GreyRamp(translation, sourceFormat)) {
    return nullptr;
  }
  // Kind 0, 1 and 2 give 2, 16 and 256 slots, three bytes each; at most that many translation
  // entries are copied.
  ULONG slots = kind == 0 ? 2 : kind == 1 ? 16 : 256;
  auto* palette = static_cast<BYTE*>(GrPoolAlloc(device->pool, slots * 3));
  if (palette == nullptr) {
    *failed = true;
    return nullptr;
  }
  ULONG count = translation->cEntries < slots ? translation->cEntries : slots;
  for (ULONG i = 0; i < count; i++) {
    // The first three bytes of each entry in memory order (PAL_BGR: blue first).
    std::memcpy(palette + 3 * i, &translation->pulXlate[i], 3);
  }
  return palette;
}

BOOL GrSendImage(GrPdev* device, LONG x, LONG y, LONG width, LONG height, LONG sourceX, LONG sourceY,
                 LONG sourceWidth, LONG sourceHeight, DWORD flags, const BYTE* bits, const BYTE* palette,
                 BOOL bottomUp) {
  GrStream* stream = &device->stream;
  // The row-by-row record is tried only when the image command returns null.
  if (GrImageCommand(stream, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, flags, bits, palette,
                     bottomUp) != nullptr ||
      GrImageRecordByRows(stream, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, flags, bits,
                          palette, bottomUp) != nullptr) {
    return TRUE;
  }
  // The image is lost: the job cannot be printed as drawn.
  device->flags |= GR_PDEV_WRITE_FAILED;
  return FALSE;
}

BYTE* GrImageDirect24(GrPdev* device, SURFOBJ* source, POINTL* sourceOrigin, RECTL* dest) {
  // The destination may be given in either order; its size is taken as a magnitude, and the origin
  // is its smaller corner.
  LONG w = dest->right - dest->left;
  LONG h = dest->bottom - dest->top;
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  LONG sx = sourceOrigin != nullptr ? sourceOrigin->x : 0;
  LONG sy = sourceOrigin != nullptr ? sourceOrigin->y : 0;
  // A source area that leaves the bitmap, or an empty one, returns null so the caller falls back
  // to the temporary copy.
  if (w == 0 || h == 0 || sx < 0 || sy < 0 || static_cast<LONGLONG>(sx) + w > source->sizlBitmap.cx ||
      static_cast<LONGLONG>(sy) + h > source->sizlBitmap.cy) {
    return nullptr;
  }
  // Rows are padded to four bytes: width 10 is 30 bytes, rounded to 32. The padding is zeroed by
  // the memset below.
  ULONGLONG rowBytes = (3ull * static_cast<ULONGLONG>(w) + 3) & ~3ull;
  ULONGLONG length = sizeof(ImageRecord) + rowBytes * static_cast<ULONGLONG>(h);
  // Records larger than GR_RESERVE_MAX_BYTES are not reserved, and the caller falls back.
  if (length > GR_RESERVE_MAX_BYTES) return nullptr;
  BYTE* record = GrReserveCommand(&device->stream, static_cast<DWORD>(length));
  if (record == nullptr) return nullptr;
  LONG x = dest->left < dest->right ? dest->left : dest->right;
  LONG y = dest->top < dest->bottom ? dest->top : dest->bottom;
  ImageRecord head = {};
  head.opcode = GR_OP_IMAGE;
  head.format0 = 0x24;
  head.length = static_cast<DWORD>(length);
  // The right and bottom edges are summed as DWORD, so a large coordinate wraps instead of
  // overflowing a signed value.
  head.bounds = {x, y, static_cast<LONG>(static_cast<DWORD>(x) + static_cast<DWORD>(w)),
                 static_cast<LONG>(static_cast<DWORD>(y) + static_cast<DWORD>(h))};
  head.pixelsPerRow = w;
  head.rows = h;
  head.x = x;
  head.y = y;
  head.width = w;
  head.height = h;
  std::memcpy(record, &head, sizeof(head));
  BYTE* rows = record + sizeof(head);
  std::memset(rows, 0, static_cast<SIZE_T>(length - sizeof(head)));
  const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
  for (LONG i = 0; i < h; i++) {
    // Each row is located through lDelta, so bottom-up sources with a negative stride are read in
    // their on-screen order.
    const BYTE* line = scan0 + static_cast<ptrdiff_t>(sy + i) * source->lDelta + 3 * static_cast<ptrdiff_t>(sx);
    std::memcpy(rows + static_cast<SIZE_T>(i) * rowBytes, line, 3 * static_cast<SIZE_T>(w));
  }
  return record;
}

BOOL GrCopyBitsImage(GrPdev* device, XLATEOBJ* translation, SURFOBJ* source, POINTL* sourceOrigin, RECTL* dest) {
  if (source == nullptr || dest == nullptr || source->pvScan0 == nullptr) return FALSE;
  LONG x0 = dest->left < dest->right ? dest->left : dest->right;
  LONG y0 = dest->top < dest->bottom ? dest->top : dest->bottom;
  LONG w = dest->right - dest->left;
  LONG h = dest->bottom - dest->top;
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  LONG cx = source->sizlBitmap.cx < 0 ? -source->sizlBitmap.cx : source->sizlBitmap.cx;
  LONG cy = source->sizlBitmap.cy < 0 ? -source->sizlBitmap.cy : source->sizlBitmap.cy;
  DWORD hostIcm = (translation != nullptr && (translation->flXlate & XO_HOST_ICM) != 0) ? GR_IMAGE_FLAG_HOST_ICM : 0;

  // A destination the size of the whole source is sent straight from its bits, with sourceOrigin
  // ignored.
  if (w == cx && h == cy && GrFormatSendable(source->iBitmapFormat)) {
    ULONG kind = GrImageKind(source->iBitmapFormat);
    bool failed = false;
    BYTE* palette = GrImagePalette(device, translation, kind, source->iBitmapFormat, &failed);
    if (failed) return FALSE;
    // Treated as bottom-up only when the top-down flag is clear and the stride is negative.
    BOOL bottomUp = (source->fjBitmap & BMF_TOPDOWN) == 0 && source->lDelta < 0;
    BOOL sent = GrSendImage(device, x0, y0, w, h, 0, 0, cx, cy, kind | hostIcm,
                            static_cast<const BYTE*>(source->pvScan0), palette, bottomUp);
    if (palette != nullptr) GrPoolFree(device->pool, palette);
    return sent;
  }
  // On failure this path writes nothing, and the temporary copy below is tried.
  if (source->iBitmapFormat == BMF_24BPP && GrImageDirect24(device, source, sourceOrigin, dest) != nullptr) {
    return TRUE;
  }

  LONG sx = sourceOrigin != nullptr ? sourceOrigin->x : 0;
  LONG sy = sourceOrigin != nullptr ? sourceOrigin->y : 0;
  // Clips the area to what lies inside the source from the origin; for example, cx 100 and sx 80
  // leave at most 20 columns.
  if (w > cx - sx) w = cx - sx;
  if (h > cy - sy) h = cy - sy;
  if (w <= 0 || h <= 0) return FALSE;
  ULONG format = GrTempFormat(source->iBitmapFormat);
  HBITMAP bitmap = nullptr;
  SURFOBJ* temp = GrCreateTempSurface(device, &bitmap, w, h, format);
  if (temp == nullptr) return FALSE;
  RECTL whole = {0, 0, w, h};
  POINTL origin = {sx, sy};
  // From a negative origin the copy leaves the leading rows or columns
  // alone: they go out white, not as the bitmap's uninitialised bytes.
  if ((sx < 0 || sy < 0) && !EngEraseSurface(temp, &whole, 0xFFFFFFFFu)) {
    GrDeleteTempSurface(temp, bitmap);
    return FALSE;
  }
  // The translation goes to EngCopyBits only when the format changes, and the colours in the
  // result are already translated. When the format stays the same, the translation becomes the
  // record's palette instead.
  XLATEOBJ* passed = format != source->iBitmapFormat ? translation : nullptr;
  if (!EngCopyBits(temp, source, nullptr, passed, &whole, &origin)) {
    GrDeleteTempSurface(temp, bitmap);
    return FALSE;
  }
  ULONG kind = GrImageKind(format);
  bool failed = false;
  BYTE* palette = passed == nullptr ? GrImagePalette(device, translation, kind, format, &failed) : nullptr;
  BOOL sent = FALSE;
  if (!failed) {
    sent = GrSendImage(device, x0, y0, w, h, 0, 0, w, h, kind | hostIcm, static_cast<const BYTE*>(temp->pvScan0),
                       palette, FALSE);
  }
  if (palette != nullptr) GrPoolFree(device->pool, palette);
  GrDeleteTempSurface(temp, bitmap);
  return sent;
}
