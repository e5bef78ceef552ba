// Stretching: nearest-neighbour sampling measured in the unclipped
// rectangles, mirroring, the source cut to its bitmap, the halftone, and a
// page drawn band by band giving the pixels of the page drawn whole.
#include <functional>

#include "gdi_helpers.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::EngineDevice;
using gdi_test::GdiTest;

class GdiStretchTest : public GdiTest {};

TEST_F(GdiStretchTest, SamplingAlongARow) {
  struct Case {
    const char* what;
    RECTL dst, src;  // only x matters; y is 0..1
    ULONG expected[8];  // 0: left alone
  };
  // Source column x holds 10 + x, so each expected value names the column that was sampled.
  // Destination pixel centres are mapped into the source and floored. In "down by 8/3", centres
  // 0.5, 1.5 and 2.5 times 8/3 give 1.33, 4 and 6.67, so columns 1, 4 and 6 are read. A rectangle
  // whose left exceeds its right is mirrored.
  const Case cases[] = {
      {"up by 2", {0, 0, 8, 1}, {0, 0, 4, 1}, {10, 10, 11, 11, 12, 12, 13, 13}},
      {"down by 2", {0, 0, 4, 1}, {0, 0, 8, 1}, {11, 13, 15, 17, 0, 0, 0, 0}},
      {"down by 8/3", {0, 0, 3, 1}, {0, 0, 8, 1}, {11, 14, 16, 0, 0, 0, 0, 0}},
      {"mirrored destination", {8, 0, 0, 1}, {0, 0, 8, 1}, {17, 16, 15, 14, 13, 12, 11, 10}},
      {"mirrored source", {0, 0, 8, 1}, {8, 0, 0, 1}, {17, 16, 15, 14, 13, 12, 11, 10}},
      {"both mirrored", {8, 0, 0, 1}, {8, 0, 0, 1}, {10, 11, 12, 13, 14, 15, 16, 17}},
      {"mirrored and up", {8, 0, 0, 1}, {0, 0, 4, 1}, {13, 13, 12, 12, 11, 11, 10, 10}},
      {"source starts left of the bitmap", {0, 0, 8, 1}, {-2, 0, 6, 1}, {0, 0, 10, 11, 12, 13, 14, 15}},
      {"source ends right of the bitmap", {0, 0, 4, 1}, {4, 0, 12, 1}, {15, 17, 0, 0, 0, 0, 0, 0}},
      {"destination starts left of the bitmap", {-4, 0, 4, 1}, {0, 0, 8, 1}, {14, 15, 16, 17, 0, 0, 0, 0}},
  };
  Bitmap src(BMF_8BPP, 8, 1);
  for (LONG x = 0; x < 8; ++x) src.Set(x, 0, 10 + x);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh, zeroed destination for each case lets 0 mark the pixels the stretch left alone.
    Bitmap dst(BMF_8BPP, 8, 1);
    RECTL d = c.dst, s = c.src;
    ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(dst.Get(x, 0), c.expected[x]) << "x " << x;
  }
}

TEST_F(GdiStretchTest, MirroredInY) {
  Bitmap src(BMF_24BPP, 2, 3, 0);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 2; ++x) src.Set(x, y, 0x100 * (10 * y + x + 1));
  Bitmap dst(BMF_24BPP, 2, 6);
  // d has top 6 and bottom 0, so the copy is flipped vertically and doubled. Destination row y
  // takes source row 2 - y/2: row 0 gets row 2, and row 5 gets row 0.
  RECTL d{0, 6, 2, 0}, s{0, 0, 2, 3};
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 2; ++x) EXPECT_EQ(dst.Get(x, y), 0x100u * (10 * (2 - y / 2) + x + 1)) << x << "," << y;
}

