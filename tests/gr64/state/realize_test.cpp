// DrvRealizeBrush: each case a pattern and the 32 x 32 tile it must give;
// where the tile keeps the pattern's size, the tile painted over 64 x 64
// equals the engine's own fill with the same brush.
#include <cstring>
#include <functional>

#include "color/color_ops.h"
#include "state_fixture.h"
#include "zwin/errors.h"

namespace gr_state_test {
namespace {

// A pattern: format, size, raw pixel values (1 and 4 bits: indices; 16 bits:
// the 5-5-5 value; 24 and 32 bits: 0x00RRGGBB), top row first.
struct Pattern {
  // One of the BMF_ constants; Surface maps 1, 4, 8, 16 and 24 bits by name and treats any other
  // format as 32 bits.
  ULONG format;
  LONG cx, cy;
  std::vector<ULONG> pixels;
  // When true, Surface creates the bitmap without BMF_TOPDOWN, which gives a negative lDelta. Rows
  // are still addressed as pvScan0 + y * lDelta, so pixels keeps its top-row-first order either
  // way.
  bool bottomUp = false;
};

// Calls pixel once for each (x, y), row by row, so pixels[y * cx + x] is column x of row y;
// bottomUp keeps its default of false.
Pattern Make(ULONG format, LONG cx, LONG cy, const std::function<ULONG(LONG, LONG)>& pixel) {
  Pattern p{format, cx, cy, {}};
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < cx; ++x) p.pixels.push_back(pixel(x, y));
  return p;
}

// The tile as 32 x 32 colours 0x00RRGGBB.
struct Realised {
  // A copy of the driver's realisation header, taken before Realize deletes the brush; colours
  // holds 1024 entries in row order, index y * 32 + x.
  GrRealBrush head = {};
  std::vector<ULONG> colours;
};

// Keeps every surface and translation table its helpers create, so TearDown can free them before
// the base fixture disables the device.
class RealizeTest : public StateTest {
 protected:
  void TearDown() override {
    // Each pair holds the locked SURFOBJ and its handle; the surface is unlocked before it is
    // deleted.
    for (auto& s : surfaces_) {
      EngUnlockSurface(s.first);
      EngDeleteSurface(s.second);
    }
    for (XLATEOBJ* x : xlates_) zwin::gdi::DeleteXlate(x);
    StateTest::TearDown();
  }

