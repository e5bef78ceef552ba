// The watermark module on the edit tab (page 1003) and its dialogs, driven
// through the dialog engine on the sample's templates: the list's limits,
// delete, edit and new watermarks, Default; the font combos and the margin
// dialog's compact layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/setting_modules.h"
#include "modules/watermark_window.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "store/user_stamps_sizes.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/machine.h"
#include "zwin/gdi/ddi.h"
#include "zwin/gdi/user.h"
#include "zwin/profile.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

class WatermarkPages : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    FixupDialogTables(context_);
  }
  void TearDown() override {
    if (context_) SettingsContextDestroy(context_, CTX_DESTROY);
    UcfRegisterWindowHooks(nullptr);
    UiTest::TearDown();
  }
  // count stored watermarks named W0, W1, ...; kind 2 (image) at imageRow.
  void Store(int count, int imageRow = -1) {
    for (int i = 0; i < count; ++i) {
      const std::string narrow = "W" + std::to_string(i);
      const std::u16string name(narrow.begin(), narrow.end());
      const bool image = i == imageRow;
      ItemSetUi(context_, 117, image ? 2 : 1);
      ItemSetStringByControlId(context_, image ? 2339 : 2310, name.c_str());
      ASSERT_EQ(StampSaveByIndex(context_, i), 1);
    }
    StampCountSet(context_, count);
    StampLoadByIndex(context_, 0);
  }
  // The edit tab, shown in a nested sheet (it is a sheet page). Each step
  // runs when the loop in front goes idle (the tab's sheet, or a dialog a
  // step opened), with page_ the tab's window; then the sheet closes.
  using Step = std::function<void(Ui&, HWND loop)>;
  void OnEditTab(const std::vector<Step>& steps) {
    Ui ui;
    ui.Then([&](Ui&, HWND sheet) {
      sheet_ = sheet;
      page_ = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      ASSERT_NE(page_, nullptr);
    });
    for (const Step& step : steps) ui.Then(step);
    ui.Then([&](Ui&, HWND) { PostMessageW(sheet_, PSM_PRESSBUTTON, PSBTN_OK, 0); });
    OpenDriverDialog(context_, kDriverDialogNestedSheet, 1003, nullptr);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  HWND On(int id) { return GetDlgItem(page_, id); }
  std::u16string Text(WORD id) {
    WCHAR text[512] = {};
    LoadStringW(ResourceDllGet(context_), id, text, 512);
    return text;
  }
  static int Selected(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
  static int Rows(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); }

  SettingsContext* context_ = nullptr;
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
};

TEST_F(WatermarkPages, NewButtonsFollowTheListLimit) {
  Store(31);
  OnEditTab({
      [&](Ui& u, HWND) {
        ASSERT_NE(On(2089), nullptr);
        EXPECT_EQ(Rows(On(2089)), 31);
        for (int id : {2091, 2092, 2407}) EXPECT_TRUE(Ui::Enabled(On(id))) << id;
        u.Click(On(2091));
      },
      // The new text watermark named in its dialog and confirmed.
      [&](Ui&, HWND text) {
        SetDlgItemTextW(text, 2310, u"Fresh");
        ItemSetStringByControlId(context_, 2310, u"Fresh");
      },
      [](Ui&, HWND text) { PostMessageW(text, WM_COMMAND, IDOK, 0); },
      [](Ui&, HWND) {},  // OK looks for a pending conflict message first
      [&](Ui&, HWND) {
        EXPECT_EQ(Rows(On(2089)), 32);
        EXPECT_EQ(Ui::Rows(On(2089)).back(), u"Fresh");
        for (int id : {2091, 2092, 2407}) EXPECT_FALSE(Ui::Enabled(On(id))) << id;
      },
  });
  EXPECT_EQ(StampCountGet(context_), 32);
}

TEST_F(WatermarkPages, DeleteRefusesBuiltInRowsAndSwitchesTheWatermarkOff) {
  Store(6);
  ItemSet(context_, 60, 1);
  OnEditTab({
      [&](Ui& u, HWND) { u.Pick(On(2089), 4); },
      [&](Ui& u, HWND) {
        EXPECT_FALSE(Ui::Enabled(On(2406)));
        u.Pick(On(2089), 5);
      },
      [&](Ui& u, HWND) {
        EXPECT_EQ(ItemGet(context_, 118, nullptr), 5u);
        EXPECT_TRUE(Ui::Enabled(On(2406)));
        u.Click(On(2406));
      },
      [](Ui& u, HWND) { u.Answer(IDOK); },
      [&](Ui&, HWND) {
        EXPECT_EQ(Rows(On(2089)), 5);
        EXPECT_EQ(Selected(On(2089)), 0);
        EXPECT_EQ(ItemGet(context_, 118, nullptr), 0u);
        EXPECT_EQ(ItemGet(context_, 60, nullptr), 0u);
      },
  });
  EXPECT_EQ(StampCountGet(context_), 5);
}

