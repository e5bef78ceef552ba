// The font-substitution row's event 3 in each library: the printer-font list
// 2384 is disabled while a document's settings are edited and on page 4004.
#include <gtest/gtest.h>

#include "common/modules/modules_fixture.h"
#include "modules/ucf_modules.h"
#include "settings/module_events.h"
#include "settings/private_fields.h"

namespace modules_test {
namespace {

using TtfModule = ModulesTest;

TEST_F(TtfModule, EventThreeDisablesThePrinterFontList) {
  DWORD count = 0;
  const UcfModule* rows = GetUcfModuleTable(&count);
  ASSERT_GT(count, 6u);
  struct Case {
    DWORD defaults;
    WORD page;
    WORD control;
    UINT event;
    int answer;
    DWORD state;
    ULONGLONG handled;
  } cases[] = {
      {1, 1009, 2384, 3, 1, 7, 0},  // the printer's defaults on the tab: left to the model
      {0, 1009, 2384, 3, 1, 1, 1},  // a document's settings
      {1, 4004, 2384, 3, 1, 1, 1},  // the document dialog
      {1, 4004, 2385, 3, 0, 7, 0},  // another control
      {0, 1009, 2384, 4, 0, 7, 0},  // another event
  };
  for (const Case& c : cases) {
    DmSetDefaultSettingsFlag(context_, c.defaults);
    PageRecord page{};
    page.pageId = c.page;
    ControlRecord control{};
    control.controlId = c.control;
    ControlStateEventArgs args{7, &control, &page, 0};
    EXPECT_EQ(rows[6].eventHook(context_, c.event, &args, nullptr), c.answer) << c.page << " " << c.control;
    EXPECT_EQ(args.state, c.state) << c.page << " " << c.control;
    EXPECT_EQ(args.handled, c.handled) << c.page << " " << c.control;
  }
}

}  // namespace
}  // namespace modules_test
