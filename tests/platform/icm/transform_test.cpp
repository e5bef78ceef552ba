// Transforms from each logical colour space, what they do to colours, and
// the ways their creation fails.
#include <functional>

#include "icm_fixture.h"

namespace icm_test {
namespace {

// 256 out of 65535 is about 0.39 percent, the margin every channel check allows.
constexpr int kTolerance = 256;  // 16-bit units, 0.4 %

// Compares a 16-bit channel with a fraction of full scale. For example, 0.5 expects 32767.5, so
// values from 32512 to 33023 pass.
bool Near(WORD value, double expected) { return std::abs(value - expected * 65535.0) <= kTolerance; }

TEST_F(ColourTest, EveryColourSpaceAndIntentKeepsWhiteAndBlack) {
  struct Case {
    const char* name;
    LOGCOLORSPACEW lcs;
  };
  const Case cases[] = {
      {"sRGB images", ColourSpace(LCS_sRGB, LCS_GM_IMAGES)},
      {"Windows graphics", ColourSpace(LCS_WINDOWS_COLOR_SPACE, LCS_GM_GRAPHICS)},
      {"sRGB business", ColourSpace(LCS_sRGB, LCS_GM_BUSINESS)},
      {"sRGB absolute", ColourSpace(LCS_sRGB, LCS_GM_ABS_COLORIMETRIC)},
      {"calibrated 2.2 graphics", Calibrated(2.2)},
      {"calibrated 1.8 images", Calibrated(1.8, 0, 1, 2, LCS_GM_IMAGES)},
  };
  // FAST_TRANSLATE is tried only in combination with BEST_MODE.
  const DWORD modes[] = {BEST_MODE, NORMAL_MODE, PROOF_MODE, BEST_MODE | FAST_TRANSLATE};
  Bytes srgb = SrgbProfile();
  ASSERT_FALSE(srgb.empty());
  // One sRGB destination serves all 24 transforms, six spaces by four modes.
  HPROFILE dest = OpenMemory(srgb);
  ASSERT_NE(dest, nullptr) << GetLastError();
  for (const Case& c : cases) {
    for (DWORD mode : modes) {
      SCOPED_TRACE(testing::Message() << c.name << " mode " << std::hex << mode);
      // A copy, because CreateColorTransformW takes a non-const pointer and the cases are const.
      LOGCOLORSPACEW lcs = c.lcs;
      HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, mode);
      ASSERT_NE(t, nullptr) << GetLastError();
      std::vector<WORD> white = Translate(t, 65535, 65535, 65535);
      std::vector<WORD> black = Translate(t, 0, 0, 0);
      ASSERT_EQ(white.size(), 3u);
      ASSERT_EQ(black.size(), 3u);
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Near(white[i], 1.0)) << "white channel " << i << " = " << white[i];
        EXPECT_TRUE(Near(black[i], 0.0)) << "black channel " << i << " = " << black[i];
      }
      EXPECT_TRUE(DeleteColorTransform(t));
    }
  }
  EXPECT_TRUE(CloseColorProfile(dest));
}

TEST_F(ColourTest, SrgbIntoAnSrgbProfileKeepsColours) {
  HPROFILE dest = OpenMemory(SrgbProfile());
  ASSERT_NE(dest, nullptr);
  LOGCOLORSPACEW lcs = ColourSpace(LCS_sRGB, LCS_GM_GRAPHICS);
  HTRANSFORM t = CreateColorTransformW(&lcs, dest, nullptr, BEST_MODE);
  ASSERT_NE(t, nullptr) << GetLastError();
  const WORD samples[][3] = {{0x8000, 0x8000, 0x8000}, {65535, 0, 0}, {0x2000, 0xC000, 0x6000}};
  for (const auto& s : samples) {
    std::vector<WORD> out = Translate(t, s[0], s[1], s[2]);
    ASSERT_EQ(out.size(), 3u);
    // Source and destination are both sRGB, so each channel should come back within tolerance of
    // its input.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(out[i], s[i] / 65535.0)) << i << ": " << s[i] << " -> " << out[i];
  }
  EXPECT_TRUE(DeleteColorTransform(t));
  EXPECT_TRUE(CloseColorProfile(dest));
}

