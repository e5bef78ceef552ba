// Spinners and sliders over the copies of the preset page (1001): the range
// without a numeric record, and Home and End moving a slider by one.
#include <gtest/gtest.h>

#include "page_fixture.h"

namespace {

constexpr WORD kCopiesSpin = 2030;  // kind 23 over the copies, 1 to 999

class ScrollKindsTest : public kinds_test::PageTest {
 protected:
  ScrollKindsTest() : PageTest(1001) {}
  static void Range(HWND bar, INT* lo, INT* hi) {
    SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(lo), reinterpret_cast<LPARAM>(hi));
  }
};

TEST_F(ScrollKindsTest, SpinnerRangeComesFromItsRecordElseMinus100To100) {
  ControlRecord* spin = Control(kCopiesSpin);
  ASSERT_NE(spin, nullptr);
  ASSERT_NE(spin->optionNode, nullptr);
  ControlRecord bare = *spin;
  bare.optionNode = nullptr;  // no numeric record
  bare.window = nullptr;
  bare.savedWindowProc = 0;
  for (ControlRecord* c : {spin, &bare}) {
    Make(c, u"SCROLLBAR", SBS_VERT, 40);
    SpinOnInit(context_, page_, c, 0, 0, 0);
    INT lo = 0, hi = 0;
    Range(c->window, &lo, &hi);
    if (c == spin) {
      EXPECT_EQ(lo, 1);
      EXPECT_EQ(hi, 999);
    } else {
      EXPECT_EQ(lo, -100);
      EXPECT_EQ(hi, 100);
    }
    DestroyWindow(c->window);
    c->window = nullptr;
  }
}

TEST_F(ScrollKindsTest, SliderHomeAndEndMoveByOne) {
  ControlRecord slider = *Control(kCopiesSpin);
  slider.kind = 82;
  slider.kindData = nullptr;
  slider.window = nullptr;
  slider.savedWindowProc = 0;
  Make(&slider, u"SCROLLBAR", 0, 16);
  SliderOnInit(context_, page_, &slider, 0, 0, 0);
  SetControlUi(context_, &slider, 50);
  SliderOnUpdate(context_, page_, &slider, 0, 0, 0);
  const LPARAM bar = reinterpret_cast<LPARAM>(slider.window);
  struct Step {
    WORD code;
    LONG expected;
  };
  for (const Step& s : {Step{SB_TOP, 49}, Step{SB_BOTTOM, 50}, Step{SB_BOTTOM, 51}, Step{SB_LINEUP, 50},
                        Step{SB_PAGEDOWN, 60}, Step{SB_ENDSCROLL, 60}}) {
    EXPECT_EQ(SliderOnMessage(context_, page_, &slider, WM_HSCROLL, s.code, bar), 1) << s.code;
    EXPECT_EQ(static_cast<LONG>(ControlUi(context_, &slider)), s.expected) << s.code;
    // The page's refresh would show it; this record is the test's own.
    SliderOnUpdate(context_, page_, &slider, 0, 0, 0);
  }
  DestroyWindow(slider.window);
}

}  // namespace
