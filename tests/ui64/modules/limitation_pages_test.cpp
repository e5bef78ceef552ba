// The lock dialog on the sample printer: the snapshot shown, the every-N-up
// box, the resolution box, the confirmation the printer sheet's apply waits
// for, the selected preset's name and comment, and the status dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/limitation_pages.h"
#include "modules/setting_modules.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/data_folders.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/profile.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

// Packs a WM_COMMAND wParam with the control id in the low word and the notification code in the
// high word. Command(3151, BN_CLICKED) is just 3151, because BN_CLICKED is zero.
WPARAM Command(WORD id, WORD code) { return static_cast<WPARAM>(id) | static_cast<WPARAM>(code) << 16; }

// Each test gets a fresh UI-kind settings context on the fixture's printer. The window hooks are
// registered first and the dialog tables are fixed up, so pages and controls can be found by id.
// TearDown undoes these steps in reverse order.
class LimitationPages : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    // An ASSERT in SetUp only leaves SetUp, and TearDown still runs afterwards, which is why
    // TearDown checks context_ before destroying it.
    ASSERT_NE(context_, nullptr);
    FixupDialogTables(context_);
  }
  void TearDown() override {
    if (context_) SettingsContextDestroy(context_, 1);
    // Clearing the hooks keeps one test's registration from reaching the next test.
    UcfRegisterWindowHooks(nullptr);
    UiTest::TearDown();
  }
  // Reads an item's string through its record; the zeroed 600-character buffer means an item with
  // no text yields an empty string.
  std::u16string Text(WORD item) {
    WCHAR text[600] = {};
    ItemGetString(context_, ItemFind(context_, item), text, 600);
    return std::u16string(text);
  }
  // The string of a raw value shown through the item's value map.
  std::u16string Shown(WORD item, ULONGLONG raw) {
    // The raw value is first mapped through the item's value map, and the mapped value is then
    // loaded as a string id. This gives the same text the dialog's box shows for that raw value.
    WCHAR text[kWorkTextChars] = {};
    const ULONGLONG shown = ItemRawToUi(context_, ItemFind(context_, item), raw);
    DrvLoadString(context_, static_cast<UINT>(shown), text, kWorkTextChars, TRUE);
    return std::u16string(text);
  }

  SettingsContext* context_ = nullptr;
};

// Each step waits until the dialog takes input.
struct Ready {
  // Runs the action once the dialog is both visible and enabled. Until then the step hands itself
  // back to the script, so an action never runs against a dialog that is still being set up.
  std::function<void(Ui&, HWND)> action;
  void operator()(Ui& u, HWND dialog) const {
    if (!IsWindowEnabled(dialog) || !IsWindowVisible(dialog)) return u.Then(*this);
    action(u, dialog);
  }
};

// OK closes the dialog after a look for a pending conflict message, which
// the headless queue answers with one idle step of the script.
void LookBeforeClosing(Ui&, HWND) {}

// Preset number 118 is one for which SelectedPresetNamesTheDevmode expects an empty name, so
// opening the dialog must replace the "stale" name item with an empty string.
TEST_F(LimitationPages, LockDialogShowsTheSnapshotAndAsksBeforeOk) {
  LimitationSnapshotValues(context_);
  ItemSetUi(context_, 37, 118);
  ItemSetString(context_, ItemFind(context_, 925), u"stale");
  // Both tick items start at 0 so that each tick can be seen as a change to 1.
  ItemSet(context_, 10422, 0);
  ItemSet(context_, 10425, 0);
  // The expected box texts are the raw values of items 1202 and 1204, shown through the value maps
  // of items 13 and 91.
  const std::u16string tray = Shown(13, ItemGet(context_, 1202, nullptr));
  const std::u16string nup = Shown(91, ItemGet(context_, 1204, nullptr));
  // A non-empty tray text keeps the first comparison from passing on two empty strings.
  ASSERT_FALSE(tray.empty());
  // The page record lets the test call the control handler directly while the dialog is open.
  PageRecord* page = PageFind(context_, 4031);
  ASSERT_NE(page, nullptr);
  Ui ui;
  ui.Then(Ready{[&](Ui& u, HWND dialog) {
    EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 3142)), tray);
    EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 3150)), nup);
    EXPECT_EQ(Text(925), u"");
    u.Tick(GetDlgItem(dialog, 3151));
  }});
  ui.Then(Ready{[&](Ui& u, HWND dialog) {
    // Ticking box 3151 stored 1 in item 10422, and the N-up box now holds several kinds joined by
    // CRLF, as LimitationNupJoinLine builds them.
    EXPECT_EQ(ItemGet(context_, 10422, nullptr), 1u);
    const std::u16string all = Ui::Text(GetDlgItem(dialog, 3150));
    EXPECT_NE(all.find(u"\r\n"), std::u16string::npos) << zwin::test::Narrow(all);
    // The box and the item agree now: a second command changes nothing.
    EXPECT_EQ(LimitationPageControl(context_, page, PageFindControl(page, 3151), WM_COMMAND,
                                    Command(3151, BN_CLICKED), 0),
              0);
    EXPECT_EQ(ItemGet(context_, 10422, nullptr), 1u);
    // Box 3147 drives item 10425.
    u.Tick(GetDlgItem(dialog, 3147));
  }});
  ui.Then(Ready{[&](Ui& u, HWND dialog) {
    EXPECT_EQ(ItemGet(context_, 10425, nullptr), 1u);
    // The first OK asks for confirmation. The next step answers IDCANCEL, so the dialog stays open
    // and nothing is locked.
    u.Click(GetDlgItem(dialog, IDOK));
  }});
  ui.Then([](Ui& u, HWND) { u.Answer(IDCANCEL); });
  ui.Then(Ready{[&](Ui& u, HWND dialog) {
    // Cancel left lockChanged at 0. Item 10434 is then set to resolution row id 3 before OK is
    // pressed again.
    EXPECT_EQ(context_->workArea->lockChanged, 0u);
    ItemSet(context_, 10434, 3);
    u.Click(GetDlgItem(dialog, IDOK));
  }});
  // This time the question is answered IDOK, and the look for a pending conflict uses up one more
  // idle step.
  ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
  ui.Then(LookBeforeClosing);
  // The modal dialog runs the whole script and returns only when it closes.
  OpenDriverDialog(context_, kDriverDialogModal, 4031, nullptr);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  // The confirmed close set lockChanged to 1 and copied item 10434's value 3 into item 1208.
  EXPECT_EQ(context_->workArea->lockChanged, 1u);
  EXPECT_EQ(ItemGet(context_, 1208, nullptr), 3u);
}

