// The page painter on hand-made record streams, one case per record kind,
// each checked at a few pixels of the painted page; glyphs used before they
// were sent, malformed records and pages above the budget are errors.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "zelmjob_paint.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends integers little-endian, so u16(0x1234) gives 0x34 then 0x12, and u32 writes its low half
// first; each method returns *this so calls chain, and the finished bytes are read from b.
struct Build {
  Bytes b;
  Build& u8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Build& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Build& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Build& rect(int32_t l, int32_t t, int32_t r, int32_t bottom) { return u32(l).u32(t).u32(r).u32(bottom); }
  Build& bytes(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Build& zeros(size_t n) { return bytes(Bytes(n, 0)); }
  // Appends zero bytes until the size is a multiple of 4: a size of 7 gains one byte, and a size
  // of 8 gains none.
  Build& pad() {
    while (b.size() % 4 != 0) u8(0);
    return *this;
  }
};

// Frames a payload behind an 8-byte header: the type byte, three zero bytes, then the payload
// length as a 32-bit value, so an empty payload gives exactly 8 bytes.
Bytes Block(unsigned type, const Bytes& payload) {
  return Build().u8(type).u8(0).u8(0).u8(0).u32(static_cast<uint32_t>(payload.size())).bytes(payload).b;
}

// A one-page job of 16 x 16 dots around the records.
Bytes Job(const Bytes& records, uint32_t side = 16) {
  // The page header is 16 bytes (opcode 0x60, three zeros, width and height both `side`, two
  // 16-bit values of 600); the records follow, then a 4-byte 0x61 closer.
  Bytes page = Build().u8(0x60).zeros(3).u32(side).u32(side).u16(600).u16(600).bytes(records).u8(0x61).zeros(3).b;
  // The job opens with an empty 0xF4 block, then 0xF0, the page inside a 0xF5 block, and 0xF1, in
  // that order.
  Bytes out = Block(0xF4, {});
  for (const Bytes& b : {Block(0xF0, {}), Block(0xF5, page), Block(0xF1, {})}) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// A negative bg means no background: the record is then 8 bytes with flag 0x01, otherwise 12 bytes
// with flags 0x09, and both lengths match the padded size.
Bytes Colour(uint32_t fg, int bg = -1) {
  Build c;
  c.u8(0x30).u8(bg < 0 ? 8 : 12).u8(bg < 0 ? 0x01 : 0x09).u8(0);
  // Colour bytes go red, green, blue, high byte first, unlike the little-endian integers; u8 keeps
  // only the low 8 bits of each shift.
  c.u8(fg >> 16).u8(fg >> 8).u8(fg);
  if (bg >= 0) c.u8(bg >> 16).u8(bg >> 8).u8(bg);
  // 4 header bytes plus 3 colour bytes pad to 8; plus 6 colour bytes they pad to 12.
  return c.pad().b;
}
// A 4-byte record of an opcode and a one-byte value; the cases use 0x31 for the ROP, 0x32 for
// opaque (2) or transparent (1) tiles, and 0x37 to drop the clip.
Bytes Short(unsigned op, unsigned value) { return Build().u8(op).u8(value).zeros(2).b; }
Bytes Fill(int32_t l, int32_t t, int32_t r, int32_t b) {
  // The length 40 is the 8-byte header plus two 16-byte rectangles, and the same rectangle is
  // written in both.
  return Build().u8(0x10).u8(0).u8(1).u8(0).u32(40).rect(l, t, r, b).rect(l, t, r, b).b;
}
Bytes ClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  // The length 24 is the 8-byte header plus one rectangle.
  return Build().u8(0x10).u8(0).u8(5).u8(0).u32(24).rect(l, t, r, b).b;
}
// A 16 x 16 1-bit tile whose first row is set.
Bytes MonoTile() {
  // 16 rows of 2 bytes each; only bytes 0 and 1, the whole first row, are set.
  Bytes bits(32, 0);
  bits[0] = bits[1] = 0xFF;
  // 4 header bytes, the 16-bit count 32, the bits and a 16-bit zero make 40 bytes, so pad adds
  // nothing here.
  return Build().u8(0x40).u8(0x80).u8(16).u8(1).u16(32).bytes(bits).u16(0).pad().b;
}
// A pattern record with side and sizes all zero; the "solid again after a tile" case relies on it
// ending tiled fills.
Bytes SolidTile() { return Build().u8(0x40).u8(0).u8(0).u8(1).u16(0).u16(0).b; }
// A closed rectangle path in whole pixels, drawn in `mode`.
Bytes RectPath(unsigned mode, int32_t l, int32_t t, int32_t r, int32_t b) {
  Build body;
  // The point count is 4; coordinates are in sixteenths of a pixel, so pixel 2 is written as 32.
  body.u32(4).u32(l * 16).u32(t * 16);
  // The corners run right, down, left and back up to the start, closing the figure.
  const int32_t pts[4][2] = {{r, t}, {r, b}, {l, b}, {l, t}};
  for (const auto& p : pts) body.u32(0).u32(p[0] * 16).u32(p[1] * 16);
  // 28 is the 8-byte header, the 16-byte bounds and the 4-byte value 15; the body of 4 + 8 + 4 *
  // 12 = 60 bytes makes the length 88, and bit 0x08 is always ORed into the mode.
  return Build().u8(0x12).u8(0).u8(mode | 0x08).u8(0).u32(static_cast<uint32_t>(28 + body.b.size()))
      .rect(l, t, r, b).u32(15).bytes(body.b).b;
}
Bytes Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Build body;
  // A body of one segment: count 1, start point, then a zero word before the end point, 24 bytes
  // in all, so the record length is 52.
  body.u32(1).u32(x0 * 16).u32(y0 * 16).u32(0).u32(x1 * 16).u32(y1 * 16);
  return Build().u8(0x12).u8(0).u8(0).u8(0).u32(static_cast<uint32_t>(28 + body.b.size()))
      .rect(x0, y0, x1, y1).u32(6).bytes(body.b).b;
}
Bytes LineStyle(unsigned unit, unsigned width, uint32_t pattern) {
  // An 8-byte record; the all-ones pattern in the line case gives an unbroken line.
  return Build().u8(0x33).u8(unit).u16(width).u32(pattern).b;
}
// A 24-bit image of w x h source pixels (blue first) drawn at (x, y) as dw x dh.
Bytes Image24(int32_t x, int32_t y, int32_t dw, int32_t dh, int32_t w, int32_t h, const Bytes& rows) {
  // The header is 56 bytes (8 + a 16-byte rectangle + eight 32-bit values); the length rounds
  // header plus rows up to a multiple of 4, so 8 row bytes give 64.
  return Build().u8(0x20).u8(0).u8(0x24).u8(0).u32(static_cast<uint32_t>((56 + rows.size() + 3) & ~3u))
      .rect(x, y, x + dw, y + dh).u32(0).u32(0).u32(w).u32(h).u32(x).u32(y).u32(dw).u32(dh).bytes(rows).pad().b;
}
Bytes Image1(int32_t x, int32_t y, const Bytes& palette, uint8_t row) {
  // 56 + 6 palette bytes + 4 row bytes is 66, and the extra 2 is the padding to 68; with row 0x0F
  // the left four pixels take palette entry 0 and the right four entry 1.
  return Build().u8(0x20).u8(0).u8(0x00).u8(0).u32(56 + 6 + 4 + 2).rect(x, y, x + 8, y + 1).u32(0).u32(0).u32(8)
      .u32(1).u32(x).u32(y).u32(8).u32(1).bytes(palette).u8(row).zeros(3).pad().b;
}
// A raw 8 x 2 glyph (rows 0xF0, 0x0F) whose bitmap's top-left is (x, y).
Bytes Glyph53(unsigned flags, unsigned code, int32_t x, int32_t y) {
  Build g;
  // Flag 0x40 marks a glyph taken from the cache: no bitmap follows, so the length drops from 68
  // to 64 and the byte counts become zero.
  bool data = (flags & 0x40) == 0;
  g.u8(0x53).u8(0).u8(flags).u8(0).u32(data ? 68 : 64).rect(x, y, x + 8, y + 2).u32(x + 1).u32(y + 2).u32(data ? 64 : 0)
      .u32(x).u32(y).u32(8).u32(2).u32(data ? 2 : 0).u32(0).u16(code).u16(0);
  // The two glyph rows, padded to 4 bytes.
  if (data) g.u8(0xF0).u8(0x0F).zeros(2);
  return g.b;
}
Bytes Download(unsigned code) {
  // 8 header bytes, four 32-bit values and two 16-bit values make 32, before the 4 bitmap bytes.
  return Build().u8(0x54).u8(0).u8(0).u8(0).u32(32).u32(2).u32(8).u32(2).u32(0).u16(code).u16(0)
      .u8(0xF0).u8(0x0F).zeros(2).b;
}
Bytes Positions(int32_t x, int32_t y, unsigned code) {
  // 8 + 16 + 12 + 6 = 42 bytes, padded to the stated 44.
  return Build().u8(0x55).u8(0).u8(0).u8(0).u32(44).rect(0, 0, 0, 0).u32(x).u32(y).u32(1).u16(0).u16(0).u16(code)
      .pad().b;
}
// 1 + 13 + 2 + 12 = 28 bytes, the same value as the 16-bit field it carries.
Bytes Font() { return Build().u8(0x50).zeros(13).u16(28).zeros(12).b; }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Pixel {
  int x, y;
  uint32_t rgb;
};

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// Returns an empty vector when painting fails, with the reason left in *error; on success the
// surface must be 24 bits per pixel, and it is unlocked before it is deleted.
std::vector<uint32_t> Paint(const Bytes& job, std::string* error, unsigned long long budget = 1 << 20) {
  HSURF picture = nullptr;
  std::vector<uint32_t> rgb;
  if (!ZjPaintPage(job.data(), job.size(), 1, budget, &picture, error)) return rgb;
  SURFOBJ* so = EngLockSurface(picture);
  EXPECT_EQ(static_cast<ULONG>(BMF_24BPP), so->iBitmapFormat);
  zwin::gdi::ReadSurfaceRgb(so, &rgb);
  EngUnlockSurface(so);
  EngDeleteSurface(picture);
  return rgb;
}