  SURFOBJ* Surface(const Pattern& p) {
    ULONG bits = p.format == BMF_1BPP ? 1 : p.format == BMF_4BPP ? 4 : p.format == BMF_8BPP ? 8
                 : p.format == BMF_16BPP ? 16 : p.format == BMF_24BPP ? 24 : 32;
    // Rounds each row up to a whole number of 32-bit words: 5 pixels at 4 bits are 20 bits, (20 +
    // 31) / 32 = 1 word, 4 bytes; 3 pixels at 24 bits are 72 bits, 3 words, 12 bytes.
    LONG stride = static_cast<LONG>(((p.cx * bits + 31) / 32) * 4);
    HBITMAP bm = EngCreateBitmap(SIZEL{p.cx, p.cy}, stride, p.format, p.bottomUp ? 0 : BMF_TOPDOWN, nullptr);
    EXPECT_NE(bm, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
    EXPECT_NE(so, nullptr);
    surfaces_.push_back({so, reinterpret_cast<HSURF>(bm)});
    for (LONG y = 0; y < p.cy; ++y) {
      // For a bottom-up bitmap lDelta is negative, so this still reaches row y counted from the
      // top.
      BYTE* row = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta;
      for (LONG x = 0; x < p.cx; ++x) {
        ULONG v = p.pixels[y * p.cx + x];
        switch (bits) {
          // The most significant bit is the leftmost pixel. For x = 10 that is byte 1, bit 0x80 >>
          // 2 = 0x20, which is cleared before the low bit of v is set in its place.
          case 1: row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8))); break;
          // An even x goes in the high nibble and an odd x in the low one, and the other nibble is
          // kept.
          case 4: row[x / 2] = static_cast<BYTE>(x % 2 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | (v << 4)); break;
          case 8: row[x] = static_cast<BYTE>(v); break;
          // The 16-bit value is written low byte first.
          case 16: row[2 * x] = static_cast<BYTE>(v); row[2 * x + 1] = static_cast<BYTE>(v >> 8); break;
          default:
            // Writes the low three bytes of 0x00RRGGBB low byte first, so 0x123456 becomes 56 34
            // 12; at 32 bits the fourth byte is 0.
            for (ULONG i = 0; i < bits / 8; ++i) row[x * bits / 8 + i] = static_cast<BYTE>(i < 3 ? v >> (8 * i) : 0);
        }
      }
    }
    return so;
  }

  // Entry i of the list becomes the colour for index i; the object is kept for TearDown.
  XLATEOBJ* Table(std::vector<ULONG> table) {
    XLATEOBJ* x = zwin::gdi::CreateTableXlate(table.data(), static_cast<ULONG>(table.size()));
    xlates_.push_back(x);
    return x;
  }

  // DrvRealizeBrush on a brush of the stand-in; false when it answered FALSE.
  bool Realize(SURFOBJ* pattern, XLATEOBJ* xlate, ULONG hatch, Realised* out, SURFOBJ* target = nullptr) {
    // Any BRUSHOBJ serves as the carrier: the driver leaves its realisation in pvRbrush, which is
    // copied out before the brush is deleted whatever DrvRealizeBrush answered.
    BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(0);
    // target defaults to the fixture surface, whose dhpdev is the enabled device;
    // BadPatternsAndFailures passes a surface that points at another device.
    BOOL ok = DrvRealizeBrush(brush, target ? target : &surface_, pattern, nullptr, xlate, hatch);
    if (ok) {
      auto* r = static_cast<GrRealBrush*>(brush->pvRbrush);
      EXPECT_NE(r, nullptr);
      out->head = *r;
      const BYTE* bits = GrBrushPattern(r);
      out->colours.clear();
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          // A one-bit tile has 4 bytes per row, most significant bit first. A set bit shows the
          // foreground and a clear bit the background.
          if (r->bitsPerPixel == 1) {
            bool on = (bits[y * 4 + x / 8] << (x % 8)) & 0x80;
            out->colours.push_back(on ? r->foreground : r->background);
          } else {
            // Otherwise the tile is 24 bits, 96 bytes a row. The first byte becomes the lowest
            // byte of the colour, the same order Surface writes 24-bit pixels.
            const BYTE* p = bits + y * 96 + x * 3;
            out->colours.push_back(p[0] | p[1] << 8 | p[2] << 16);
          }
        }
      }
    }
    zwin::gdi::DeleteBrush(brush);
    return ok != FALSE;
  }

  // The engine's fill of 64 x 64 with a pattern brush, as 0x00RRGGBB.
  std::vector<uint32_t> EngineFill(SURFOBJ* pattern, XLATEOBJ* xlate) {
    std::vector<uint32_t> rgb;
    // A 64 x 64 destination whose 192-byte rows need no padding.
    HBITMAP bm = EngCreateBitmap(SIZEL{64, 64}, 64 * 3, BMF_24BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
    BRUSHOBJ* brush = zwin::gdi::CreatePatternBrushObj(pattern->hsurf, xlate);
    RECTL all = {0, 0, 64, 64};
    POINTL origin = {0, 0};
    // ROP4 0xF0F0 is PATCOPY in both halves, so the result is the brush pattern alone, tiled from
    // origin (0, 0).
    EXPECT_TRUE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush, &origin, 0xF0F0));
    EXPECT_TRUE(zwin::gdi::ReadSurfaceRgb(so, &rgb));
    zwin::gdi::DeleteBrush(brush);
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(bm));
    return rgb;
  }

  // Wraps both coordinates modulo 32, which repeats the tile in the same row-major 64 x 64 layout
  // that EngineFill returns, so the two vectors compare element by element.
  static std::vector<uint32_t> Painted(const Realised& r) {
    std::vector<uint32_t> rgb;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) rgb.push_back(r.colours[(y % 32) * 32 + x % 32]);
    return rgb;
  }

  static std::vector<ULONG> Tile(const std::function<ULONG(int, int)>& colour) {
    std::vector<ULONG> tile;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) tile.push_back(colour(x, y));
    return tile;
  }

  std::vector<std::pair<SURFOBJ*, HSURF>> surfaces_;
  std::vector<XLATEOBJ*> xlates_;
};

