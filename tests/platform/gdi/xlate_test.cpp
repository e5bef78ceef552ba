// Translations between the formats the graphics driver meets, the rule for
// solid colours on indexed surfaces, and the ordered dither.
#include "gdi_helpers.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::EngineDevice;
using gdi_test::GdiTest;

class GdiXlateTest : public GdiTest {
 protected:
  // Copies a one-row source into a destination row through a translation.
  static ULONG CopyOne(Bitmap& dst, Bitmap& src, LONG x, XLATEOBJ* xlo) {
    // A single destination pixel at (0,0) is taken from source point (x, 0). Clearing the
    // destination first means a copy that writes nothing reads back 0.
    RECTL r{0, 0, 1, 1};
    POINTL at{x, 0};
    dst.Fill(0);
    EXPECT_TRUE(EngCopyBits(dst.so, src.so, nullptr, xlo, &r, &at));
    return dst.Get(0, 0);
  }
};

TEST_F(GdiXlateTest, FormatPairsOfTheDriver) {
  EngineDevice bgr(gdi_test::BgrPalette());
  HPALETTE mono = gdi_test::MonoPalette();
  HPALETTE grey = gdi_test::GreyRampPalette();
  HPALETTE p555 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x7C00, 0x03E0, 0x001F);
  HPALETTE p565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  HPALETTE bgrPal = bgr.hpal;

  struct Case {
    const char* what;
    ULONG srcFormat;
    HPALETTE srcPal;  // the source bitmap's colours
    ULONG dstFormat;
    HPALETTE dstPal;  // the destination's colours (through its device)
    ULONG value, expected;
  };
  // Worked values: 5-5-5 0x4000 has a red field of 16 out of 31, which widens to 0x84 by repeating
  // its top bits. 5-6-5 0x8410 gives red 16, green 32 out of 63 and blue 16, that is 0x84, 0x82
  // and 0x84. Going the other way, 0xFF8000 keeps red 31 and green 32, packed as 0xF800 | 0x0400 =
  // 0xFC00. The grey ramp splits at 0x80 when reduced to one bit, and 32 to 24 drops the top byte
  // 0xAA.
  const Case cases[] = {
      {"1 to 24, 0", BMF_1BPP, mono, BMF_24BPP, bgrPal, 0, 0x000000},
      {"1 to 24, 1", BMF_1BPP, mono, BMF_24BPP, bgrPal, 1, 0xFFFFFF},
      {"8 grey ramp to 24", BMF_8BPP, grey, BMF_24BPP, bgrPal, 0x80, 0x808080},
      {"8 grey ramp to 24, top", BMF_8BPP, grey, BMF_24BPP, bgrPal, 0xFF, 0xFFFFFF},
      {"8 grey ramp to 1, dark", BMF_8BPP, grey, BMF_1BPP, mono, 0x7F, 0},
      {"8 grey ramp to 1, light", BMF_8BPP, grey, BMF_1BPP, mono, 0x80, 1},
      {"16 5-5-5 white", BMF_16BPP, p555, BMF_24BPP, bgrPal, 0x7FFF, 0xFFFFFF},
      {"16 5-5-5 blue", BMF_16BPP, p555, BMF_24BPP, bgrPal, 0x001F, 0x0000FF},
      {"16 5-5-5 half red", BMF_16BPP, p555, BMF_24BPP, bgrPal, 0x4000, 0x840000},
      {"16 5-6-5 red", BMF_16BPP, p565, BMF_24BPP, bgrPal, 0xF800, 0xFF0000},
      {"16 5-6-5 green", BMF_16BPP, p565, BMF_24BPP, bgrPal, 0x07E0, 0x00FF00},
      {"16 5-6-5 mid", BMF_16BPP, p565, BMF_24BPP, bgrPal, 0x8410, 0x848284},
      {"32 to 24", BMF_32BPP, bgrPal, BMF_24BPP, bgrPal, 0xAABBCCDD, 0xBBCCDD},
      {"24 to 1, dark", BMF_24BPP, bgrPal, BMF_1BPP, mono, 0x606060, 0},
      {"24 to 1, light red", BMF_24BPP, bgrPal, BMF_1BPP, mono, 0xFFA0A0, 1},
      {"24 to 16 5-6-5", BMF_24BPP, bgrPal, BMF_16BPP, p565, 0xFF8000, 0xFC00},
      {"24 to 8 grey, exact", BMF_24BPP, bgrPal, BMF_8BPP, grey, 0x404040, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap src(c.srcFormat, 2, 1);
    Bitmap dst(c.dstFormat, 1, 1);
    ASSERT_TRUE(zwin::gdi::SetSurfacePalette(src.h, c.srcPal));
    ASSERT_TRUE(zwin::gdi::SetSurfacePalette(dst.h, c.dstPal));
    // The value sits at x = 1 and is read from there, so a translation that ignored the source
    // point would read pixel 0 instead.
    src.Set(1, 0, c.value);
    // GDI's translation between the two palettes ...
    XLATEOBJ* xlo = zwin::gdi::CreateXlate(c.srcPal, c.dstPal);
    ASSERT_NE(xlo, nullptr);
    EXPECT_EQ(CopyOne(dst, src, 1, xlo), c.expected) << std::hex << c.value;
    zwin::gdi::DeleteXlate(xlo);
    // ... and a plain table for indexed sources give the same values.
    if (c.srcFormat <= BMF_8BPP) {
      XLATEOBJ* gdi = zwin::gdi::CreateXlate(c.srcPal, c.dstPal);
      // The table is built from the entries GDI computed, so both paths must agree on every
      // indexed case.
      XLATEOBJ* table = zwin::gdi::CreateTableXlate(gdi->pulXlate, gdi->cEntries);
      EXPECT_EQ(CopyOne(dst, src, 1, table), c.expected);
      zwin::gdi::DeleteXlate(table);
      zwin::gdi::DeleteXlate(gdi);
    }
  }
  for (HPALETTE p : {mono, grey, p555, p565}) EngDeletePalette(p);
}

