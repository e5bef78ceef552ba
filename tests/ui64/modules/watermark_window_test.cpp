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
  // The first queued step records the sheet and its current page, the caller's steps follow, and
  // the last presses OK. OpenDriverDialog runs the loop and returns after the sheet closes, and
  // StepsLeft() being 0 shows that every step ran.
  void OnEditTab(const std::vector<Step>& steps) {
    Ui ui;
    ui.Then([&](Ui&, HWND sheet) {
      sheet_ = sheet;
      page_ = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      ASSERT_NE(page_, nullptr);
    });
    for (const Step& step : steps) ui.Then(step);
    // Posted rather than sent, so the sheet handles OK in its own loop after this step returns.
    ui.Then([&](Ui&, HWND) { PostMessageW(sheet_, PSM_PRESSBUTTON, PSBTN_OK, 0); });
    OpenDriverDialog(context_, kDriverDialogNestedSheet, 1003, nullptr);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  // Looks up controls on the tab page, not on the window passed to a step, so it also works while
  // a dialog is in front.
  HWND On(int id) { return GetDlgItem(page_, id); }
  // Loads string resource id from the resource library; text longer than 511 characters is cut.
  std::u16string Text(WORD id) {
    WCHAR text[512] = {};
    LoadStringW(ResourceDllGet(context_), id, text, 512);
    return text;
  }
  // CB_GETCURSEL gives CB_ERR when nothing is selected.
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
        // Clicking 2091 opens the text-watermark dialog, which the next step receives as its loop
        // window.
        u.Click(On(2091));
      },
      // The new text watermark named in its dialog and confirmed.
      [&](Ui&, HWND text) {
        SetDlgItemTextW(text, 2310, u"Fresh");
        // The name is set both in the dialog's edit control and in the item bound to control 2310.
        ItemSetStringByControlId(context_, 2310, u"Fresh");
      },
      [](Ui&, HWND text) { PostMessageW(text, WM_COMMAND, IDOK, 0); },
      [](Ui&, HWND) {},  // OK looks for a pending conflict message first
      [&](Ui&, HWND) {
        EXPECT_EQ(Rows(On(2089)), 32);
        EXPECT_EQ(Ui::Rows(On(2089)).back(), u"Fresh");
        // 31 stored plus the new one makes 32, and at 32 all three buttons are disabled.
        for (int id : {2091, 2092, 2407}) EXPECT_FALSE(Ui::Enabled(On(id))) << id;
      },
  });
  // The new watermark is also counted in the stored count after the sheet closes.
  EXPECT_EQ(StampCountGet(context_), 32);
}

TEST_F(WatermarkPages, DeleteRefusesBuiltInRowsAndSwitchesTheWatermarkOff) {
  Store(6);
  // Item 60 is on here, so the test can check that deleting turns it off.
  ItemSet(context_, 60, 1);
  OnEditTab({
      [&](Ui& u, HWND) { u.Pick(On(2089), 4); },
      [&](Ui& u, HWND) {
        // With row 4 picked, delete button 2406 stays disabled; picking row 5 enables it.
        EXPECT_FALSE(Ui::Enabled(On(2406)));
        u.Pick(On(2089), 5);
      },
      [&](Ui& u, HWND) {
        // Item 118 follows the picked row.
        EXPECT_EQ(ItemGet(context_, 118, nullptr), 5u);
        EXPECT_TRUE(Ui::Enabled(On(2406)));
        // The click opens a message box, which the next step confirms with IDOK.
        u.Click(On(2406));
      },
      [](Ui& u, HWND) { u.Answer(IDOK); },
      [&](Ui&, HWND) {
        EXPECT_EQ(Rows(On(2089)), 5);
        // After the delete, the list falls back to row 0, item 118 to 0 and item 60 to 0.
        EXPECT_EQ(Selected(On(2089)), 0);
        EXPECT_EQ(ItemGet(context_, 118, nullptr), 0u);
        EXPECT_EQ(ItemGet(context_, 60, nullptr), 0u);
      },
  });
  EXPECT_EQ(StampCountGet(context_), 5);
}

