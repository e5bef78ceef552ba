// Both sheets of the sample printer opened as an application and the
// printer folder open them, closed by a person with OK, Apply or Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"

namespace {

using zwin::test::Ui;


class SheetTest : public ui_test::UiTest {
 protected:
  std::vector<BYTE> OwnBlock() { return CurrentSettings(); }

  LONG DocumentSheet(DEVMODEW* out, const DEVMODEW* in, DWORD fMode) {
    return DocumentPropertiesW(nullptr, printer_, name_.data(), out, const_cast<DEVMODEW*>(in), fMode);
  }
  BOOL PrinterSheet() { return Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_); }

  // Presses a sheet button from the script.
  static void Press(Ui& ui, int button) {
    ui.Then([button](Ui&, HWND sheet) { PostMessageW(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); });
  }
};

TEST_F(SheetTest, DocumentSheetOkCopiesTheSettingsOut) {
  std::vector<BYTE> out(1236, 0);
  {
    Ui ui;
    // The first page shows its controls once its layout pass ran.
    ui.Then([](Ui&, HWND sheet) {
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(IsWindowEnabled(page));
      int shown = 0;
      for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) shown += IsWindowVisible(c) ? 1 : 0;
      EXPECT_GT(shown, 0);
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    EXPECT_EQ(DocumentSheet(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY | DM_PROMPT), IDOK);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, 1236);
  // Nothing was changed: the public fields are what the printer's settings give.
  std::vector<BYTE> plain = CurrentSettings();
  EXPECT_EQ(std::memcmp(out.data(), plain.data(), 196), 0);
}

TEST_F(SheetTest, DocumentSheetCancelLeavesTheOutputAlone) {
  std::vector<BYTE> out(1236, 0xAB);
  const std::vector<BYTE> before = out;
  Ui ui;
  Press(ui, PSBTN_CANCEL);
  EXPECT_EQ(DocumentSheet(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY | DM_PROMPT), IDCANCEL);
  EXPECT_EQ(out, before);
}

TEST_F(SheetTest, PrinterSheetOkAndCancel) {
  {
    Ui ui;
    Press(ui, PSBTN_OK);
    EXPECT_EQ(PrinterSheet(), TRUE);
  }
  {
    Ui ui;
    Press(ui, PSBTN_CANCEL);
    EXPECT_EQ(PrinterSheet(), FALSE);
  }
}

TEST_F(SheetTest, SheetsLeaveNoWindowsOrObjectsBehind) {
  const unsigned windows = zwin::test::LiveWindowCount();
  {
    Ui ui;
    Press(ui, PSBTN_OK);
    std::vector<BYTE> out(1236, 0);
    EXPECT_EQ(DocumentSheet(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY | DM_PROMPT), IDOK);
  }
  EXPECT_EQ(zwin::test::LiveWindowCount(), windows);
  FreeLibrary(ui_);
  ui_ = nullptr;
  // The parked contexts went with the library, and their brushes with them.
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), 0u);
}

}  // namespace
