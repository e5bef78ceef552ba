// The numeric edit of the margin dialog (1024, one decimal): a typed number
// stored in the item's units, shown again with its decimals after the focus
// left.
#include <gtest/gtest.h>

#include <string>

#include "page_fixture.h"
#include "support/ui_driver.h"

namespace {

using zwin::test::Ui;

constexpr WORD kMarginEdit = 2396;  // 0.0 to 20.0, divisor 10

class NumberEditTest : public kinds_test::PageTest {
 protected:
  NumberEditTest() : PageTest(1024) {}
};

TEST_F(NumberEditTest, TypedDecimalsAreCutAndShownBackWithTheUnit) {
  ControlRecord* edit = Control(kMarginEdit);
  ASSERT_NE(edit, nullptr);
  NumericRecordView record{};
  ASSERT_TRUE(ReadNumericRecord(edit, &record));
  ASSERT_EQ(record.divisor, 10);
  Make(edit, u"EDIT", ES_AUTOHSCROLL, 20);
  InitControl(context_, page_, edit);
  struct Case {
    const char16_t* typed;
    LONG stored;
    const char16_t* shown;  // the text's start after the focus left
  };
  const Case cases[] = {{u"12.345", 123, u"12.3"}, {u"7", 70, u"7.0"}, {u"0.05", 0, u"0.0"}};
  for (const Case& c : cases) {
    SetWindowTextW(edit->window, c.typed);
    NumberEditOnCommand(context_, page_, edit, WM_COMMAND, static_cast<WPARAM>(EN_CHANGE) << 16 | kMarginEdit, 0);
    EXPECT_EQ(static_cast<LONG>(ControlUi(context_, edit)), c.stored) << zwin::test::Narrow(c.typed);
    NumberEditOnMessage(context_, page_, edit, WM_KILLFOCUS, 0, 0);
    NumberEditOnUpdate(context_, page_, edit, WM_PAINT, 0, 0);
    const std::u16string text = Ui::Text(edit->window);
    EXPECT_EQ(text.substr(0, std::char_traits<char16_t>::length(c.shown)), c.shown) << zwin::test::Narrow(text);
  }
  DestroyWindow(edit->window);
  edit->window = nullptr;
}

}  // namespace
