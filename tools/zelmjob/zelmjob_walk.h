// A walk over a ZELM job that hands every block and every command record to
// the caller, and a page assembler that paints a raster page's image records
// into a picture. Written from docs/zelm-job-format.md: it knows the format,
// not the encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One block: its type, where its payload starts in the job, its payload.
struct ZjBlock {
  unsigned type;  // 0x100: bytes outside any block (passthrough)
  size_t offset;
  const unsigned char* data;
  size_t length;
};

// One command record with its common fields. For an image the record's
// bytes run on over later F5 blocks of the page; data then points into the
// page's joined record stream, which lives until the page's last callback
// returned.
struct ZjRecord {
  unsigned opcode;
  unsigned page;  // 1-based page of the job (0 before the first page begin)
  size_t offset;  // in the page's joined record stream
  const unsigned char* data;
  size_t length;
};

struct ZjWalker {
  void* context;
  // Each returns 0 to stop the walk.
  int (*block)(void* context, const ZjBlock* block);
  int (*record)(void* context, const ZjRecord* record);
};

// 1 when the whole job was walked; 0 on malformed input or when a callback
// stopped the walk. The walk checks only what it needs to stay in bounds.
int ZjWalk(const unsigned char* job, size_t size, const ZjWalker* walker);

// The largest page side the format carries, in dots at the page's
// resolution (the driver corrects any larger side to it); a page-begin
// record with a larger side is malformed.
constexpr long kZjPageSideDotsMax = 32124;
// Rows of one band of a picture.
constexpr long kZjBandRows = 64;

// A picture of 0x00RRGGBB pixels, top row first, kept in bands of
// kZjBandRows rows: a band no image record drew holds nothing and reads as
// white, so a large page costs only what its records draw. Read it through
// ZjPictureRow.
struct ZjPicture {
  long width = 0;
  long height = 0;
  // kZjBandRows * width pixels each; null where no image drew (white).
  std::vector<std::unique_ptr<uint32_t[]>> bands;
  std::vector<uint32_t> white;  // one white row
};
// Row y (0 <= y < height) of the picture: width pixels.
const uint32_t* ZjPictureRow(const ZjPicture* picture, long y);

// Fields of an image record (the 56-byte head).
struct ZjImage {
  unsigned format0, format8, format16;
  long boundsLeft, boundsTop, boundsRight, boundsBottom;
  long sourceX, sourceY, pixelsPerRow, rows;
  long x, y, width, height;
  const unsigned char* palette;  // null without one
  unsigned paletteBytes;
  const unsigned char* bits;     // rows, top row first
  size_t rowBytes;
};
// 1 and the fields when the record is a well-formed image record.
int ZjReadImage(const ZjRecord* record, ZjImage* image);

// Paints the image records of page `page` (1-based) into a picture of the
// page-begin record's size (each side 1 .. kZjPageSideDotsMax), white where
// no image falls: 1-bit data without
// palette as grey levels (0 black, 1 white), 8-bit as grey when the record
// says so or has no palette, 24-bit as colour (blue first), indexed data
// through its palette. 1, or 0 when the page is missing or malformed.
int ZjAssemblePage(const unsigned char* job, size_t size, unsigned page, ZjPicture* picture);
