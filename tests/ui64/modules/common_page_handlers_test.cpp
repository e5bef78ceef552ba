// The common module's small page behaviours on the sample's templates: the
// paper and tray combos that the module consumes, the output-tray names' tray number and the user-code
// confirmation that keeps its input dialog open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/common_window.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

constexpr WORD kItemPrintPostTray = 1021;


class CommonPageHandlers : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    FixupDialogTables(context_);
    zwin::test::ClearMessageBoxes();
    zwin::test::AllowUnansweredMessageBoxes(true);
    // A page opened on its own needs the window that opens it.
    owner_ = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 800, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    if (owner_) DestroyWindow(owner_);
    if (context_) SettingsContextDestroy(context_, 1);
    UcfRegisterWindowHooks(nullptr);
    zwin::test::AllowUnansweredMessageBoxes(false);
    UiTest::TearDown();
  }
  using Step = std::function<void(Ui&, HWND)>;
  // Each step runs when the loop in front goes idle.
  INT_PTR Dialog(WORD id, HWND owner, const std::vector<Step>& steps) {
    Ui ui;
    for (const Step& step : steps) ui.Then(step);
    const INT_PTR result = OpenDriverDialog(context_, kDriverDialogModal, id, owner);
    EXPECT_EQ(ui.StepsLeft(), 0u);
    return result;
  }
  static void Press(Ui&, HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }

  SettingsContext* context_ = nullptr;
  HWND owner_ = nullptr;
};

// Only the paper and tray combos' new selection is consumed by the module;
// anything else of these pages is left to the engine.
TEST_F(CommonPageHandlers, PaperAndTrayCombosAreConsumedOnANewSelection) {
  struct Case {
    WORD page;
    WORD combo;
    WORD notification;
    INT_PTR consumed;
  };
  const Case cases[] = {
      {1001, 2017, CBN_SELCHANGE, 1}, {1001, 2023, CBN_SELCHANGE, 1}, {1001, 2007, CBN_SELCHANGE, 1},
      {1002, 2017, CBN_SELCHANGE, 1}, {1002, 2053, CBN_SELCHANGE, 1}, {1002, 2070, CBN_SELCHANGE, 1},
      {1002, 2007, CBN_SELCHANGE, 1}, {1001, 2017, CBN_DROPDOWN, 0},  {1002, 2053, CBN_SETFOCUS, 0},
      {1001, 2408, EN_CHANGE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.combo << "/" << c.notification);
    PageRecord* page = PageFind(context_, c.page);
    ASSERT_NE(page, nullptr);
    ControlRecord* control = PageFindControl(page, c.combo);
    ASSERT_NE(control, nullptr);
    const WPARAM command = static_cast<WPARAM>(c.combo | (c.notification << 16));
    EXPECT_EQ(CommonControlProc(context_, page, control, WM_COMMAND, command, 0), c.consumed);
    // A command for another control is not this control's.
    EXPECT_EQ(CommonControlProc(context_, page, control, WM_COMMAND, static_cast<WPARAM>(2001 | (CBN_SELCHANGE << 16)), 0),
              0);
  }
}

TEST_F(CommonPageHandlers, PrintPostTrayNumberFollowsTheFocusedName) {
  Dialog(1015, owner_, {[&](Ui& u, HWND dialog) {
           HWND cancel = GetDlgItem(dialog, IDCANCEL);
           ASSERT_NE(cancel, nullptr);
           for (int k = 0; k < 9; ++k) {
             SCOPED_TRACE(k);
             HWND edit = GetDlgItem(dialog, 2193 + 2 * k);
             ASSERT_NE(edit, nullptr);
             ItemSet(context_, kItemPrintPostTray, 77);
             SetFocus(edit);
             EXPECT_EQ(ItemGet(context_, kItemPrintPostTray, nullptr), static_cast<ULONGLONG>(k + 1));
             SetFocus(cancel);
             EXPECT_EQ(ItemGet(context_, kItemPrintPostTray, nullptr), 0u);
           }
           // The labels between the edits leave the number alone.
           ItemSet(context_, kItemPrintPostTray, 77);
           SendMessageW(GetDlgItem(dialog, 2200), WM_SETFOCUS, 0, 0);
           EXPECT_EQ(ItemGet(context_, kItemPrintPostTray, nullptr), 77u);
           Press(u, dialog, IDCANCEL);
         }});
}

TEST_F(CommonPageHandlers, UserCodeInputStaysOpenWhileTheConfirmationSaysNo) {
  struct Case {
    int answer;  // the confirmation's button
    bool closes;
  };
  for (const Case& c : {Case{IDNO, false}, Case{IDYES, true}}) {
    SCOPED_TRACE(c.answer);
    HWND input = nullptr;
    std::vector<Step> steps = {
        [&](Ui& u, HWND dialog) {
          input = dialog;
          Press(u, dialog, IDOK);
        },
        [&](Ui& u, HWND confirm) {
          EXPECT_NE(confirm, input);
          EXPECT_NE(GetDlgItem(confirm, 2378), nullptr);  // the confirmation's template
          Press(u, confirm, c.answer);
        },
    };
    if (c.closes) steps.push_back([](Ui&, HWND) {});  // OK's idle turn
    if (!c.closes) {
      steps.push_back([&](Ui& u, HWND dialog) {
        EXPECT_EQ(dialog, input);
        EXPECT_TRUE(IsWindow(input));
        Press(u, dialog, IDCANCEL);
      });
    }
    EXPECT_EQ(Dialog(1027, nullptr, steps), c.closes ? IDOK : IDCANCEL);
  }
}

}  // namespace