TEST_F(GdiStretchTest, ShrinkModesKeepBlackOrWhite) {
  struct Case {
    ULONG mode;
    ULONG background, dot;
    ULONG expected[2];
  };
  // Each output pixel stands for a 4 by 2 block, and centre sampling reads source x 2 and 6 in row
  // 1. COLORONCOLOR and HALFTONE therefore lose the dot at x 5. BLACKONWHITE keeps the black dot
  // and WHITEONBLACK keeps the white one, and both show it in the first output pixel.
  const Case cases[] = {
      {COLORONCOLOR, 1, 0, {1, 1}},
      {BLACKONWHITE, 1, 0, {0, 1}},
      {WHITEONBLACK, 0, 1, {1, 0}},
      {HALFTONE, 1, 0, {1, 1}},
  };
  EngineDevice dev(gdi_test::MonoPalette());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Bitmap src(BMF_1BPP, 8, 2, BMF_TOPDOWN, dev.hdev);
    src.Fill(c.background);
    src.Set(5, 1, c.dot);  // between the samples 2 and 6 of the first pixel
    Bitmap dst(BMF_1BPP, 2, 1, BMF_TOPDOWN, dev.hdev);
    RECTL d{0, 0, 2, 1}, s{0, 0, 8, 2};
    ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, c.mode));
    EXPECT_EQ(dst.Get(0, 0), c.expected[0]);
    EXPECT_EQ(dst.Get(1, 0), c.expected[1]);
  }
}

TEST_F(GdiStretchTest, HalftoneDithersFromItsOrigin) {
  EngineDevice dev(gdi_test::MonoPalette());
  HPALETTE grey = gdi_test::GreyRampPalette();
  Bitmap src(BMF_8BPP, 4, 4);
  ASSERT_TRUE(zwin::gdi::SetSurfacePalette(src.h, grey));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) src.Set(x, y, 16 * (4 * y + x) + 8);
  XLATEOBJ* xlo = zwin::gdi::CreateXlate(grey, dev.hpal);
  // The second origin must move the dither pattern by exactly the origin's offset.
  for (POINTL org : {POINTL{0, 0}, POINTL{3, -5}}) {
    Bitmap dst(BMF_1BPP, 16, 16, BMF_TOPDOWN, dev.hdev);
    RECTL d{0, 0, 16, 16}, s{0, 0, 4, 4};
    ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, xlo, nullptr, &org, &d, &s, nullptr, HALFTONE));
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) {
        // Each 4 by 4 destination block repeats one source grey. The grey is scaled by 256/255 and
        // compared with the threshold cell at the pixel minus the origin. For example, 152 becomes
        // 152; with origin (3, -5), pixel (0, 0) uses cell (-3, 5).
        ULONG g = 16 * (4 * (y / 4) + x / 4) + 8;
        ULONG frac = g * 256 / 255;
        ULONG white = frac > zwin::gdi::DitherThreshold(x - org.x, y - org.y) ? 1u : 0u;
        ASSERT_EQ(dst.Get(x, y), white) << x << "," << y << " origin " << org.x << "," << org.y;
      }
  }
  zwin::gdi::DeleteXlate(xlo);
  EngDeletePalette(grey);
}

TEST_F(GdiStretchTest, MaskAndRopFollowTheSource) {
  Bitmap src(BMF_24BPP, 4, 1), mask(BMF_1BPP, 6, 1);
  for (LONG x = 0; x < 4; ++x) src.Set(x, 0, 0x111111 * (x + 1));
  // Source pixel x holds 0x111111 * (x + 1).
  for (LONG x = 0; x < 4; ++x) mask.Set(x + 2, 0, x & 1);  // the mask starts at 2
  Bitmap dst(BMF_24BPP, 8, 1);
  dst.Fill(0xABCDEF);
  RECTL d{0, 0, 8, 1}, s{0, 0, 4, 1};
  POINTL maskAt{2, 0};
  // maskAt lines mask column 2 up with source column 0, and the mask is read in source
  // coordinates. Destination x therefore uses bit (x/2) & 1. Where that bit is 1 the source is
  // copied; elsewhere 0xABCDEF stays. For example, x 2 and 3 get 0x222222.
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, mask.so, nullptr, nullptr, nullptr, nullptr, &d, &s, &maskAt, COLORONCOLOR));
  for (LONG x = 0; x < 8; ++x)
    EXPECT_EQ(dst.Get(x, 0), ((x / 2) & 1) ? 0x111111u * (x / 2 + 1) : 0xABCDEFu) << "x " << x;

  // With a ROP4, a brush and the mask: 0xCCAA copies where the mask is 0.
  BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(0x0000FF);
  // Against the plain stretch the outcome swaps: x 0 and 1 now get 0x111111, and x 2 and 3 keep
  // 0xABCDEF.
  dst.Fill(0xABCDEF);
  ASSERT_TRUE(EngStretchBltROP(dst.so, src.so, mask.so, nullptr, nullptr, nullptr, nullptr, &d, &s, &maskAt,
                               COLORONCOLOR, brush, 0xCCAA));
  for (LONG x = 0; x < 8; ++x)
    EXPECT_EQ(dst.Get(x, 0), ((x / 2) & 1) ? 0xABCDEFu : 0x111111u * (x / 2 + 1)) << "x " << x;
  dst.Fill(0x00FF00);
  // Without a mask, each bit takes the brush where the source bit is 1 and keeps the destination
  // where it is 0. For example, at x 0 the result is 0x00FF00 ^ (0x111111 & 0x00FFFF) = 0x00EE11.
  ASSERT_TRUE(EngStretchBltROP(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                               COLORONCOLOR, brush, 0xE2E2));
  for (LONG x = 0; x < 8; ++x) {
    ULONG p = 0x0000FF, sv = 0x111111u * (x / 2 + 1), dv = 0x00FF00;
    EXPECT_EQ(dst.Get(x, 0), dv ^ (sv & (p ^ dv))) << "DSPDxax at " << x;
  }
  zwin::gdi::DeleteBrush(brush);
}

