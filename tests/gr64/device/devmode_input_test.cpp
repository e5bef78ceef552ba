// Damaged device modes through DrvEnablePDEV and DrvStartDoc (the harness
// hands each one over in a buffer exactly as long as given): each gives a
// page inside the driver's limits, or a clear failure, and a printed page.
#include <cstring>

#include "device_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/paper_geometry.h"

namespace gr_device_test {
namespace {

class DevmodeInputTest : public DeviceTest {
 protected:
  void TearDown() override {
    Drop();
    DeviceTest::TearDown();
  }
  void Drop() {
    if (h_ != nullptr) zwin::gdi::DeleteHarness(h_);
    h_ = nullptr;
  }

  // Enables with the device mode, prints one page; false when the enable
  // failed (with an error the harness names).
  bool PrintWith(const std::vector<BYTE>& devmode) {
    Drop();
    zwin::gdi::HarnessSetup setup = JobSetup();
    setup.devmode = devmode;
    h_ = zwin::gdi::CreateHarness(setup);
    EXPECT_TRUE(zwin::gdi::HarnessLoad(h_)) << zwin::gdi::HarnessLastError(h_).message;
    if (!zwin::gdi::HarnessEnable(h_)) {
      EXPECT_FALSE(zwin::gdi::HarnessLastError(h_).call.empty());
      return false;
    }
    EXPECT_TRUE(zwin::gdi::GetHarnessState(h_, &state_));
    EXPECT_TRUE(zwin::gdi::HarnessStartDoc(h_, u"input"));
    zwin::gdi::PageSpec page;
    zwin::gdi::DrawOp op;
    op.kind = zwin::gdi::DrawKind::Fill;
    op.dest = {10, 10, 200, 200};
    op.brush.kind = zwin::gdi::BrushSpec::Kind::Solid;
    op.rop4 = 0xF0F0;
    page.ops.push_back(op);
    zwin::gdi::PageOutcome outcome;
    EXPECT_TRUE(zwin::gdi::HarnessPage(h_, page, &outcome)) << zwin::gdi::HarnessLastError(h_).message;
    if (outcome.picture) EngDeleteSurface(outcome.picture);
    EXPECT_TRUE(zwin::gdi::HarnessEndDoc(h_));
    return true;
  }

  // The page the device gave: inside the driver's limits, the printable
  // area inside the paper.
  void ExpectSanePage() {
    const GDIINFO& g = state_.gdiinfo;
    EXPECT_GE(g.ulHorzRes, 1u);
    EXPECT_GE(g.ulVertRes, 1u);
    EXPECT_LE(g.ulHorzRes, static_cast<ULONG>(kPageSideDotsMax));
    EXPECT_LE(g.ulVertRes, static_cast<ULONG>(kPageSideDotsMax));
    EXPECT_LE(g.szlPhysSize.cx, kPageSideDotsMax);
    EXPECT_LE(g.szlPhysSize.cy, kPageSideDotsMax);
    EXPECT_GE(g.ptlPhysOffset.x, 0);
    EXPECT_GE(g.ptlPhysOffset.y, 0);
    EXPECT_LE(static_cast<LONG>(g.ulHorzRes) + g.ptlPhysOffset.x, g.szlPhysSize.cx);
    EXPECT_LE(static_cast<LONG>(g.ulVertRes) + g.ptlPhysOffset.y, g.szlPhysSize.cy);
  }

  GrPdev* Device() { return reinterpret_cast<GrPdev*>(state_.dhpdev); }

  zwin::gdi::Harness* h_ = nullptr;
  zwin::gdi::HarnessState state_ = {};
};

TEST_F(DevmodeInputTest, HeadersClaimingFewerBytesThanTheHeader) {
  struct Case {
    WORD size, extra;
  } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {64, 0}, {64, 11}, {70, 5}, {75, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.extra));
    std::vector<BYTE> dm(76, 0);
    std::memcpy(dm.data() + offsetof(DEVMODEW, dmSize), &c.size, 2);
    std::memcpy(dm.data() + offsetof(DEVMODEW, dmDriverExtra), &c.extra, 2);
    if (PrintWith(dm)) ExpectSanePage();
  }
}

TEST_F(DevmodeInputTest, CustomSizesFromTheCallerStayInTheModelsRange) {
  struct Case {
    SHORT length, width;  // 0.1 mm
  } cases[] = {{1, 1}, {32767, 32767}, {1, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.width));
    DEVMODEW pub = {};
    pub.dmSize = sizeof(DEVMODEW);
    pub.dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
    pub.dmPaperLength = c.length;
    pub.dmPaperWidth = c.width;
    const BYTE* p = reinterpret_cast<const BYTE*>(&pub);
    ASSERT_TRUE(PrintWith(std::vector<BYTE>(p, p + sizeof pub)));
    ExpectSanePage();
    const ModelProfile* profile = Device()->settings->profile;
    // 1/1200 inch of the model against dots of the device (rounded).
    ULONG dpi = Device()->resolution;
    EXPECT_GE(Device()->paperWidthDots + 2, profile->freeSizeWidthMin * dpi / 1200);
    EXPECT_LE(Device()->paperWidthDots, profile->freeSizeWidthMax * dpi / 1200 + 2);
    EXPECT_GE(Device()->paperLengthDots + 2, profile->freeSizeLengthMin * dpi / 1200);
    EXPECT_LE(Device()->paperLengthDots, profile->freeSizeLengthMax * dpi / 1200 + 2);
  }
}

TEST_F(DevmodeInputTest, PaperItemsOfAPrivatePartAreCheckedLikeAnyValue) {
  // The driver's own device mode as the device holds it.
  ASSERT_TRUE(PrintWith({}));
  const ULONG good[] = {Device()->paperLengthDots, Device()->paperWidthDots};
  std::vector<BYTE> own(kDriverDevmodeSize);
  std::memcpy(own.data(), Device()->settings->itemAreas, kDriverDevmodeSize);
  struct Case {
    const char* what;
    LONG values[6];  // items 40-45: length, width, printable length and width, left, top
  } cases[] = {
      {"0 x 0", {0, 0, 0, 0, 0, 0}},
      {"1 x 1", {1, 1, 1, 1, 0, 0}},
      {"2^31-1 a side", {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0}},
      {"printable area past the paper", {7000, 4900, 9000, 9000, 100, 100}},
      {"offsets of -1", {7000, 4900, 6800, 4700, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(PrintWith(own));
    for (WORD i = 0; i < 6; ++i) ItemSet(Device()->settings, static_cast<WORD>(40 + i), static_cast<ULONG>(c.values[i]));
    std::vector<BYTE> damaged(kDriverDevmodeSize);
    std::memcpy(damaged.data(), Device()->settings->itemAreas, kDriverDevmodeSize);
    reinterpret_cast<DEVMODEW*>(damaged.data())->dmFields = 0;
    ASSERT_TRUE(PrintWith(damaged));
    ExpectSanePage();
    // The paper code's own page again.
    EXPECT_EQ(Device()->paperLengthDots, good[0]);
    EXPECT_EQ(Device()->paperWidthDots, good[1]);
  }
}

}  // namespace
}  // namespace gr_device_test
