// Tray labels painted over the label's window: the label, the paper and the
// feed arrow; a slot from outside the tray items paints the label alone.
#include <algorithm>
#include <string>

#include "draw_fixture.h"
#include "engine/engine_services.h"
#include "settings/context.h"
#include "zwin/gdi/engine.h"
#include "zwin/window.h"

namespace {

class TrayLabel : public draw_test::DrawTarget {
 protected:
  TrayLabel() : DrawTarget(300, 20) {}
  void SetUp() override {
    DrawTarget::SetUp();
    label_ = CreateWindowExW(0, u"STATIC", u"Tray 1", WS_POPUP, 0, 0, 300, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(label_, nullptr);
    page_.pageId = 1010;
    control_.controlId = 2410;
    control_.window = label_;
  }
  void TearDown() override {
    DestroyWindow(label_);
    DrawTarget::TearDown();
  }
  // The right edge of what is not button face, and whether every such
  // pixel has the colour.
  LONG InkRight(ULONG* only = nullptr) const {
    LONG right = 0;
    const ULONG face = Device(GetSysColor(COLOR_BTNFACE));
    for (LONG y = 0; y < height_; ++y)
      for (LONG x = 0; x < width_; ++x) {
        ULONG v = At(x, y);
        if (v == face) continue;
        right = std::max(right, x + 1);
        if (only && v != *only) *only = 0xFFFFFFFF;
      }
    return right;
  }
  LONG Paint(int slot, int mode = 0) {
    EXPECT_EQ(PaintTrayLabel(context_.get(), &page_, &control_, WM_PAINT, slot, mode), 1);
    return InkRight();
  }

  HWND label_ = nullptr;
  PageRecord page_{};
  ControlRecord control_{};
};

TEST_F(TrayLabel, ArrowForEverySlotButTwentyNine) {
  LONG alone = Paint(99);  // outside 0..31: the label only
  EXPECT_GT(alone, 0);
  EXPECT_EQ(Paint(2, 2), alone);  // mode 2: the label only
  LONG multi = Paint(28);
  LONG noArrow = Paint(29);
  EXPECT_GT(multi, noArrow);  // slot 28 shows the feed arrow
  EXPECT_GE(noArrow, alone);
  EXPECT_EQ(PaintTrayLabel(context_.get(), &page_, &control_, WM_SETTEXT, 28, 0), 0);
  EXPECT_EQ(PaintTrayLabel(context_.get(), &page_, &control_, WM_ERASEBKGND, 28, 0), 1);
}

TEST_F(TrayLabel, DisabledLabelIsGreyOnButtonFace) {
  EnableWindow(label_, FALSE);
  COLORREF g = GetSysColor(COLOR_GRAYTEXT);
  ULONG grey = GetRValue(g) << 16 | GetGValue(g) << 8 | GetBValue(g);
  ASSERT_EQ(PaintTrayLabel(context_.get(), &page_, &control_, WM_PAINT, 99, 0), 1);
  ULONG only = grey;
  EXPECT_GT(InkRight(&only), 0);
  EXPECT_EQ(only, grey);
}

TEST_F(TrayLabel, HookFindsTheLabelsOfTheTable) {
  EXPECT_EQ(TrayLabelControlHook(context_.get(), &page_, &control_, WM_PAINT, 0, 0), 0);  // hidden
  ShowWindow(label_, SW_SHOW);
  EXPECT_EQ(TrayLabelControlHook(context_.get(), &page_, &control_, WM_PAINT, 0, 0), 1);
  ControlRecord other{};
  other.controlId = 1;
  other.window = label_;
  EXPECT_EQ(TrayLabelControlHook(context_.get(), &page_, &other, WM_PAINT, 0, 0), 0);  // not in the table
}

}  // namespace
