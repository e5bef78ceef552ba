/*
 * Splits a job into blocks and command records and paints one page's image records into a banded
 * picture. ZjWalk scans the bytes for block heads and reports every block, and every run of bytes
 * outside a block, to the block callback. It joins the payloads of consecutive F5 blocks into one
 * stream and hands each record of that stream to the record callback, counting pages by page-begin
 * records. ZjAssemblePage runs that walk with AssembleRecord, which sizes the picture at its
 * page's page-begin record. AssembleRecord then paints each later image record of that page,
 * decoded by ZjReadImage and PixelOf, allocating a band only when an image first writes into it.
 */
#include "zelmjob_walk.h"

#include <cstring>

namespace {

// Little-endian reads; the top byte is widened before its shift so bit 31 never lands in a signed
// int.
uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
int32_t S32(const unsigned char* p) { return static_cast<int32_t>(U32(p)); }
unsigned U16(const unsigned char* p) { return p[0] | (p[1] << 8); }

bool IsBlockType(unsigned char t) {
  return t == 0xF0 || t == 0xF1 || t == 0xF3 || t == 0xF4 || t == 0xF5 || t == 0xF7;
}

// A block head is eight bytes: a known type byte, three zero bytes and a 32-bit payload length
// that must fit after the head; at + 8 <= size is tested first, so size - at - 8 cannot wrap.
bool BlockHeadAt(const unsigned char* job, size_t size, size_t at) {
  return at + 8 <= size && IsBlockType(job[at]) && job[at + 1] == 0 && job[at + 2] == 0 && job[at + 3] == 0 &&
         U32(job + at + 4) <= size - at - 8;
}

// Length of the record at p (avail bytes), or 0 when it cannot be told.
size_t RecordLength(const unsigned char* p, size_t avail) {
  // Every record is at least 4 bytes; opcodes whose length field lies further in check avail
  // first, so the field is never read past the stream.
  if (avail < 4) return 0;
  switch (p[0]) {
    case 0x10: return (p[2] == 5 || p[2] == 6) ? 24 : 40;
    case 0x11: case 0x12: case 0x13: case 0x20: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55:
    case 0x57:
      return avail >= 8 ? U32(p + 4) : 0;
    case 0x30: return p[1];
    case 0x31: case 0x32: case 0x34: case 0x35: case 0x37: case 0x61: return 4;
    case 0x33: case 0x36: return 8;
    // The 16-bit field at offset 4 plus 9, cleared down to a multiple of 4: a field of 7 gives (7
    // + 9) & ~3 = 16.
    case 0x40: return avail >= 8 ? ((U16(p + 4) + 9) & ~size_t(3)) : 0;  // a 16-bit data length
    case 0x50: case 0x56: return avail >= 16 ? U16(p + 14) : 0;
    case 0x60: return 16;
    // An unknown opcode gives 0, which WalkRecords treats as malformed, ending the whole walk.
    default: return 0;
  }
}

// Walks one page's joined record stream.
int WalkRecords(const std::vector<unsigned char>& stream, unsigned* page, const ZjWalker* walker) {
  size_t at = 0;
  while (at < stream.size()) {
    const unsigned char* p = stream.data() + at;
    size_t avail = stream.size() - at;
    size_t length = RecordLength(p, avail);
    // A length below 4, past the stream or not a multiple of 4 stops the walk; this also
    // guarantees at moves forward, so the loop ends.
    if (length < 4 || length > avail || (length & 3) != 0) return 0;
    // The counter rises before the callback, so a page-begin record carries the page it opens and
    // records before any page begin carry 0; the counter belongs to ZjWalk and carries across
    // streams.
    if (p[0] == 0x60) ++*page;
    // data points into stream, so it holds only until ZjWalk clears or grows that vector.
    ZjRecord record = {p[0], *page, at, p, length};
    if (walker->record != nullptr && !walker->record(walker->context, &record)) return 0;
    at += length;
  }
  return 1;
}

}  // namespace

