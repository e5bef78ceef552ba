// Raster operations of EngBitBlt against the ROP3 formula: bit i of a ROP3 is
// the result for pattern = bit 2 of i, source = bit 1, destination = bit 0.
#include "gdi_helpers.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::EngineDevice;
using gdi_test::GdiTest;

// Applies a ROP3 bit by bit: for each bit b of the pixels, the pattern, source and destination
// bits form an index 0 to 7, and bit index of the ROP gives result bit b. With rop 0xCC, p = 0, s
// = 1 and d = 0 give index 2, and bit 2 of 0xCC is 1, so the source bit is copied.
ULONG Formula(BYTE rop, ULONG p, ULONG s, ULONG d, int bits) {
  ULONG out = 0;
  for (int b = 0; b < bits; ++b) {
    int i = static_cast<int>((((p >> b) & 1) << 2) | (((s >> b) & 1) << 1) | ((d >> b) & 1));
    out |= ((rop >> i) & 1u) << b;
  }
  return out;
}

class GdiRopTest : public GdiTest {};

TEST_F(GdiRopTest, EveryRop3OnOneBitPixels) {
  // Pixel i holds pattern bit 2 of i, source bit 1, destination bit 0: the
  // eight pixels walk the whole truth table.
  Bitmap pattern(BMF_1BPP, 8, 1);
  Bitmap src(BMF_1BPP, 8, 1);
  for (LONG i = 0; i < 8; ++i) {
    pattern.Set(i, 0, (i >> 2) & 1);
    src.Set(i, 0, (i >> 1) & 1);
  }
  // With a null palette argument the 1-bit pattern's indices are passed through as the pixels.
  BRUSHOBJ* brush = zwin::gdi::CreatePatternBrushObj(pattern.h, nullptr);
  ASSERT_NE(brush, nullptr);
  Bitmap dst(BMF_1BPP, 8, 1);
  for (ULONG rop = 0; rop < 256; ++rop) {
    // The destination is reset before each ROP because every blit overwrites it.
    for (LONG i = 0; i < 8; ++i) dst.Set(i, 0, i & 1);
    RECTL r{0, 0, 8, 1};
    POINTL zero{0, 0};
    // Repeating the ROP3 in both bytes of the ROP4 makes foreground and background equal, so no
    // mask is needed.
    ASSERT_TRUE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &zero, nullptr, brush, &zero,
                          rop | (rop << 8)))
        << rop;
    // Pixel i's inputs form index i, so its result is bit i of the ROP itself.
    for (LONG i = 0; i < 8; ++i) ASSERT_EQ(dst.Get(i, 0), (rop >> i) & 1u) << "rop " << rop << " pixel " << i;
  }
  zwin::gdi::DeleteBrush(brush);
}

TEST_F(GdiRopTest, EveryRop3OnTwentyFourBitPixels) {
  const ULONG p[] = {0x000000, 0xFFFFFF, 0x123456, 0xA5A5A5, 0x0F0F0F, 0x00FF00};
  const ULONG s[] = {0xFFFFFF, 0x000000, 0x654321, 0x5A5A5A, 0x33CC33, 0xF0F0F0};
  const ULONG d[] = {0x808080, 0x7F7F7F, 0x0000FF, 0xC3C3C3, 0x123123, 0x0F0F0F};
  const LONG n = 6;
  Bitmap pattern(BMF_24BPP, n, 1);
  Bitmap src(BMF_24BPP, n, 1);
  for (LONG i = 0; i < n; ++i) {
    pattern.Set(i, 0, p[i]);
    src.Set(i, 0, s[i]);
  }
  BRUSHOBJ* brush = zwin::gdi::CreatePatternBrushObj(pattern.h, nullptr);
  // The destination has a guard column on each side, filled with 0x5A5A5A and checked below to
  // stay untouched.
  Bitmap dst(BMF_24BPP, n + 2, 1);
  for (ULONG rop = 0; rop < 256; ++rop) {
    dst.Fill(0x5A5A5A);
    for (LONG i = 0; i < n; ++i) dst.Set(i + 1, 0, d[i]);
    RECTL r{1, 0, 1 + n, 1};
    // Source point 0 and brush origin 1 both map input pixel i to destination column i + 1, so
    // each pixel meets its own pattern, source and destination values.
    POINTL srcAt{0, 0}, org{1, 0};
    ASSERT_TRUE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &srcAt, nullptr, brush, &org,
                          rop | (rop << 8)));
    for (LONG i = 0; i < n; ++i)
      ASSERT_EQ(dst.Get(i + 1, 0), Formula(static_cast<BYTE>(rop), p[i], s[i], d[i], 24)) << "rop " << rop << " pixel " << i;
    EXPECT_EQ(dst.Get(0, 0), 0x5A5A5Au);
    EXPECT_EQ(dst.Get(n + 1, 0), 0x5A5A5Au);
  }
  zwin::gdi::DeleteBrush(brush);
}

