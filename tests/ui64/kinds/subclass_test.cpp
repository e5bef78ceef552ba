// The common subclass procedure on the colour-balance dialog (1038): a
// stepping button repeating on the test clock while held, and the arrow
// keys of a numeric edit at its range's end.
#include <gtest/gtest.h>

#include <cstdio>

#include "page_fixture.h"
#include "support/ui_driver.h"
#include "zwin/kernel.h"

namespace {

using zwin::test::Ui;

constexpr WORD kStepUp = 2503;
constexpr WORD kRedSlider = 2273;
constexpr WORD kCopiesEdit = 2029;  // page 1001: copies, 1 to 999

class SubclassTest : public kinds_test::PageTest {
 protected:
  SubclassTest() : PageTest(1038) {}
  // A control of another page of the context.
  ControlRecord* Elsewhere(WORD pageId, WORD controlId) {
    for (INT_PTR p = 0; p < context_->pages->count; ++p)
      if (context_->pages->rows[p].pageId == pageId) {
        BindDialogTables(context_, &context_->pages->rows[p]);
        return PageFindControl(&context_->pages->rows[p], controlId);
      }
    return nullptr;
  }
};

TEST_F(SubclassTest, SteppingButtonRepeatsOnTheClockWhileHeldOverIt) {
  ControlRecord* button = Control(kStepUp);
  ControlRecord* slider = Control(kRedSlider);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(slider, nullptr);
  // The sample binds no item to the colour-balance sliders: the slider
  // steps the copies here.
  const ControlRecord* copies = Elsewhere(1001, kCopiesEdit);
  ASSERT_NE(copies, nullptr);
  slider->item = copies->item;
  slider->optionNode = copies->optionNode;
  ASSERT_NE(slider->item, nullptr);
  Make(button, u"BUTTON", BS_OWNERDRAW, 24);
  InitControl(context_, page_, button);
  NumericRecordView record{};
  ASSERT_TRUE(ReadNumericRecord(slider, &record));
  SetControlUi(context_, slider, static_cast<ULONGLONG>(static_cast<LONGLONG>(record.minimum)));
  auto steps = [this, slider, &record] {
    return static_cast<LONG>(ControlUi(context_, slider)) - record.minimum;
  };
  ASSERT_GT(record.maximum - record.minimum, 8);
  Ui ui;
  std::vector<LONG> seen;
  // Each step moves the clock by one tick of 100 ms; the loop takes the
  // timer before the next step.
  for (int tick = 1; tick <= 6; ++tick)
    ui.Then([&](Ui&, HWND) {
      seen.push_back(steps());
      zwin::test::AdvanceTestClock(100);
    });
  // Off the button the steps pause; back over it they go on.
  ui.Then([&](Ui& u, HWND) {
    seen.push_back(steps());
    RECT r{};
    GetWindowRect(button->window, &r);
    u.MoveTo(POINT{r.right + 50, r.bottom + 50});
  });
  ui.Then([&](Ui&, HWND) { zwin::test::AdvanceTestClock(100); });
  ui.Then([&](Ui&, HWND) { zwin::test::AdvanceTestClock(100); });
  ui.Then([&](Ui& u, HWND) {
    seen.push_back(steps());
    RECT r{};
    GetWindowRect(button->window, &r);
    u.MoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  });
  ui.Then([&](Ui&, HWND) { zwin::test::AdvanceTestClock(100); });
  ui.Then([&](Ui& u, HWND) {
    seen.push_back(steps());
    u.Release();
  });
  ui.Press(button->window);
  ui.Pump();
  EXPECT_EQ(ui.StepsLeft(), 0u);
  // One step at the press; ticks 1-3 wait; ticks 4, 5 and 6 step; two ticks
  // off the button step nothing; one back over it steps again.
  const std::vector<LONG> expected{1, 1, 1, 1, 2, 3, 4, 4, 5};
  EXPECT_EQ(seen, expected);
  // Released: no timer is left and the clock steps nothing more.
  EXPECT_EQ(Ui::Timers(button->window), 0u);
  ui.AdvanceClock(500);
  EXPECT_EQ(steps(), 5);
}

TEST_F(SubclassTest, ArrowKeysStopAtTheEndOfTheRange) {
  // The copies' edit, as a control of this page.
  const ControlRecord* copies = Elsewhere(1001, kCopiesEdit);
  ASSERT_NE(copies, nullptr);
  ControlRecord record0 = *copies;
  record0.window = nullptr;
  record0.savedWindowProc = 0;
  ControlRecord* edit = &record0;
  ASSERT_NE(edit->item, nullptr);
  Make(edit, u"EDIT", ES_AUTOHSCROLL, 20);
  InitControl(context_, page_, edit);
  NumericRecordView record{};
  ASSERT_TRUE(ReadNumericRecord(edit, &record));
  SetControlUi(context_, edit, static_cast<ULONGLONG>(static_cast<LONGLONG>(record.maximum - 1)));
  SendMessageW(edit->window, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(static_cast<LONG>(ControlUi(context_, edit)), record.maximum);
  SendMessageW(edit->window, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(static_cast<LONG>(ControlUi(context_, edit)), record.maximum);
  SetControlUi(context_, edit, static_cast<ULONGLONG>(static_cast<LONGLONG>(record.minimum)));
  SendMessageW(edit->window, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(static_cast<LONG>(ControlUi(context_, edit)), record.minimum);
  SendMessageW(edit->window, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(static_cast<LONG>(ControlUi(context_, edit)), record.minimum + 1);
  DestroyWindow(edit->window);
}

}  // namespace