int ZjWalk(const unsigned char* job, size_t size, const ZjWalker* walker) {
  if (job == nullptr || walker == nullptr) return 0;
  size_t at = 0;
  unsigned page = 0;
  std::vector<unsigned char> stream;  // the F5 payloads of the page so far
  while (at < size) {
    // Bytes that form no valid head become one pseudo-block of type 0x100 reaching to the next
    // valid head; they do not end the F5 stream being joined.
    if (!BlockHeadAt(job, size, at)) {
      // Passthrough bytes up to the next block head.
      size_t end = at + 1;
      while (end < size && !BlockHeadAt(job, size, end)) end++;
      ZjBlock raw = {0x100, at, job + at, end - at};
      if (walker->block != nullptr && !walker->block(walker->context, &raw)) return 0;
      at = end;
      continue;
    }
    ZjBlock block = {job[at], at + 8, job + at + 8, U32(job + at + 4)};
    if (walker->block != nullptr && !walker->block(walker->context, &block)) return 0;
    // Consecutive F5 payloads are joined so a record may cross block boundaries; any other block
    // ends the stream, whose records are walked after that block's own callback.
    if (block.type == 0xF5) {
      stream.insert(stream.end(), block.data, block.data + block.length);
    } else if (!stream.empty()) {
      if (!WalkRecords(stream, &page, walker)) return 0;
      stream.clear();
    }
    // BlockHeadAt checked that the payload fits, so at never passes size.
    at += 8 + block.length;
  }
  return stream.empty() ? 1 : WalkRecords(stream, &page, walker);
}

int ZjReadImage(const ZjRecord* record, ZjImage* image) {
  const unsigned char* p = record->data;
  // The fixed head is 56 bytes; shorter or non-image records are refused before any field is read.
  if (record->opcode != 0x20 || record->length < 56) return 0;
  image->format16 = p[1];
  image->format0 = p[2];
  image->format8 = p[3];
  image->boundsLeft = S32(p + 8);
  image->boundsTop = S32(p + 12);
  image->boundsRight = S32(p + 16);
  image->boundsBottom = S32(p + 20);
  image->sourceX = S32(p + 24);
  image->sourceY = S32(p + 28);
  image->pixelsPerRow = S32(p + 32);
  image->rows = S32(p + 36);
  image->x = S32(p + 40);
  image->y = S32(p + 44);
  image->width = S32(p + 48);
  image->height = S32(p + 52);
  // The cap on pixelsPerRow keeps pixelsPerRow * bits and the row padding far from overflowing
  // size_t.
  if (image->pixelsPerRow <= 0 || image->rows <= 0 || image->pixelsPerRow > 0x1000000) return 0;
  unsigned kind = image->format0 & 0xF;
  // The low nibble of format0 picks the depth (0, 1, 2 give 1, 4, 8 bits, any other value 24);
  // unless bit 0x20 drops it, the palette holds 2, 16 or 256 three-byte entries, none for 24-bit
  // data.
  unsigned bits = kind == 0 ? 1 : kind == 1 ? 4 : kind == 2 ? 8 : 24;
  bool noPalette = (image->format0 & 0x20) != 0;
  image->paletteBytes = noPalette ? 0 : kind == 0 ? 6 : kind == 1 ? 48 : kind == 2 ? 768 : 0;
  image->palette = image->paletteBytes != 0 ? p + 56 : nullptr;
  // Rows are padded to 32 bits: 10 pixels at 4 bits make 40 bits, (40 + 31) / 32 * 4 = 8 bytes.
  image->rowBytes = (static_cast<size_t>(image->pixelsPerRow) * bits + 31) / 32 * 4;
  size_t need = 56 + image->paletteBytes;
  if (record->length < need) return 0;
  // Dividing the bytes left by rowBytes, nonzero since pixelsPerRow > 0, checks that the rows fit
  // without multiplying rows by rowBytes.
  if (static_cast<size_t>(image->rows) > (record->length - need) / image->rowBytes) return 0;
  image->bits = p + need;
  return 1;
}