TEST_F(GdiRopTest, Rop4FormsWithAMask) {
  // Foreground ROP3 (low byte) where the mask is 1, background where it is 0.
  const LONG n = 8;
  Bitmap src(BMF_24BPP, n, 1), mask(BMF_1BPP, n + 3, 1), dst(BMF_24BPP, n, 1);
  for (LONG i = 0; i < n; ++i) {
    src.Set(i, 0, 0x102030 * (i + 1));
    // The mask is read from column 3 on, matching maskAt, so an offset that is ignored would pick
    // the wrong bits.
    mask.Set(i + 3, 0, (0xB4 >> i) & 1);
  }
  BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(0x00FF00);
  // The forms include equal bytes, one byte keeping the destination, all-zero and all-one ROPs,
  // and a pattern/source mix. 0xAACC, for example, copies the source where the mask is 1 and keeps
  // the destination where it is 0.
  const ULONG forms[] = {0xCCCC, 0x6666, 0xAACC, 0xCCAA, 0xAAAA, 0x0000, 0xFFFF, 0xF0CC};
  for (ULONG rop4 : forms) {
    for (LONG i = 0; i < n; ++i) dst.Set(i, 0, 0x0F0F0F + i);
    RECTL r{0, 0, n, 1};
    POINTL zero{0, 0}, maskAt{3, 0};
    ASSERT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &r, &zero, &maskAt, brush, &zero, rop4)) << rop4;
    for (LONG i = 0; i < n; ++i) {
      // As the comment above says, the low byte applies where the mask bit is 1 and the high byte
      // where it is 0.
      BYTE rop = ((0xB4 >> i) & 1) ? static_cast<BYTE>(rop4) : static_cast<BYTE>(rop4 >> 8);
      ULONG expected = Formula(rop, 0x00FF00, 0x102030 * (i + 1) & 0xFFFFFF, 0x0F0F0F + i, 24);
      EXPECT_EQ(dst.Get(i, 0), expected) << std::hex << "rop4 " << rop4 << " pixel " << i;
    }
  }
  // A ROP4 that needs a mask and has none fails and draws nothing.
  RECTL r{0, 0, n, 1};
  POINTL zero{0, 0};
  dst.Fill(1);
  SetLastError(0);
  // The two bytes of 0xAACC differ, so the blit needs a mask; with none it must fail and leave the
  // fill value 1 in place.
  EXPECT_FALSE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &zero, &zero, brush, &zero, 0xAACC));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(dst.Get(0, 0), 1u);
  zwin::gdi::DeleteBrush(brush);
}

TEST_F(GdiRopTest, PatternFollowsTheBrushOrigin) {
  Bitmap pattern(BMF_8BPP, 4, 3);
  // The values 10y + x + 1 make every pattern cell distinct and non-zero, so a wrong phase and an
  // unpainted pixel can each be told apart.
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) pattern.Set(x, y, 10 * y + x + 1);
  BRUSHOBJ* brush = zwin::gdi::CreatePatternBrushObj(pattern.h, nullptr);
  const POINTL origins[] = {{0, 0}, {1, 2}, {-3, 5}, {100, -7}};
  for (const POINTL& org : origins) {
    Bitmap dst(BMF_8BPP, 16, 12);
    RECTL r{2, 1, 15, 11};
    POINTL o = org;
    ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush, &o, 0xF0F0));
    for (LONG y = 0; y < 12; ++y)
      for (LONG x = 0; x < 16; ++x) {
        bool in = x >= 2 && x < 15 && y >= 1 && y < 11;
        // Adding the period before the second modulo keeps the phase in range for origins such as
        // -3 or 100: with x = 2 and org.x = -3, (5 % 4 + 4) % 4 = 1.
        LONG px = ((x - org.x) % 4 + 4) % 4, py = ((y - org.y) % 3 + 3) % 3;
        ASSERT_EQ(dst.Get(x, y), in ? static_cast<ULONG>(10 * py + px + 1) : 0u)
            << "origin " << org.x << "," << org.y << " at " << x << "," << y;
      }
  }
  zwin::gdi::DeleteBrush(brush);
}