// The end points and gammas of a calibrated space are read as documented
// (2.30 XYZ in red, green, blue order; 16.16 gammas).
TEST_F(ColourTest, CalibratedSpaceUsesItsEndPointsAndGammas) {
  HPROFILE dest = OpenMemory(SrgbProfile());
  ASSERT_NE(dest, nullptr);

  // Mid-grey: linear light 0.5 is sRGB 0.735; gamma 2.2 puts it near 0.5.
  LOGCOLORSPACEW linear = Calibrated(1.0);
  LOGCOLORSPACEW gamma22 = Calibrated(2.2);
  HTRANSFORM tLinear = CreateColorTransformW(&linear, dest, nullptr, BEST_MODE);
  HTRANSFORM tGamma = CreateColorTransformW(&gamma22, dest, nullptr, BEST_MODE);
  ASSERT_NE(tLinear, nullptr) << GetLastError();
  ASSERT_NE(tGamma, nullptr) << GetLastError();
  std::vector<WORD> a = Translate(tLinear, 0x8000, 0x8000, 0x8000);
  std::vector<WORD> b = Translate(tGamma, 0x8000, 0x8000, 0x8000);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  // Linear 0x8000 is half of full light, which the sRGB encoding puts at 0.735 of full scale.
  EXPECT_TRUE(Near(a[1], 0.735)) << a[1];
  // 0.5 to the power 2.2 is about 0.218 linear light, which sRGB encodes near 0.504. The window is
  // wide because a 2.2 power curve and the sRGB curve differ slightly.
  EXPECT_GT(b[1], 0.46 * 65535);
  EXPECT_LT(b[1], 0.55 * 65535);

  // Red and blue end points swapped: full "red" is sRGB blue.
  LOGCOLORSPACEW swapped = Calibrated(2.2, 2, 1, 0);
  HTRANSFORM tSwapped = CreateColorTransformW(&swapped, dest, nullptr, BEST_MODE);
  ASSERT_NE(tSwapped, nullptr) << GetLastError();
  std::vector<WORD> red = Translate(tSwapped, 65535, 0, 0);
  ASSERT_EQ(red.size(), 3u);
  // All three channels must match pure blue at once.
  EXPECT_TRUE(Near(red[0], 0.0) && Near(red[1], 0.0) && Near(red[2], 1.0)) << red[0] << " " << red[1] << " " << red[2];

  for (HTRANSFORM t : {tLinear, tGamma, tSwapped}) EXPECT_TRUE(DeleteColorTransform(t));
  EXPECT_TRUE(CloseColorProfile(dest));
}

// The destination's colour space sets the output; a target profile sits
// between the source and the destination.
TEST_F(ColourTest, GreyDestinationAndGreyTarget) {
  HPROFILE grey = OpenMemory(GrayProfile());
  HPROFILE srgb = OpenMemory(SrgbProfile());
  ASSERT_NE(grey, nullptr) << GetLastError();
  ASSERT_NE(srgb, nullptr) << GetLastError();
  LOGCOLORSPACEW lcs = ColourSpace(LCS_sRGB, LCS_GM_GRAPHICS);

  // The grey destination yields a single output channel, so Translate returns one value.
  HTRANSFORM toGrey = CreateColorTransformW(&lcs, grey, nullptr, BEST_MODE);
  ASSERT_NE(toGrey, nullptr) << GetLastError();
  std::vector<WORD> white = Translate(toGrey, 65535, 65535, 65535);
  ASSERT_EQ(white.size(), 1u);
  EXPECT_TRUE(Near(white[0], 1.0)) << white[0];

  // Proofed through grey, pure red comes back a mid grey.
  HTRANSFORM proof = CreateColorTransformW(&lcs, srgb, grey, BEST_MODE);
  ASSERT_NE(proof, nullptr) << GetLastError();
  std::vector<WORD> red = Translate(proof, 65535, 0, 0);
  ASSERT_EQ(red.size(), 3u);
  // Channels equal to within 1500 of 65535 mean the result is neutral.
  EXPECT_LT(std::abs(red[0] - red[1]), 1500);
  EXPECT_LT(std::abs(red[1] - red[2]), 1500);
  // Red's grey must lie well between black and white. The bounds of 0.3 to 0.7 allow for the
  // profiles' curves.
  EXPECT_GT(red[1], 0.3 * 65535);
  EXPECT_LT(red[1], 0.7 * 65535);

  EXPECT_TRUE(DeleteColorTransform(toGrey));
  EXPECT_TRUE(DeleteColorTransform(proof));
  EXPECT_TRUE(CloseColorProfile(grey));
  EXPECT_TRUE(CloseColorProfile(srgb));
}