// ---- A page drawn in bands -------------------------------------------------------

struct PageKit {
  // The sources DrawPage uses. Every pointer is borrowed from the test, which creates and deletes
  // the bitmaps and translations.
  EngineDevice* dev;
  ULONG format;
  Bitmap* pattern;
  XLATEOBJ* patternXlate;
  Bitmap* grey;
  XLATEOBJ* greyXlate;
  Bitmap* picture;
  Bitmap* mask;
};

// Draws the page's operations into dst, whose top row is page row bandY:
// every page coordinate, origin and clip is moved up by bandY, as GDI moves
// them for a band.
void DrawPage(const PageKit& k, Bitmap& dst, LONG bandY) {
  // A page rectangle's top and bottom lose bandY. Parts above or below the band fall outside dst,
  // and the band's pixels come out right only if the engine clips them.
  auto shift = [bandY](RECTL r) { return RECTL{r.left, r.top - bandY, r.right, r.bottom - bandY}; };
  auto at = [bandY](POINTL p) { return POINTL{p.x, p.y - bandY}; };
  ULONG white = k.format == BMF_1BPP ? 1 : 0xFFFFFF;
  // The whole 40-row page is whitened in every band, so each band starts from the same pixels as
  // the page.
  RECTL all = shift(RECTL{0, 0, dst.cx(), 40});
  BRUSHOBJ* whiteBrush = zwin::gdi::CreateSolidBrushObj(white);
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, whiteBrush, nullptr, 0xF0F0));

  BRUSHOBJ* pattern = zwin::gdi::CreatePatternBrushObj(k.pattern->h, k.patternXlate);
  RECTL r1 = shift(RECTL{3, 5, 40, 30});
  // The brush origin is shifted like the rectangles, so the 5 by 3 pattern lands on the same page
  // pixels in every band.
  POINTL o1 = at(POINTL{2, 7});
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &r1, nullptr, nullptr, pattern, &o1, 0xF0F0));

  // The brush is made for this destination surface and may fail, hence the check.
  BRUSHOBJ* grey = zwin::gdi::CreateColourBrush(dst.so, 0x808080);
  ASSERT_NE(grey, nullptr);
  RECTL r2 = shift(RECTL{10, 12, 30, 35});
  POINTL o2 = at(POINTL{0, 0});
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &r2, nullptr, nullptr, grey, &o2, 0x5A5A));

  RECTL d3 = shift(RECTL{44, 38, 6, 2});  // mirrored both ways
  RECTL s3{0, 0, 7, 5};
  // The halftone origin moves with the band too, so dither cells keep their page positions.
  POINTL ht = at(POINTL{1, 3});
  ASSERT_TRUE(EngStretchBlt(dst.so, k.grey->so, nullptr, nullptr, k.greyXlate, nullptr, &ht, &d3, &s3, nullptr, HALFTONE));

  // The 5 by 4 picture is stretched over 15 by 12 page pixels.
  RECTL d4 = shift(RECTL{1, 9, 16, 21}), s4{0, 0, 5, 4};
  ASSERT_TRUE(EngStretchBlt(dst.so, k.picture->so, nullptr, nullptr, nullptr, nullptr, nullptr, &d4, &s4, nullptr, COLORONCOLOR));

  // Two overlapping rectangles, also shifted, form a complex clip.
  const RECTL parts[] = {shift(RECTL{18, 8, 30, 20}), shift(RECTL{26, 14, 44, 28})};
  CLIPOBJ* clip = zwin::gdi::CreateClip(DC_COMPLEX, parts, 2);
  RECTL r5 = shift(RECTL{20, 10, 40, 26});
  POINTL src5{0, 0}, mask5{1, 2};
  // The same 20 by 16 target is drawn twice. The first draw is a plain BitBlt with source, mask at
  // (1, 2) and pattern. The second is a stretch, four times each way, of the 5 by 4 picture
  // through the same mask and clip.
  ASSERT_TRUE(EngBitBlt(dst.so, k.picture->so, k.mask->so, clip, nullptr, &r5, &src5, &mask5, pattern, &o1, 0xAACC));
  ASSERT_TRUE(EngStretchBltROP(dst.so, k.picture->so, k.mask->so, clip, nullptr, nullptr, &ht, &r5, &s4, &mask5,
                               COLORONCOLOR, pattern, 0x6A5A));

  zwin::gdi::DeleteClip(clip);
  zwin::gdi::DeleteBrush(grey);
  zwin::gdi::DeleteBrush(pattern);
  zwin::gdi::DeleteBrush(whiteBrush);
}