TEST_F(GdiXlateTest, NullTranslationCopiesValues) {
  // Indices are copied as they are, whatever the palettes say.
  Bitmap src8(BMF_8BPP, 4, 1), dst8(BMF_8BPP, 4, 1);
  src8.Set(2, 0, 0xC7);
  // Index 0xC7, copied at x = 2 with no translation object, comes out unchanged.
  EXPECT_EQ(CopyOne(dst8, src8, 2, nullptr), 0xC7u);
  Bitmap src1(BMF_1BPP, 4, 1);
  src1.Set(3, 0, 1);
  EXPECT_EQ(CopyOne(dst8, src1, 3, nullptr), 1u) << "a 1-bit index widened to 8 bits";
  Bitmap src16(BMF_16BPP, 1, 1), dst24(BMF_24BPP, 1, 1);
  src16.Set(0, 0, 0x7C00);
  EXPECT_EQ(CopyOne(dst24, src16, 0, nullptr), 0xFF0000u) << "direct formats convert their colours";

  // An 8-bit index does not fit a 1-bit pixel: without colours the copy fails.
  Bitmap dst1(BMF_1BPP, 1, 1);
  RECTL r{0, 0, 1, 1};
  POINTL at{2, 0};
  SetLastError(0);
  EXPECT_FALSE(EngCopyBits(dst1.so, src8.so, nullptr, nullptr, &r, &at));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A translation flagged trivial is the identity too.
  XLATEOBJ trivial{0, XO_TRIVIAL, 0, 0, 0, nullptr};
  EXPECT_EQ(CopyOne(dst8, src8, 2, &trivial), 0xC7u);
}