TEST_F(ColourTest, TransformCreationFailures) {
  ASSERT_TRUE(MakeColourFolder());
  HPROFILE dest = OpenMemory(SrgbProfile());
  ASSERT_NE(dest, nullptr);
  // A profile whose header and table are sound but whose red colorant is not
  // readable opens, and then gives no transform.
  Bytes broken = SrgbProfile();
  // Finds the directory entry of the red colorant tag; 0 would mean the tag is absent.
  size_t entry = TagEntry(broken, "rXYZ");
  ASSERT_NE(entry, 0u);
  // Bytes 4 to 7 of the entry hold the offset of the tag data, big-endian.
  size_t data = (size_t{broken[entry + 4]} << 24) | (size_t{broken[entry + 5]} << 16) |
                (size_t{broken[entry + 6]} << 8) | broken[entry + 7];
  // Overwrites the first four bytes of the tag data, leaving the table's sizes and offsets intact.
  std::memcpy(&broken[data], "zzzz", 4);
  HPROFILE unreadable = OpenMemory(broken);
  ASSERT_NE(unreadable, nullptr) << GetLastError();

  struct Case {
    const char* name;
    std::function<void(LOGCOLORSPACEW*)> change;
    HPROFILE dest;
    DWORD error;
  };
  // Each case starts from a plain sRGB space and changes one thing. Switching the type to
  // LCS_CALIBRATED_RGB keeps the zeroed end points from ColourSpace. The gamma case keeps valid
  // end points and zeroes only green's gamma.
  const Case cases[] = {
      {"no destination", [](LOGCOLORSPACEW*) {}, nullptr, ERROR_INVALID_PARAMETER},
      {"wrong signature", [](LOGCOLORSPACEW* l) { l->lcsSignature = 0x12345678; }, dest, ERROR_INVALID_COLORSPACE},
      {"linked profile type", [](LOGCOLORSPACEW* l) { l->lcsCSType = PROFILE_LINKED; }, dest, ERROR_INVALID_COLORSPACE},
      {"unknown intent", [](LOGCOLORSPACEW* l) { l->lcsIntent = 0; }, dest, ERROR_INVALID_PARAMETER},
      {"calibrated without end points", [](LOGCOLORSPACEW* l) { l->lcsCSType = LCS_CALIBRATED_RGB; }, dest,
       ERROR_INVALID_COLORSPACE},
      {"calibrated with gamma 0",
       [](LOGCOLORSPACEW* l) {
         *l = Calibrated(2.2);
         l->lcsGammaGreen = 0;
       },
       dest, ERROR_INVALID_COLORSPACE},
      {"unreadable destination", [](LOGCOLORSPACEW*) {}, unreadable, ERROR_INVALID_PROFILE},
      {"missing profile named by the colour space",
       [](LOGCOLORSPACEW* l) { std::memcpy(l->lcsFilename, u"none.icc", sizeof(u"none.icc")); }, dest,
       ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LOGCOLORSPACEW lcs = ColourSpace(LCS_sRGB);
    c.change(&lcs);
    SetLastError(0);
    EXPECT_EQ(CreateColorTransformW(&lcs, c.dest, nullptr, BEST_MODE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
  }
  SetLastError(0);
  // A null logical colour space is a parameter error, like a missing destination.
  EXPECT_EQ(CreateColorTransformW(nullptr, dest, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(CloseColorProfile(unreadable));
  EXPECT_TRUE(CloseColorProfile(dest));
}

TEST_F(ColourTest, RefusedAllocationsLeaveNothingOpen) {
  Bytes srgb = SrgbProfile();
  // With allocations refused, the open must fail with ERROR_NOT_ENOUGH_MEMORY.
  zwin::test::FailAllocations(0, true);
  SetLastError(0);
  EXPECT_EQ(OpenMemory(srgb), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // Allocations are restored before the destination is opened for the second half.
  zwin::test::StopFailingAllocations();

  HPROFILE dest = OpenMemory(srgb);
  ASSERT_NE(dest, nullptr);
  LOGCOLORSPACEW lcs = ColourSpace(LCS_sRGB);
  zwin::test::FailAllocations(0, true);
  SetLastError(0);
  // The fixture's TearDown compares the counts of open profiles and transforms, so a failed
  // creation that left something open would fail the test.
  EXPECT_EQ(CreateColorTransformW(&lcs, dest, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  zwin::test::StopFailingAllocations();
  EXPECT_TRUE(CloseColorProfile(dest));
}

}  // namespace
}  // namespace icm_test
