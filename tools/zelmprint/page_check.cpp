#include "page_check.h"

#include <algorithm>
#include <cstdio>

#include "zelmjob_walk.h"
#include "zwin/gdi/objects.h"
#include "zwin/gdi/page_pictures.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;
// Marks a rebuilt pixel of an image the driver converted to grey: it is held
// against the grey of the driver's colour.
constexpr uint32_t kGreyRecord = 0x01000000u;

uint32_t S32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// The grey level the driver sends for a colour pixel of a grey-converted image.
uint32_t Grey(uint32_t rgb) {
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  uint32_t level = (306 * r + 601 * g + 117 * b) >> 10;
  return (level << 16) | (level << 8) | level;
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%06X", static_cast<unsigned>(v & kWhite));
  return text;
}

// How the driver's picture of the page is read.
struct Drawn {
  const ZpDrawnPage* page = nullptr;
  const BYTE* scan0 = nullptr;
  LONG delta = 0;
  ULONG format = 0;
  uint32_t colours[256] = {};  // indexed formats: each value's colour
};

bool ReadDrawn(const ZpDrawnPage* page, Drawn* d) {
  const SURFOBJ* so = page->picture;
  if (!so || !so->pvScan0) return false;
  d->page = page;
  d->scan0 = static_cast<const BYTE*>(so->pvScan0);
  d->delta = so->lDelta;
  d->format = so->iBitmapFormat;
  ULONG entries = d->format == BMF_1BPP ? 2 : d->format == BMF_8BPP ? 256 : 0;
  if (entries == 0 && d->format != BMF_24BPP) return false;
  for (ULONG v = 0; v < entries; v++)
    if (!zwin::gdi::SurfaceColourOf(so, v, &d->colours[v])) return false;
  return true;
}

struct Checker {
  const ZpDrawnPage* pages = nullptr;
  size_t count = 0;
  ZpCheckBuffer* buffer = nullptr;
  std::string* why = nullptr;

  // The page being rebuilt.
  unsigned page = 0;
  bool begun = false;
  bool outOfOrder = false;  // an image went back above rows already compared
  Drawn drawn;
  LONG width = 0, height = 0;
  LONG top = 0, bottom = 0;  // rows the buffer holds
  size_t capacity = 0;       // rows the buffer has room for

  std::vector<unsigned> rebuildWhole;  // pages whose images went back up the page
  std::vector<bool> seen, grey;

  // The first difference, and the band it lies in.
  bool failed = false;
  bool stopped = false;  // a message is set
  ULONG differing = 0;
  LONG firstX = -1, firstY = -1;
  uint32_t jobValue = 0, drawnValue = 0;
  size_t band = 0;
  LONG bandTop = 0, bandBottom = 0;
};

bool Stop(Checker* c, const std::string& text) {
  *c->why = text;
  c->stopped = true;
  return false;
}

uint32_t* RowAt(Checker* c, LONG y) {
  return c->buffer->rows.data() + (static_cast<size_t>(y) % c->capacity) * static_cast<size_t>(c->width);
}

void NoteBand(Checker* c, LONG y) {
  const ZpDrawnPage& p = *c->drawn.page;
  c->band = 1;
  c->bandTop = 0;
  c->bandBottom = c->height;
  for (size_t i = 0; i < p.bandTops.size(); i++) {
    if (p.bandTops[i] <= y && y < p.bandTops[i] + p.bandHeight) {
      c->band = i + 1;
      c->bandTop = p.bandTops[i] < 0 ? 0 : p.bandTops[i];
      c->bandBottom = std::min(c->height, p.bandTops[i] + p.bandHeight);
      return;
    }
  }
}

