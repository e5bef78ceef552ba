// Settings changed on the document sheet as a person does: boxes ticked, a
// conflict box answered, the sheet closed with OK and the result read back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

// The page of the sheet that holds the control, made current; null when none.
HWND PageWith(HWND sheet, int controlId) {
  for (int i = 0; i < 16; ++i) {
    if (!SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0)) break;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page && GetDlgItem(page, controlId)) return page;
  }
  return nullptr;
}

DWORD FlagsWord(const std::vector<BYTE>& dm) {
  DWORD word = 0;
  std::memcpy(&word, dm.data() + 436, sizeof word);
  return word;
}

class SheetChangeTest : public ui_test::UiTest {};

TEST_F(SheetChangeTest, NupWithDuplexAbortedStaysOff) {
  std::vector<BYTE> out(1236, 0);
  Ui ui;
  ui.Then([](Ui& u, HWND sheet) {
    HWND page = PageWith(sheet, 2086);
    ASSERT_NE(page, nullptr);
    u.Tick(GetDlgItem(page, 2086));  // duplex on
  });
  ui.Then([](Ui& u, HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(Ui::Checked(GetDlgItem(page, 2086)), static_cast<UINT>(BST_CHECKED));
    u.Tick(GetDlgItem(page, 2082));  // N-up on: the N-up-with-duplex box
  });
  ui.Then([](Ui& u, HWND) { u.Answer(IDABORT); });
  ui.Then([](Ui&, HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(Ui::Checked(GetDlgItem(page, 2082)), static_cast<UINT>(BST_UNCHECKED));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_COPY | DM_PROMPT),
            IDOK);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  DWORD flags = FlagsWord(out);
  EXPECT_EQ(flags & 0x8u, 0x8u) << "duplex";
  EXPECT_EQ(flags & 0x2u, 0u) << "N-up";
}

}  // namespace
