// The font-substitution pages on the sample with a machine profile of
// TrueType, raster and '@' faces: the lines of list 2385, the table after
// each choice, Default, and the read-only printer-font list of a document's
// settings and of page 4004.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/ttf_pages.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/font_lists.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/machine.h"
#include "zwin/sheets.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

// The face is exactly 31 characters, the column width Line pads to, so its row has no padding and
// its " > " begins right after the last letter.
const std::u16string kLongFace = u"Abcdefghijklmnopqrstuvwxyz01234";  // 31 characters
// Item read by Rows() as the number of rows in the substitution table.
constexpr WORD kItemSubstCount = 10004;

class TtfPages : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    // Five faces, but the list on page 1009 is expected to show only the first three, in this
    // order; the entries ending in '!' and starting with '@' must not appear.
    profile.fontFaces = u"Arial;Times New Roman;" + kLongFace + u";MS Sans Serif!;@MS Mincho";
    zwin::SetMachineProfile(profile);
    // TearDown undoes this with UcfRegisterWindowHooks(nullptr).
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    // Runs before any PageFind, so the pages and their controls are looked up through the fixed-up
    // tables.
    FixupDialogTables(context_);
    WCHAR name[kFontNameChars + 1] = {};
    // One name buffer serves every call; each result is copied into a u16string, so fonts_ holds
    // the printer fonts in index order, the expected contents of the device-font list.
    for (int i = 0; i < GetPrinterFontCount(context_); ++i) fonts_.push_back(GetPrinterFontName(context_, i, name));
    // At least two fonts are needed: the tests choose font row 1 and expect it to differ from row
    // 0.
    ASSERT_GE(fonts_.size(), 2u);
  }
  void TearDown() override {
    // An ASSERT in SetUp can return before the context exists, so it is destroyed only when set.
    if (context_) SettingsContextDestroy(context_, CTX_DESTROY);
    UcfRegisterWindowHooks(nullptr);
    UiTest::TearDown();
  }
  using Step = std::function<void(Ui&, HWND page)>;
  // Page 1009 or 4004 built by the dialog engine as a window of its own;
  // each step gets its window.
  void OnPage(WORD id, const std::vector<Step>& steps) {
    context_->currentPage = id;
    ASSERT_NE(PageFind(context_, id), nullptr);
    Ui ui;
    // The tab is a child template: it sits in a frame of its own here.
    HWND frame = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    // The page's template comes from the resource library; DriverDialogProc receives context_ as
    // the init parameter.
    page_ = CreateDialogParamW(ResourceDllGet(context_), MAKEINTRESOURCEW(id), frame, DriverDialogProc,
                               reinterpret_cast<LPARAM>(context_));
    // The frame is destroyed before the ASSERT returns on failure, so no window is left behind.
    if (!page_) DestroyWindow(frame);
    ASSERT_NE(page_, nullptr) << id;
    // Pumping before the first step and after each one lets posted messages run, so every step
    // sees what the previous one caused.
    ui.Pump();
    for (const Step& step : steps) {
      step(ui, page_);
      ui.Pump();
    }
    DestroyWindow(page_);
    DestroyWindow(frame);
    // After the windows are gone the page record's window is cleared, so it holds no handle to the
    // destroyed dialog.
    PageRecord* page = PageFind(context_, id);
    if (page) page->window = nullptr;
  }
  // Builds the expected list row: the face padded with spaces, or cut, to 31 characters, then " >
  // ", then its current substitute; "Arial" gets 26 spaces, so the substitute starts at character
  // 35.
  std::u16string Line(const std::u16string& face) {
    WCHAR device[kFontNameChars + 1] = {};
    LookupFontSubst(context_, face.c_str(), device);
    std::u16string line = face;
    line.resize(31, u' ');
    return line + u" > " + device;
  }
  // LB_SETCURSEL does not notify the parent, so Select sends the LBN_SELCHANGE command itself,
  // with the notification in the high word and the list's id in the low word.
  static void Select(HWND page, WORD list, int row) {
    SendMessageW(GetDlgItem(page, list), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(page, WM_COMMAND, static_cast<WPARAM>((LBN_SELCHANGE << 16) | list),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, list)));
  }
  // The face of row faceRow gets printer font fontRow.
  static void Choose(HWND page, int faceRow, int fontRow) {
    // The face row is selected first so that the printer font picked next applies to that face.
    Select(page, kSubstList, faceRow);
    Select(page, kDeviceFontList, fontRow);
  }
  // Reads the lookup's return value, where Line reads the filled buffer.
  std::u16string Substitute(const std::u16string& face) {
    WCHAR device[kFontNameChars + 1] = {};
    return LookupFontSubst(context_, face.c_str(), device);
  }
  ULONGLONG Rows() { return ItemGet(context_, kItemSubstCount, nullptr); }

  SettingsContext* context_ = nullptr;
  HWND page_ = nullptr;
  std::vector<std::u16string> fonts_;
};

