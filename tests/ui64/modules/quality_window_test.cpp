// The print-quality module in the printer-interface library: its window half
// registered at process attach, the object rebinding through the engine's
// binding of a shown page, the combo selection and the full-list message.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/cmm_profiles.h"
#include "modules/quality_window.h"
#include "modules/setting_modules.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/setting_actions.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/profile.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

constexpr WORD kQualityPage = 1021;

class QualityWindowTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    page_ = PageFind(context_, kQualityPage);
    ASSERT_NE(page_, nullptr);
    BindDialogTables(context_, page_);
    owner_ = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
    page_->window = owner_;
    context_->currentPage = kQualityPage;
  }
  void TearDown() override {
    if (page_) page_->window = nullptr;
    if (owner_) DestroyWindow(owner_);
    if (context_) SettingsContextDestroy(context_, 1);
    UcfRegisterWindowHooks(nullptr);
    UiTest::TearDown();
  }
  WORD Bound(WORD id) {
    ControlRecord* control = PageFindControl(page_, id);
    return control && control->item ? static_cast<WORD>(control->item->itemNumber) : 0;
  }

  SettingsContext* context_ = nullptr;
  PageRecord* page_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(QualityWindowTest, RegisteredAtAttachAndRebindsTheShownPage) {
  EXPECT_EQ(g_ucfWindowHooks.quality.refreshPage, &RefreshPage);
  EXPECT_EQ(g_ucfWindowHooks.quality.selectRow, &QualityWindowSelectRow);
  EXPECT_EQ(g_ucfWindowHooks.quality.profileListFull, &QualityWindowProfileListFull);
  // The line-art radio's action: every colour control of the page edits the
  // line items, the quality-mode combo shows no mode.
  HWND mode = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 80, owner_,
                              reinterpret_cast<HMENU>(2632), nullptr, nullptr);
  SendMessageW(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Fine"));
  SendMessageW(mode, CB_SETCURSEL, 0, 0);
  ControlRecord* modeRecord = PageFindControl(page_, 2632);
  if (modeRecord) modeRecord->window = mode;
  DispatchSettingAction(context_, 105);
  const WORD line[][2] = {{2258, 968}, {2256, 962}, {2260, 965}, {2820, 1059}};
  for (const auto& row : line) EXPECT_EQ(Bound(row[0]), row[1]) << row[0];
  if (modeRecord) {
    EXPECT_EQ(SendMessageW(mode, CB_GETCURSEL, 0, 0), CB_ERR);
    modeRecord->window = nullptr;
  }
  // All objects again.
  DispatchSettingAction(context_, 108);
  EXPECT_EQ(Bound(2256), 133);
}