TEST_F(WatermarkPages, EditingAnImageWatermarkAndCancelling) {
  Store(6, 5);
  std::u16string title;
  OnEditTab({
      [&](Ui& u, HWND) { u.Pick(On(2089), 5); },
      [&](Ui& u, HWND) { u.Click(On(2090)); },
      [&](Ui&, HWND image) {
        title = Ui::Text(image);
        PostMessageW(image, WM_COMMAND, IDCANCEL, 0);
      },
      [&](Ui&, HWND) { EXPECT_EQ(Ui::Rows(On(2089))[5], u"W5"); },
  });
  EXPECT_EQ(title, Text(5006));
}

TEST_F(WatermarkPages, EditWithoutSelectionDoesNothing) {
  Store(6);
  ItemSet(context_, 118, 40);  // a settings file's index past the list
  OnEditTab({
      [&](Ui& u, HWND) {
        EXPECT_EQ(Selected(On(2089)), CB_ERR);
        u.Click(On(2090));
      },
      [&](Ui&, HWND) {
        EXPECT_EQ(Ui::Rows(On(2089))[0], u"W0");
        EXPECT_EQ(Rows(On(2089)), 6);
      },
  });
  EXPECT_EQ(StampCountGet(context_), 6);
}

TEST_F(WatermarkPages, NewTextWatermarkStartsEmptyWithTheDialogsFont) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.fontFaces += u";MS Shell Dlg";
  zwin::SetMachineProfile(profile);
  Store(6);
  ItemSetStringByControlId(context_, 2310, u"Old");
  std::u16string name = u"?";
  std::u16string face;
  std::u16string stored;
  OnEditTab({
      [&](Ui& u, HWND) { u.Click(On(2091)); },
      [&](Ui&, HWND text) {
        name = Ui::Text(GetDlgItem(text, 2310));
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
        LOGFONTW lf = {};
        if (font) GetObjectW(font, sizeof lf, &lf);
        face = lf.lfFaceName;
        WCHAR item[40] = {};
        ItemGetString(context_, ItemFind(context_, 945), item, 40);
        stored = item;
        PostMessageW(text, WM_COMMAND, IDCANCEL, 0);
      },
      [&](Ui&, HWND) { EXPECT_EQ(Rows(On(2089)), 6); },
  });
  EXPECT_EQ(name, u"");
  EXPECT_FALSE(face.empty());
  EXPECT_EQ(stored, face);
  EXPECT_EQ(StampCountGet(context_), 6);
}

TEST_F(WatermarkPages, DefaultKeepsTheChosenWatermark) {
  Store(6);
  OnEditTab({
      [&](Ui& u, HWND) { u.Pick(On(2089), 3); },
      [&](Ui& u, HWND) {
        ASSERT_NE(On(2093), nullptr);
        u.Click(On(2093));
      },
      [&](Ui&, HWND) { EXPECT_EQ(Selected(On(2089)), 3); },
  });
  EXPECT_EQ(ItemGet(context_, 118, nullptr), 3u);
  WCHAR name[40] = {};
  ItemGetStringByControlId(context_, 2310, name, 40);
  EXPECT_EQ(std::u16string(name), u"W3");
}

TEST_F(WatermarkPages, ActionSavesTheCurrentWatermarkWhileOn) {
  Store(6);
  StampLoadByIndex(context_, 5);
  ItemSetStringByControlId(context_, 2310, u"Changed");
  ItemSet(context_, 60, 0);
  EXPECT_EQ(WatermarkActionHook(context_, 327, nullptr), 1);
  StampLoadByIndex(context_, 5);
  WCHAR name[40] = {};
  ItemGetStringByControlId(context_, 2310, name, 40);
  EXPECT_EQ(std::u16string(name), u"W5");
  ItemSetStringByControlId(context_, 2310, u"Changed");
  ItemSet(context_, 60, 1);
  EXPECT_EQ(WatermarkActionHook(context_, 327, nullptr), 1);
  StampLoadByIndex(context_, 5);
  ItemGetStringByControlId(context_, 2310, name, 40);
  EXPECT_EQ(std::u16string(name), u"Changed");
  EXPECT_EQ(WatermarkActionHook(context_, 326, nullptr), 0);
}

// The list fill on a bare combo: it keeps the caller's change marks and stops
// at 255 entries whatever the count says.
TEST_F(WatermarkPages, ListFillKeepsChangeMarksAndStopsAt255) {
  Store(3);
  WritePrivateProfileStringW(GetLanguageSection(context_), u"StampCount", u"300",
                             UserIniPath(context_));
  PageRecord* page = PageFind(context_, 1003);
  ASSERT_NE(page, nullptr);
  BindDialogTables(context_, page);
  ControlRecord* list = ControlFindById(context_, page, 2089);
  ASSERT_NE(list, nullptr);
  HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  list->window = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 80, owner, nullptr,
                                 nullptr, nullptr);
  ItemRecord* copies = nullptr;
  ItemGet(context_, 12, &copies);
  ASSERT_NE(copies, nullptr);
  ItemSet(context_, 12, 3);
  copies->state |= 1u;
  context_->workArea->settingsChanged = 1;
  EXPECT_EQ(WatermarkListProc(context_, page, list, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(Rows(list->window), 255);
  EXPECT_NE(copies->state & 1u, 0u);
  EXPECT_EQ(context_->workArea->settingsChanged, 1u);
  EXPECT_EQ(ItemGet(context_, 12, nullptr), 3u);
  list->window = nullptr;
  DestroyWindow(owner);
}

}  // namespace
