// Spinners and sliders over the copies of the preset page (1001): the range
// without a numeric record, Home and End moving a slider by one, and the
// drawn slider's track and thumb.
#include <gtest/gtest.h>

#include "draw/draw_services.h"
#include "model/ui_tables.h"
#include "page_fixture.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/user.h"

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

// A drawn slider without a track bitmap shows the scroll bar's trough
// between its arrow boxes, and its thumb on it at the value.
TEST_F(ScrollKindsTest, APlainSliderDrawsItsTrackAndTheThumbAtTheValue) {
  ControlRecord slider = *Control(kCopiesSpin);
  slider.kind = 84;
  slider.kindData = g_kindDataSlider;  // the sample's sliders: no bitmap
  slider.window = nullptr;
  slider.savedWindowProc = 0;
  const LONG width = 160, height = 16;
  Make(&slider, u"SCROLLBAR", 0, height);
  SliderOnInit(context_, page_, &slider, 0, 0, 0);
  INT lo = 0, hi = 0;
  Range(slider.window, &lo, &hi);
  ASSERT_LT(lo, hi);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DrawState(context_)->drawDcOverride = dc;
  auto at = [&](LONG x, LONG y) {
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    ULONG v = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x];
    EngUnlockSurface(so);
    return v & 0xFFFFFFu;
  };
  const COLORREF c = GetSysColor(COLOR_SCROLLBAR);
  const ULONG trough = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
  const LONG arrow = GetScrollArrowWidth(), mid = height / 2;
  struct Case {
    INT value;
    int percent;  // of the thumb's travel along the track
  };
  for (const Case& k : {Case{lo, 0}, Case{lo + (hi - lo) / 2, 50}, Case{hi, 100}}) {
    SCOPED_TRACE(testing::Message() << "value " << k.value);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    SendMessageW(slider.window, SBM_SETPOS, static_cast<WPARAM>(k.value), FALSE);
    DrawSlider(context_, page_, &slider);
    // Along the middle row of the track: the trough, broken only by the thumb.
    LONG first = -1, last = -1;
    for (LONG x = arrow; x < width - arrow; ++x) {
      if (at(x, mid) == trough) continue;
      if (first < 0) first = x;
      last = x;
    }
    ASSERT_GE(first, 0) << "no thumb on the track";
    EXPECT_EQ(last - first + 1, arrow) << "the thumb alone breaks the trough, from " << first << " to " << last;
    const LONG travel = width - 3 * arrow;
    EXPECT_NEAR(first, arrow + travel * k.percent / 100, 1);
  }
  DrawState(context_)->drawDcOverride = nullptr;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyWindow(slider.window);
}

}  // namespace
