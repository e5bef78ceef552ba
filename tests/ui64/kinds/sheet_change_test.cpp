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

// Makes the page of the sheet that holds the control current; null when none.
HWND PageWith(HWND sheet, int controlId) {
  for (int i = 0; i < 16; ++i) {
    if (!SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0)) break;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page && GetDlgItem(page, controlId)) return page;
  }
  return nullptr;
}

HWND Current(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

DWORD FlagsWord(const std::vector<BYTE>& dm) {
  DWORD word = 0;
  std::memcpy(&word, dm.data() + 436, sizeof word);
  return word;
}

class SheetChangeTest : public ui_test::UiTest {
 protected:
  LONG Document(std::vector<BYTE>* out) {
    return DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out->data()), nullptr,
                               DM_COPY | DM_PROMPT);
  }
};

TEST_F(SheetChangeTest, NupWithDuplexAbortedStaysOff) {
  std::vector<BYTE> out(1236, 0);
  Ui ui;
  // The page shows its controls once its layout pass ran: a step later.
  ui.Then([](Ui&, HWND sheet) { ASSERT_NE(PageWith(sheet, 2086), nullptr); });
  ui.Then([](Ui& u, HWND sheet) { u.Tick(GetDlgItem(Current(sheet), 2086)); });  // duplex on
  ui.Then([](Ui& u, HWND sheet) {
    EXPECT_EQ(Ui::Checked(GetDlgItem(Current(sheet), 2086)), static_cast<UINT>(BST_CHECKED));
    u.Tick(GetDlgItem(Current(sheet), 2082));  // N-up on: the N-up-with-duplex box
  });
  ui.Then([](Ui& u, HWND) {
    ASSERT_NE(zwin::test::OpenMessageBox(), nullptr);
    u.Answer(IDABORT);
  });
  ui.Then([](Ui&, HWND sheet) {
    EXPECT_EQ(Ui::Checked(GetDlgItem(Current(sheet), 2082)), static_cast<UINT>(BST_UNCHECKED));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  EXPECT_EQ(Document(&out), IDOK);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  DWORD flags = FlagsWord(out);
  EXPECT_EQ(flags & 0x8u, 0x8u) << "duplex";
  EXPECT_EQ(flags & 0x2u, 0u) << "N-up";
}

}  // namespace