TEST_F(GdiStretchTest, BandsGiveThePixelsOfTheWholePage) {
  struct Answer {
    // Whatever it is asked, this device callback answers DCR_HALFTONE. It is passed with both
    // dither caps.
    static ULONG Halftone(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }
  };
  for (ULONG format : {ULONG{BMF_1BPP}, ULONG{BMF_24BPP}}) {
    SCOPED_TRACE(format);
    bool mono = format == BMF_1BPP;
    EngineDevice dev(mono ? gdi_test::MonoPalette() : gdi_test::BgrPalette(), GCAPS_MONO_DITHER | GCAPS_COLOR_DITHER,
                     &Answer::Halftone);
    HPALETTE greyPal = gdi_test::GreyRampPalette();
    Bitmap pattern(BMF_1BPP, 5, 3);
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 5; ++x) pattern.Set(x, y, (x + 2 * y) % 3 == 0);
    ULONG fgbg[2] = {mono ? 0u : 0x0000FFu, mono ? 1u : 0xFFFF00u};
    // The table gives pattern index 0 the first value and index 1 the second: 0 and 1 on the mono
    // device, 0x0000FF and 0xFFFF00 otherwise.
    XLATEOBJ* patternXlate = zwin::gdi::CreateTableXlate(fgbg, 2);
    Bitmap grey(BMF_8BPP, 7, 5);
    zwin::gdi::SetSurfacePalette(grey.h, greyPal);
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 7; ++x) grey.Set(x, y, (x * 37 + y * 53) & 0xFF);
    XLATEOBJ* greyXlate = zwin::gdi::CreateXlate(greyPal, dev.hpal);
    Bitmap picture(format, 5, 4, BMF_TOPDOWN, dev.hdev);
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 5; ++x) picture.Set(x, y, mono ? (x ^ y) & 1 : 0x0F3C69u * (x + 5 * y + 1));
    Bitmap mask(BMF_1BPP, 30, 30);
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 30; ++x) mask.Set(x, y, (x * x + y) % 5 < 3);
    PageKit kit{&dev, format, &pattern, patternXlate, &grey, greyXlate, &picture, &mask};

    Bitmap page(format, 48, 40, BMF_TOPDOWN, dev.hdev);
    DrawPage(kit, page, 0);
    // Bands start at rows 0, 16 and 32. The last one is min(16, 40 - 32) = 8 rows high.
    for (LONG bandY = 0; bandY < 40; bandY += 16) {
      LONG height = std::min<LONG>(16, 40 - bandY);
      Bitmap band(format, 48, height, BMF_TOPDOWN, dev.hdev);
      DrawPage(kit, band, bandY);
      // SamePixels compares the band with the page's rows starting at bandY.
      EXPECT_TRUE(gdi_test::SamePixels(band, page, 0, bandY, "band-" + std::to_string(format) + "-" + std::to_string(bandY)));
    }
    zwin::gdi::DeleteXlate(greyXlate);
    zwin::gdi::DeleteXlate(patternXlate);
    EngDeletePalette(greyPal);
  }
}

}  // namespace