TEST_F(WatermarkPages, EditingAnImageWatermarkAndCancelling) {
  // W5 is the only image watermark, so editing row 5 opens the image dialog.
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
  // The image dialog's title is compared with string resource 5006 after the sheet closes.
  EXPECT_EQ(title, Text(5006));
}

TEST_F(WatermarkPages, EditWithoutSelectionDoesNothing) {
  Store(6);
  // A settings file's index past the list. Binding sets a text, image or
  // both-kinds watermark that is off back to 0; one of no kind keeps it.
  ItemSet(context_, 60, 0);
  ItemSet(context_, 117, 0);
  // Index 40 is past the six rows. Item 117 is 0, so binding keeps the index and the list shows no
  // selection.
  ItemSet(context_, 118, 40);
  OnEditTab({
      [&](Ui& u, HWND) {
        EXPECT_EQ(Selected(On(2089)), CB_ERR);
        // With no selection, clicking edit opens no dialog; the next step gets the sheet, and the
        // list is unchanged.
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
  // Adds the dialog font's face to the installed faces.
  profile.fontFaces += u";MS Shell Dlg";
  zwin::SetMachineProfile(profile);
  Store(6);
  // The old text must not carry over into the new watermark's dialog.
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
        // The LOGFONTW is zeroed, so without a font the face stays empty and the check below
        // fails.
        if (font) GetObjectW(font, sizeof lf, &lf);
        face = lf.lfFaceName;
        WCHAR item[40] = {};
        // Item 945 must hold the same face as the font the dialog uses.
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
        // Clicking 2093 keeps row 3 selected, and row 3's name W3 stays loaded in control 2310's
        // item.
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
  // Action 327 returns 1 with item 60 off, but the reload below shows W5 was not overwritten.
  EXPECT_EQ(WatermarkActionHook(context_, 327, nullptr), 1);
  StampLoadByIndex(context_, 5);
  WCHAR name[40] = {};
  ItemGetStringByControlId(context_, 2310, name, 40);
  EXPECT_EQ(std::u16string(name), u"W5");
  ItemSetStringByControlId(context_, 2310, u"Changed");
  ItemSet(context_, 60, 1);
  // With item 60 on, the same action saves "Changed" into stamp 5.
  EXPECT_EQ(WatermarkActionHook(context_, 327, nullptr), 1);
  StampLoadByIndex(context_, 5);
  ItemGetStringByControlId(context_, 2310, name, 40);
  EXPECT_EQ(std::u16string(name), u"Changed");
  // Action 326 returns 0.
  EXPECT_EQ(WatermarkActionHook(context_, 326, nullptr), 0);
}

// The list fill on a bare combo: it keeps the caller's change marks and stops
// at 255 entries whatever the count says.
TEST_F(WatermarkPages, ListFillKeepsChangeMarksAndStopsAt255) {
  Store(3);
  // Only three stamps exist, but the count in the profile's language section says 300; the fill
  // must stop at 255 rows.
  WritePrivateProfileStringW(GetLanguageSection(context_), u"StampCount", u"300",
                             UserIniPath(context_));
  PageRecord* page = PageFind(context_, 1003);
  ASSERT_NE(page, nullptr);
  // Tables are bound before ControlFindById, so the list's record can be found.
  BindDialogTables(context_, page);
  ControlRecord* list = ControlFindById(context_, page, 2089);
  ASSERT_NE(list, nullptr);
  HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  list->window = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 80, owner, nullptr,
                                 nullptr, nullptr);
  ItemRecord* copies = nullptr;
  // Item 12 is set to 3, marked with state bit 1, and the work area is flagged as changed; the
  // fill must leave all three as they are.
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
  // The record's window is cleared before the owner is destroyed, so the context keeps no handle
  // to the destroyed combo.
  list->window = nullptr;
  DestroyWindow(owner);
}

}  // namespace

namespace {

// A font combo of a page on a bare window, bound to its item.
class FontCombos : public WatermarkPages {
 protected:
  // Binds the page, then creates a bare combo with comboId as its control id. The owner window
  // stands in as the page's window. Each call replaces page, combo and owner, so the previous ones
  // must be released first.
  void Use(WORD pageId, WORD comboId) {
    page = PageFind(context_, pageId);
    ASSERT_NE(page, nullptr);
    BindDialogTables(context_, page);
    combo = ControlFindById(context_, page, comboId);
    ASSERT_NE(combo, nullptr);
    owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    page->window = owner;
    combo->window = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 80, owner,
                                    reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(comboId)), nullptr, nullptr);
  }
  void TearDown() override {
    // Records are cleared before the owner and its combo are destroyed, and only if Use got that
    // far.
    if (combo) combo->window = nullptr;
    if (page) page->window = nullptr;
    if (owner) DestroyWindow(owner);
    WatermarkPages::TearDown();
  }
  void Faces(const std::u16string& faces) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.fontFaces = faces;
    zwin::SetMachineProfile(profile);
  }
  std::u16string Name(WORD item) {
    WCHAR text[40] = {};
    ItemGetString(context_, ItemFind(context_, item), text, 40);
    return text;
  }

  PageRecord* page = nullptr;
  ControlRecord* combo = nullptr;
  HWND owner = nullptr;
};