// Indexed by hatch style 0 to 5. The eight bytes of an entry are the rows of an 8 x 8 mask, read
// most significant bit first by the expectation in HatchesAreScaledByFour.
const BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
};

TEST_F(RealizeTest, HatchesAreScaledByFour) {
  // GDI's hatch translation: {background, hatch colour}.
  XLATEOBJ* xlate = Table({0xFFFFFF, 0x0000FF});
  // Each of the 8 mask rows and columns covers 4 tile pixels, 8 * 4 = 32. Tile pixel (13, 9), for
  // example, reads bit 13 / 4 = 3 of row 9 / 4 = 2.
  for (ULONG style = 0; style < 6; ++style) {
    Realised r;
    // A null pattern surface, so the hatch style alone chooses the pattern.
    ASSERT_TRUE(Realize(nullptr, xlate, style, &r)) << style;
    EXPECT_EQ(GR_BRUSH_MONO_PATTERN, r.head.kind);
    EXPECT_EQ(1, r.head.bitsPerPixel);
    EXPECT_EQ(32, r.head.side);
    // Entry 1 of the translation becomes the foreground and entry 0 the background.
    EXPECT_EQ(0x0000FFu, r.head.foreground);
    EXPECT_EQ(0xFFFFFFu, r.head.background);
    EXPECT_EQ(Tile([&](int x, int y) { return (kHatch[style][y / 4] << (x / 4)) & 0x80 ? 0x0000FFu : 0xFFFFFFu; }),
              r.colours)
        << style;
  }
  Realised cross;
  ASSERT_TRUE(Realize(nullptr, nullptr, HS_CROSS, &cross));  // no translation: black on white
  for (int i = 0; i < 32; ++i) {
    for (int at = 0; at < 32; ++at) {
      bool line = at >= 16 && at <= 19;
      // at is the row and i the column. Rows 16 to 19 are black across the whole width, columns 16
      // to 19 are black in every row, and everything else is white.
      EXPECT_EQ(line ? 0u : (i >= 16 && i <= 19 ? 0u : 0xFFFFFFu), cross.colours[at * 32 + i]) << i << "," << at;
    }
  }
  // Style 7 without a pattern.
  Realised none;
  // A style beyond the six hatches, with no pattern surface, makes DrvRealizeBrush answer FALSE.
  EXPECT_FALSE(Realize(nullptr, xlate, 7, &none));
}

