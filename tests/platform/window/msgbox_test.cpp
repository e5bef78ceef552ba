// Message boxes: buttons and answers of each style, queued answers, a box no
// one answers, and the owner's state while a box shows.
#include <gtest/gtest-spi.h>

#include "window_fixture.h"
#include "zwin/dialogs.h"

namespace zwin_test {
namespace {

using zwin::test::Ui;

// Drives MessageBoxW through scripted key presses, queued answers and unanswered boxes, and checks
// the answers and the boxes it records. Every box, answered or not, is logged in MessageBoxes with
// owner, text, caption, style and answer. SetUp and TearDown clear that log, and TearDown turns
// off the allowance for unanswered boxes, so no test sees another's boxes or settings. Failure
// cases check that a bad style or a destroyed owner return 0, set the last error and record no
// box.
class MessageBoxTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    zwin::test::ClearMessageBoxes();
  }
  void TearDown() override {
    zwin::test::AllowUnansweredMessageBoxes(false);
    zwin::test::ClearMessageBoxes();
    WindowTest::TearDown();
  }
};

TEST_F(MessageBoxTest, StylesButtonsDefaultsAndEscape) {
  // One message box style with its buttons in order, the button Enter chooses, and what Esc
  // returns.
  struct Case {
    UINT style;
    std::vector<int> buttons;
    int defaultId;
    int escape;  // 0: Esc does nothing
  } cases[] = {
      {MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK, IDOK},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, 0},
      {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL},
      {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDYES, 0},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, {IDRETRY, IDCANCEL}, IDCANCEL, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // Enter takes the default button.
    ui_->Then([&](Ui& ui, HWND box) {
      for (int id : c.buttons) EXPECT_NE(GetDlgItem(box, id), nullptr) << id;
      // A one-button box must have no Cancel; for the others, 99 stands for an id that is not a
      // button.
      EXPECT_EQ(GetDlgItem(box, c.buttons.size() == 1 ? IDCANCEL : 99), nullptr);
      // Focus starts on the default button, which MB_DEFBUTTON2 or 3 moves to the second or third
      // button.
      EXPECT_EQ(GetFocus(), GetDlgItem(box, c.defaultId));
      EXPECT_EQ(Ui::Text(GetDlgItem(box, 0xFFFF)), u"Replace the file?");
      ui.Key(VK_RETURN);
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace the file?", u"Printer", c.style), c.defaultId);
    // Esc answers where the style allows; else the box stays for a click.
    ui_->Then([&](Ui& ui, HWND) { ui.Key(VK_ESCAPE); });
    // For styles without a cancel-like button Esc leaves the box open, so a second step answers
    // with the last button.
    if (!c.escape) ui_->Then([&](Ui& ui, HWND) { ui.Answer(c.buttons.back()); });
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace the file?", u"Printer", c.style), c.escape ? c.escape : c.buttons.back());
    // WM_CLOSE as Esc.
    ui_->Then([&](Ui&, HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); });
    if (!c.escape) ui_->Then([&](Ui& ui, HWND) { ui.Answer(c.buttons.front()); });
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace the file?", u"Printer", c.style),
              c.escape ? c.escape : c.buttons.front());
    EXPECT_EQ(ui_->StepsLeft(), 0u);
  }
  auto boxes = zwin::test::MessageBoxes();
  // Six styles times three boxes each: 18 records.
  ASSERT_EQ(boxes.size(), 18u);
  EXPECT_EQ(boxes[0].caption, u"Printer");
  EXPECT_FALSE(boxes[0].unanswered);
}

TEST_F(MessageBoxTest, QueuedAnswersAreTakenInOrderAndRecorded) {
  HWND owner = MakeWindow(u"Owner");
  // Queued answers are taken first-in first-out by the next boxes, which then need no steps.
  zwin::test::QueueMessageBoxAnswer(IDNO);
  zwin::test::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(MessageBoxW(owner, u"Keep the preset?", nullptr, MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(owner, u"Saved.", u"Presets", MB_OK), IDOK);
  EXPECT_EQ(zwin::test::QueuedMessageBoxAnswers(), 0u);
  auto boxes = zwin::test::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, u"Keep the preset?");
  EXPECT_EQ(boxes[0].caption, u"Error");  // Windows' caption for none
  EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(boxes[1].answer, IDOK);
  EXPECT_EQ(zwin::test::OpenMessageBox(), nullptr);
}

TEST_F(MessageBoxTest, OwnerDisabledWhileItShowsAndPendingMessagesRun) {
  HWND owner = MakeWindow(u"Owner");
  // WM_USER + 5 is 0x0405; it is posted before the box opens and must be handled while the box
  // shows, which the single log entry proves.
  PostMessageW(owner, WM_USER + 5, 1, 2);
  ui_->Then([&](Ui& ui, HWND box) {
    // The owner is disabled while the box is open and becomes the box's parent; it is enabled
    // again once the box closes.
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_EQ(GetParent(box), owner);
    ui.Answer(IDCANCEL);
  });
  log_.Clear();
  EXPECT_EQ(MessageBoxW(owner, u"Discard the changes?", u"Printer", MB_OKCANCEL), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(log_.With("0x0405").size(), 1u);
}

TEST_F(MessageBoxTest, UnansweredBoxTakesItsDefaultWithoutHanging) {
  zwin::test::AllowUnansweredMessageBoxes(true);
  // With unanswered boxes allowed, the box takes its default; MB_DEFBUTTON2 on Yes/No is No.
  EXPECT_EQ(MessageBoxW(nullptr, u"Nobody reads this.", u"Printer", MB_YESNO | MB_DEFBUTTON2), IDNO);
  auto boxes = zwin::test::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].unanswered);
  EXPECT_EQ(boxes[0].answer, IDNO);
}

TEST_F(MessageBoxTest, UnansweredBoxFailsTheTestWithItsText) {
  // Without that allowance an unanswered box fails the running test, and the failure message
  // carries the box's text.
  EXPECT_NONFATAL_FAILURE(MessageBoxW(nullptr, u"Nobody reads this.", u"Printer", MB_OK), "Nobody reads this.");
}

TEST_F(MessageBoxTest, UnansweredBoxWithoutATestDriverEndsTheProcess) {
  // With both handlers removed, no test driver is left, so an unanswered box ends the process with
  // exit code 3 and prints its text.
  EXPECT_EXIT(
      {
        zwin::test::SetUnansweredBoxHandler(nullptr, nullptr);
        zwin::test::SetIdleHandler(nullptr, nullptr);
        MessageBoxW(nullptr, u"Nobody reads this either.", u"Printer", MB_OK);
      },
      testing::ExitedWithCode(3), "no one answered: Nobody reads this either.");
}

TEST_F(MessageBoxTest, BadStyleAndDeadOwner) {
  // Styles that the code rejects: each call returns 0 with ERROR_INVALID_MSGBOX_STYLE.
  for (UINT style : {6u, 0x50u, MB_DEFBUTTON3 + 0x100u}) {
    SetLastError(0);
    EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", style), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
  }
  HWND owner = MakeWindow(u"Gone");
  DestroyWindow(owner);
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(owner, u"x", u"y", MB_OK), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Neither bad styles nor a destroyed owner record a box.
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());
}

}  // namespace
}  // namespace zwin_test
