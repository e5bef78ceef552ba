// Colour transforms made for GDI's colour management: one {transform,
// profile} pair per transform made, released once each by its own delete,
// by the device going, or by the device it moved to at a reset.
#include <lcms2.h>

#include "state_fixture.h"
#include "zwin/errors.h"
#include "zwin/icm.h"

namespace gr_state_test {
namespace {

class TransformTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    // Both counts are taken as a baseline before the test creates anything, so each check compares
    // against it rather than against zero.
    profiles_ = zwin::test::OpenColorProfileCount();
    transforms_ = zwin::test::OpenColorTransformCount();
    // Little CMS builds an sRGB profile and saves it into profile_. The first call only asks for
    // the size and the second fills the buffer. The handle is closed at once because only the
    // bytes are kept.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
    profile_.resize(size);
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, profile_.data(), &size));
    cmsCloseProfile(srgb);
    // The tests copy this sRGB colour space with image intent and change single fields of the
    // copy.
    space_.lcsSignature = LCS_SIGNATURE;
    space_.lcsVersion = LCS_VERSION;
    space_.lcsSize = sizeof(LOGCOLORSPACEW);
    space_.lcsCSType = LCS_sRGB;
    space_.lcsIntent = LCS_GM_IMAGES;
  }

  void TearDown() override {
    // The base teardown runs first, so pairs the device still holds can be released by it before
    // the counts are compared with the baseline.
    StateTest::TearDown();
    // Every test ends with nothing open.
    EXPECT_EQ(profiles_, zwin::test::OpenColorProfileCount());
    EXPECT_EQ(transforms_, zwin::test::OpenColorTransformCount());
  }

  HANDLE Create(DHPDEV dhpdev, std::vector<BYTE>* bytes = nullptr) {
    // With no buffer given the sRGB bytes are used. The profile reaches the driver as bytes in
    // memory, with a pointer and a ULONG size.
    std::vector<BYTE>& p = bytes ? *bytes : profile_;
    return DrvIcmCreateColorTransform(dhpdev, &space_, nullptr, 0, p.data(), static_cast<ULONG>(p.size()), nullptr,
                                      0, 0);
  }

  // Open pairs beyond those at the start.
  int Open() const { return zwin::test::OpenColorTransformCount() - transforms_; }
  int OpenProfiles() const { return zwin::test::OpenColorProfileCount() - profiles_; }

  int profiles_ = 0, transforms_ = 0;
  std::vector<BYTE> profile_;
  LOGCOLORSPACEW space_ = {};
};

TEST_F(TransformTest, EachDeleteReleasesItsOwnPair) {
  // Both delete orders are run to show that releasing either handle leaves the other pair open.
  for (bool firstFirst : {true, false}) {
    SCOPED_TRACE(firstFirst);
    HANDLE a = Create(dhpdev_);
    HANDLE b = Create(dhpdev_);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(2, Open());
    EXPECT_EQ(2, OpenProfiles());
    // Unknown and null handles release nothing.
    EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev_, reinterpret_cast<HANDLE>(0x1234)));
    EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev_, nullptr));
    EXPECT_EQ(2, Open());
    EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev_, firstFirst ? a : b));
    EXPECT_EQ(1, Open());
    EXPECT_EQ(1, OpenProfiles());
    // The one left still translates.
    const WORD rgb[3] = {65535, 0, 0};
    std::vector<WORD> out;
    // Translating 16-bit pure red through the remaining handle shows its pair was not the one
    // released.
    EXPECT_TRUE(zwin::test::TranslateRgb16(firstFirst ? b : a, rgb, &out));
    EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev_, firstFirst ? b : a));
    EXPECT_EQ(0, Open());
    EXPECT_EQ(0, OpenProfiles());
  }
}

TEST_F(TransformTest, UnreadableProfileLeavesNothingOpen) {
  // 200 bytes that do not form a profile fail without leaving a profile open.
  std::vector<BYTE> junk(200, 0x5A);
  EXPECT_EQ(nullptr, Create(dhpdev_, &junk));
  EXPECT_EQ(0, OpenProfiles());
  // A profile that opens but gives no transform is closed at once.
  LOGCOLORSPACEW bad = space_;
  // The profile bytes are valid, but the colour-space type is one no transform is made for. The
  // profile therefore opens and must be closed on the failure path.
  bad.lcsCSType = 0x12345678;
  EXPECT_EQ(nullptr, DrvIcmCreateColorTransform(dhpdev_, &bad, nullptr, 0, profile_.data(),
                                                static_cast<ULONG>(profile_.size()), nullptr, 0, 0));
  EXPECT_EQ(0, OpenProfiles());
  EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev_, nullptr));
}