// Page 1021 opened as the driver opens it (the first page of the nested
// user-quality sheet) binds its colour controls, and the colour-balance
// page's beside it, to the object being edited; the radios then make every
// colour control edit the chosen object's items.
TEST_F(QualityWindowTest, OpenedPageEditsTheChosenObject) {
  page_->window = nullptr;
  ItemSet(context_, 128, 0);
  DispatchSettingAction(context_, 103);  // bound to the image items before it opens
  EXPECT_EQ(Bound(2258), 969);
  PageRecord* balance = PageFind(context_, 1038);
  ASSERT_NE(balance, nullptr);
  auto boundOn = [](PageRecord* page, WORD id) {
    ControlRecord* control = PageFindControl(page, id);
    return control && control->item ? static_cast<WORD>(control->item->itemNumber) : WORD{0};
  };
  // The steps act on the sheet's current page once its layout pass ran.
  struct Ready {
    std::function<void(zwin::test::Ui&, HWND)> action;
    void operator()(zwin::test::Ui& u, HWND sheet) const {
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (!page || !IsWindowEnabled(page) || !IsWindowVisible(page)) return u.Then(*this);
      action(u, page);
    }
  };
  zwin::test::Ui ui;
  ui.Then(Ready{[&](zwin::test::Ui& u, HWND dialog) {
    EXPECT_EQ(Bound(2258), 137);
    EXPECT_EQ(boundOn(balance, 2273), 141);
    EXPECT_EQ(boundOn(balance, 2276), 143);
    u.Click(GetDlgItem(dialog, 2634));
  }});
  ui.Then(Ready{[&](zwin::test::Ui& u, HWND dialog) {
    EXPECT_EQ(ItemGet(context_, 128, nullptr), 1u);
    u.Click(GetDlgItem(dialog, 2636));
  }});
  ui.Then(Ready{[&](zwin::test::Ui&, HWND dialog) {
    EXPECT_EQ(ItemGet(context_, 129, nullptr), 1u);
    const WORD line[][2] = {{2258, 968}, {2256, 962}, {2260, 965}, {2820, 1059}};
    for (const auto& row : line) EXPECT_EQ(Bound(row[0]), row[1]) << row[0];
    EXPECT_EQ(boundOn(balance, 2273), 980);
    EXPECT_EQ(boundOn(balance, 2272), 980);
    PostMessageW(GetParent(dialog), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }});
  OpenDriverDialog(context_, kDriverDialogModal, kQualityPage, nullptr);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

// The control hook's other answers: the refusal's focus, the user-quality
// list's double rows and the density dialog's cleared combo.
TEST_F(QualityWindowTest, ControlHookAnswers) {
  MEASUREITEMSTRUCT measure{};
  measure.itemHeight = 12;
  EXPECT_EQ(QualityControlHook(context_, nullptr, nullptr, WM_MEASUREITEM, 2134, reinterpret_cast<LPARAM>(&measure),
                               nullptr),
            1);
  EXPECT_EQ(measure.itemHeight, 24u);
  EXPECT_EQ(QualityControlHook(context_, nullptr, nullptr, WM_MEASUREITEM, 2135, reinterpret_cast<LPARAM>(&measure),
                               nullptr),
            0);
  HWND name = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, owner_,
                              reinterpret_cast<HMENU>(2281), nullptr, nullptr);
  SetFocus(owner_);
  EXPECT_EQ(QualityControlHook(context_, page_, nullptr, 0x8007, 0, 0, nullptr), 1);
  EXPECT_EQ(GetFocus(), name);
  DestroyWindow(name);
  // The page's opening binds by mode and object; a control's opening does not.
  ItemSet(context_, 128, 1);
  ItemSet(context_, 129, 2);
  EXPECT_EQ(QualityControlHook(context_, page_, PageFindControl(page_, 2258), WM_INITDIALOG, 0, 0, nullptr), 0);
  EXPECT_NE(Bound(2258), 969);
  EXPECT_EQ(QualityControlHook(context_, page_, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  EXPECT_EQ(Bound(2258), 969);
}

TEST_F(QualityWindowTest, SelectionAndTheFullListMessage) {
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 0, 100, 80, owner_, nullptr, nullptr, nullptr);
  for (const char16_t* row : {u"a", u"b", u"c"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  ControlRecord record{};
  record.window = list;
  QualityWindowSelectRow(context_, &record, 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  QualityWindowSelectRow(context_, &record, -1);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);

  // Adding to a full list shows message 10079 and stores nothing.
  const std::u16string ini = UserIniPath(context_);
  const std::u16string language = GetLanguageSection(context_);
  WritePrivateProfileStringW(language.c_str(), u"CmmCount", u"2", ini.c_str());
  WritePrivateProfileStringW(language.c_str(), u"CmmMax", u"2", ini.c_str());
  zwin::test::Ui ui;
  std::u16string shown;
  ui.Then([&shown](zwin::test::Ui& u, HWND box) {
    shown = zwin::test::Ui::Listing(box).find("No more colour profiles can be added.") != std::string::npos ? u"10079" : u"";
    u.Answer(IDOK);
  });
  DispatchSettingAction(context_, 111);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_EQ(shown, u"10079");
  EXPECT_EQ(CmmGetCount(context_), 2);
}

}  // namespace

namespace {

// A module row that answers every control message with g_answer and counts
// what it saw.
INT_PTR g_answer = 0;
int g_seen = 0;
INT_PTR Answering(SettingsContext*, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM, void*) {
  if (control) ++g_seen;
  return g_answer;
}

TEST_F(QualityWindowTest, ControlHookAnswersThroughTheEngine) {
  // Row 2: zelmui registers its window hooks over every other row's own.
  const UcfModule row[3] = {{0, nullptr, nullptr, nullptr, nullptr},
                            {0, nullptr, nullptr, nullptr, nullptr},
                            {0, nullptr, nullptr, Answering, nullptr}};
  ASSERT_EQ(zelm::test::SetContextModuleRows(context_, row, 3), 1);
  // The line-art radio of the page, a real button.
  ControlRecord* radio = PageFindControl(page_, 2636);
  ASSERT_NE(radio, nullptr);
  HWND button = CreateWindowExW(0, u"BUTTON", u"line", WS_CHILD | BS_RADIOBUTTON, 0, 0, 80, 20, owner_,
                                reinterpret_cast<HMENU>(2636), nullptr, nullptr);
  radio->window = button;
  // At a control's WM_INITDIALOG only 1 skips the kind's set-up (the subclassing).
  g_answer = 1;
  InitControl(context_, page_, radio);
  EXPECT_EQ(radio->savedWindowProc, 0);
  g_answer = 2;
  InitControl(context_, page_, radio);
  EXPECT_NE(radio->savedWindowProc, 0);
  // At WM_COMMAND any non-zero answer skips the kind's handler: the object stays.
  ItemSet(context_, 129, 0);
  g_seen = 0;
  EXPECT_EQ(RouteControlCommand(context_, page_, radio, (static_cast<WPARAM>(BN_CLICKED) << 16) | 2636, reinterpret_cast<LPARAM>(button)),
            1);
  EXPECT_EQ(g_seen, 1);
  EXPECT_EQ(ItemGet(context_, 129, nullptr), 0u);
  if (radio->savedWindowProc) SetWindowLongPtrW(button, GWLP_WNDPROC, radio->savedWindowProc);
  radio->savedWindowProc = 0;
  radio->window = nullptr;
  DestroyWindow(button);
  DWORD count = 0;
  const UcfModule* own = GetUcfModuleTable(&count);
  zelm::test::SetContextModuleRows(context_, own, count);
}

}  // namespace
