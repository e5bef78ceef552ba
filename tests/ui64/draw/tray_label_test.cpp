// Tray labels painted over the label's window: the label, the paper and the
// feed arrow; a slot from outside the tray items paints the label alone.
#include <algorithm>
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "draw/draw_services.h"
#include "engine/engine_services.h"
#include "settings/context.h"
#include "zwin/gdi/engine.h"
#include "zwin/window.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

class TrayLabel : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    for (const char* name : {"zelmui_us.dll", "zelmuC_XX.dll"}) {
      std::u16string file(name, name + std::string(name).size());
      ASSERT_TRUE(zwin::test::InstallBuiltModule(name, DriverFile(file.c_str()).c_str())) << name;
    }
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    work_ = DrawState(context_.get());
    objects_ = zwin::test::OpenGdiObjectCount();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, 300, 20);
    old_ = SelectObject(dc_, bitmap_);
    work_->drawDcOverride = dc_;
    label_ = CreateWindowExW(0, u"STATIC", u"Tray 1", WS_POPUP, 0, 0, 300, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(label_, nullptr);
    page_.pageId = 1010;
    control_.controlId = 2410;
    control_.window = label_;
  }
  void TearDown() override {
    DestroyWindow(label_);
    work_->drawDcOverride = nullptr;
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    EXPECT_EQ(zwin::test::OpenGdiObjectCount(), objects_);
    context_.reset();
    PrinterTest::TearDown();
  }
  // The right edge of what is not button face, and whether every such
  // pixel has the colour.
  LONG InkRight(ULONG* only = nullptr) const {
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap_));
    LONG right = 0;
    COLORREF f = GetSysColor(COLOR_BTNFACE);
    ULONG face = GetRValue(f) << 16 | GetGValue(f) << 8 | GetBValue(f);
    for (LONG y = 0; y < 20; ++y)
      for (LONG x = 0; x < 300; ++x) {
        ULONG v = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x] & 0xFFFFFF;
        if (v == face) continue;
        right = std::max(right, x + 1);
        if (only && v != *only) *only = 0xFFFFFFFF;
      }
    EngUnlockSurface(so);
    return right;
  }
  LONG Paint(int slot, int mode = 0) {
    EXPECT_EQ(PaintTrayLabel(context_.get(), &page_, &control_, WM_PAINT, slot, mode), 1);
    return InkRight();
  }

  ContextPtr context_;
  ContextWorkArea* work_ = nullptr;
  unsigned objects_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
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
