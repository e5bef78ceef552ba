// The preset module's window half on the sample printer with three user
// presets: the tab combos, the save-preset dialog's checks, the change
// button's sheet marks, the icon list's menu and the maintenance dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "model/mdl_image.h"
#include "modules/preset_select.h"
#include "modules/preset_window.h"
#include "modules/setting_modules.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/module_events.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "store/user_presets.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

// Holds the WM_COMMAND ids that reach the page window once RecordCommands replaces its window
// procedure; tests clear it before use.
std::vector<WORD> g_commands;
LRESULT RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list's own notifications are not the menu's or the buttons'.
  if (message == WM_COMMAND && LOWORD(wParam) != 2001) g_commands.push_back(LOWORD(wParam));
  return DefWindowProcW(window, message, wParam, lParam);
}

// Item ids for the preset number and its name; item 926, the comment, is used by number.
constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemPresetName = 925;

// SetUp adds "Office", "Travel" and "Poster" after the base_ entries already listed. They sit at
// indexes base_, base_ + 1 and base_ + 2, and each carries preset number 119 plus its index. With
// base_ 1, for example, "Travel" is index 2 and number 121.
class PresetWindowTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    FixupDialogTables(context_);
    zwin::test::ClearMessageBoxes();
    // Warnings take their default button; the tests read them back.
    zwin::test::AllowUnansweredMessageBoxes(true);
    // base_ must be at least 1, so entry 0 exists; several cases below rely on it.
    base_ = PresetCountGet(context_);
    ASSERT_GE(base_, 1);
    for (const char16_t* name : {u"Office", u"Travel", u"Poster"}) AddPreset(name);
    ASSERT_EQ(PresetCountGet(context_), base_ + 3);
  }
  void TearDown() override {
    // Windows are destroyed first. Then every bound page drops its control and page handles, so no
    // record keeps a destroyed window when the context is destroyed.
    for (HWND w : windows_) DestroyWindow(w);
    for (PageRecord* page : pages_) {
      for (WORD i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
      page->window = nullptr;
    }
    if (context_) SettingsContextDestroy(context_, 1);
    UcfRegisterWindowHooks(nullptr);
    zwin::test::AllowUnansweredMessageBoxes(false);
    UiTest::TearDown();
  }

  // Each ASSERT here only leaves this helper, not SetUp; the count check after the three calls
  // catches any failure.
  void AddPreset(const char16_t* name) {
    WCHAR file[1025] = {};
    ASSERT_EQ(PresetFileNameNew(context_, file), 1);
    // The save writes the name and comment items with the settings.
    ItemSetString(context_, ItemFind(context_, kItemPresetName), name);
    ItemSetString(context_, ItemFind(context_, 926), u"note");
    ASSERT_EQ(PresetListAppend(context_, file, name, u"note"), 1);
    ASSERT_EQ(PresetSaveByIndex(context_, PresetCountGet(context_) - 1), 1);
  }
  // Reads a key of the user ini in the base fixture's section name_; a missing key gives an empty
  // string.
  std::u16string Ini(const std::u16string& key) {
    WCHAR text[1025] = {};
    GetPrivateProfileStringW(name_.c_str(), key.c_str(), u"", text, 1025, UserIniPath(context_));
    return text;
  }
  void SetIni(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), key.c_str(), value.c_str(), UserIniPath(context_)));
  }
  // The index becomes one character counted from '0', so the key is right for entries 0 to 9.
  std::u16string EntryName(int n) { return Ini(u"PresetList" + std::u16string(1, u'0' + n) + u"Name"); }

  // The page's records bound, a dialog window standing for it.
  PageRecord* Page(WORD id) {
    // A popup of the dialog class stands for the page, with the context kept in DWLP_USER as real
    // pages keep it. The page is recorded for TearDown and becomes the context's current page.
    PageRecord* page = PageFind(context_, id);
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    BindDialogTables(context_, page);
    HWND owner = CreateWindowExW(0, u"#32770", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    SetWindowLongPtrW(owner, DWLP_USER, reinterpret_cast<LONG_PTR>(context_));
    page->window = owner;
    windows_.push_back(owner);
    pages_.push_back(page);
    context_->currentPage = id;
    return page;
  }
  // Creates a child window of the given class with the control's id and stores it in the record.
  // Calling it again for the same id replaces the record's window.
  ControlRecord* Make(PageRecord* page, WORD id, const char16_t* cls, DWORD style = 0) {
    ControlRecord* control = PageFindControl(page, id);
    EXPECT_NE(control, nullptr) << id;
    if (!control) return nullptr;
    control->window = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 160, 80, page->window,
                                      reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    return control;
  }
  // Runs the full chain of registered control hooks, not just one module's hook.
  INT_PTR Hook(PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return UcfRunControlHooks(context_, page, control, message, wParam, lParam);
  }
  // Builds a notification the way a real control sends it: id and code in wParam, the control's
  // window in lParam.
  INT_PTR Command(PageRecord* page, ControlRecord* control, WORD code = 0) {
    return Hook(page, control, WM_COMMAND, static_cast<WPARAM>(control->controlId) | (static_cast<WPARAM>(code) << 16),
                reinterpret_cast<LPARAM>(control->window));
  }
  ULONGLONG PresetNo() { return ItemGetUi(context_, kItemPresetNo, nullptr); }
  std::u16string NameItem() {
    WCHAR text[1025] = {};
    ItemGetString(context_, ItemFind(context_, kItemPresetName), text, 1025);
    return text;
  }
  std::u16string Text(WORD id) {
    WCHAR text[1025] = {};
    DrvLoadString(context_, id, text, 1025, TRUE);
    return text;
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::u16string> Boxes() {
    // Draining the recorded boxes lets each check see only the boxes from its own step.
    std::vector<std::u16string> texts;
    for (const auto& box : zwin::test::MessageBoxes()) texts.push_back(box.text);
    zwin::test::ClearMessageBoxes();
    return texts;
  }

  SettingsContext* context_ = nullptr;
  int base_ = 0;
  std::vector<HWND> windows_;
  std::vector<PageRecord*> pages_;
};

// ---------------------------------------------------------------------------
// Combos.

TEST_F(PresetWindowTest, EveryTabComboListsThePresetsAndChoosesOne) {
  // Preset number 119 makes row 0 current. Each row's item data is 119 plus its row, so row base_
  // + 1 holds "Travel" with data 120 + base_.
  for (const PresetTabRow& tab : g_presetTabRows) {
    SCOPED_TRACE(tab.combo);
    PageRecord* page = PageFind(context_, tab.page);
    // Tabs whose page or combo the sample lacks are skipped.
    if (!page || !PageFindControl(page, tab.combo)) continue;  // a tab the sample lacks
    page = Page(tab.page);
    ControlRecord* combo = Make(page, tab.combo, u"COMBOBOX", CBS_DROPDOWNLIST);
    ItemSetUi(context_, kItemPresetNo, 119);
    EXPECT_EQ(Hook(page, combo, WM_INITDIALOG), 1);
    // Never more rows than "Count", though the model describes 16 entries.
    ASSERT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), base_ + 3);
    // Choosing row base_ + 1 applies that preset: the preset number becomes the row's data and the
    // name item becomes its name.
    WCHAR row[64] = {};
    SendMessageW(combo->window, CB_GETLBTEXT, base_ + 1, reinterpret_cast<LPARAM>(row));
    EXPECT_EQ(std::u16string(row), u"Travel");
    EXPECT_EQ(SendMessageW(combo->window, CB_GETITEMDATA, base_ + 1, 0), 119 + base_ + 1);
    EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 0);
    SendMessageW(combo->window, CB_SETCURSEL, base_ + 1, 0);
    EXPECT_EQ(Command(page, combo, CBN_SELCHANGE), 1);
    EXPECT_EQ(PresetNo(), 119u + base_ + 1);
    EXPECT_EQ(NameItem(), u"Travel");
    // The same row again: consumed, nothing applied.
    ItemSetString(context_, ItemFind(context_, kItemPresetName), u"typed");
    // The unchanged row is still consumed with 1 but reapplies nothing, so the typed name stays.
    EXPECT_EQ(Command(page, combo, CBN_SELCHANGE), 1);
    EXPECT_EQ(NameItem(), u"typed");
  }
}

