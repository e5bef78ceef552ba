// Menus from compiled templates, picked, greyed and dismissed.
#include "window_fixture.h"

namespace zwin_test {
namespace {

using zwin::test::Ui;

// Loads menu 400 from the test resources and drives its first popup, reading item states and
// tracking it with TrackPopupMenu while queued Ui steps pick, press Esc or click. SetUp makes an
// owner window tagged "o" so the message log shows its WM_COMMAND. A plain track posts the chosen
// id to the owner; TPM_RETURNCMD returns it instead. TearDown destroys the bar, which also frees
// the popup taken from it.
class MenuTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    owner_ = MakeWindow(u"owner");
    SetWindowLongPtrW(owner_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>("o"));
    bar_ = LoadMenuW(reinterpret_cast<HINSTANCE>(Dialogs()), MAKEINTRESOURCEW(400));
    ASSERT_NE(bar_, nullptr);
    popup_ = GetSubMenu(bar_, 0);
    ASSERT_NE(popup_, nullptr);
  }
  void TearDown() override {
    DestroyMenu(bar_);
    WindowTest::TearDown();
  }
  HWND owner_ = nullptr;
  HMENU bar_ = nullptr;
  HMENU popup_ = nullptr;
};

TEST_F(MenuTest, ItemsStatesAndEnabling) {
  // Popup layout from the template: four items, command 501 first, 502 greyed, a separator at
  // position 2 and 503 checked at position 3.
  EXPECT_EQ(GetMenuItemCount(popup_), 4);
  EXPECT_EQ(GetMenuItemID(popup_, 0), 501u);
  EXPECT_EQ(GetMenuState(popup_, 502, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(GetMenuState(popup_, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(popup_, 503, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  // EnableMenuItem returns the item's previous state, so the first call reports it enabled and the
  // second reports the grey state it just set.
  EXPECT_EQ(EnableMenuItem(popup_, 0, MF_BYPOSITION | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(popup_, 501, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  // An unknown command or a position past the end gives -1.
  EXPECT_EQ(EnableMenuItem(popup_, 999, MF_BYCOMMAND), -1);
  EXPECT_EQ(EnableMenuItem(popup_, 9, MF_BYPOSITION), -1);
  SetLastError(0);
  EXPECT_EQ(GetSubMenu(reinterpret_cast<HMENU>(0x1234), 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

TEST_F(MenuTest, PickedGreyedAndDismissed) {
  // Picked: the item's WM_COMMAND reaches the owner.
  ui_->Then([](Ui& ui, HWND loop) {
    // A step run during tracking gets the menu's own window, the same one OpenMenuWindow reports.
    EXPECT_EQ(loop, zwin::test::OpenMenuWindow());
    ui.PickMenuItem(0);
  });
  // Without TPM_RETURNCMD the call returns TRUE and the command is posted, so it only reaches the
  // owner once Pump runs; the log entry shows command 501 and lParam 0.
  EXPECT_TRUE(TrackPopupMenu(popup_, TPM_RIGHTBUTTON, 200, 200, 0, owner_, nullptr));
  ui_->Pump();
  EXPECT_EQ(log_.With("o:WM_COMMAND"), (std::vector<std::string>{"o:WM_COMMAND 501/0"}));
  EXPECT_EQ(zwin::test::OpenMenuWindow(), nullptr);

  // A greyed item cannot be chosen; Esc then dismisses: 0.
  log_.Clear();
  // Picking the greyed item leaves the menu open, so a second step is needed to dismiss it with
  // Esc.
  ui_->Then([](Ui& ui, HWND) { ui.PickMenuItem(1); });
  ui_->Then([](Ui& ui, HWND) { ui.Key(VK_ESCAPE); });
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, 200, 200, 0, owner_, nullptr), 0);
  EXPECT_EQ(ui_->StepsLeft(), 0u);

  // A click elsewhere dismisses; TPM_RETURNCMD gives the id instead.
  ui_->Then([](Ui& ui, HWND) { ui.ClickAt(POINT{10, 10}); });
  // A click outside dismisses the menu with 0 and no command.
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, 200, 200, 0, owner_, nullptr), 0);
  ui_->Then([](Ui& ui, HWND) { ui.PickMenuItem(3); });
  // With TPM_RETURNCMD the id comes back as the result, and the owner gets no WM_COMMAND.
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, 200, 200, 0, owner_, nullptr), 503);
  ui_->Pump();
  EXPECT_TRUE(log_.With("o:WM_COMMAND").empty());
}

// A context menu opened by a right press: the release over an item chooses
// it only with TPM_RIGHTBUTTON; without, the menu stays for a left click.
TEST_F(MenuTest, RightButtonChoosesOnlyWhenAsked) {
  // Queues a right-button release at the centre of item 0's rectangle, as if the right press that
  // opened the menu was let go over that item.
  auto releaseOverFirst = [](Ui&, HWND) {
    RECT r{};
    ASSERT_TRUE(zwin::test::MenuItemRect(0, &r));
    zwin::test::QueueMouse(WM_RBUTTONUP, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0);
  };
  // Without TPM_RIGHTBUTTON the release does nothing, so the second step's pick of item 3 gives
  // 503.
  ui_->Then(releaseOverFirst);
  ui_->Then([](Ui& ui, HWND) { ui.PickMenuItem(3); });
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, 200, 200, 0, owner_, nullptr), 503);
  ui_->Then(releaseOverFirst);
  // With TPM_RIGHTBUTTON the same release chooses item 0, and the one queued step is enough.
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD | TPM_RIGHTBUTTON, 200, 200, 0, owner_, nullptr), 501);
  EXPECT_EQ(ui_->StepsLeft(), 0u);
}

TEST_F(MenuTest, AnExhaustedScriptDismissesTheMenu) {
  // A menu loop with no steps left dismisses the menu with 0, and the run is recorded once.
  ui_->ExpectExhaustion(true);
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, 200, 200, 0, owner_, nullptr), 0);
  EXPECT_EQ(ui_->ExhaustedLoops().size(), 1u);
}

}  // namespace
}  // namespace zwin_test
