// The value change on the sample's pages: a context of the installed sample
// printer, its page records bound by the dialog engine, and message boxes
// answered by the script.
#include <gtest/gtest.h>

#include "engine/engine_services.h"
#include "kinds/control_kinds.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "subclass/subclass.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

constexpr WORD kPageEdit = 1003;
constexpr WORD kNupBox = 2082;
constexpr WORD kDuplexBox = 2086;

// Each test gets a UI-kind settings context for the printer, with page 1003 bound and given a
// visible popup as its window; TearDown detaches that window from the page before destroying it,
// then destroys the context.
class ValueChangeTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    // With duplicate page ids the last match wins; page_ stays null when none matches, and the
    // assert below stops the test.
    for (INT_PTR p = 0; p < context_->pages->count; ++p)
      if (context_->pages->rows[p].pageId == kPageEdit) page_ = &context_->pages->rows[p];
    ASSERT_NE(page_, nullptr);
    BindDialogTables(context_, page_);
    owner_ = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
    // Controls made with owner_ as parent then belong to the page's window, and page 1003 is
    // marked current.
    page_->window = owner_;
    context_->currentPage = kPageEdit;
  }
  void TearDown() override {
    if (page_) page_->window = nullptr;
    if (owner_) DestroyWindow(owner_);
    if (context_) SettingsContextDestroy(context_, 1);
    UiTest::TearDown();
  }
  ControlRecord* Control(WORD id) { return PageFindControl(page_, id); }
  // Control returns null for an id the page lacks, so tests assert both boxes exist before reading
  // them.
  ULONGLONG Shown(WORD id) { return ControlUi(context_, Control(id)); }

  SettingsContext* context_ = nullptr;
  PageRecord* page_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(ValueChangeTest, NupWithDuplexIsRefusedWhateverTheAnswer) {
  zwin::test::Ui ui;
  ASSERT_NE(Control(kNupBox), nullptr);
  ASSERT_NE(Control(kDuplexBox), nullptr);
  ASSERT_NE(Control(kNupBox)->optionNode, nullptr);
  // A return of 0 is an accepted change; 1 is a refused one, which leaves the shown value
  // unchanged.
  EXPECT_EQ(SetControlValue(context_, page_, Control(kDuplexBox), 1), 0);
  EXPECT_EQ(Shown(kDuplexBox), 1u);
  // An exclamation box with Abort, Retry and Ignore: no answer accepts it.
  for (int answer : {IDRETRY, IDIGNORE, IDABORT}) {
    // One scripted answer is queued per try; StepsLeft of 0 after the change shows the box opened
    // and was answered once.
    ui.Then([answer](zwin::test::Ui& u, HWND) { u.Answer(answer); });
    EXPECT_EQ(SetControlValue(context_, page_, Control(kNupBox), 1), 1) << answer;
    EXPECT_EQ(Shown(kNupBox), 0u) << answer;
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  // Without duplex no alert holds: the change stays.
  EXPECT_EQ(SetControlValue(context_, page_, Control(kDuplexBox), 0), 0);
  // Duplex is off now, so the same N-up change returns 0 and shows 1.
  EXPECT_EQ(SetControlValue(context_, page_, Control(kNupBox), 1), 0);
  EXPECT_EQ(Shown(kNupBox), 1u);
}

TEST_F(ValueChangeTest, ConflictDialogGuardClearsOnlyOnCloseOrApply) {
  const ItemDescriptor* node = Control(kNupBox)->optionNode;
  // The guard is set by hand, as if a conflict dialog for the N-up descriptor were open.
  context_->workArea->conflictDialogOpen = 1;
  context_->workArea->conflictDialogNode = node;
  // While the guard holds this descriptor its rules open nothing.
  EXPECT_EQ(ResolveConflictByDialog(context_, page_, node, 0), 0);
  // Of the messages tried, only WM_COMMAND with IDCANCEL clears the guard and its descriptor;
  // WM_PAINT and the unknown command 12345 leave it set.
  ClearConflictDialogGuard(context_, WM_PAINT, 0, 0, 0);
  EXPECT_EQ(context_->workArea->conflictDialogOpen, 1u);
  ClearConflictDialogGuard(context_, WM_COMMAND, 12345, 0, 0);
  EXPECT_EQ(context_->workArea->conflictDialogOpen, 1u);
  ClearConflictDialogGuard(context_, WM_COMMAND, IDCANCEL, 0, 0);
  EXPECT_EQ(context_->workArea->conflictDialogOpen, 0u);
  EXPECT_EQ(context_->workArea->conflictDialogNode, nullptr);
}

TEST_F(ValueChangeTest, CheckBoxIndeterminateAndRadioReclick) {
  zwin::test::Ui ui;
  HWND box = CreateWindowExW(0, u"BUTTON", u"dup", WS_CHILD | WS_VISIBLE | BS_3STATE, 0, 0, 80, 20, owner_,
                             reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kDuplexBox)), nullptr, nullptr);
  // A check box over an item of a byte (the model's own boxes hold one bit).
  ControlRecord record{};
  record.kind = 22;
  record.controlId = kDuplexBox;
  // Only the out pointer is used: it fills record.item with item 1117's record.
  ItemGetUi(context_, 1117, &record.item);
  ASSERT_NE(record.item, nullptr);
  record.window = box;
  ControlRecord* c = &record;
  // The value 2 shows as indeterminate, and a click from there stores 0.
  SetControlUi(context_, c, 2);
  CheckBoxOnUpdate(context_, page_, c, 0, 0, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  EXPECT_EQ(CheckBoxOnClick(context_, page_, c, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(ControlUi(context_, c), 0u);
  // A radio's click stores its id even when it is the value already.
  record.kind = 41;
  // The radio's id is the low byte of 2086 (0x826), so 0x26, that is 38, both stored and clicked.
  SetControlUi(context_, c, kDuplexBox & 0xFF);
  record.controlId = kDuplexBox & 0xFF;
  EXPECT_EQ(RadioOnClick(context_, page_, c, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(ControlUi(context_, c), static_cast<ULONGLONG>(kDuplexBox & 0xFF));
}

TEST_F(ValueChangeTest, CheckListRowBeyondItsArrayTogglesNothing) {
  // The count stops at the first zero, giving one row; row 1, row 40 and row -1 all map to item 0.
  WORD items[4] = {kDuplexBox, 0, 0, 0};
  ControlRecord list{};
  list.kind = 49;
  list.kindData = items;
  EXPECT_EQ(CheckListItemCount(&list), 1);
  EXPECT_EQ(CheckListRowItem(&list, 0), kDuplexBox);
  EXPECT_EQ(CheckListRowItem(&list, 1), 0);
  EXPECT_EQ(CheckListRowItem(&list, 40), 0);
  EXPECT_EQ(CheckListRowItem(&list, -1), 0);
}

TEST_F(ValueChangeTest, TooltipKeepsClearOfTheScreenEdgeAndTheTaskbar) {
  RECT screen{0, 0, 1024, 768};
  // 1000 + 100 passes the right edge 1024, so x becomes 1024 - 100 - 16 = 908; y, 100, fits and
  // stays.
  POINT p = PlaceTooltip(POINT{1000, 100}, 100, 20, screen);
  EXPECT_EQ(p.x, 1024 - 100 - 16);
  EXPECT_EQ(p.y, 100);
  p = PlaceTooltip(POINT{10, 760}, 100, 20, screen);
  // 760 + 20 passes the bottom 768, so y becomes 768 - 20 - 12 = 736.
  EXPECT_EQ(p.y, 768 - 20 - 12);
  // A taskbar on the right: its left edge is the bound.
  RECT right{0, 0, 964, 768};
  EXPECT_EQ(PlaceTooltip(POINT{950, 10}, 100, 20, right).x, 964 - 116);
  // Never left of the left bound + 16.
  RECT narrow{60, 0, 150, 768};
  // 150 - 200 - 16 would be -66, left of the bound, so x is held at 60 + 16 = 76.
  EXPECT_EQ(PlaceTooltip(POINT{140, 10}, 200, 20, narrow).x, 76);
  RECT bounds = TooltipBounds();
  EXPECT_LE(bounds.right, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(ValueChangeTest, NumericKeysFollowTheDisplayLanguage) {
  EXPECT_EQ(NumericKeyFilter(context_, '7'), 1);
  EXPECT_EQ(NumericKeyFilter(context_, 8), 1);
  EXPECT_EQ(NumericKeyFilter(context_, 'a'), 0);
  // Digits and backspace (8) pass and letters do not; exactly one of the two decimal separators
  // passes.
  EXPECT_EQ(NumericKeyFilter(context_, '.') + NumericKeyFilter(context_, ','), 1);
}

}  // namespace