TEST_F(PresetWindowTest, FourPresetsShowFourRows) {
  // The rows follow "Count" even when the list holds more entries than that.
  SetIni(u"Count", u"4");
  PageRecord* page = Page(1002);
  ControlRecord* combo = Make(page, 2036, u"COMBOBOX", CBS_DROPDOWNLIST);
  EXPECT_EQ(Hook(page, combo, WM_INITDIALOG), 1);
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 4);
}

TEST_F(PresetWindowTest, FocusRequestGoesToTheNameField) {
  PageRecord* page = Page(1002);
  ControlRecord* edit = Make(page, 2388, u"EDIT");
  // Message 0x8007 on page 1002 is answered with 1 and moves focus to edit 2388.
  EXPECT_EQ(Hook(page, nullptr, 0x8007), 1);
  EXPECT_EQ(GetFocus(), edit->window);
}

// ---------------------------------------------------------------------------
// Save-preset dialog.

TEST_F(PresetWindowTest, SaveDialogChecksTheName) {
  // The three added presets by index: base_, base_ + 1 and base_ + 2.
  const int office = base_, draft = base_ + 1, booklet = base_ + 2;
  // Poster's file says it may not be written.
  WCHAR key[48];
  // The file of entry base_ + 2 ("Poster") gets Readonly=1 in its own section.
  std::u16string bookletFile = Ini(PresetKeyFormat(key, booklet, kPresetKeyPath));
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"Readonly", u"1", bookletFile.c_str()));
  struct Case {
    const char* what;
    int selected;  // -1: no preset
    std::u16string name;
    int presets;   // "Count" for the case, 0: as it is
    int answer;    // the answer to 10032, 0: no question
    WORD message;  // the refusal, 0: accepted
    int savedTo;   // zdmPresetNo - 119 after an accepted OK (-1: a new entry)
  };
  const Case cases[] = {
      {"own name overwritten", office, u"Office", 0, 0, 0, office},
      {"a new name saves over the selected", office, u"Renamed", 0, 0, 0, office},
      {"another entry's name", office, u"Travel", 0, 0, 10052, 0},
      {"no preset, a new name", -1, u"Fresh", 0, 0, 0, -1},
      {"list full, a new name", -1, u"Fresh", 16, 0, 10049, 0},
      {"list full, an existing writable name", -1, u"Travel", 16, IDYES, 0, draft},
      {"a read-only entry", -1, u"Poster", 0, 0, 10024, 0},
      {"an existing name, Yes", -1, u"Travel", 0, IDYES, 0, draft},
      {"an existing name, No", -1, u"Travel", 0, IDNO, 0, 0},
      {"entry 0 chosen", 0, u"Anything", 0, 0, 10024, 0},
      {"entry 0's name typed", -1, EntryName(0), 0, 0, 10024, 0},
  };
  PageRecord* page = Page(1032);
  ControlRecord* field = Make(page, 2452, u"EDIT");
  const std::u16string count = Ini(u"Count");
  // The cases run in order on one context, so a save in one case is already on disk for the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A value of 16 makes the list full; otherwise the original "Count" is put back.
    SetIni(u"Count", c.presets == 16 ? u"16" : count);
    // A selected value of -1 gives preset number 118, which has no list entry.
    ItemSetUi(context_, kItemPresetNo, static_cast<ULONGLONG>(119 + c.selected));
    ItemSetString(context_, ItemFind(context_, kItemPresetName), c.name.c_str());
    if (c.answer) zwin::test::QueueMessageBoxAnswer(c.answer);
    // Clearing focus first makes any move of focus to the name field visible.
    SetFocus(nullptr);
    // IDOK goes to the page with no control record. The hook returns 1 to keep the dialog open and
    // 0 to let it close.
    const INT_PTR r = Hook(page, nullptr, WM_COMMAND, IDOK);
    const auto boxes = Boxes();
    const bool stays = c.message || c.answer == IDNO;
    EXPECT_EQ(r, stays ? 1 : 0);
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      // Only the first 20 characters of the box are compared with the refusal's string.
      EXPECT_EQ(boxes[0].substr(0, 20), Text(c.message).substr(0, 20));
      EXPECT_EQ(GetFocus(), field->window);
    } else if (c.answer) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], Text(10032));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    if (!stays) {
      // An accepted save leaves preset number 119 + savedTo, so a savedTo of -1 reads back as 118.
      EXPECT_EQ(PresetNo(), static_cast<ULONGLONG>(119 + c.savedTo));
    }
    if (c.answer == IDNO) {
      EXPECT_EQ(GetFocus(), field->window);
    }
  }
}

