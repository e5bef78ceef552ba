// A page-level answer of a module's control hook: 1 ends the message and
// refreshes the page, anything else lets the engine go on.
#include "page_fixture.h"

#include "modules/ucf_modules.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"

namespace {

constexpr UINT kUnhandled = WM_APP + 17;
INT_PTR g_pageAnswer = 0;
int g_pageCalls = 0;

INT_PTR PageAnswering(SettingsContext*, PageRecord*, ControlRecord* control, UINT message, WPARAM, LPARAM, void*) {
  if (control || message != kUnhandled) return 0;
  ++g_pageCalls;
  return g_pageAnswer;
}

class PageHooksTest : public kinds_test::PageTest {
 protected:
  PageHooksTest() : PageTest(1002) {}
  void TearDown() override {
    if (context_) {
      DWORD count = 0;
      const UcfModule* own = GetUcfModuleTable(&count);
      zelm::test::SetContextModuleRows(context_, own, count);
    }
    PageTest::TearDown();
  }
};

TEST_F(PageHooksTest, PageLevelAnswerOfOneRefreshesThePage) {
  const UcfModule row[1] = {{0, nullptr, nullptr, PageAnswering, nullptr}};
  ASSERT_EQ(zelm::test::SetContextModuleRows(context_, row, 1), 1);
  ItemRecord* copies = ItemFind(context_, 12);
  ASSERT_NE(copies, nullptr);
  struct Case {
    INT_PTR answer;
    INT_PTR result;
    ULONG_PTR changedAfter;  // the item's change mark after the message
  };
  for (const Case& c : {Case{0, 0, 1}, Case{2, 0, 1}, Case{1, TRUE, 0}}) {
    g_pageAnswer = c.answer;
    g_pageCalls = 0;
    ItemSet(context_, 12, 2);
    ASSERT_EQ(copies->state & 3, 1u);
    EXPECT_EQ(DriverDialogProc(owner_, kUnhandled, 0, 0), c.result) << c.answer;
    EXPECT_EQ(g_pageCalls, 1) << c.answer;
    // The refresh clears every item's change mark.
    EXPECT_EQ(copies->state & 3, c.changedAfter) << c.answer;
  }
}

}  // namespace
