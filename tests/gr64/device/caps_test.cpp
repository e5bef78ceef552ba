// GDIINFO, DEVINFO, the halftone and dither sizes, the band height and the
// code-page pairs, on device records filled by the test.
#include <cstring>

#include "caps/caps.h"
#include "device_fixture.h"
#include "surface/surface.h"
#include "text/charset.h"

namespace gr_device_test {
namespace {

class CapsTest : public BareDevice {
 protected:
  // Every case uses the same geometry: 600 dpi, 4760 x 6778 printable dots, and paper of 4960 x
  // 7016 with offsets of 100 and 118. The tenth-millimetre sizes follow by integer division: 4760
  // * 254 / 600 = 2015 and 6778 * 254 / 600 = 2869.
  void Page(WORD raster, WORD colorProcess, DWORD color, WORD extPrintArea) {
    device_->rasterMode = raster;
    device_->colorProcess = colorProcess;
    device_->color = color;
    device_->extPrintArea = extPrintArea;
    device_->resolution = 600;
    device_->printableWidth = 4760;
    device_->printableLength = 6778;
    device_->printableWidthTenthMm = 4760 * 254 / 600;
    device_->printableLengthTenthMm = 6778 * 254 / 600;
    device_->paperWidthDots = 4960;
    device_->paperLengthDots = 7016;
    device_->offsetX = 100;
    device_->offsetY = 118;
  }
};

TEST_F(CapsTest, GdiInfoFollowsModeColourAndPrintArea) {
  struct Case {
    const char* name;
    WORD raster, colorProcess;
    DWORD color;
    WORD extPrintArea;
    ULONG bits, planes, colours, registers, htFormat;
    ULONG horzSize;
  };
  // A negative GDIINFO ulHorzSize is in micrometres: 2015 tenths of a millimetre give -201500.
  // With extPrintArea 2 the width is 201, in millimetres.
  const Case cases[] = {
      {"raster mono", 1, 1, 1, 0, 1, 1, 2, 2, HT_FORMAT_1BPP, static_cast<ULONG>(-201500)},
      {"raster colour", 1, 0, 2, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, HT_FORMAT_24BPP, static_cast<ULONG>(-201500)},
      {"vector colour", 0, 1, 2, 0, 1, 1, 8, 20, HT_FORMAT_24BPP, static_cast<ULONG>(-201500)},
      {"vector 24-bit", 0, 2, 2, 2, 24, 1, 0xFFFFFF, 0xFFFFFF, HT_FORMAT_24BPP, 201},
  };
  for (const Case& c : cases) {
    Page(c.raster, c.colorProcess, c.color, c.extPrintArea);
    GDIINFO info;
    // The 0xCD fill makes any field the call leaves unwritten show up as a mismatch.
    std::memset(&info, 0xCD, sizeof(info));
    GrFillGdiInfo(device_, sizeof(info), &info);
    EXPECT_EQ(info.ulVersion, 0x500u) << c.name;
    EXPECT_EQ(info.ulTechnology, 2u) << c.name;
    EXPECT_EQ(info.cBitsPixel, c.bits) << c.name;
    EXPECT_EQ(info.cPlanes, c.planes) << c.name;
    EXPECT_EQ(info.ulNumColors, c.colours) << c.name;
    EXPECT_EQ(info.ulNumPalReg, c.registers) << c.name;
    EXPECT_EQ(info.ulHTOutputFormat, c.htFormat) << c.name;
    EXPECT_EQ(info.ulHorzSize, c.horzSize) << c.name;
    EXPECT_EQ(info.ulHorzRes, 4760u) << c.name;
    EXPECT_EQ(info.ulVertRes, 6778u) << c.name;
    EXPECT_EQ(info.ulLogPixelsX, 600u) << c.name;
    // 848 is the diagonal of 600 x 600 dpi: sqrt(600² + 600²) is about 848.5, truncated.
    EXPECT_EQ(info.ulAspectXY, 848u) << c.name;
    EXPECT_EQ(info.denStyleStep, 24) << c.name;
    EXPECT_EQ(info.flTextCaps, 0x581Fu) << c.name;
    EXPECT_EQ(info.ulHTPatternSize, 7u) << c.name;
    EXPECT_EQ(info.ptlPhysOffset.x, 100) << c.name;
    EXPECT_EQ(info.szlPhysSize.cy, 7016) << c.name;
    EXPECT_EQ(info.ciDevice.MagentaInYellowDye, 10000) << c.name;
    EXPECT_EQ(info.flHTFlags, 2u) << c.name;
    EXPECT_EQ(info.ulPrimaryOrder, 4u) << c.name;
    EXPECT_EQ(info.cxHTPat, 0u) << c.name;
    EXPECT_EQ(device_->pageWidthPixels, 4760) << c.name;
  }
}

TEST_F(CapsTest, GdiInfoCopiesOnlyWhatFits) {
  Page(1, 1, 1, 0);
  BYTE bytes[330];
  std::memset(bytes, 0xCD, sizeof(bytes));
  // With a size of 12, only the first 12 bytes are written and byte 12 keeps its fill. With 400,
  // byte 320 is still untouched, so no more than the structure itself is copied.
  GrFillGdiInfo(device_, 12, bytes);
  EXPECT_EQ(bytes[0], 0x00);  // ulVersion 0x500
  EXPECT_EQ(bytes[1], 0x05);
  EXPECT_EQ(bytes[12], 0xCD);
  GrFillGdiInfo(device_, 400, bytes);
  EXPECT_EQ(bytes[320], 0xCD);
}

TEST(HalftoneTest, PatternSizeAndDitherCellByResolution) {
  struct Case {
    ULONG dpi, code;
    USHORT dither;
  };
  // The pattern code rises by two from 3 to 15 as the resolution grows, and the dither cell is
  // always the code plus one.
  for (const Case& c : {Case{150, 3, 4}, Case{180, 5, 6}, Case{300, 5, 6}, Case{400, 7, 8}, Case{600, 7, 8},
                        Case{900, 9, 10}, Case{1200, 11, 12}, Case{1800, 13, 14}, Case{2400, 15, 16}}) {
    EXPECT_EQ(GrHalftonePatternSize(c.dpi, c.dpi, FALSE), c.code) << c.dpi;
    EXPECT_EQ(GrDitherSize(c.code), c.dither) << c.dpi;
  }
  // Unequal resolutions of 1200 x 600 give 7, the same as 600 x 600. With the last argument TRUE,
  // 1200 dpi gives 9 instead of 11.
  EXPECT_EQ(GrHalftonePatternSize(1200, 600, FALSE), 7u);
  EXPECT_EQ(GrHalftonePatternSize(1200, 1200, TRUE), 9u);
}

TEST_F(CapsTest, DevInfoCapabilitiesAndPalette) {
  struct Case {
    const char* name;
    WORD raster, colorProcess;
    DWORD color, emfSpool;
    LONG forceRaw;
    BYTE matching, icm;
    FLONG caps;
    ULONG ditherFormat;
    USHORT dither;
  };
  // Only the raster mono case forces dithering, with an 8 x 8 cell; the others report no dither
  // size. An EMF spool drops GCAPS_DONTJOURNAL unless ForceRAW is set. GCAPS_ICM appears for ICM
  // type 1 but not type 2.
  const Case cases[] = {
      {"raster mono", 1, 1, 1, 0, 0, 0, 0, 0x430 | GCAPS_DONTJOURNAL | GCAPS_FORCEDITHER, BMF_1BPP, 8},
      {"raster colour, EMF spool", 1, 0, 2, 1, 0, 0, 0, 0x430, BMF_24BPP, 0},
      {"EMF spool with ForceRAW", 1, 0, 2, 1, 1, 0, 0, 0x430 | GCAPS_DONTJOURNAL, BMF_24BPP, 0},
      {"vector colour with ICM", 0, 2, 2, 0, 0, 1, 1, 0x1F | GCAPS_DONTJOURNAL | GCAPS_ICM, BMF_24BPP, 0},
      {"ICM type 2", 0, 2, 2, 0, 0, 1, 2, 0x1F | GCAPS_DONTJOURNAL, BMF_24BPP, 0},
  };
  for (const Case& c : cases) {
    Page(c.raster, c.colorProcess, c.color, 0);
    device_->emfSpool = c.emfSpool;
    device_->forceRaw = c.forceRaw;
    device_->colorMatching = c.matching;
    device_->icmType = c.icm;
    DEVINFO info;
    std::memset(&info, 0xCD, sizeof(info));
    ASSERT_EQ(GrFillDevInfo(device_, sizeof(info), &info, 7), 1) << c.name;
    EXPECT_EQ(info.flGraphicsCaps, c.caps) << c.name;
    EXPECT_EQ(info.iDitherFormat, c.ditherFormat) << c.name;
    EXPECT_EQ(info.cxDither, c.dither) << c.name;
    EXPECT_EQ(info.cyDither, c.dither) << c.name;
    EXPECT_EQ(info.hpalDefault, device_->palette) << c.name;
    EXPECT_NE(info.hpalDefault, nullptr) << c.name;
    EXPECT_EQ(info.cFonts, 0u) << c.name;
    EXPECT_EQ(info.flGraphicsCaps2, 0u) << c.name;
  }
  // When CreatePalette fails, the call returns 0 and the device's palette stays null.
  zwin::test::FailEngCall(zwin::test::EngCall::CreatePalette);
  DEVINFO info = {};
  EXPECT_EQ(GrFillDevInfo(device_, sizeof(info), &info, 7), 0);
  EXPECT_EQ(device_->palette, nullptr);
}

TEST_F(CapsTest, DefaultFontOnlyForJapaneseVectorJobs) {
  Page(0, 2, 2, 0);
  device_->hiddenFunc4 = 1;
  DEVINFO info = {};
  ASSERT_EQ(GrFillDevInfo(device_, sizeof(info), &info, 7), 1);
  EXPECT_EQ(info.lfDefaultFont.lfHeight, 87);  // (6000 + 300) / 72
  EXPECT_EQ(info.lfDefaultFont.lfWidth, 43);
  EXPECT_EQ(info.lfDefaultFont.lfPitchAndFamily, 0x11);
  EXPECT_EQ(info.lfDefaultFont.lfFaceName[0], u'\u660E');
  EXPECT_EQ(info.lfAnsiFixFont.lfHeight, 87);
  EXPECT_EQ(info.lfAnsiFixFont.lfCharSet, 0);
  device_->rasterMode = 1;
  // With raster mode on, no default font is filled in: lfHeight is 0.
  ASSERT_EQ(GrFillDevInfo(device_, sizeof(info), &info, 7), 1);
  EXPECT_EQ(info.lfDefaultFont.lfHeight, 0);
}

TEST(BandTest, BandHeightKeepsBandsNearThreeHundredKilobytes) {
  // A4 at 600 dpi: 4760 dots wide, 596 bytes a 1-bit line.
  EXPECT_EQ(GrBandHeight(4760, 6778), 544);
  EXPECT_EQ(GrBandHeight(4760, 500), 500);
  EXPECT_EQ(GrBandHeight(32, 100000), 76800 + 32);
}

TEST(CharsetTest, CodePagePairsBothWays) {
  ULONG pair[2] = {};
  // With 2, code page 932 gives charset 128 in pair[0]. With 1, charset 222 gives code page 874 in
  // pair[1]. Unknown values return 0.
  ASSERT_EQ(GrCharsetCodePage(932, pair, 2), 1);
  EXPECT_EQ(pair[0], 128u);
  ASSERT_EQ(GrCharsetCodePage(222, pair, 1), 1);
  EXPECT_EQ(pair[1], 874u);
  EXPECT_EQ(GrCharsetCodePage(437, pair, 2), 0);
  EXPECT_EQ(GrCharsetCodePage(0, pair, 3), 0);
}

class WideToCharsetTest : public zwin_test::MachineTest {};

TEST_F(WideToCharsetTest, NeverWritesPastTheBoundNorSplitsACharacter) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  // Code page 932 is set as the machine's ANSI code page, so U+3042 becomes the two bytes 0x82
  // 0xA0.
  profile.ansiCodePage = 932;
  zwin::SetMachineProfile(profile);
  const WCHAR text[] = u"A\u3042B";  // 'A', HIRAGANA A (0x82 0xA0), 'B'
  struct Case {
    DWORD bound, written;
  };
  // The three characters need 4 bytes. A bound of 3 holds 'A' and the double-byte character, but a
  // bound of 2 stops after 'A' rather than write half of it. A bound of 0 writes nothing.
  for (const Case& c : {Case{7, 4}, Case{4, 4}, Case{3, 3}, Case{2, 1}, Case{1, 1}, Case{0, 0}}) {
    BYTE out[8];
    std::memset(out, 0xEE, sizeof(out));
    DWORD n = GrWideToCharset(out, c.bound, text, 3 * sizeof(WCHAR), 128);
    EXPECT_EQ(n, c.written) << c.bound;
    // Bytes past the count written keep their 0xEE fill, so nothing beyond the bound is touched.
    for (DWORD i = n; i < sizeof(out); i++) EXPECT_EQ(out[i], 0xEE) << c.bound << " " << i;
    if (n >= 3) {
      EXPECT_EQ(out[1], 0x82);
      EXPECT_EQ(out[2], 0xA0);
    }
  }
  // 0x80 itself stays one byte.
  const WCHAR high[] = {0x80};
  BYTE out[4] = {};
  // The single character 0x80 converts to the single byte 0x80.
  EXPECT_EQ(GrWideToCharset(out, 4, high, 2, 128), 1u);
  EXPECT_EQ(out[0], 0x80);
}

}  // namespace
}  // namespace gr_device_test