TEST_F(PresetWindowTest, SaveDialogPrefillsACopyName) {
  PageRecord* page = Page(1032);
  Make(page, 2452, u"EDIT");
  // With "Travel" selected, WM_INITDIALOG fills field 2452 with string 564 followed by the name.
  ItemSetUi(context_, kItemPresetNo, 119 + base_ + 1);
  ItemSetString(context_, ItemFind(context_, kItemPresetName), u"Travel");
  Hook(page, nullptr, WM_INITDIALOG);
  WCHAR text[64] = {};
  ItemGetStringByControlId(context_, 2452, text, 64);
  EXPECT_EQ(std::u16string(text), Text(564) + u"Travel");
  // A long name is cut to what the item holds.
  const std::u16string longName(34, u'x');
  // Entry base_ + 1's ini name and the name item both become 34 x's, and the prefilled text is cut
  // to kPresetNameBytes - 1 characters.
  SetIni(u"PresetList" + std::u16string(1, u'0' + base_ + 1) + u"Name", longName);
  ItemSetString(context_, ItemFind(context_, kItemPresetName), longName.c_str());
  Hook(page, nullptr, WM_INITDIALOG);
  ItemGetStringByControlId(context_, 2452, text, 64);
  EXPECT_EQ(std::u16string(text), (Text(564) + longName).substr(0, kPresetNameBytes - 1));
}

// ---------------------------------------------------------------------------
// Preset page.