// A tray locked in the dialog reaches the preset files only when the
// printer sheet is applied: the file's own value parked under the lock key.
TEST_F(LimitationPages, TrayLockedInTheDialogIsWrittenAtTheSheetsApply) {
  // The data folder is created if absent; CreateDirectoryW's result is ignored because the folder
  // may already exist.
  WCHAR folder[260] = {};
  ASSERT_GT(DataFolderGet(folder, 260, context_), 0);
  CreateDirectoryW(folder, nullptr);
  const std::u16string file = std::u16string(folder) + u"\\tray.qst";
  const WCHAR* ini = UserIniPath(context_);
  const WCHAR* section = PrinterNameGet(context_);
  // The lock key is the tray item's own key name with "Lock" appended.
  const WCHAR* trayKey = ItemKeyName(context_, 13);
  ASSERT_TRUE(ini && section && trayKey);
  const std::u16string lockKey = std::u16string(trayKey) + u"Lock";
  // The preset file holds tray value 99, and the user ini lists it as entry 0 with Count 1.
  ASSERT_TRUE(WritePrivateProfileStringW(section, trayKey, u"99", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"PresetList0", file.c_str(), ini));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"Count", u"1", ini));
  // Item 10419 starts at 0 so the tick on box 3141 shows as a change to 1.
  ItemSet(context_, 10419, 0);
  auto read = [&](const std::u16string& key) {
    WCHAR value[64] = {};
    GetPrivateProfileStringW(section, key.c_str(), u"<none>", value, 64, file.c_str());
    return std::u16string(value);
  };
  {
    Ui ui;
    ui.Then(Ready{[](Ui& u, HWND dialog) { u.Tick(GetDlgItem(dialog, 3141)); }});
    ui.Then(Ready{[](Ui& u, HWND dialog) { u.Click(GetDlgItem(dialog, IDOK)); }});
    ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
    ui.Then(LookBeforeClosing);
    OpenDriverDialog(context_, kDriverDialogModal, 4031, nullptr);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  // After the dialog's confirmed close, the lock is only pending: the item and lockChanged are
  // set, but the file has no lock key yet.
  EXPECT_EQ(ItemGet(context_, 10419, nullptr), 1u);
  EXPECT_EQ(context_->workArea->lockChanged, 1u);
  EXPECT_EQ(read(lockKey), u"<none>");
  {
    Ui ui;
    // The script's only step presses OK on the sheet so that its apply runs.
    ui.Then([](Ui&, HWND sheet) { PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); });
    // The printer sheet's first page, alone.
    PROPSHEETPAGEW tab = {};
    // Builds a one-page sheet from page 4019, with DriverPageProc as its procedure and the context
    // as lParam. PSH_NOAPPLYNOW removes the Apply button, so OK is the only way to apply.
    tab.dwSize = sizeof tab;
    tab.hInstance = ResourceDllGet(context_);
    tab.pszTemplate = MAKEINTRESOURCEW(4019);
    tab.pfnDlgProc = DriverPageProc;
    tab.lParam = reinterpret_cast<LPARAM>(context_);
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hInstance = tab.hInstance;
    header.pszCaption = section;
    header.nPages = 1;
    header.ppsp = &tab;
    PropertySheetW(&header);
  }
  // The apply cleared the pending flag, parked the file's 99 under the lock key and wrote the
  // current tray value under the tray key. Widening the decimal digits one char at a time gives
  // the same text as the file holds.
  EXPECT_EQ(context_->workArea->lockChanged, 0u);
  EXPECT_EQ(read(lockKey), u"99");
  const std::string current = std::to_string(ItemGet(context_, 13, nullptr));
  EXPECT_EQ(read(trayKey), std::u16string(current.begin(), current.end()));
}