TEST_F(FontCombos, FillSelectsTheNamedFaceOrFallsBack) {
  struct Case {
    const char16_t* faces;
    const char16_t* name;
    int rows;
    int row;               // the combo item's row; -1: left as it was
    const char16_t* named;  // the name item afterwards
  };
  // Six faces, but the entry ending in '!' and the one starting with '@' are not listed, leaving 4
  // rows.
  const std::u16string all = u"Arial;Courier New;Segoe UI;Tahoma;MS Sans Serif!;@MS Mincho";
  const Case cases[] = {
      {all.c_str(), u"Tahoma", 4, 3, u"Tahoma"},              // installed
      {all.c_str(), u"Nope", 4, 0, u"Arial"},                  // not installed: the interface font
      {u"Tahoma;Courier New", u"Nope", 2, 0, u"Tahoma"},       // no "Arial": row 0
      {u"MS Sans Serif!;@Vertical", u"Nope", 0, -1, u"Nope"},  // no TrueType family: nothing written
  };
  Use(1022, 2314);
  for (const Case& k : cases) {
    Faces(k.faces);
    SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
    ItemSetString(context_, ItemFind(context_, 945), k.name);
    // The combo's item is preset to 7, so a case that selects nothing can be told apart from row
    // 0.
    ItemSetUiByControl(context_, combo, 7);
    FillFontCombo(context_, page, combo, 945);
    EXPECT_EQ(Rows(combo->window), k.rows) << zwin::test::Narrow(k.faces);
    EXPECT_EQ(ItemGetUiByControl(context_, combo), k.row < 0 ? 7u : static_cast<ULONGLONG>(k.row))
        << zwin::test::Narrow(k.name);
    EXPECT_EQ(Name(945), k.named);
    // Each row's item data equals its row index.
    for (int i = 0; i < k.rows; ++i) EXPECT_EQ(SendMessageW(combo->window, CB_GETITEMDATA, i, 0), i);
  }
  // No selection: the store writes nothing.
  SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  FontComboStore(context_, page, combo, 945);
  EXPECT_EQ(ItemGetUiByControl(context_, combo), 7u);
  EXPECT_EQ(Name(945), u"Nope");
}

TEST_F(FontCombos, DefaultTakesTheLockedFontWhileTheDefaultIsLocked) {
  struct Case {
    WORD page;
    WORD combo;
    WORD nameItem;
    ULONGLONG locked;
    const char16_t* expected;
  };
  const Case cases[] = {
      {1024, 2647, 115, 0, u"Arial"},
      {1024, 2647, 115, 1, u"Tahoma"},
      {4017, 2948, 525, 0, u"Arial"},
      {4017, 2948, 525, 1, u"Tahoma"},
  };
  Faces(u"Arial;Courier New;Tahoma");
  for (const Case& k : cases) {
    Use(k.page, k.combo);
    FillFontCombo(context_, page, combo, k.nameItem);
    ItemSetString(context_, ItemFind(context_, k.nameItem), u"Tahoma");
    // Item 10418 is 0 or 1 per case: at 0 Default selects Arial, at 1 the name item keeps Tahoma.
    ItemSet(context_, 10418, k.locked);
    FontComboSelectDefault(context_, page, combo, 0, 0, k.nameItem, k.combo);
    EXPECT_EQ(Name(k.nameItem), k.expected) << k.page << "/" << k.locked;
    // Each case builds a new owner with Use, so this one is released here and not in TearDown.
    combo->window = nullptr;
    page->window = nullptr;
    DestroyWindow(owner);
    owner = nullptr;
  }
  // Item 10418 is returned to 0 after the loop.
  ItemSet(context_, 10418, 0);
}