TEST_F(PresetWindowTest, ChangeButtonGivesTheNestedSheetItsSaveButtons) {
  // Each case opens the nested sheet with button 2003 and reads whether buttons 11111 and 22222
  // exist on it. A full list of 16 drops 11111, and a read-only entry drops 22222.
  PageRecord* page = Page(1001);
  ControlRecord* change = Make(page, 2003, u"BUTTON");
  struct Case {
    const char* what;
    int selected;
    bool readOnly;
    const char16_t* presets;
    bool saveNew, saveOver;  // buttons 11111 and 22222
  };
  const std::u16string count = Ini(u"Count");
  const Case cases[] = {
      {"writable, 15", base_, false, u"15", true, true},
      {"writable, 16", base_, false, u"16", false, true},
      {"read-only", base_ + 2, true, nullptr, true, false},
  };
  Ui ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetIni(u"Count", c.presets ? c.presets : count.c_str());
    if (c.readOnly) {
      WCHAR key[48];
      const std::u16string file = Ini(PresetKeyFormat(key, c.selected, kPresetKeyPath));
      ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"Readonly", u"1", file.c_str()));
    }
    ItemSetUi(context_, kItemPresetNo, static_cast<ULONGLONG>(119 + c.selected));
    bool saveNew = false, saveOver = false;
    // The step is queued before the command, so it runs on the nested sheet, records its buttons
    // and cancels it.
    ui.Then([&](Ui&, HWND sheet) {
      saveNew = GetDlgItem(sheet, 11111) != nullptr;
      saveOver = GetDlgItem(sheet, 22222) != nullptr;
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    EXPECT_EQ(Command(page, change), 1);
    EXPECT_EQ(ui.StepsLeft(), 0u);
    EXPECT_EQ(saveNew, c.saveNew);
    EXPECT_EQ(saveOver, c.saveOver);
    // The top two bits of the change groups end clear after each case.
    EXPECT_EQ(GetChangeGroups(context_) & 0xC0000000u, 0u);
  }
}

TEST_F(PresetWindowTest, AChangeSheetThatFailsLeavesNoMarks) {
  PageRecord* page = Page(1001);
  ControlRecord* change = Make(page, 2003, u"BUTTON");
  ItemSetUi(context_, kItemPresetNo, static_cast<ULONGLONG>(119 + base_));
  // No resource library: the nested sheet cannot open.
  context_->workArea->driverDir[0] = 0;
  // With no driver folder and the resource libraries freed, the command still returns 1.
  ResourceDllsFree(context_);
  EXPECT_EQ(Command(page, change), 1);
  EXPECT_EQ(GetChangeGroups(context_) & 0xC0000000u, 0u);
}

TEST_F(PresetWindowTest, IconListMenuGreysByPositionAndPostsTheButton) {
  // The page window's procedure is replaced so that commands posted to it are recorded.
  PageRecord* page = Page(1001);
  g_commands.clear();
  SetWindowLongPtrW(page->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordCommands));
  ControlRecord* list = Make(page, 2001, u"LISTBOX");
  ControlRecord* maintenance = Make(page, 2002, u"BUTTON");
  Make(page, 2003, u"BUTTON");
  maintenance->state = static_cast<WORD>((maintenance->state & ~0xC) | 0x4);  // disabled
  Ui ui;
  // Item 0 is greyed while button 2002 is marked disabled, so picking it posts nothing; item 1
  // posts command 20002.
  ui.Then([](Ui& u, HWND) { u.PickMenuItem(0); });  // greyed: nothing happens
  ui.Then([](Ui& u, HWND) { u.PickMenuItem(1); });
  // The right click at x 5, y 5 opens the menu. The hook returns 0, and Pump then delivers the
  // posted messages.
  EXPECT_EQ(Hook(page, list, WM_RBUTTONDOWN, 0, static_cast<LPARAM>(5 | (5 << 16))), 0);
  ui.Pump();
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_EQ(g_commands, (std::vector<WORD>{20002}));
  // The page's menu command reaches the list, which posts the button's; so
  // does a double click.
  g_commands.clear();
  // Both the page's 20002 command and a double click make the list post button 2003's command.
  EXPECT_EQ(Hook(page, list, WM_COMMAND, 20002), 0);
  EXPECT_EQ(Hook(page, list, WM_LBUTTONDBLCLK), 0);
  ui.Pump();
  EXPECT_EQ(g_commands, (std::vector<WORD>{2003, 2003}));
}

