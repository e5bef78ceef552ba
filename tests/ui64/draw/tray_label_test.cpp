// Tray labels painted over the label's window: the label, the paper and the
// feed arrow; a slot from outside the tray items, or one whose paper nobody
// named, paints the label alone.
#include <algorithm>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "engine/engine_services.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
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
  // Slot 28's item has no value map, so no paper: the label stands alone,
  // with no separator or arrow after it.
  EXPECT_EQ(Paint(28), alone);
  // Nor does a slot whose paper the printer did not name (0, which the map
  // shows as "Unknown"); a named paper brings the arrow after it.
  ItemSet(context_.get(), 10175, 0);
  EXPECT_EQ(Paint(0), alone);
  ItemSetUi(context_.get(), 10175, 41);
  EXPECT_GT(Paint(0), alone);
  // Slot 29 shows the label and its paper and nothing after them: the same
  // pixels as that text painted alone.
  ItemSetUi(context_.get(), 10204, 41);
  WCHAR paper[128] = {}, separator[16] = {};
  DrvLoadString(context_.get(), static_cast<UINT>(ItemGetUi(context_.get(), 10204, nullptr)), paper, 128, FALSE);
  DrvLoadString(context_.get(), 854, separator, 16, FALSE);
  ASSERT_NE(paper[0], 0);
  const LONG noArrow = Paint(29);
  std::vector<ULONG> painted;
  for (LONG y = 0; y < height_; ++y)
    for (LONG x = 0; x < width_; ++x) painted.push_back(At(x, y));
  SetWindowTextW(label_, (std::u16string(u"Tray 1") + separator + paper).c_str());
  EXPECT_EQ(Paint(99), noArrow);
  std::vector<ULONG> text;
  for (LONG y = 0; y < height_; ++y)
    for (LONG x = 0; x < width_; ++x) text.push_back(At(x, y));
  EXPECT_EQ(painted, text);
  SetWindowTextW(label_, u"Tray 1");
  EXPECT_EQ(PaintTrayLabel(context_.get(), &page_, &control_, WM_SETTEXT, 28, 0), 0);
  EXPECT_EQ(PaintTrayLabel(context_.get(), &page_, &control_, WM_ERASEBKGND, 28, 0), 1);
}

// On the initial-settings page a tray's label reads "Tray 1: " and the paper
// its slot item shows, as the options page's tray list names it; a stored
// value is never taken for a string id. The same label painted as one text
// (a slot outside the items paints the window's text alone) gives the
// expected pixels.
TEST_F(TrayLabel, PaperFollowsTheLabelAsTheSlotItemShowsIt) {
  struct Case {
    const char* what;
    WORD paper;  // the option (string id) item 10175 shows
  };
  const Case cases[] = {{"A4", 41}, {"A3", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetUi(context_.get(), 10175, c.paper);
    ASSERT_EQ(ItemGetUi(context_.get(), 10175, nullptr), c.paper);
    ASSERT_NE(ItemGet(context_.get(), 10175, nullptr), c.paper);  // stored as another number
    WCHAR paper[128] = {}, separator[16] = {};
    DrvLoadString(context_.get(), c.paper, paper, 128, FALSE);
    DrvLoadString(context_.get(), 854, separator, 16, FALSE);
    ASSERT_NE(paper[0], 0);
    const std::u16string whole = std::u16string(u"Tray 1") + separator + paper;
    SetWindowTextW(label_, whole.c_str());
    const LONG right = Paint(99);
    std::vector<ULONG> expected;
    for (LONG y = 0; y < height_; ++y)
      for (LONG x = 0; x < right; ++x) expected.push_back(At(x, y));
    SetWindowTextW(label_, u"Tray 1");
    EXPECT_GT(Paint(0), right);  // the arrow and the paper type follow
    std::vector<ULONG> painted;
    for (LONG y = 0; y < height_; ++y)
      for (LONG x = 0; x < right; ++x) painted.push_back(At(x, y));
    EXPECT_EQ(painted, expected);
  }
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