// The margin dialog opened over nothing: the hidden groups shrink to one
// pixel at the anchor, the buttons move to the anchor's top.
TEST_F(WatermarkPages, MarginDialogCompactLayout) {
  Ui ui;
  RECT anchor = {}, ok = {}, hidden = {};
  bool anchored = false;
  ui.Then([&](Ui&, HWND dialog) {
    HWND a = GetDlgItem(dialog, 3199);
    // Both the anchor 3199 and OK must exist; otherwise anchored stays false and the ASSERT below
    // fails.
    anchored = a && GetDlgItem(dialog, IDOK);
    if (anchored) {
      GetWindowRect(a, &anchor);
      GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
      // If group 3181 is missing, its rectangle stays zero and the one-pixel checks fail.
      if (HWND h = GetDlgItem(dialog, 3181)) GetWindowRect(h, &hidden);
    }
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  OpenDriverDialog(context_, kDriverDialogModal, 1024, nullptr);
  ASSERT_TRUE(anchored);
  EXPECT_EQ(ok.top, anchor.top);
  EXPECT_EQ(hidden.right - hidden.left, 1);
  EXPECT_EQ(hidden.bottom - hidden.top, 1);
}

// Without its anchor the layout leaves the dialog alone.
TEST_F(WatermarkPages, MarginLayoutWithoutAnchorMovesNothing) {
  PageRecord* page = PageFind(context_, 1024);
  ASSERT_NE(page, nullptr);
  // A bare popup with only an OK button at (50, 150), 60 wide, and no anchor control.
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND okButton = CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD, 50, 150, 60, 20, dialog,
                                  reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(IDOK)), nullptr, nullptr);
  page->window = dialog;
  // The hook returns 0 on WM_INITDIALOG, and the dialog's top of 20, height of 200 and OK's width
  // of 60 stay as created.
  EXPECT_EQ(WatermarkControlHook(context_, page, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  RECT r = {};
  GetWindowRect(dialog, &r);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.bottom - r.top, 200);
  GetWindowRect(okButton, &r);
  EXPECT_EQ(r.right - r.left, 60);
  page->window = nullptr;
  DestroyWindow(dialog);
}

}  // namespace

namespace {

// Ctrl+Shift+right double-click on the driver-version text of the version
// dialog opens the hidden-functions page where the caller allows it.
TEST_F(WatermarkPages, VersionTextOpensTheHiddenFunctions) {
  // Item 706 at 1 allows the hidden-functions page to open.
  ItemSet(context_, 706, 1);
  bool opened = false;
  Ui ui;
  ui.Then([](Ui&, HWND version) {
    HWND text = GetDlgItem(version, 2361);
    ASSERT_NE(text, nullptr);
    RECT r = {};
    GetWindowRect(text, &r);
    POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(version, &at);
    // The middle of control 2361 in the dialog's client coordinates, packed with y in the high
    // word and x in the low word.
    PostMessageW(version, WM_RBUTTONDBLCLK, MK_CONTROL | MK_SHIFT | MK_RBUTTON, static_cast<LPARAM>((at.y << 16) | (at.x & 0xFFFF)));
  });
  ui.Then([&](Ui&, HWND hidden) {
    PageRecord* page = PageFind(context_, 1065);
    // The page opened counts only if page 1065's record holds the window this step received.
    opened = page && page->window == hidden;
    PostMessageW(hidden, WM_COMMAND, IDCANCEL, 0);
  });
  ui.Then([](Ui&, HWND version) { PostMessageW(version, WM_COMMAND, IDCANCEL, 0); });
  OpenDriverDialog(context_, kDriverDialogModal, 1025, nullptr);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(opened);
}

}  // namespace