TEST_F(PresetWindowTest, AListLeftWithoutARowKeepsTheSettings) {
  PageRecord* page = Page(1002);
  ControlRecord* button = Make(page, 2037, u"BUTTON");
  // Preset 118 and item 12 at 7 are the state that must survive the dialog.
  ItemSetUi(context_, kItemPresetNo, 118);
  ItemSet(context_, 12, 7);  // dmCopies, not saved in any preset
  Ui ui;
  // In the maintenance dialog, the list's value is set to 0, which no row holds because rows hold
  // 119 and up. Command 8 is then posted to the dialog.
  ui.Then([&](Ui&, HWND dialog) {
    PageRecord* maintenance = PageFind(context_, 1007);
    ControlRecord* list = PageFindControl(maintenance, 2139);
    ItemSetUiByControl(context_, list, 0);
    PostMessageW(dialog, WM_COMMAND, 8, 0);
  });
  ui.ExpectExhaustion(true);
  EXPECT_EQ(Command(page, button), 1);
  // After the dialog, the preset number and item 12 are unchanged.
  EXPECT_EQ(PresetNo(), 118u);
  EXPECT_EQ(ItemGet(context_, 12, nullptr), 7u);
}

// ---------------------------------------------------------------------------
// Maintenance dialog.

class MaintenanceTest : public PresetWindowTest {
 protected:
  // The maintenance page is bound with list 2139, name edit 2145 and edit 2146, and the list is
  // filled.
  void SetUp() override {
    PresetWindowTest::SetUp();
    page_ = Page(1007);
    list_ = Make(page_, 2139, u"LISTBOX");
    name_edit_ = Make(page_, 2145, u"EDIT");
    Make(page_, 2146, u"EDIT");
    Fill();
  }
  void Fill() {
    // Adds one row per preset in use, with the entry's key as its text and 119 plus the row as its
    // data, matching the rows the model builds.
    SendMessageW(list_->window, LB_RESETCONTENT, 0, 0);
    WCHAR key[48];
    for (int i = 0; i < PresetCountGet(context_); ++i) {
      PresetKeyFormat(key, i, kPresetKeyPath);
      SendMessageW(list_->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
      SendMessageW(list_->window, LB_SETITEMDATA, i, 119 + i);
    }
  }
  // Sets both the list's current row and the list item's value, so the hooks see the same
  // selection whichever they read.
  void Select(int row) {
    SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    ItemSetUiByControl(context_, list_, static_cast<ULONGLONG>(119 + row));
  }
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (int i = 0; i < PresetCountGet(context_); ++i) names.push_back(EntryName(i));
    return names;
  }
  // Each call creates a new button window for the id; the earlier one stays a child of the page
  // window and is destroyed with it.
  INT_PTR Button(WORD id) { return Command(page_, Make(page_, id, u"BUTTON")); }
  // Event 3's answer for a button: 1 disabled, 0 enabled, -1 not answered.
  int State(WORD id) {
    // The state field starts at 0 and holds the answer when the hook returns nonzero.
    ControlStateEventArgs args = {0, PageFindControl(page_, id), page_, 0};
    if (!PresetEventHook(context_, kModuleEventControlState, &args, nullptr)) return -1;
    return static_cast<int>(args.state);
  }

  PageRecord* page_ = nullptr;
  ControlRecord* list_ = nullptr;
  ControlRecord* name_edit_ = nullptr;
};

// The sample describes the list's item: the user-list kind fills one row per
// preset in use, each holding its value id.
TEST_F(MaintenanceTest, ListRowsComeFromTheModel) {
  // The list's record must carry its model node for InitControl to fill it.
  ASSERT_NE(list_->optionNode, nullptr);
  SendMessageW(list_->window, LB_RESETCONTENT, 0, 0);
  InitControl(context_, page_, list_);
  const int count = PresetCountGet(context_);
  ASSERT_GT(count, 0);
  ASSERT_EQ(SendMessageW(list_->window, LB_GETCOUNT, 0, 0), count);
  for (int i = 0; i < count; ++i) EXPECT_EQ(SendMessageW(list_->window, LB_GETITEMDATA, i, 0), 119 + i) << i;
}