TEST_F(RealizeTest, MonochromePatterns) {
  // An arbitrary mask: a pixel is set where x * 7 + y * 3 is a multiple of 5.
  auto bit = [](LONG x, LONG y) -> ULONG { return ((x * 7 + y * 3) % 5) == 0 ? 1 : 0; };
  struct Case {
    LONG cx, cy;
    int scale;
  } cases[] = {{8, 8, 2}, {16, 16, 1}, {5, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
    Pattern p = Make(BMF_1BPP, c.cx, c.cy, bit);
    SURFOBJ* so = Surface(p);
    Realised r;
    ASSERT_TRUE(Realize(so, nullptr, HS_DDI_MAX, &r));
    EXPECT_EQ(GR_BRUSH_MONO_PATTERN, r.head.kind);
    // Without a translation a 0 bit is black, a 1 bit white.
    EXPECT_EQ(Tile([&](int x, int y) {
                // A pattern that does not divide 32 wraps: at 5 x 3, tile pixel (12, 7) reads
                // pattern pixel (2, 1).
                return bit((x / c.scale) % c.cx, (y / c.scale) % c.cy) ? 0xFFFFFFu : 0u;
              }),
              r.colours);
  }
  // With GDI's translation the 0 bits take entry 0; painted, the 16 x 16
  // tile is the engine's fill.
  Pattern p = Make(BMF_1BPP, 16, 16, bit);
  SURFOBJ* so = Surface(p);
  XLATEOBJ* xlate = Table({0x123456, 0xABCDEF});
  Realised r;
  ASSERT_TRUE(Realize(so, xlate, HS_DDI_MAX, &r));
  // With the table, entry 0 (0x123456) is the foreground and entry 1 the background, the reverse
  // of the hatch case.
  EXPECT_EQ(0x123456u, r.head.foreground);
  EXPECT_EQ(0xABCDEFu, r.head.background);
  // Only a pattern that keeps its size can match the engine's fill, since the engine does not
  // stretch it.
  EXPECT_EQ(EngineFill(so, xlate), Painted(r));
}

TEST_F(RealizeTest, TwentyFourBitEightByEightByItsColours) {
  const ULONG red = 0xFF0000, blue = 0x0000FF, green = 0x00FF00;
  auto check = [](LONG x, LONG y) { return (x + y) % 2 == 0; };
  struct Case {
    const char* what;
    std::function<ULONG(LONG, LONG)> pixel;
    WORD kind;
    // The expected foreground is the colour of the top-left pixel, the background is the other
    // colour (0 when there is only one), and a three-colour pattern gets 0 and white.
    ULONG foreground, background;
  } cases[] = {
      {"two colours", [&](LONG x, LONG y) { return check(x, y) ? red : blue; }, GR_BRUSH_MONO_PATTERN, red, blue},
      {"two colours, blue first", [&](LONG x, LONG y) { return check(x, y) ? blue : red; }, GR_BRUSH_MONO_PATTERN,
       blue, red},
      {"one colour", [&](LONG, LONG) { return red; }, GR_BRUSH_MONO_PATTERN, red, 0},
      {"three colours", [&](LONG x, LONG y) { return y == 7 && x == 7 ? green : check(x, y) ? red : blue; },
       GR_BRUSH_COLOR_PATTERN, 0, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pattern p = Make(BMF_24BPP, 8, 8, c.pixel);
    SURFOBJ* so = Surface(p);
    Realised r;
    ASSERT_TRUE(Realize(so, nullptr, HS_DDI_MAX, &r));
    EXPECT_EQ(c.kind, r.head.kind);
    EXPECT_EQ(c.foreground, r.head.foreground);
    EXPECT_EQ(c.background, r.head.background);
    if (c.kind == GR_BRUSH_MONO_PATTERN) {
      // A two-colour 24-bit 8 x 8 becomes a one-bit tile doubled to 32, like a one-bit 8 x 8
      // pattern.
      EXPECT_EQ(Tile([&](int x, int y) { return c.pixel((x / 2) % 8, (y / 2) % 8); }), r.colours);
    } else {
      // A colour 8 x 8 is not scaled; it repeats four times in each direction.
      EXPECT_EQ(Tile([&](int x, int y) { return c.pixel(x % 8, y % 8); }), r.colours);
      EXPECT_EQ(EngineFill(so, nullptr), Painted(r));
    }
  }
  DWORD colours[2];
  Pattern p = Make(BMF_24BPP, 8, 8, [&](LONG x, LONG y) { return check(x, y) ? 0x010203u : 0x040506u; });
  SURFOBJ* so = Surface(p);
  // Called directly on the raw rows: it returns 1 and lists the colours in the order they first
  // appear.
  ASSERT_EQ(1, GrTwoColourPattern(static_cast<BYTE*>(so->pvScan0), so->lDelta, BMF_24BPP, colours));
  EXPECT_EQ(0x010203u, colours[0]);
  EXPECT_EQ(0x040506u, colours[1]);
  // The same bytes described as 8 bits per pixel give 0.
  EXPECT_EQ(0, GrTwoColourPattern(static_cast<BYTE*>(so->pvScan0), so->lDelta, BMF_8BPP, colours));
}

TEST_F(RealizeTest, ColourPatternsMatchTheEngine) {
  std::vector<ULONG> palette;
  // i * 0x010305, masked to 24 bits, gives each index its own colour.
  for (ULONG i = 0; i < 256; ++i) palette.push_back((i * 0x010305u) & 0xFFFFFF);
  XLATEOBJ* xlate16 = Table(std::vector<ULONG>(palette.begin(), palette.begin() + 16));
  XLATEOBJ* xlate256 = Table(palette);
  auto index = [](LONG x, LONG y) -> ULONG { return (x * 3 + y * 5) % 16; };
  auto rgb = [](LONG x, LONG y) -> ULONG { return (x * 0x200000u + y * 0x001F00u + 0x40u) & 0xFFFFFF; };
  // A 5-5-5 value: the red field (bits 10-14) comes from x and y, green from y, and blue is always
  // 0x1F.
  auto five = [](LONG x, LONG y) -> ULONG { return ((x * 9 + y) & 0x1F) << 10 | ((y * 7) & 0x1F) << 5 | 0x1F; };
  struct Case {
    const char* what;
    ULONG format;
    LONG cx, cy;
    std::function<ULONG(LONG, LONG)> pixel;
    XLATEOBJ* xlate;
  } cases[] = {
      {"4 bits 8x8", BMF_4BPP, 8, 8, index, xlate16},
      {"8 bits 8x8", BMF_8BPP, 8, 8, index, xlate256},
      {"16 bits 8x8", BMF_16BPP, 8, 8, five, nullptr},
      {"32 bits 8x8", BMF_32BPP, 8, 8, rgb, nullptr},
      {"16 bits 4x4", BMF_16BPP, 4, 4, five, nullptr},
      {"32 bits 4x4", BMF_32BPP, 4, 4, rgb, nullptr},
      {"4 bits 4x4", BMF_4BPP, 4, 4, index, xlate16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pattern p = Make(c.format, c.cx, c.cy, c.pixel);
    SURFOBJ* so = Surface(p);
    Realised r;
    ASSERT_TRUE(Realize(so, c.xlate, HS_DDI_MAX, &r));
    EXPECT_EQ(GR_BRUSH_COLOR_PATTERN, r.head.kind);
    // Every colour pattern, whatever its source format, gives a 24-bit tile with foreground 0 and
    // background white.
    EXPECT_EQ(24, r.head.bitsPerPixel);
    EXPECT_EQ(0u, r.head.foreground);
    EXPECT_EQ(0xFFFFFFu, r.head.background);
    // This covers the 4 x 4 cases, which repeat eight times in the tile and so also match the
    // engine's fill.
    EXPECT_EQ(EngineFill(so, c.xlate), Painted(r));
  }
  // White in 16 bits is white, not a grey tint.
  Pattern white = Make(BMF_16BPP, 8, 8, [](LONG, LONG) { return 0x7FFFu; });
  Realised r;
  ASSERT_TRUE(Realize(Surface(white), nullptr, HS_DDI_MAX, &r));
  // 0x7FFF has every field at 0x1F, and each must become 0xFF. Shifting alone would give 0xF8 per
  // channel, 0xF8F8F8.
  EXPECT_EQ(std::vector<ULONG>(1024, 0xFFFFFF), r.colours);
}

TEST_F(RealizeTest, StretchedAndByHand) {
  std::vector<ULONG> palette;
  for (ULONG i = 0; i < 256; ++i) palette.push_back((i * 0x030507u) & 0xFFFFFF);
  XLATEOBJ* xlate = Table(palette);
  // On 16 x 16 this gives every pixel its own index, 0 to 255.
  auto index = [](LONG x, LONG y) -> ULONG { return (x * 16 + y) & 0xFF; };
  // 16 x 16 is stretched to 32: each pixel doubled.
  SURFOBJ* big = Surface(Make(BMF_8BPP, 16, 16, index));
  Realised r;
  ASSERT_TRUE(Realize(big, xlate, HS_DDI_MAX, &r));
  // Each pattern pixel covers 2 x 2 tile pixels: tile (5, 9) shows palette[index(2, 4)].
  EXPECT_EQ(Tile([&](int x, int y) { return palette[index(x / 2, y / 2)]; }), r.colours);

  // 3 x 3 goes to 8 x 8 as the engine stretches it, then repeats.
  SURFOBJ* small = Surface(Make(BMF_8BPP, 3, 3, index));
  HBITMAP bm = EngCreateBitmap(SIZEL{8, 8}, 24, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* eight = EngLockSurface(reinterpret_cast<HSURF>(bm));
  RECTL to = {0, 0, 8, 8}, from = {0, 0, 3, 3};
  // The engine's own COLORONCOLOR stretch of the 3 x 3 pattern to 8 x 8, with the same table, is
  // the reference that the tile must repeat four times.
  ASSERT_TRUE(EngStretchBlt(eight, small, nullptr, nullptr, xlate, nullptr, nullptr, &to, &from, nullptr,
                            COLORONCOLOR));
  std::vector<uint32_t> stretched;
  ASSERT_TRUE(zwin::gdi::ReadSurfaceRgb(eight, &stretched));
  EngUnlockSurface(eight);
  EngDeleteSurface(reinterpret_cast<HSURF>(bm));
  ASSERT_TRUE(Realize(small, xlate, HS_DDI_MAX, &r));
  EXPECT_EQ(Tile([&](int x, int y) { return stretched[(y % 8) * 8 + x % 8]; }), r.colours);

  // A failed stretch or temporary surface: repeated by hand.
  for (zwin::test::EngCall call : {zwin::test::EngCall::StretchBlt, zwin::test::EngCall::CreateBitmap}) {
    // The base TearDown also stops failing engine calls, so an early ASSERT return leaves none
    // armed.
    zwin::test::FailEngCall(call);
    ASSERT_TRUE(Realize(big, xlate, HS_DDI_MAX, &r));
    zwin::test::StopFailingEngCalls();
    // Without the stretch, the 16 x 16 repeats at its own size: tile (20, 3) shows
    // palette[index(4, 3)].
    EXPECT_EQ(Tile([&](int x, int y) { return palette[index(x % 16, y % 16)]; }), r.colours);
  }
  // 24 bits go the same way without a translation.
  auto rgb = [](LONG x, LONG y) -> ULONG { return (x * 0x100000u + y * 0x000700u + 9) & 0xFFFFFF; };
  ASSERT_TRUE(Realize(Surface(Make(BMF_24BPP, 16, 16, rgb)), nullptr, HS_DDI_MAX, &r));
  // The 24-bit 16 x 16 is doubled as well, and its colours pass through without a table.
  EXPECT_EQ(Tile([&](int x, int y) { return rgb(x / 2, y / 2); }), r.colours);
}

TEST_F(RealizeTest, RowOrderAndOddSizes) {
  auto rgb = [](LONG x, LONG y) -> ULONG { return (x * 0x110000u + y * 0x002200u + 0x33) & 0xFFFFFF; };
  // Height 5 does not divide 32, so rows wrap in mid-pattern: tile row 7 is pattern row 2.
  for (LONG height : {8, 5}) {
    SCOPED_TRACE(height);
    Pattern down = Make(BMF_32BPP, 8, height, rgb);
    Pattern up = down;
    up.bottomUp = true;
    SURFOBJ* upSurface = Surface(up);
    ASSERT_LT(upSurface->lDelta, 0);
    Realised a, b;
    ASSERT_TRUE(Realize(Surface(down), nullptr, HS_DDI_MAX, &a));
    ASSERT_TRUE(Realize(upSurface, nullptr, HS_DDI_MAX, &b));
    // The same pixels stored bottom-up must give the same tile as when stored top-down.
    EXPECT_EQ(a.colours, b.colours);
    EXPECT_EQ(Tile([&](int x, int y) { return rgb(x % 8, y % height); }), a.colours);
  }
}

TEST_F(RealizeTest, BadPatternsAndFailures) {
  Realised r;
  // The value of each pixel is its column, 0 to 7.
  SURFOBJ* eight = Surface(Make(BMF_8BPP, 8, 8, [](LONG x, LONG) -> ULONG { return x; }));
  // An index at or beyond the table gives 0.
  ASSERT_TRUE(Realize(eight, Table({0x111111, 0x222222}), HS_DDI_MAX, &r));
  // With two table entries only columns 0 and 1 have colours; indices 2 to 7 come out as 0.
  EXPECT_EQ(Tile([](int x, int) -> ULONG { return x % 8 == 0 ? 0x111111 : x % 8 == 1 ? 0x222222 : 0; }), r.colours);
  // An indexed pattern without its table is refused; a one-bit one takes
  // black on white.
  EXPECT_FALSE(Realize(eight, nullptr, HS_DDI_MAX, &r));
  SURFOBJ* four = Surface(Make(BMF_4BPP, 8, 8, [](LONG, LONG) -> ULONG { return 1; }));
  EXPECT_FALSE(Realize(four, nullptr, HS_DDI_MAX, &r));
  // An empty pattern.
  SURFOBJ empty = *eight;
  empty.sizlBitmap = SIZEL{0, 8};
  EXPECT_FALSE(Realize(&empty, Table({0}), HS_DDI_MAX, &r));
  empty.sizlBitmap = SIZEL{8, 0};
  EXPECT_FALSE(Realize(&empty, Table({0}), HS_DDI_MAX, &r));
  // A format with no colour tile: zeros.
  SURFOBJ unknown = *eight;
  // Format 7 is not one of the handled formats, yet realisation still succeeds as a colour pattern
  // whose tile is all zeros.
  unknown.iBitmapFormat = 7;
  ASSERT_TRUE(Realize(&unknown, Table({0xFFFFFF}), HS_DDI_MAX, &r));
  EXPECT_EQ(GR_BRUSH_COLOR_PATTERN, r.head.kind);
  EXPECT_EQ(std::vector<ULONG>(1024, 0), r.colours);
  // No block from GDI.
  zwin::test::FailAllocRbrush(true);
  EXPECT_FALSE(Realize(nullptr, nullptr, HS_CROSS, &r));
  zwin::test::FailAllocRbrush(false);
  // An invalid device.
  SURFOBJ stranger = {};
  GrPdev other = {};
  stranger.dhpdev = reinterpret_cast<DHPDEV>(&other);
  // Clearing the error first means the check below can only pass on an error set by this call.
  SetLastError(0);
  // A device that is all zeros is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(Realize(nullptr, nullptr, HS_CROSS, &r, &stranger));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // DrvDitherColor answers DCR_HALFTONE for mid grey, even with no dither buffer.
  EXPECT_EQ(ULONG{DCR_HALFTONE}, DrvDitherColor(dhpdev_, 0, 0x808080, nullptr));
}

}  // namespace
}  // namespace gr_state_test
