// The refresh's indicator icons on the edit page (1003): made beside a
// disabled control with an explanation and beside a locked one, with the
// icon's own procedure, and drawn with picture 7006.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/draw_services.h"
#include "page_fixture.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "subclass/subclass.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"
#include "zwin/gdi/user.h"

namespace {

constexpr WORD kDuplexBox = 2086;
constexpr uint32_t kIndicatorMark = 0xD02020;

class IndicatorRefreshTest : public kinds_test::PageTest {
 protected:
  IndicatorRefreshTest() : PageTest(1003) {}
  void SetUp() override {
    PageTest::SetUp();
    if (HasFatalFailure()) return;
    duplex_ = Control(kDuplexBox);
    ASSERT_NE(duplex_, nullptr);
    Make(duplex_, u"BUTTON", BS_AUTOCHECKBOX, 16);
    MoveWindow(duplex_->window, 60, 40, 100, 16, FALSE);
    context_->workArea->layoutPending = 0;
  }
  HWND Icon() {
    for (HWND c = GetWindow(owner_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetWindowLongPtrW(c, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(duplex_) && c != duplex_->window) return c;
    return nullptr;
  }
  ControlRecord* duplex_ = nullptr;
};

TEST_F(IndicatorRefreshTest, IconIsSubclassedAndDrawsItsPicture) {
  duplex_->textIds[2] = 2001;
  EnableWindow(duplex_->window, TRUE);
  ItemSetUi(context_, 8, 43);  // A6: only the bypass feeds it, so no duplex
  RefreshPage(context_, page_, 1);
  ASSERT_FALSE(IsWindowEnabled(duplex_->window));
  HWND icon = Icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(icon, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&IndicatorWindowProc));
  zwin::test::PaintWindowTree(owner_);
  RECT r{};
  GetWindowRect(icon, &r);
  POINT origin{0, 0};
  ClientToScreen(owner_, &origin);
  RECT client{};
  GetClientRect(owner_, &client);
  SURFOBJ* surface = zwin::test::LockWindowSurface(owner_);
  ASSERT_NE(surface, nullptr);
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(zwin::gdi::ReadSurfaceRgb(surface, &rgb));
  const LONG side = (surface->sizlBitmap.cx - client.right) / 2;
  const LONG top = surface->sizlBitmap.cy - client.bottom - side;
  int marks = 0;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x)
      marks += rgb[static_cast<size_t>((y - origin.y + top) * surface->sizlBitmap.cx + (x - origin.x + side))] ==
                       kIndicatorMark
                   ? 1
                   : 0;
  EngUnlockSurface(surface);
  EXPECT_GT(marks, 16);
  // Enabled again, without a lock: the icon goes.
  ItemSetUi(context_, 8, 9);
  RefreshPage(context_, page_, 1);
  EXPECT_EQ(Icon(), nullptr);
}

// A locked control gets the icon though it stays enabled, exactly one over
// refreshes; the lock gone, the icon goes.
TEST_F(IndicatorRefreshTest, LockedControlKeepsOneIconWhileTheLockHolds) {
  ASSERT_EQ(duplex_->lockWord, 2009u);
  ASSERT_EQ(duplex_->lockItem, 10423u);
  ItemSetUi(context_, 10423, 1);
  ASSERT_EQ(IsControlLocked(context_, duplex_), 1);
  RefreshPage(context_, page_, 1);
  RefreshPage(context_, page_, 1);
  int icons = 0;
  for (HWND c = GetWindow(owner_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    icons += GetWindowLongPtrW(c, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(duplex_) && c != duplex_->window;
  EXPECT_EQ(icons, 1);
  ItemSetUi(context_, 10423, 0);
  RefreshPage(context_, page_, 1);
  EXPECT_EQ(Icon(), nullptr);
}

}  // namespace