TEST_F(MaintenanceTest, ButtonStatesFollowTheSelection) {
  const int last = base_ + 2;
  struct Case {
    int row;
    int up, down, del, save;
  };
  // Row 0 disables up, down and delete. Row 1 disables only up, so nothing moves into row 0. The
  // last row disables only down. Button 2705 and button 2142 are enabled in each case.
  const Case cases[] = {{0, 1, 1, 1, 0}, {1, 1, 0, 0, 0}, {last, 0, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Select(c.row);
    EXPECT_EQ(State(2143), c.up);
    EXPECT_EQ(State(2144), c.down);
    EXPECT_EQ(State(2140), c.del);
    EXPECT_EQ(State(2705), c.save);
    EXPECT_EQ(State(2142), 0);
  }
  EXPECT_EQ(State(2141), -1);  // refresh: not the module's
}

TEST_F(MaintenanceTest, DeleteConfirmsWithOkOrYesOnly) {
  zwin::test::AllowUnansweredMessageBoxes(true);
  const auto before = Names();
  // Cancel: nothing deleted.
  Select(base_);
  // IDCANCEL refuses the delete. IDYES and IDOK each delete the selected entry, so the later names
  // shift down by one from base_.
  zwin::test::QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(Button(2140), 1);
  EXPECT_EQ(Names(), before);
  // Yes counts as a confirmation as OK does.
  for (int answer : {IDYES, IDOK}) {
    // The list is refilled before each delete, because the previous delete changed the entries.
    Fill();
    Select(base_);
    zwin::test::QueueMessageBoxAnswer(answer);
    const auto names = Names();
    EXPECT_EQ(Button(2140), 1);
    std::vector<std::u16string> expected = names;
    expected.erase(expected.begin() + base_);
    EXPECT_EQ(Names(), expected);
  }
}

TEST_F(MaintenanceTest, DeleteWithoutASelectionChangesNothing) {
  const auto before = Names();
  // With no current row, the delete button does nothing and shows no box.
  SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Button(2140), 1);
  EXPECT_EQ(Names(), before);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MaintenanceTest, MovesKeepRowZero) {
  // Moving "Travel" up swaps it with "Office" at base_, and the list item follows it to 119 +
  // base_.
  Select(base_ + 1);
  EXPECT_EQ(Button(2143), 1);
  auto names = Names();
  EXPECT_EQ(names[base_], u"Travel");
  EXPECT_EQ(names[base_ + 1], u"Office");
  // The selection follows the entry (the list's own item).
  EXPECT_EQ(ItemGetUiByControl(context_, list_), static_cast<ULONGLONG>(119 + base_));
  // Row 1 cannot move up into row 0, so the names stay as they were.
  Select(1);
  const auto before = Names();
  EXPECT_EQ(Button(2143), 1);  // never into row 0
  EXPECT_EQ(Names(), before);
}

TEST_F(MaintenanceTest, RenameByFocusLossAndAnEmptyName) {
  // The name item and the edit both get "Renamed", and losing focus writes that name to the entry.
  Select(base_);
  ItemSetStringByControlId(context_, 2145, u"Renamed");
  SetWindowTextW(name_edit_->window, u"Renamed");
  EXPECT_EQ(Command(page_, name_edit_, EN_KILLFOCUS), 1);
  EXPECT_EQ(EntryName(base_), u"Renamed");
  // An empty name is refused with box 10031; the old name is kept and focus returns to the edit.
  SetWindowTextW(name_edit_->window, u"");
  ItemSetStringByControlId(context_, 2145, u"");
  EXPECT_EQ(Command(page_, name_edit_, EN_KILLFOCUS), 1);
  EXPECT_EQ(EntryName(base_), u"Renamed");
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Text(10031));
  EXPECT_EQ(GetFocus(), name_edit_->window);
}

TEST_F(MaintenanceTest, TheSnapshotIsFreedAtCreationAndPutBackByTheButtons) {
  // The snapshot's count of pairs must be positive. WM_INITDIALOG then frees the snapshot and
  // answers 0.
  ASSERT_GT(PresetSnapshotTake(context_), 0);
  EXPECT_EQ(Hook(page_, nullptr, WM_INITDIALOG), 0);
  EXPECT_EQ(context_->workArea->presetDeviceSnapshot, nullptr);
  // A device item changed by the refresh goes back to its value.
  ASSERT_GT(PresetSnapshotTake(context_), 0);
  // The first pair names an item row. Its UI value is moved by one, and the restore puts it back
  // and frees the snapshot.
  const auto* pairs = static_cast<const PresetDevicePair*>(context_->workArea->presetDeviceSnapshot);
  ItemRecord* row = &context_->items->rows[pairs[0].index];
  const ULONGLONG kept = ItemValueReadUi(context_, row);
  ItemValueWriteUi(context_, row, kept + 1);
  EXPECT_EQ(PresetSnapshotRestore(context_), 1);
  EXPECT_EQ(ItemValueReadUi(context_, row), kept);
  EXPECT_EQ(context_->workArea->presetDeviceSnapshot, nullptr);
}

TEST_F(MaintenanceTest, ImportTakesOneNameWithBlanksAsOneFile) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\files", nullptr));
  WCHAR key[48];
  const std::u16string source = Ini(PresetKeyFormat(key, base_, kPresetKeyPath));
  ASSERT_TRUE(CopyFileW(source.c_str(), u"C:\\files\\my office.qst", FALSE));
  // Records the count before either import.
  const int before = PresetCountGet(context_);
  // One file: the character before the name is the folder's backslash.
  EXPECT_EQ(PresetImportOneFile(context_, nullptr, u"C:\\files\\my office.qst"), 1);
  EXPECT_EQ(PresetCountGet(context_), before + 1);
  // A multi-selection: the folder, a blank, then the names.
  const std::u16string multi = u"C:\\files my office.qst";
  // In "C:\files my office.qst", character 8 is a blank, so offset 9 marks a multi-selection. The
  // text after the folder splits at blanks into "my" and "office.qst"; neither is a file, so
  // nothing is imported and a box is shown for each.
  EXPECT_EQ(PresetImportFiles(context_, page_, nullptr, list_, multi.c_str(), 9), 0);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);  // "my" and "office.qst": neither a readable file
  EXPECT_EQ(PresetCountGet(context_), before + 1);
}