TEST_F(GdiRopTest, HatchBrushesTakeTheirTranslation) {
  // Bit 1 of a hatch is the hatch colour (pulXlate[1]).
  BRUSHOBJ* cross = zwin::gdi::CreateHatchBrushObj(HS_CROSS, 0x0000FF, 0xFFFFFF);
  ASSERT_NE(cross, nullptr);
  // All ones in iSolidColor marks a brush that is not solid, so the blit must use its pattern.
  EXPECT_EQ(cross->iSolidColor, 0xFFFFFFFFu);
  Bitmap dst(BMF_24BPP, 16, 16);
  RECTL r{0, 0, 16, 16};
  POINTL org{0, 0};
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, cross, &org, 0xF0F0));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x)
      ASSERT_EQ(dst.Get(x, y), (x % 8 == 4 || y % 8 == 4) ? 0x0000FFu : 0xFFFFFFu) << x << "," << y;
  zwin::gdi::DeleteBrush(cross);
  // A hatch index at HS_DDI_MAX is out of range and gives no brush.
  EXPECT_EQ(zwin::gdi::CreateHatchBrushObj(HS_DDI_MAX, 0, 0), nullptr);
}

TEST_F(GdiRopTest, ClipToARegion) {
  // Overlapping rectangles make one region: an XOR fill toggles every pixel
  // of the union exactly once.
  const RECTL parts[] = {{2, 2, 10, 6}, {6, 4, 14, 12}, {1, 10, 4, 15}, {3, 3, 5, 5}};
  CLIPOBJ* clip = zwin::gdi::CreateClip(DC_COMPLEX, parts, 4);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  // The bounds are the union of the parts: left 1 and bottom 15 come from the third rectangle, top
  // 2 from the first and right 14 from the second.
  EXPECT_EQ(clip->rclBounds.left, 1);
  EXPECT_EQ(clip->rclBounds.top, 2);
  EXPECT_EQ(clip->rclBounds.right, 14);
  EXPECT_EQ(clip->rclBounds.bottom, 15);
  std::vector<RECTL> rects;
  ASSERT_TRUE(zwin::gdi::GetClipRects(clip, &rects));
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j) {
      RECTL a = rects[i], b = rects[j];
      bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      EXPECT_FALSE(overlap) << i << " and " << j;
    }
  BRUSHOBJ* ones = zwin::gdi::CreateSolidBrushObj(1);
  Bitmap dst(BMF_1BPP, 16, 16);
  RECTL target{0, 0, 16, 13};  // the region goes below the target: cut
  // 0x5A XORs the pattern into the destination, so a pixel covered by two overlapping parts, such
  // as those of {3, 3, 5, 5}, would be toggled back to 0 if the pieces overlapped.
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, clip, nullptr, &target, nullptr, nullptr, ones, nullptr, 0x5A5A));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      bool in = false;
      for (const RECTL& p : parts) in = in || (x >= p.left && x < p.right && y >= p.top && y < p.bottom);
      // Rows 13 and 14 of the part {1, 10, 4, 15} lie outside the target and must stay 0.
      ASSERT_EQ(dst.Get(x, y), (in && y < 13) ? 1u : 0u) << x << "," << y;
    }
  // One rectangle.
  RECTL only{3, 3, 5, 4};
  CLIPOBJ* rect = zwin::gdi::CreateClip(DC_RECT, &only, 1);
  dst.Fill(0);
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, rect, nullptr, &target, nullptr, nullptr, ones, nullptr, 0xF0F0));
  ULONG count = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) count += dst.Get(x, y);
  // The rectangle {3, 3, 5, 4} covers just pixels (3, 3) and (4, 3).
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(dst.Get(4, 3), 1u);
  // A complex clip the engine did not make cannot be enumerated: refused.
  CLIPOBJ foreign{};
  // This clip object has bounds but no rectangle list the engine can enumerate.
  foreign.iDComplexity = DC_COMPLEX;
  foreign.rclBounds = target;
  EXPECT_FALSE(EngBitBlt(dst.so, nullptr, nullptr, &foreign, nullptr, &target, nullptr, nullptr, ones, nullptr, 0xF0F0));
  zwin::gdi::DeleteClip(rect);
  zwin::gdi::DeleteClip(clip);
  zwin::gdi::DeleteBrush(ones);
}

