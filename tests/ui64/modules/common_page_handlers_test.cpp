// The common module's small page behaviours on the sample's templates: the
// paper and tray combos that mark the sheet changed, the finishing default
// under the lock default, the setup page's option and user-code buttons and
// its label layout, the output-tray names' tray number and the user-code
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
#include "settings/devmode_layout.h"
#include "settings/resource_libs.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/profile.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

constexpr WORD kItemPrintPostTray = 1021;


// The window a page reports to, as the sheet would be: it counts the
// PSM_CHANGED it gets and from which page.
struct SheetStandIn {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PSM_CHANGED) {
      ++changed;
      changedBy = reinterpret_cast<HWND>(wParam);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static inline int changed = 0;
  static inline HWND changedBy = nullptr;
};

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
    WNDCLASSW kind = {};
    kind.lpfnWndProc = &SheetStandIn::Proc;
    kind.lpszClassName = u"ZelmSheetStandIn";
    RegisterClassW(&kind);
    owner_ = CreateWindowExW(0, u"ZelmSheetStandIn", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 800, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    for (PageRecord* page : pages_) {
      for (WORD i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
      if (page->window) DestroyWindow(page->window);
      page->window = nullptr;
    }
    if (owner_) DestroyWindow(owner_);
    SetEnvironmentVariableW(u"QLTJC64_OPEN_SESSIONS", nullptr);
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
  // The page's record with a window standing for the page and windows for
  // the named controls, at the given places of the page.
  struct Placed {
    WORD id;
    RECT rect;
  };
  PageRecord* Page(WORD id, const std::vector<Placed>& controls) {
    PageRecord* page = PageFind(context_, id);
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->window = CreateWindowExW(0, u"#32770", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, owner_, nullptr,
                                   nullptr, nullptr);
    pages_.push_back(page);
    for (const Placed& c : controls) {
      ControlRecord* control = PageFindControl(page, c.id);
      EXPECT_NE(control, nullptr) << c.id;
      if (!control) continue;
      control->window = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, c.rect.left, c.rect.top,
                                        c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, page->window,
                                        reinterpret_cast<HMENU>(static_cast<LONG_PTR>(c.id)), nullptr, nullptr);
    }
    return page;
  }
  // Where a control's window lies in its page.
  static RECT InPage(PageRecord* page, WORD id) {
    HWND window = GetDlgItem(page->window, id);
    RECT rect = {};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, page->window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const auto& box : zwin::test::MessageBoxes()) texts.push_back(box.text);
    zwin::test::ClearMessageBoxes();
    return texts;
  }
  std::u16string String(WORD id) {
    WCHAR text[512] = {};
    DrvLoadString(context_, id, text, 512, TRUE);
    return text;
  }

  SettingsContext* context_ = nullptr;
  HWND owner_ = nullptr;
  std::vector<PageRecord*> pages_;
};