TEST_F(TtfPages, EachChoiceRebuildsTheTable) {
  // With the flag at 1, page 1009 is editable; the next test shows the same page read-only at 0.
  DmSetDefaultSettingsFlag(context_, 1);
  const std::vector<std::u16string> faces = {u"Arial", u"Times New Roman", kLongFace};
  // Taken before any change, so the step after the Default click can compare against it.
  const ULONGLONG defaults = Rows();
  OnPage(1009, {
      [&](Ui&, HWND page) {
        // TrueType faces only, each with its substitute from character 34.
        std::vector<std::u16string> lines;
        for (const auto& face : faces) lines.push_back(Line(face));
        EXPECT_EQ(Ui::Rows(GetDlgItem(page, kSubstList)), lines);
        EXPECT_EQ(Ui::Rows(GetDlgItem(page, kDeviceFontList)), fonts_);
        EXPECT_TRUE(Ui::Enabled(GetDlgItem(page, kDeviceFontList)));
        // Control 2383 shows the face of the selected row: row 0 (Arial) at first, the long face
        // once row 2 is selected.
        EXPECT_EQ(Ui::Text(GetDlgItem(page, 2383)), u"Arial");
        Select(page, kSubstList, 2);
        EXPECT_EQ(Ui::Text(GetDlgItem(page, 2383)), kLongFace);
      },
      [&](Ui&, HWND page) {
        Choose(page, 0, 1);
        EXPECT_EQ(Substitute(u"Arial"), fonts_[1]);
        EXPECT_EQ(Ui::Rows(GetDlgItem(page, kSubstList))[0], Line(u"Arial"));
        EXPECT_EQ(Ui::Rows(GetDlgItem(page, kSubstList))[1], Line(u"Times New Roman"));
        Choose(page, 2, 1);
        EXPECT_EQ(Substitute(kLongFace), fonts_[1]);
      },
      // The first font removes the face's row.
      [&](Ui&, HWND page) {
        const ULONGLONG before = Rows();
        // Choosing printer font row 0 deletes the face's row, yet the lookup then gives fonts_[0].
        Choose(page, 0, 0);
        EXPECT_EQ(Rows(), before - 1);
        EXPECT_EQ(Substitute(u"Arial"), fonts_[0]);
      },
      // Every face so: an empty table, not the defaults.
      [&](Ui&, HWND page) {
        // After all three faces go to font 0, the table is left with zero rows and does not fall
        // back to the defaults.
        for (int row = 0; row < 3; ++row) Choose(page, row, 0);
        EXPECT_EQ(Rows(), 0u);
        for (const auto& face : faces) EXPECT_EQ(Substitute(face), fonts_[0]);
      },
      [&](Ui&, HWND page) {
        // Posts a click of control 2386 (high word 0). The check runs in the next step, after the
        // pump.
        SendMessageW(page, WM_COMMAND, 2386, reinterpret_cast<LPARAM>(GetDlgItem(page, 2386)));
      },
      [&](Ui&, HWND page) {
        EXPECT_EQ(Rows(), defaults);
        std::vector<std::u16string> lines;
        for (const auto& face : faces) lines.push_back(Line(face));
        EXPECT_EQ(Ui::Rows(GetDlgItem(page, kSubstList)), lines);
      },
  });
}

TEST_F(TtfPages, DocumentSettingsShowTheTableOnly) {
  // Arial on the last printer font, so the read-only list has to scroll.
  auto* table = static_cast<FontSubstEntry*>(FontListAlloc(1, sizeof(FontSubstEntry)));
  ASSERT_NE(table, nullptr);
  lstrcpynW(table[0].trueTypeFace, u"Arial", kFontNameChars);
  lstrcpynW(table[0].deviceFont, fonts_.back().c_str(), kFontNameChars);
  // Installs a one-row table before any page opens, so every page below reads this row.
  ASSERT_EQ(ReplaceFontSubstTable(context_, 1, table), 1);
  const int last = static_cast<int>(fonts_.size()) - 1;
  // Pages 1009 and 4004 at both flag values, except 1009 at flag 1, which is the editable case of
  // the first test.
  for (DWORD defaults : {DWORD{0}, DWORD{1}}) {
    DmSetDefaultSettingsFlag(context_, defaults);
    for (WORD id : {WORD{1009}, WORD{4004}}) {
      if (defaults == 1 && id == 1009) continue;
      OnPage(id, {
          [&](Ui&, HWND page) {
            HWND fonts = GetDlgItem(page, kDeviceFontList);
            EXPECT_FALSE(Ui::Enabled(fonts)) << id;
            Select(page, kSubstList, 0);
            // Selecting Arial's row must select its printer font, the last one, and scroll the
            // disabled list so that font is the top row.
            EXPECT_EQ(SendMessageW(fonts, LB_GETCURSEL, 0, 0), last) << id;
            EXPECT_EQ(SendMessageW(fonts, LB_GETTOPINDEX, 0, 0), last) << id;
            // The face label has id 2383 on page 1009 and 2291 on page 4004.
            EXPECT_EQ(Ui::Text(GetDlgItem(page, id == 1009 ? 2383 : 2291)), u"Arial") << id;
          },
      });
    }
  }
}

}  // namespace