namespace {

// State of one assembly: the page wanted, the picture filled, whether that page's page-begin was
// seen, and false once a record was refused.
struct Assembly {
  unsigned page;
  ZjPicture* picture;
  bool begun = false;
  bool ok = true;
};

uint32_t Grey(unsigned g) { return (g << 16) | (g << 8) | g; }

// n pixels of one value, by doubling copies: a large page is filled at
// memory speed.
void FillPixels(uint32_t* p, size_t n, uint32_t value) {
  if (n == 0) return;
  p[0] = value;
  // Each pass copies the filled prefix right after itself, never overlapping since step <= done: n
  // = 5 fills 1, 2, 4, then 5 pixels.
  for (size_t done = 1; done < n;) {
    size_t step = done < n - done ? done : n - done;
    std::memcpy(p + done, p, step * sizeof *p);
    done += step;
  }
}

// Row y of the picture for drawing; its band is made white on first use.
uint32_t* WritableRow(ZjPicture* picture, long y) {
  // y must be in 0..height-1; the last band is allocated whole even when the page ends inside it.
  std::unique_ptr<uint32_t[]>& band = picture->bands[static_cast<size_t>(y / kZjBandRows)];
  if (!band) {
    const size_t pixels = static_cast<size_t>(kZjBandRows) * picture->width;
    band.reset(new uint32_t[pixels]);  // not cleared: filled white at once
    FillPixels(band.get(), pixels, 0xFFFFFF);
  }
  return band.get() + static_cast<size_t>(y % kZjBandRows) * picture->width;
}

uint32_t PixelOf(const ZjImage& image, const unsigned char* row, long column) {
  unsigned kind = image.format0 & 0xF;
  unsigned index;
  switch (kind) {
    // 1-bit data is read most significant bit first and 4-bit data high nibble first; 24-bit data
    // is three bytes per pixel, blue first.
    case 0: index = (row[column / 8] >> (7 - column % 8)) & 1; break;
    case 1: index = (row[column / 2] >> (column % 2 ? 0 : 4)) & 0xF; break;
    case 2: index = row[column]; break;
    default: {
      const unsigned char* bgr = row + 3 * column;
      return (uint32_t(bgr[2]) << 16) | (bgr[1] << 8) | bgr[0];
    }
  }
  // Bit 0x10 of format0 sets the palette aside, so the index is read as a grey level.
  if (image.palette != nullptr && (image.format0 & 0x10) == 0) {
    const unsigned char* entry = image.palette + 3 * index;
    // The device palette's order: blue first.
    return (uint32_t(entry[2]) << 16) | (entry[1] << 8) | entry[0];
  }
  if (kind == 0) return index ? 0xFFFFFF : 0;
  // Times 17 spreads 0..15 over 0..255 (15 * 17 = 255).
  if (kind == 1) return Grey(index * 17);
  return Grey(index);
}

int AssembleRecord(void* context, const ZjRecord* record) {
  auto* a = static_cast<Assembly*>(context);
  // Records of other pages are passed over but the walk goes on, so the whole job is walked and a
  // record that cannot be measured on any page makes ZjAssemblePage return 0.
  if (record->page != a->page) return 1;
  if (record->opcode == 0x60) {
    long width = S32(record->data + 4);
    long height = S32(record->data + 8);
    // Width and height sit at offsets 4 and 8; a side outside 1..kZjPageSideDotsMax stops the
    // walk.
    if (width <= 0 || height <= 0 || width > kZjPageSideDotsMax || height > kZjPageSideDotsMax) {
      a->ok = false;
      return 0;
    }
    // Bands are made when an image first draws into them.
    a->picture->width = width;
    a->picture->height = height;
    a->picture->bands.clear();
    a->picture->bands.resize(static_cast<size_t>((height + kZjBandRows - 1) / kZjBandRows));
    a->picture->white.resize(static_cast<size_t>(width));
    FillPixels(a->picture->white.data(), a->picture->white.size(), 0xFFFFFF);
    a->begun = true;
    return 1;
  }
  // Image records before the page-begin are ignored, as are all other opcodes.
  if (record->opcode != 0x20 || !a->begun) return 1;
  ZjImage image;
  if (!ZjReadImage(record, &image)) {
    a->ok = false;
    return 0;
  }
  long w = image.width < 0 ? -image.width : image.width;
  long h = image.height < 0 ? -image.height : image.height;
  if (w == 0 || h == 0) return 1;
  ZjPicture& pic = *a->picture;
  // Each destination pixel takes the nearest source pixel.
  // Only the part on the page is visited.
  long long firstY = image.y < 0 ? -static_cast<long long>(image.y) : 0;
  // Clipping to the page: with y = -3, h = 10 and a page 100 rows high, firstY = 3 and lastY =
  // min(103, 10) = 10, so image rows 3..9 land on page rows 0..6.
  long long lastY = static_cast<long long>(pic.height) - image.y;
  long long firstX = image.x < 0 ? -static_cast<long long>(image.x) : 0;
  long long lastX = static_cast<long long>(pic.width) - image.x;
  if (lastY > h) lastY = h;
  if (lastX > w) lastX = w;
  if (firstX >= lastX || firstY >= lastY) return 1;
  // The source column of each destination column on the page, -1 outside
  // the source; a stretched image repeats columns and rows, so each distinct
  // source row is converted once and each run of one source pixel filled.
  std::vector<long> columns(static_cast<size_t>(lastX - firstX));
  long long from = -1, to = -1;  // the destination columns that take a pixel
  for (long long dx = firstX; dx < lastX; dx++) {
    // sx never falls as dx rises, since pixelsPerRow and w are positive: 4 source pixels stretched
    // to w = 8 give sx 0,0,1,1,2,2,3,3 for dx 0..7.
    long long sx = image.sourceX + dx * image.pixelsPerRow / w;
    bool inside = sx >= 0 && sx < image.pixelsPerRow;
    columns[static_cast<size_t>(dx - firstX)] = inside ? static_cast<long>(sx) : -1;
    if (inside) {
      if (from < 0) from = dx;
      to = dx + 1;
    }
  }
  if (from < 0) return 1;
  std::vector<uint32_t> converted(static_cast<size_t>(to - from));
  long long convertedRow = -1;
  for (long long dy = firstY; dy < lastY; dy++) {
    // A row mapping outside the source leaves the picture as it was; consecutive destination rows
    // on one source row reuse converted.
    long long sy = image.sourceY + dy * image.rows / h;
    if (sy < 0 || sy >= image.rows) continue;
    if (sy != convertedRow) {
      const unsigned char* row = image.bits + static_cast<size_t>(sy) * image.rowBytes;
      for (long long dx = from; dx < to;) {
        long sx = columns[static_cast<size_t>(dx - firstX)];
        // end runs over the destination columns that share sx, so each source pixel is decoded
        // once per converted row.
        long long end = dx + 1;
        while (end < to && columns[static_cast<size_t>(end - firstX)] == sx) end++;
        // Columns outside the source keep what the picture holds; the span
        // between from and to is inside the source (columns only grow).
        FillPixels(converted.data() + (dx - from), static_cast<size_t>(end - dx),
                   PixelOf(image, row, sx));
        dx = end;
      }
      convertedRow = sy;
    }
    // image.y + dy and image.x + from are on the page because of the clipping above.
    uint32_t* target = WritableRow(&pic, static_cast<long>(image.y + dy));
    std::memcpy(target + (image.x + from), converted.data(), converted.size() * sizeof(uint32_t));
  }
  return 1;
}

}  // namespace

const uint32_t* ZjPictureRow(const ZjPicture* picture, long y) {
  const std::unique_ptr<uint32_t[]>& band = picture->bands[static_cast<size_t>(y / kZjBandRows)];
  // A band no image drew reads as the shared white row.
  if (!band) return picture->white.data();
  return band.get() + static_cast<size_t>(y % kZjBandRows) * picture->width;
}

int ZjAssemblePage(const unsigned char* job, size_t size, unsigned page, ZjPicture* picture) {
  // Pages are 1-based; the picture is reset before the walk, so nothing from an earlier call
  // remains.
  if (picture == nullptr || page == 0) return 0;
  *picture = ZjPicture();
  Assembly a{page, picture};
  ZjWalker walker = {&a, nullptr, AssembleRecord};
  if (!ZjWalk(job, size, &walker)) return 0;
  // A page past the last page-begin leaves begun false and gives 0.
  return a.ok && a.begun ? 1 : 0;
}