// Only the paper and tray combos' new selection is consumed by the module,
// which tells the sheet that the page changed; anything else of these pages
// is left to the engine.
TEST_F(CommonPageHandlers, PaperAndTrayCombosMarkTheSheetChangedOnANewSelection) {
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
    PageRecord* page = Page(c.page, {});
    ASSERT_NE(page, nullptr);
    ControlRecord* control = PageFindControl(page, c.combo);
    ASSERT_NE(control, nullptr);
    SheetStandIn::changed = 0;
    SheetStandIn::changedBy = nullptr;
    const WPARAM command = static_cast<WPARAM>(c.combo | (c.notification << 16));
    EXPECT_EQ(CommonControlProc(context_, page, control, WM_COMMAND, command, 0), c.consumed);
    EXPECT_EQ(SheetStandIn::changed, c.consumed ? 1 : 0);
    if (c.consumed) {
      EXPECT_EQ(SheetStandIn::changedBy, page->window);
    }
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

// On the model with code 140 the multi-tray label takes the manual tray
// label's place when the setup page opens; other models keep the template's.
TEST_F(CommonPageHandlers, SetupPageMovesTheMultiTrayLabelOnlyForModel140) {
  ASSERT_NE(context_->profile, nullptr);
  const ULONG_PTR model = context_->profile->modelCode;
  ASSERT_NE(model, 140u);
  const RECT multi = {10, 10, 60, 30};
  const RECT manual = {100, 200, 180, 230};
  struct Case {
    ULONG_PTR model;
    RECT expected;
  };
  for (const Case& c : {Case{model, multi}, Case{140, manual}}) {
    SCOPED_TRACE(c.model);
    PageRecord* page = Page(1010, {{2411, multi}, {2540, manual}});
    ASSERT_NE(page, nullptr);
    context_->profile->modelCode = c.model;
    EXPECT_EQ(CommonControlProc(context_, page, nullptr, WM_INITDIALOG, 0, 0), 0);
    context_->profile->modelCode = model;
    const RECT now = InPage(page, 2411);
    EXPECT_EQ(now.left, c.expected.left);
    EXPECT_EQ(now.top, c.expected.top);
    EXPECT_EQ(now.right, c.expected.right);
    EXPECT_EQ(now.bottom, c.expected.bottom);
    EXPECT_EQ(InPage(page, 2540).left, manual.left);  // the manual tray's label stays
  }
}

// The setup page's option button asks the printer. Without an answer the
// device mode keeps the query pending, the user is told and the page
// consumes the button; an answer lets the engine go on.
TEST_F(CommonPageHandlers, SetupPageOptionButtonTellsOfAFailedQuery) {
  struct Case {
    bool bidiPrinter;  // the spooler's bidirectional attribute
    INT_PTR consumed;
    bool told;
  };
  for (const Case& c : {Case{false, 1, true}, Case{true, 0, false}}) {
    SCOPED_TRACE(c.bidiPrinter);
    PageRecord* page = Page(1010, {{2160, {10, 10, 60, 30}}});
    ASSERT_NE(page, nullptr);
    ControlRecord* button = PageFindControl(page, 2160);
    auto* devmode = reinterpret_cast<DriverDevmode*>(context_->itemAreas);
    devmode->state.bidiActive = 0;
    context_->workArea->attributesKnown = 1;
    context_->workArea->printerAttributes = c.bidiPrinter ? PRINTER_ATTRIBUTE_ENABLE_BIDI : 0;
    // Another control's command is not the button's.
    EXPECT_EQ(CommonControlProc(context_, page, button, WM_COMMAND, 2159, 0), 0);
    EXPECT_EQ(devmode->state.bidiActive, 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(CommonControlProc(context_, page, button, WM_COMMAND, 2160, 0), c.consumed);
    EXPECT_EQ(devmode->state.bidiActive, 1);
    EXPECT_EQ(Boxes(), c.told ? std::vector<std::u16string>{String(7002)} : std::vector<std::u16string>{});
  }
}

// The finishing page's default button under the lock default runs the
// staple and punch types' rules: on the sample's printer without a finisher
// no position fits, so each of stapling and punching that is on goes off.
TEST_F(CommonPageHandlers, FinishDefaultUnderTheLockDefaultRunsTheTypeRules) {
  constexpr WORD kItemStaple = 63, kItemPunch = 62, kItemLockDefault = 10418;
  struct Case {
    int lock, staple, punch;
  };
  const Case cases[] = {{0, 1, 1}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lock " << c.lock << " staple " << c.staple << " punch " << c.punch);
    PageRecord* page = Page(1004, {{2107, {10, 10, 60, 30}}});
    ASSERT_NE(page, nullptr);
    BindDialogTables(context_, page);
    ItemSet(context_, kItemLockDefault, static_cast<ULONGLONG>(c.lock));
    ItemSet(context_, kItemStaple, static_cast<ULONGLONG>(c.staple));
    ItemSet(context_, kItemPunch, static_cast<ULONGLONG>(c.punch));
    ControlRecord* button = PageFindControl(page, 2107);
    EXPECT_EQ(CommonControlProc(context_, page, button, WM_COMMAND, 2100, 0), 0);  // not the button's
    EXPECT_EQ(CommonControlProc(context_, page, button, WM_COMMAND, 2107, 0), 1);
    EXPECT_EQ(ItemGet(context_, kItemStaple, nullptr), static_cast<ULONGLONG>(c.lock ? 0 : c.staple));
    EXPECT_EQ(ItemGet(context_, kItemPunch, nullptr), static_cast<ULONGLONG>(c.lock ? 0 : c.punch));
  }
}

// The setup page's user-code button tells the job-information library the
// driver's language in a session of its own, closed again; the engine then
// goes on with the button.
TEST_F(CommonPageHandlers, SetupPageUserCodeButtonSendsTheLanguage) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("QLTJC64.DLL", (zwin::setup::DriverDirectory() + u"QLTJC64.DLL").c_str()));
  DeleteFileW(u"C:\\Windows\\qltjc64.ini");
  PageRecord* page = Page(1010, {{2570, {10, 10, 60, 30}}});
  ASSERT_NE(page, nullptr);
  ControlRecord* button = PageFindControl(page, 2570);
  auto language = [&] {
    WCHAR text[64] = {};
    GetPrivateProfileStringW(PrinterNameGet(context_), u"Language", u"<none>", text, 64, u"C:\\Windows\\qltjc64.ini");
    return std::u16string(text);
  };
  EXPECT_EQ(CommonControlProc(context_, page, button, WM_COMMAND, 2160, 0), 0);  // not the button's
  EXPECT_EQ(language(), u"<none>");
  EXPECT_EQ(CommonControlProc(context_, page, button, WM_COMMAND, 2570, 0), 0);
  EXPECT_NE(language(), u"<none>");
  WCHAR open[16] = {};
  GetEnvironmentVariableW(u"QLTJC64_OPEN_SESSIONS", open, 16);
  EXPECT_EQ(std::u16string(open), u"0");
}

}  // namespace