TEST_F(TransformTest, DisableReleasesWhatIsHeld) {
  ASSERT_NE(nullptr, Create(dhpdev_));
  ASSERT_NE(nullptr, Create(dhpdev_));
  // Disabling the device while it holds two pairs must release both. dhpdev_ is cleared so the
  // fixture does not disable the device a second time.
  DrvDisablePDEV(dhpdev_);
  dhpdev_ = nullptr;
  EXPECT_EQ(0, Open());
  EXPECT_EQ(0, OpenProfiles());
}

TEST_F(TransformTest, ResetInsideADocumentMovesThePairs) {
  StartJob();
  HANDLE held = Create(dhpdev_);
  ASSERT_NE(held, nullptr);
  // ResetDC: a new device, the reset, the old device disabled.
  DHPDEV fresh = nullptr;
  ASSERT_TRUE(Enable(&fresh));
  // The reset hands the held pairs from the old device to the new one. Disabling the old device
  // afterwards must not release them, so one pair stays open until it is deleted through the new
  // device.
  ASSERT_TRUE(DrvResetPDEV(dhpdev_, fresh));
  DrvDisablePDEV(dhpdev_);
  dhpdev_ = fresh;
  // The surface is pointed at the new device as well, so later fixture calls reach the device that
  // is still enabled.
  surface_.dhpdev = fresh;
  EXPECT_EQ(1, Open());
  EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev_, held));
  EXPECT_EQ(0, Open());
  EXPECT_EQ(0, OpenProfiles());
}

TEST_F(TransformTest, HarnessResetInsideADocument) {
  zwin::gdi::Harness* h = zwin::gdi::CreateHarness(JobSetup());
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(zwin::gdi::HarnessLoad(h));
  ASSERT_TRUE(zwin::gdi::HarnessEnable(h));
  ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h, u"Colours"));
  HANDLE held = zwin::gdi::HarnessIcmCreateColorTransform(h, &space_, nullptr, 0, profile_.data(),
                                                          static_cast<ULONG>(profile_.size()), nullptr, 0);
  ASSERT_NE(held, nullptr);
  // A second transform is made and deleted before the reset, so only the held pair is left to move
  // with it.
  HANDLE dropped = zwin::gdi::HarnessIcmCreateColorTransform(h, &space_, nullptr, 0, profile_.data(),
                                                             static_cast<ULONG>(profile_.size()), nullptr, 0);
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(zwin::gdi::HarnessIcmDeleteColorTransform(h, dropped));
  ASSERT_TRUE(zwin::gdi::HarnessReset(h, {})) << zwin::gdi::HarnessLastError(h).message;
  EXPECT_EQ(1, Open());
  EXPECT_TRUE(zwin::gdi::HarnessIcmDeleteColorTransform(h, held));
  EXPECT_EQ(0, Open());
  EXPECT_EQ(0, OpenProfiles());
  EXPECT_TRUE(zwin::gdi::HarnessEndDoc(h));
  EXPECT_TRUE(zwin::gdi::HarnessDisable(h));
  zwin::gdi::HarnessUnload(h);
  zwin::gdi::DeleteHarness(h);
}

TEST_F(TransformTest, InvalidDevice) {
  // A zeroed GrPdev that Enable never filled counts as an invalid device. Both calls set
  // ERROR_INVALID_PARAMETER, and delete returns FALSE even for a null handle, unlike on a valid
  // device.
  GrPdev other = {};
  SetLastError(0);
  EXPECT_EQ(nullptr, Create(reinterpret_cast<DHPDEV>(&other)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  SetLastError(0);
  EXPECT_FALSE(DrvIcmDeleteColorTransform(reinterpret_cast<DHPDEV>(&other), nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(0, OpenProfiles());
}

}  // namespace
}  // namespace gr_state_test