TEST_F(LimitationPages, SelectedPresetNamesTheDevmode) {
  const WCHAR* ini = UserIniPath(context_);
  const WCHAR* section = PrinterNameGet(context_);
  ASSERT_TRUE(ini && section);
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"PresetList1Name", u"Office", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"PresetList1Comment", u"Two-sided", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"PresetList15Name", u"Last", ini));
  const struct {
    ULONGLONG presetNo;
    const char16_t* name;
    const char16_t* comment;
  } cases[] = {{118, u"", u""}, {120, u"Office", u"Two-sided"}, {134, u"Last", u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presetNo);
    // Preset numbers map to list entries by subtracting 119. 120 gives entry 1 ("Office",
    // "Two-sided") and 134 gives entry 15, which has a name but no comment key. 118 lies below the
    // list, so both strings come out empty.
    ItemSetUi(context_, 37, c.presetNo);
    ASSERT_EQ(ItemGetUi(context_, 37, nullptr), c.presetNo);
    // Both strings are made "stale" first, so a call that wrote nothing would fail.
    ItemSetString(context_, ItemFind(context_, 925), u"stale");
    ItemSetString(context_, ItemFind(context_, 926), u"stale");
    LimitationPresetInfoToDevmode(context_);
    EXPECT_EQ(Text(925), c.name);
    EXPECT_EQ(Text(926), c.comment);
  }
}

// The offered N-up kinds join into a buffer of fixed size, cut when full.
TEST(LimitationNupText, JoinStopsWhenFull) {
  // Filling the buffer with '#' makes any missing terminator visible in the string read back.
  std::vector<WCHAR> buffer(kLimitationNupChars, u'#');
  int used = LimitationNupJoinLine(buffer.data(), 0, u"2 up");
  used = LimitationNupJoinLine(buffer.data(), used, u"4 up");
  EXPECT_EQ(std::u16string(buffer.data()), u"2 up\r\n4 up");
  // Joining at offset 0 adds no separator, so a 1000-character line returns 1000.
  const std::u16string longLine(1000, u'a');
  used = LimitationNupJoinLine(buffer.data(), 0, longLine.c_str());
  EXPECT_EQ(used, 1000);
  // A line that does not fit is cut so the text ends at kLimitationNupChars - 1 characters, still
  // starting with the CRLF separator, and the call returns -1.
  EXPECT_EQ(LimitationNupJoinLine(buffer.data(), used, std::u16string(100, u'b').c_str()), -1);
  const std::u16string text(buffer.data());
  EXPECT_EQ(text.size(), size_t(kLimitationNupChars - 1));
  EXPECT_EQ(text.substr(1000, 4), u"\r\nbb");
  // Offsets at or past the last usable character also return -1.
  EXPECT_EQ(LimitationNupJoinLine(buffer.data(), kLimitationNupChars - 1, u"c"), -1);
  EXPECT_EQ(LimitationNupJoinLine(buffer.data(), kLimitationNupChars, u"c"), -1);
}

// The status dialog paints the summary into its list.
// The resolution combo offers the sample's lockable resolutions (600 and
// 1200 dpi) and keeps the one picked as a resolution row id in item 10434,
// which the lock at the confirmation and the resolution limit read.
TEST_F(LimitationPages, ResolutionComboOffersTheLockableResolutions) {
  // Row id 3 is the combo's first row, so the combo opens with selection 0; picking row 1 stores
  // row id 4 in item 10434.
  ItemSet(context_, 10434, 3);
  Ui ui;
  ui.Then(Ready{[&](Ui& u, HWND dialog) {
    HWND combo = GetDlgItem(dialog, 3148);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    u.Pick(combo, 1);
  }});
  ui.Then(Ready{[&](Ui&, HWND dialog) {
    EXPECT_EQ(ItemGet(context_, 10434, nullptr), 4u);
    // A posted IDCANCEL closes the dialog without the confirmation that OK asks for.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }});
  OpenDriverDialog(context_, kDriverDialogModal, 4031, nullptr);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

TEST_F(LimitationPages, StatusDialogShows) {
  // The list's hook answers WM_PAINT with 0 even before any window exists for it. The dialog is
  // then opened to show that it builds list 3164, and is closed with IDCANCEL.
  PageRecord* page = PageFind(context_, 4032);
  ASSERT_NE(page, nullptr);
  ControlRecord* list = PageFindControl(page, 3164);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(LimitationControlHook(context_, page, list, WM_PAINT, 0, 0, nullptr), 0);
  Ui ui;
  ui.Then(Ready{[&](Ui& u, HWND dialog) {
    EXPECT_NE(GetDlgItem(dialog, 3164), nullptr);
    (void)u;
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }});
  OpenDriverDialog(context_, kDriverDialogModal, 4032, nullptr);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

}  // namespace
