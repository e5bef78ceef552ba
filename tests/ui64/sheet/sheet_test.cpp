// Both sheets of the sample printer opened as an application and the
// printer folder open them, closed by a person with OK, Apply or Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/ui_driver.h"
#include "model/model_db.h"
#include "ui_fixture.h"
#include "zwin/gdi/user.h"
#include "zwin/profile.h"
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
      // After the layout pass exactly the controls whose hidden state is 0 show.
      const auto* context = reinterpret_cast<const SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER));
      ASSERT_NE(context, nullptr);
      const PageRecord* record = nullptr;
      for (INT_PTR i = 0; i < context->pages->count; ++i)
        if (context->pages->rows[i].window == page) record = &context->pages->rows[i];
      ASSERT_NE(record, nullptr);
      for (WORD i = 0; i < record->controlCount; ++i) {
        const ControlRecord& control = record->controls[i];
        if (!control.window) continue;
        EXPECT_EQ(IsWindowVisible(control.window) != 0, (control.state & 0x3) == 0) << control.controlId;
      }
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

// OK without a change hands back the settings the application had, every
// byte of them, after every page was shown once. The device is not asked
// here: what it reports at open (zdmQcomCaps, zdmBiDirect, zdmBidiFunc) is
// the device's to change.
TEST_F(SheetTest, DocumentSheetOkWithoutAChangeKeepsEverySetting) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"bIsBIDISupportForZELM", u"0", u"C:\\_zelm\\zelmcfg.ini"));
  const std::vector<BYTE> before = CurrentSettings();
  ASSERT_GT(before.size(), 196u);
  std::vector<BYTE> out(before.size(), 0);
  {
    Ui ui;
    ui.Then([](Ui&, HWND sheet) {
      HWND tabs = nullptr;
      for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR name[64] = {};
        GetClassNameW(c, name, 64);
        if (std::u16string(name) == u"SysTabControl32") tabs = c;
      }
      ASSERT_NE(tabs, nullptr);
      const LRESULT pages = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
      EXPECT_GT(pages, 1);
      for (LRESULT i = 0; i < pages; ++i) {
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
        MSG msg;
        for (int n = 0; n < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessageW(&msg);
        // A page that is also a dialog (the initial settings) shows none of
        // its own OK, Cancel and Help in the sheet.
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        for (int id : {IDOK, IDCANCEL, IDHELP}) EXPECT_EQ(GetDlgItem(page, id), nullptr) << i << " " << id;
      }
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    EXPECT_EQ(DocumentSheet(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY | DM_PROMPT), IDOK);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  for (const ItemDbRecord& row : g_itemRows) {
    const size_t size = StorageSize(row.storage);
    if (StorageArea(row.storage) != 1 || !size || row.offset + size > before.size()) continue;
    EXPECT_EQ(std::memcmp(before.data() + row.offset, out.data() + row.offset, size), 0)
        << "item " << row.itemNumber << ": " << static_cast<int>(before[row.offset]) << " -> "
        << static_cast<int>(out[row.offset]);
  }
  EXPECT_EQ(out, before);
  // The printer's settings stay as they were too.
  EXPECT_EQ(CurrentSettings(), before);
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