TEST_F(GdiRopTest, TopDownAndBottomUpGiveTheSamePixels) {
  for (ULONG format = BMF_1BPP; format <= BMF_32BPP; ++format) {
    SCOPED_TRACE(format);
    // Each pair of sources gets the same values, and the destinations that share a layout are
    // compared once the drawing is done: the plain Bitmaps against those built with the extra 0
    // argument.
    Bitmap srcTd(format, 9, 7), srcBu(format, 9, 7, 0);
    Bitmap td(format, 13, 11), bu(format, 13, 11, 0);
    const ULONG topOf[] = {0, 0x1, 0xF, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
    // topOf is indexed by the format constant and holds one mask per pixel width, so each value
    // fits the format: 0x1 for 1 bit and 0xFFFFFF for 24 bits.
    ULONG top = topOf[format];
    for (LONG y = 0; y < 7; ++y)
      for (LONG x = 0; x < 9; ++x) {
        // The coordinates are mixed by a multiplier and masked to the format's width, so
        // neighbouring pixels differ.
        ULONG v = (x * 37 + y * 101 + 7) * 2654435761u & top;
        srcTd.Set(x, y, v);
        srcBu.Set(x, y, v);
      }
    BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(0x5 & top);
    for (Bitmap* d : {&td, &bu}) {
      Bitmap& s = d == &td ? srcTd : srcBu;
      RECTL r{2, 1, 11, 8};
      POINTL at{0, 0};
      // 0x6666 XORs source and destination; the stretch below then uses 0x9696, the XOR of
      // pattern, source and destination, scaling 9 by 7 source pixels to 11 by 8 and mixing all
      // three inputs.
      ASSERT_TRUE(EngBitBlt(d->so, s.so, nullptr, nullptr, nullptr, &r, &at, nullptr, brush, nullptr, 0x6666));
      RECTL st{1, 2, 12, 10}, from{0, 0, 9, 7};
      ASSERT_TRUE(EngStretchBltROP(d->so, s.so, nullptr, nullptr, nullptr, nullptr, nullptr, &st, &from, nullptr,
                                   COLORONCOLOR, brush, 0x9696));
    }
    EXPECT_TRUE(gdi_test::SamePixels(td, bu, 0, 0, "orientation"));
    zwin::gdi::DeleteBrush(brush);
  }
}

TEST_F(GdiRopTest, CopyWithinOneBitmap) {
  // Overlapping source and destination read the source as it was.
  Bitmap b(BMF_8BPP, 10, 10);
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x) b.Set(x, y, y * 10 + x);
  // The destination starts at (2, 3) and the source at (0, 0), so the two areas overlap. A plain
  // row-by-row copy from the top would overwrite row 3 before reading it: pixel (4, 6) must get
  // the old value 32 of (2, 3), not the 0 copied there first.
  RECTL r{2, 3, 10, 10};
  POINTL from{0, 0};
  ASSERT_TRUE(EngCopyBits(b.so, b.so, nullptr, nullptr, &r, &from));
  for (LONG y = 3; y < 10; ++y)
    for (LONG x = 2; x < 10; ++x) ASSERT_EQ(b.Get(x, y), static_cast<ULONG>((y - 3) * 10 + (x - 2))) << x << "," << y;
}

TEST_F(GdiRopTest, BadArgumentsDrawNothing) {
  Bitmap dst(BMF_8BPP, 4, 4), src(BMF_8BPP, 4, 4);
  RECTL r{0, 0, 4, 4}, flipped{4, 0, 0, 4};
  POINTL zero{0, 0};
  // This brush is not solid and is not one the engine made, so there is no pattern the engine can
  // use.
  BRUSHOBJ foreign{0xFFFFFFFF, nullptr, 0};
  struct Case {
    const char* what;
    BOOL result;
  };
  // Each call runs while the array is being built, and all of them target dst, so the check below
  // that dst is still 0 covers every case.
  const Case cases[] = {
      {"no target", EngBitBlt(nullptr, src.so, nullptr, nullptr, nullptr, &r, &zero, nullptr, nullptr, nullptr, 0xCCCC)},
      {"no source", EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &r, &zero, nullptr, nullptr, nullptr, 0xCCCC)},
      {"no source point", EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xCCCC)},
      {"no brush", EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xF0F0)},
      {"a driver's pattern brush", EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &foreign, nullptr, 0xF0F0)},
      {"a mirrored target", EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &flipped, &zero, nullptr, nullptr, nullptr, 0xCCCC)},
      {"a stretch mode 0", EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &r, nullptr, 0)},
  };
  // Each case leaves out an input its ROP or mode needs, or gives a target with left greater than
  // right, or stretch mode 0.
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.what;
  EXPECT_EQ(dst.Get(0, 0), 0u);
}

}  // namespace