TEST_F(GdiXlateTest, SolidColoursOnIndexedSurfaces) {
  struct Answer {
    // Each helper stands in for DrvDitherColor and returns one fixed answer, whatever colour it is
    // asked about.
    static ULONG Halftone(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }
    static ULONG Solid(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_SOLID; }
    static ULONG Driver(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_DRIVER; }
  };
  struct Case {
    const char* what;
    FLONG caps;
    PFN_DrvDitherColor answer;
    ULONG colorref;
    ULONG solid;  // expected iSolidColor; 0xFFFFFFFF: a halftone pattern
    ULONG whites;  // halftone: white pixels in a 16 x 16 cell
  };
  // A colour that matches a palette entry exactly is solid whatever the answer. Grey 0x808080
  // halftones to 128 of 256 white pixels and 0x404040 to 64. Red 0x0000FF is a COLORREF with red
  // in the low byte and gives 76, below the 85 that an even mean of its channels would give.
  // Without the dither capability, or without DrvDitherColor, one index is chosen: 0x7F7F7F gives
  // 0 and 0x909090 gives 1.
  const Case cases[] = {
      {"exact black", GCAPS_MONO_DITHER, &Answer::Halftone, 0x000000, 0, 0},
      {"exact white", GCAPS_MONO_DITHER, &Answer::Halftone, 0xFFFFFF, 1, 0},
      {"grey, halftone answer", GCAPS_MONO_DITHER, &Answer::Halftone, 0x808080, 0xFFFFFFFF, 128},
      {"dark grey, halftone answer", GCAPS_COLOR_DITHER, &Answer::Halftone, 0x404040, 0xFFFFFFFF, 64},
      {"red, halftone answer", GCAPS_MONO_DITHER, &Answer::Halftone, 0x0000FF, 0xFFFFFFFF, 76},
      {"grey, solid answer", GCAPS_MONO_DITHER, &Answer::Solid, 0x808080, 1, 0},
      {"grey, no dither claimed", 0, &Answer::Halftone, 0x7F7F7F, 0, 0},
      {"grey, no DrvDitherColor", GCAPS_MONO_DITHER, nullptr, 0x909090, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineDevice dev(gdi_test::MonoPalette(), c.caps, c.answer);
    // A 16 x 16 top-down mono band on the device, so one dither cell fills it exactly.
    Bitmap band(BMF_1BPP, 16, 16, BMF_TOPDOWN, dev.hdev);
    BRUSHOBJ* brush = zwin::gdi::CreateColourBrush(band.so, c.colorref);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->iSolidColor, c.solid);
    if (c.solid == 0xFFFFFFFF) {
      RECTL r{0, 0, 16, 16};
      POINTL org{5, 3};  // any origin: a whole cell has the same count
      // Rop 0xF0F0 copies the pattern, so every pixel in the band comes from the brush.
      ASSERT_TRUE(EngBitBlt(band.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush, &org, 0xF0F0));
      ULONG whites = 0;
      // Summing pixel values counts whites, because index 1 is white in the mono palette, as the 1
      // to 24 case above shows.
      for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) whites += band.Get(x, y);
      EXPECT_EQ(whites, c.whites);
    }
    zwin::gdi::DeleteBrush(brush);
  }
  // A device that dithers itself is not supported: no brush.
  EngineDevice dev(gdi_test::MonoPalette(), GCAPS_MONO_DITHER, &Answer::Driver);
  Bitmap band(BMF_1BPP, 4, 4, BMF_TOPDOWN, dev.hdev);
  SetLastError(0);
  EXPECT_EQ(zwin::gdi::CreateColourBrush(band.so, 0x808080), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // Direct surfaces take the packed colour.
  EngineDevice bgr(gdi_test::BgrPalette());
  Bitmap b24(BMF_24BPP, 1, 1, BMF_TOPDOWN, bgr.hdev);
  BRUSHOBJ* red = zwin::gdi::CreateColourBrush(b24.so, 0x0000FF);
  // The COLORREF 0x0000FF holds red in its low byte. On the BGR device's 24-bit surface, red packs
  // as 0xFF0000.
  EXPECT_EQ(red->iSolidColor, 0xFF0000u);
  zwin::gdi::DeleteBrush(red);
}

TEST_F(GdiXlateTest, DitherMatrixIsAPermutation) {
  // One counter for each possible threshold value, 0 to 255.
  std::vector<int> seen(256, 0);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      ULONG t = zwin::gdi::DitherThreshold(x, y);
      ASSERT_LT(t, 256u);
      ++seen[t];
      // Negative x and a y beyond 16 must wrap to the same cell entry, so the matrix repeats with
      // period 16 in both directions.
      EXPECT_EQ(zwin::gdi::DitherThreshold(x - 16, y + 32), t) << "period 16 in both directions";
    }
  // There are 256 cells and each value is seen exactly once, so the matrix is a permutation of 0
  // to 255. This is why any aligned 16 x 16 halftone window holds the same number of whites.
  for (int v : seen) EXPECT_EQ(v, 1);
}

}  // namespace