// Compares row y of the page with the rebuilt row (null: all white, tagged
// as `tag`); false to stop the walk once the failing band has been counted.
bool CompareRow(Checker* c, LONG y, const uint32_t* rebuilt) {
  if (c->failed && y >= c->bandBottom) return false;
  const Drawn& d = c->drawn;
  const BYTE* row = d.scan0 + static_cast<ptrdiff_t>(y) * d.delta;
  for (LONG x = 0; x < c->width; x++) {
    uint32_t drawn;
    if (d.format == BMF_1BPP)
      drawn = d.colours[(row[x >> 3] >> (7 - (x & 7))) & 1];
    else if (d.format == BMF_8BPP)
      drawn = d.colours[row[x]];
    else
      drawn = (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
    uint32_t job = rebuilt ? rebuilt[x] : kWhite;
    uint32_t expected = (job & kGreyRecord) ? Grey(drawn) : drawn;
    if ((job & kWhite) == expected) continue;
    if (!c->failed) {
      c->failed = true;
      c->firstX = x;
      c->firstY = y;
      c->jobValue = job;
      c->drawnValue = drawn;
      NoteBand(c, y);
    }
    c->differing++;
  }
  return true;
}

// Compares the rows the buffer holds above `to`, and white rows up to it.
bool CompareUpTo(Checker* c, LONG to) {
  for (; c->top < to; c->top++) {
    if (!CompareRow(c, c->top, c->top < c->bottom ? RowAt(c, c->top) : nullptr)) return false;
  }
  if (c->bottom < c->top) c->bottom = c->top;
  return true;
}

// Room for rows [top, to), the new ones white.
void HoldUpTo(Checker* c, LONG to) {
  if (to <= c->bottom) return;
  size_t need = static_cast<size_t>(to - c->top);
  if (need > c->capacity) {
    size_t rows = std::max<size_t>(need, c->capacity * 2);
    std::vector<uint32_t> grown(rows * static_cast<size_t>(c->width));
    for (LONG y = c->top; y < c->bottom; y++)
      std::copy_n(RowAt(c, y), c->width, grown.data() + (static_cast<size_t>(y) % rows) * c->width);
    c->buffer->rows.swap(grown);
    c->capacity = rows;
  }
  for (LONG y = c->bottom; y < to; y++) std::fill_n(RowAt(c, y), c->width, kWhite);
  c->bottom = to;
}

std::string Failure(const Checker* c) {
  std::string text = "page " + std::to_string(c->page) + " rebuilt from the job differs from the driver's picture in band " +
                     std::to_string(c->band) + " (rows " + std::to_string(c->bandTop) + " to " +
                     std::to_string(c->bandBottom - 1) + ") in " + std::to_string(c->differing) +
                     (c->differing == 1 ? " pixel" : " pixels") + ", the first at " + std::to_string(c->firstX) + "," + std::to_string(c->firstY) + " (" +
                     Hex(c->jobValue) + " in the job, " + Hex(c->drawnValue) + " drawn";
  if (c->jobValue & kGreyRecord) text += ", grey " + Hex(Grey(c->drawnValue));
  return text + ")";
}

// The rest of the page: what the buffer holds, then white.
bool EndPage(Checker* c) {
  if (!c->begun) return true;
  c->begun = false;
  if (c->outOfOrder) {
    c->rebuildWhole.push_back(c->page);
    return true;
  }
  CompareUpTo(c, c->height);
  if (c->failed) return Stop(c, Failure(c));
  return true;
}

bool BeginPage(Checker* c, const ZjRecord* record) {
  if (!EndPage(c)) return false;
  c->page = record->page;
  if (c->page == 0 || c->page > c->count) return true;  // the page count is checked elsewhere
  c->seen[c->page] = true;
  std::string name = "page " + std::to_string(c->page);
  LONG width = static_cast<LONG>(S32(record->data + 4)), height = static_cast<LONG>(S32(record->data + 8));
  if (width <= 0 || height <= 0 || width > 100000 || height > 100000 ||
      static_cast<long long>(width) * height > (1ll << 26))
    return Stop(c, name + " cannot be rebuilt from the job");
  const ZpDrawnPage* drawn = &c->pages[c->page - 1];
  if (!ReadDrawn(drawn, &c->drawn)) return Stop(c, "the driver's picture of " + name + " cannot be read");
  const SURFOBJ* so = drawn->picture;
  if (width != so->sizlBitmap.cx || height > so->sizlBitmap.cy)
    return Stop(c, name + " of the job is " + std::to_string(width) + "x" + std::to_string(height) +
                       ", the driver drew " + std::to_string(so->sizlBitmap.cx) + "x" +
                       std::to_string(so->sizlBitmap.cy));
  c->width = width;
  c->height = height;
  c->top = c->bottom = 0;
  c->capacity = c->buffer->rows.size() / static_cast<size_t>(width);
  c->outOfOrder = false;
  c->begun = true;
  return true;
}

// Paints the part of an image record on the page into the buffer, as the
// job's page assembler does (the nearest source pixel for a scaled image).
void Paint(Checker* c, const ZjImage& image, long firstY, long lastY, long firstX, long lastX, long w, long h) {
  unsigned kind = image.format0 & 0xF;
  uint32_t tag = (image.format0 & 0x10) ? kGreyRecord : 0;
  uint32_t lut[256];
  unsigned entries = kind == 0 ? 2 : kind == 1 ? 16 : kind == 2 ? 256 : 0;
  for (unsigned i = 0; i < entries; i++) {
    uint32_t value;
    if (image.palette != nullptr && (image.format0 & 0x10) == 0) {
      const unsigned char* entry = image.palette + 3 * i;  // blue first
      value = (uint32_t(entry[2]) << 16) | (uint32_t(entry[1]) << 8) | entry[0];
    } else {
      unsigned g = kind == 0 ? (i ? 255 : 0) : kind == 1 ? i * 17 : i;
      value = (g << 16) | (g << 8) | g;
    }
    lut[i] = value | tag;
  }
  const bool unscaled = w == image.pixelsPerRow;
  for (long dy = firstY; dy < lastY; dy++) {
    long long sy = image.sourceY + static_cast<long long>(dy) * image.rows / h;
    if (sy < 0 || sy >= image.rows) continue;
    const unsigned char* src = image.bits + static_cast<size_t>(sy) * image.rowBytes;
    uint32_t* dst = RowAt(c, static_cast<LONG>(image.y + dy)) + image.x;
    if (unscaled && kind == 0 && image.sourceX >= 0) {
      // Plain 1-bit rows, the most common image of a monochrome job.
      long last = std::min<long long>(lastX, image.pixelsPerRow - image.sourceX);
      for (long dx = firstX; dx < last; dx++) {
        long long sx = image.sourceX + dx;
        dst[dx] = lut[(src[sx >> 3] >> (7 - (sx & 7))) & 1];
      }
      continue;
    }
    for (long dx = firstX; dx < lastX; dx++) {
      long long sx = unscaled ? image.sourceX + dx : image.sourceX + static_cast<long long>(dx) * image.pixelsPerRow / w;
      if (sx < 0 || sx >= image.pixelsPerRow) continue;
      uint32_t v;
      switch (kind) {
        case 0: v = lut[(src[sx >> 3] >> (7 - (sx & 7))) & 1]; break;
        case 1: v = lut[(src[sx >> 1] >> ((sx & 1) ? 0 : 4)) & 0xF]; break;
        case 2: v = lut[src[sx]]; break;
        default: {
          const unsigned char* bgr = src + 3 * sx;
          v = ((uint32_t(bgr[2]) << 16) | (uint32_t(bgr[1]) << 8) | bgr[0]) | tag;
        }
      }
      dst[dx] = v;
    }
  }
}

bool Image(Checker* c, const ZjRecord* record) {
  ZjImage image;
  if (!ZjReadImage(record, &image)) return Stop(c, "page " + std::to_string(c->page) + " cannot be rebuilt from the job");
  if (image.format0 & 0x10) c->grey[c->page] = true;
  if (c->outOfOrder) return true;
  long w = image.width < 0 ? -image.width : image.width;
  long h = image.height < 0 ? -image.height : image.height;
  if (w == 0 || h == 0) return true;
  long long firstY = image.y < 0 ? -static_cast<long long>(image.y) : 0;
  long long lastY = std::min<long long>(h, static_cast<long long>(c->height) - image.y);
  long long firstX = image.x < 0 ? -static_cast<long long>(image.x) : 0;
  long long lastX = std::min<long long>(w, static_cast<long long>(c->width) - image.x);
  if (firstY >= lastY || firstX >= lastX) return true;
  LONG from = static_cast<LONG>(image.y + firstY), to = static_cast<LONG>(image.y + lastY);
  if (from < c->top) {
    // Rows already compared: this page is rebuilt whole after the walk.
    c->outOfOrder = true;
    return true;
  }
  // Images come down the page: the rows above this one are final.
  if (!CompareUpTo(c, from)) return Stop(c, Failure(c));
  HoldUpTo(c, to);
  Paint(c, image, static_cast<long>(firstY), static_cast<long>(lastY), static_cast<long>(firstX),
        static_cast<long>(lastX), w, h);
  return true;
}

int OnRecord(void* context, const ZjRecord* record) {
  auto* c = static_cast<Checker*>(context);
  if (record->opcode == 0x60) return BeginPage(c, record) ? 1 : 0;
  if (!c->begun || record->page != c->page) return 1;
  if (record->opcode == 0x61) return EndPage(c) ? 1 : 0;
  if (record->opcode == 0x20) return Image(c, record) ? 1 : 0;
  return 1;
}

// A page whose images go back up the page, rebuilt whole by the job's assembler.
bool CheckWhole(Checker* c, const unsigned char* job, size_t size, unsigned page) {
  ZjPicture picture;
  if (!ZjAssemblePage(job, size, page, &picture))
    return Stop(c, "page " + std::to_string(page) + " cannot be rebuilt from the job");
  c->page = page;
  if (!ReadDrawn(&c->pages[page - 1], &c->drawn))
    return Stop(c, "the driver's picture of page " + std::to_string(page) + " cannot be read");
  c->width = picture.width;
  c->height = picture.height;
  uint32_t tag = c->grey[page] ? kGreyRecord : 0;
  std::vector<uint32_t> row(static_cast<size_t>(picture.width));
  for (LONG y = 0; y < picture.height; y++) {
    const uint32_t* from = ZjPictureRow(&picture, y);
    for (LONG x = 0; x < picture.width; x++) row[x] = from[x] | tag;
    if (!CompareRow(c, y, row.data())) break;
  }
  if (c->failed) return Stop(c, Failure(c));
  return true;
}

}  // namespace

int ZpCheckPages(const unsigned char* job, size_t size, const ZpDrawnPage* pages, size_t count,
                 ZpCheckBuffer* buffer, std::string* why) {
  Checker c;
  c.pages = pages;
  c.count = count;
  c.buffer = buffer;
  c.why = why;
  c.seen.assign(count + 1, false);
  c.grey.assign(count + 1, false);
  ZjWalker walker = {&c, nullptr, OnRecord};
  int walked = ZjWalk(job, size, &walker);
  if (c.stopped) return 0;
  if (!walked || !EndPage(&c)) {
    if (!c.stopped) Stop(&c, "page " + std::to_string(c.page) + " cannot be rebuilt from the job");
    return 0;
  }
  for (unsigned page = 1; page <= count; page++) {
    if (!c.seen[page]) {
      Stop(&c, "page " + std::to_string(page) + " cannot be rebuilt from the job");
      return 0;
    }
  }
  for (unsigned page : c.rebuildWhole) {
    Checker whole;
    whole.pages = pages;
    whole.count = count;
    whole.buffer = buffer;
    whole.why = why;
    whole.grey = c.grey;
    if (!CheckWhole(&whole, job, size, page)) return 0;
  }
  return 1;
}