TEST_F(MaintenanceTest, AFileNamedWithABlankImportsThroughTheFileDialog) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\files", nullptr));
  WCHAR key[48];
  const std::u16string source = Ini(PresetKeyFormat(key, base_, kPresetKeyPath));
  for (const char16_t* name : {u"C:\\files\\b.qst", u"C:\\files\\my office.qst"})
    ASSERT_TRUE(CopyFileW(source.c_str(), name, FALSE));
  // The file dialog opens in C:\files.
  SetIni(u"OpenFilePath", u"C:\\files");
  const int before = PresetCountGet(context_);
  // The import dialog takes no long names: a person picks the alias.
  Ui ui;
  // The dialog lists the blank-named file by its short alias. Both rows are picked, the second
  // with Ctrl held.
  ui.Then([](Ui& u, HWND dialog) {
    EXPECT_EQ(Ui::Rows(GetDlgItem(dialog, lst1)), (std::vector<std::u16string>{u"b.qst", u"MYOFFI~1.QST"}));
    u.Pick(GetDlgItem(dialog, lst1), u"b.qst");
    u.Pick(GetDlgItem(dialog, lst1), u"MYOFFI~1.QST", zwin::test::kCtrl);
  });
  ui.Then([](Ui& u, HWND dialog) { u.Click(GetDlgItem(dialog, IDOK)); });
  ASSERT_EQ(OpenDriverDialog(context_, kDriverDialogModal, 4001, nullptr), 1);
  const std::u16string chosen = GetLastFileDialogPath(context_);
  // The chosen text is the folder, then each name after one blank. The alias holds no blank, so
  // splitting at blanks gives both files, and both are imported.
  EXPECT_EQ(chosen, u"C:\\files b.qst MYOFFI~1.QST");
  EXPECT_EQ(PresetImportFiles(context_, page_, nullptr, list_, chosen.c_str(), GetLastFileNameOffset(context_)), 2);
  EXPECT_EQ(PresetCountGet(context_), before + 2);
  EXPECT_TRUE(Boxes().empty());
}

TEST(PresetImport, AMultiSelectionHasABlankBeforeItsNames) {
  struct Case {
    const char16_t* text;
    DWORD offset;
    int multi;
  };
  // A multi-selection needs a blank just before the offset and text after it. Offset 9 with a
  // backslash before it, or with a blank at the very end, gives 0. Offset 0 has no character
  // before it, and offset 40 lies past the end of "C:\f".
  const Case cases[] = {
      {u"C:\\files\\a.qst", 9, 0},          {u"C:\\files\\my office.qst", 9, 0},
      {u"C:\\files a.qst b.qst", 9, 1},      {u"C:\\files ", 9, 0},
      {u"C:\\files a.qst", 0, 0},            {u"C:\\f", 40, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PresetImportIsMultiSelection(c.text, c.offset), c.multi) << c.offset;
}

TEST_F(MaintenanceTest, ImportStopsAtSixteenEntries) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\files", nullptr));
  WCHAR key[48];
  const std::u16string source = Ini(PresetKeyFormat(key, base_, kPresetKeyPath));
  for (const char16_t* name : {u"C:\\files\\a.qst", u"C:\\files\\b.qst", u"C:\\files\\c.qst"})
    ASSERT_TRUE(CopyFileW(source.c_str(), name, FALSE));
  // With "Count" at 14, only two files fit before the limit of 16. The third is refused with box
  // 10049, the same text as the full-list refusal in the save dialog.
  SetIni(u"Count", u"14");
  EXPECT_EQ(PresetImportFiles(context_, page_, nullptr, list_, u"C:\\files a.qst b.qst c.qst", 9), 2);
  EXPECT_EQ(PresetCountGet(context_), 16);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Text(10049));
}