TEST(PagePainterTest, EachRecordKindPaintsItsPicture) {
  struct Case {
    const char* name;
    Bytes records;
    std::vector<Pixel> expected;
  };
  // Fill rectangles exclude their right and bottom edges: Fill(2, 2, 6, 6) colours 2 to 5 on each
  // axis, so (6, 6) stays white; ROP 66 on white red gives 0xFFFFFF ^ 0xFF0000 = 0x00FFFF.
  const Case cases[] = {
      {"nothing drawn", {}, {{0, 0, kWhite}, {15, 15, kWhite}}},
      {"rectangle in the colour, ROP CC", Cat({Colour(kRed), Short(0x31, 0xCC), Fill(2, 2, 6, 6)}),
       {{2, 2, kRed}, {5, 5, kRed}, {6, 6, kWhite}, {1, 1, kWhite}}},
      {"ROP FF paints black, 00 white",
       Cat({Colour(kRed), Short(0x31, 0xFF), Fill(0, 0, 8, 8), Short(0x31, 0x00), Fill(0, 0, 4, 4)}),
       {{5, 5, 0}, {1, 1, kWhite}}},
      {"ROP 66 inverts under white", Cat({Colour(kRed), Short(0x31, 0x66), Fill(0, 0, 4, 4)}),
       {{1, 1, 0x00FFFF}}},
      {"1-bit tile from the page origin, opaque",
       Cat({MonoTile(), Colour(kBlue, kGreen), Short(0x32, 2), Short(0x31, 0xCC), Fill(0, 0, 16, 16)}),
       {{0, 0, kBlue}, {9, 0, kBlue}, {0, 1, kGreen}}},
      {"1-bit tile, transparent",
       Cat({MonoTile(), Colour(kBlue, kGreen), Short(0x32, 1), Short(0x31, 0xCC), Fill(0, 0, 16, 16)}),
       {{0, 0, kBlue}, {0, 1, kWhite}}},
      {"coordinates at the ends of their range, cut to the page",
       Cat({MonoTile(), Colour(kBlue, kGreen), Short(0x32, 1), Short(0x31, 0xCC),
            Fill(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Font(), Download(9), Positions(INT32_MAX - 2, 0, 9)}),
       {{0, 0, kBlue}, {15, 0, kBlue}, {15, 15, kWhite}}},
      {"solid again after a tile",
       Cat({MonoTile(), SolidTile(), Colour(kRed), Short(0x31, 0xCC), Fill(0, 0, 16, 16)}), {{0, 1, kRed}}},
      {"clip rectangle, then reset",
       Cat({Colour(kRed), Short(0x31, 0xCC), ClipRect(4, 4, 8, 8), Fill(0, 0, 16, 16), Colour(kBlue),
            Short(0x37, 0), Fill(0, 0, 2, 2)}),
       {{4, 4, kRed}, {8, 8, kWhite}, {3, 3, kWhite}, {0, 0, kBlue}}},
      {"clip path",
       Cat({Colour(kRed), Short(0x31, 0xCC), RectPath(5, 2, 2, 6, 6), Fill(0, 0, 16, 16)}),
       {{3, 3, kRed}, {10, 10, kWhite}}},
      {"spans cut to the target",
       Cat({Colour(kRed), Short(0x31, 0xCC),
            Build().u8(0x13).u8(0).u8(0x0A).u8(0).u32(36).rect(0, 0, 4, 16).u16(5).u16(2).u16(9).u16(6).u16(0).u16(0)
                .b}),
       {{2, 5, kRed}, {3, 5, kRed}, {4, 5, kWhite}, {2, 6, kWhite}, {0, 6, kRed}}},
      {"filled path", Cat({Colour(kGreen), Short(0x31, 0xCC), RectPath(1, 4, 4, 12, 12)}),
       {{5, 5, kGreen}, {11, 11, kGreen}, {2, 2, kWhite}}},
      {"cosmetic line", Cat({Colour(kBlue), Short(0x31, 0xCC), LineStyle(1, 1, 0xFFFFFFFF), Line(0, 3, 15, 3)}),
       {{0, 3, kBlue}, {10, 3, kBlue}, {10, 4, kWhite}}},
      {"24-bit image stretched by the nearest pixel",
       Cat({Short(0x31, 0xCC), Image24(2, 2, 4, 2, 2, 1, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0})}),
       {{2, 2, kBlue}, {3, 3, kBlue}, {4, 2, kRed}, {5, 3, kRed}, {6, 2, kWhite}}},
      {"1-bit image through its palette, blue first",
       Cat({Short(0x31, 0xCC), Image1(0, 0, {0, 0, 0xFF, 0xFF, 0, 0}, 0x0F)}),
       {{0, 0, kRed}, {7, 0, kBlue}, {0, 1, kWhite}}},
      {"character without outline: its box's frame",
       Cat({Colour(kRed), Build().u8(0x51).u8(0).u8(0).u8(0).u32(36).rect(2, 2, 8, 8).u32(2).u32(8).u16('A').u16(0)
                              .b}),
       {{2, 2, kRed}, {7, 7, kRed}, {4, 4, kWhite}}},
      {"glyph sent, then used from the cache",
       Cat({Colour(kBlue), Glyph53(0, 7, 0, 0), Glyph53(0x40, 7, 0, 8)}),
       {{0, 0, kBlue}, {4, 0, kWhite}, {4, 1, kBlue}, {0, 8, kBlue}, {7, 9, kBlue}, {0, 9, kWhite}}},
      {"downloaded glyph placed by a positions record",
       Cat({Colour(kRed), Font(), Download(9), Positions(4, 4, 9)}), {{4, 4, kRed}, {12, 5, kWhite}, {11, 5, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::vector<uint32_t> rgb = Paint(Job(c.records), &error);
    // A 16 x 16 page must give 256 pixels; an empty result means the painter failed, and its
    // message is printed.
    ASSERT_EQ(256u, rgb.size()) << error;
    // Pixels are stored row by row, so (x, y) sits at y * 16 + x.
    for (const Pixel& p : c.expected) EXPECT_EQ(p.rgb, rgb[p.y * 16 + p.x]) << p.x << "," << p.y;
  }
}

TEST(PagePainterTest, ErrorsNameTheRecordAndPaintNothing) {
  struct Case {
    const char* name;
    Bytes job;
    const char* error;
    unsigned long long budget;
  };
  // The glyph record is at offset 24 because the page header is 16 bytes and the colour record 8;
  // 2000 x 2000 pixels exceed the 1 << 20 budget, and a budget of 255 is one below the 256 pixels
  // of a 16 x 16 page.
  const Case cases[] = {
      {"cached glyph never sent", Job(Cat({Colour(kRed), Glyph53(0x40, 7, 0, 0)})),
       "record at 24 of page 1: glyph 7 used before it was sent", 1 << 20},
      {"download of another font", Job(Cat({Font(), Download(9), Font(), Positions(0, 0, 9)})),
       "glyph 9 used before it was sent", 1 << 20},
      {"page over the budget", Job({}, 2000), "above the budget", 1 << 20},
      {"one pixel over", Job({}), "page of 16 x 16 pixels above the budget", 255},
      {"malformed path", Job(Build().u8(0x12).u8(0).u8(0).u8(0).u32(32).rect(0, 0, 1, 1).u32(3).u32(9).b),
       "malformed path figures", 1 << 20},
      {"bad pattern side", Job(Build().u8(0x40).u8(0x80).u8(8).u8(1).u16(8).zeros(10).b),
       "pattern side not 16, 32 or 64", 1 << 20},
      {"no such page", Block(0xF3, {}), "no page 1", 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A non-null starting value, so the nullptr check proves that a failing call clears the
    // output.
    HSURF picture = reinterpret_cast<HSURF>(1);
    std::string error;
    EXPECT_EQ(0, ZjPaintPage(c.job.data(), c.job.size(), 1, c.budget, &picture, &error));
    EXPECT_EQ(nullptr, picture);
    EXPECT_NE(std::string::npos, error.find(c.error)) << error;
  }
}

}  // namespace