TEST_F(MaintenanceTest, AnOutsideEntryMovesIntoTheDataFolderOnRename) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\files", nullptr));
  WCHAR key[48];
  const std::u16string source = Ini(PresetKeyFormat(key, base_, kPresetKeyPath));
  ASSERT_TRUE(CopyFileW(source.c_str(), u"C:\\files\\outside.qst", FALSE));
  // Reads a whole file's bytes; a file that cannot be opened gives an empty string.
  auto read = [](const char16_t* path) {
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    if (f == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(f);
    return bytes;
  };
  const std::string before = read(u"C:\\files\\outside.qst");
  ASSERT_EQ(PresetImportOneFile(context_, nullptr, u"C:\\files\\outside.qst"), 1);
  // The imported entry is last, at n = count - 1, and the list is refilled so it has a row.
  const int n = PresetCountGet(context_) - 1;
  Fill();
  Select(n);
  ItemSetStringByControlId(context_, 2145, u"Moved");
  EXPECT_EQ(Command(page_, name_edit_, EN_KILLFOCUS), 1);
  // Renaming leaves the outside file's bytes as they were and points the entry at another file
  // that carries the new name.
  EXPECT_EQ(read(u"C:\\files\\outside.qst"), before);
  const std::u16string now = Ini(PresetKeyFormat(key, n, kPresetKeyPath));
  EXPECT_NE(now, u"C:\\files\\outside.qst");
  EXPECT_EQ(EntryName(n), u"Moved");
}

// The refresh rebuilds the device snapshot, reads the list again and selects
// the first entry whose name repeats an earlier one (else the default),
// telling the dialog about the duplicate.
TEST_F(MaintenanceTest, RefreshSelectsTheDuplicateOrTheDefault) {
  struct Case {
    const char16_t* lastName;  // the name of the last entry
    int selected;
    bool posted;
  };
  const int last = base_ + 2;
  // With "Poster", no name repeats, so row 0 is chosen and nothing is posted. Renaming the last
  // entry "Office" repeats entry base_, so the last row is chosen and 0x8004 is posted with that
  // row.
  const Case cases[] = {{u"Poster", 0, false}, {u"Office", last, true}};
  for (const Case& c : cases) {
    // The trace label takes the first six characters, which is the length of both names.
    SCOPED_TRACE(std::string(c.lastName, c.lastName + 6));
    SetIni(u"PresetList" + std::u16string(1, u'0' + last) + u"Name", c.lastName);
    Fill();
    Select(1);
    // A stale snapshot is replaced by one taken at the refresh (the device
    // query may change the device items first).
    const int count = PresetSnapshotTake(context_);
    ASSERT_GT(count, 0);
    auto* pairs = static_cast<PresetDevicePair*>(context_->workArea->presetDeviceSnapshot);
    const DWORD index = pairs[0].index;
    // The first pair's value is overwritten so the test can see that the refresh took a new
    // snapshot rather than keeping this one.
    pairs[0].value = 0xDEADBEEFu;
    EXPECT_EQ(Button(2141), 1);
    pairs = static_cast<PresetDevicePair*>(context_->workArea->presetDeviceSnapshot);
    ASSERT_NE(pairs, nullptr);
    // The new snapshot starts with the same item and a new value, and ends with an all-zero pair
    // after its count entries.
    EXPECT_EQ(pairs[0].index, index);
    EXPECT_NE(pairs[0].value, 0xDEADBEEFu);
    EXPECT_EQ(pairs[count].index, 0u);
    EXPECT_EQ(pairs[count].value, 0u);
    EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(ItemGetUiByControl(context_, list_), static_cast<ULONGLONG>(119 + c.selected));
    // The preset number, the list item and the current row agree on the chosen entry, and focus
    // goes to the name edit.
    EXPECT_EQ(PresetNo(), static_cast<ULONGLONG>(119 + c.selected));  // the list's value id
    EXPECT_EQ(GetFocus(), name_edit_->window);
    MSG posted = {};
    EXPECT_EQ(PeekMessageW(&posted, page_->window, 0x8004, 0x8004, PM_REMOVE) != 0, c.posted);
    if (c.posted) {
      EXPECT_EQ(posted.wParam, static_cast<WPARAM>(c.selected));
    }
    // Each case frees its snapshot before the next case takes one.
    PresetSnapshotFree(context_);
  }
}

// The dialog's answer to a duplicate name: the warning, the entry selected
// and applied, the name field focused.
TEST_F(MaintenanceTest, DuplicateNameMessageWarnsAndSelectsTheEntry) {
  // Message 0x8004 with row base_ + 1 shows box 10052, the refusal text for another entry's name,
  // and then selects and applies that entry.
  Select(0);
  SetFocus(page_->window);
  EXPECT_EQ(Hook(page_, nullptr, 0x8004, static_cast<WPARAM>(base_ + 1), 0), 1);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{Text(10052)});
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), base_ + 1);
  EXPECT_EQ(ItemGetUiByControl(context_, list_), static_cast<ULONGLONG>(119 + base_ + 1));
  EXPECT_EQ(PresetNo(), static_cast<ULONGLONG>(119 + base_ + 1));
  EXPECT_EQ(NameItem(), u"Travel");
  EXPECT_EQ(GetFocus(), name_edit_->window);
}

}  // namespace
