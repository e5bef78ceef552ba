// Sub-dialogs, nested sheets and the driver file dialogs opened on a context
// of the sample printer, played through with the stand-in's input script.
#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "dialogs/file_dialogs.h"
#include "draw/draw_services.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "modules/ucf_modules.h"
#include "settings/allowed_values.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "services/printer_data.h"
#include "store/settings_files.h"
#include "store/user_presets.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/gdi/engine.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"

namespace {

using zwin::test::Ui;

// Module events 34 and 35 as a module sees them.
struct EventLog {
  // The event and page id of each dialog-closing event, in the order they arrive.
  std::vector<std::pair<UINT, WORD>> events;
};
// Non-null only between SetUp and TearDown, so the hook records nothing outside a test.
EventLog* g_events = nullptr;
// The event hook that module row 0 had before the recorder replaced it.
UcfEventHook g_nextHook = nullptr;

// argument is read as an array of pointers whose first entry is the page record, and the page id
// is logged as 0 when that entry is null. Every event is then passed on to the row's original hook
// and its result returned, so the module behaves as before; without an original hook the result is
// 0.
int RecordDialogEvents(SettingsContext* context, UINT event, void* argument, void* privateData) {
  if (g_events && (event == kModuleEventDialogCancelled || event == kModuleEventDialogAccepted)) {
    auto* page = static_cast<PageRecord*>(static_cast<void**>(argument)[0]);
    g_events->events.push_back({event, page ? page->pageId : WORD{0}});
  }
  return g_nextHook ? g_nextHook(context, event, argument, privateData) : 0;
}

// SetUp reopens the printer with full access, makes a UI settings context and puts the recorder in
// place of module row 0's event hook. TearDown stops recording first, then restores the hook
// before destroying the context, so the context is destroyed with its row as it was created.
class DialogTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // An administrator's handle: the spool folder is printer data.
    ClosePrinter(printer_);
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, &all));
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    FixupDialogTables(context_);
    // The original hook must be saved before it is overwritten, or the chain in RecordDialogEvents
    // would be lost.
    UcfModule& row = context_->workArea->modules.rows[0];
    g_nextHook = row.eventHook;
    row.eventHook = &RecordDialogEvents;
    g_events = &log_;
  }
  void TearDown() override {
    g_events = nullptr;
    if (context_) {
      context_->workArea->modules.rows[0].eventHook = g_nextHook;
      SettingsContextDestroy(context_, CTX_DESTROY);
    }
    UiTest::TearDown();
  }
  // Loads a string resource from the context's resource library into a 512-character buffer. The
  // buffer is zeroed, so an id with no string yields an empty text.
  std::u16string Text(WORD id) {
    WCHAR text[512] = {};
    LoadStringW(ResourceDllGet(context_), id, text, 512);
    return text;
  }
  // The texts of the message boxes shown since the last call.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const auto& box : zwin::test::MessageBoxes()) texts.push_back(box.text);
    zwin::test::ClearMessageBoxes();
    return texts;
  }
  // A box matches when it contains the first 20 characters of the resource text; a shorter text is
  // matched whole. An empty text never matches, so a missing resource cannot pass.
  bool Saw(const std::vector<std::u16string>& boxes, WORD id) {
    const std::u16string text = Text(id);
    for (const auto& box : boxes)
      if (!text.empty() && box.find(text.substr(0, 20)) != std::u16string::npos) return true;
    return false;
  }
  // An item of the page that a control shows, with a value other than its own.
  ItemRecord* SomeItem(WORD pageId) {
    PageRecord* page = ContextFindPage(context_, pageId);
    for (WORD i = 0; page && i < page->controlCount; ++i) {
      // Before the first dialog binds the records a control names its item by number.
      ItemRecord* item = context_->workArea->tablesBound
                             ? page->controls[i].item
                             : ItemFind(context_, static_cast<WORD>(page->controls[i].itemNumber));
      if (item && ItemIsNumeric(item)) return item;
    }
    return nullptr;
  }
  // Reads a key from the section named after the printer in the user ini file, with an empty
  // default and a 300-character buffer.
  std::u16string IniText(const char16_t* key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(name_.c_str(), key, u"", value, 300, UserIniPath(context_));
    return value;
  }
  // CREATE_ALWAYS replaces any existing file. The opening is asserted, but the number of bytes
  // written is not checked.
  void WriteFile(const std::u16string& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << std::string(path.begin(), path.end());
    DWORD written = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  }
  // Returns "<missing>" when the file cannot be opened, so callers can tell a missing file from an
  // empty one. A single read takes up to 65536 bytes, and the string is cut to what was read.
  std::string ReadFile(const std::u16string& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(65536, '\0');
    DWORD read = 0;
    ::ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(f);
    bytes.resize(read);
    return bytes;
  }
  // Types the name into the file dialog's edit box and presses OK.
  static void TypeAndOk(Ui& ui, std::u16string name) {
    ui.Then([name](Ui&, HWND dialog) {
      SetDlgItemTextW(dialog, 1152, name.c_str());
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
  }
  // Runs the action once the loop's dialog takes input (its layout pass ran).
  struct WhenEnabled {
    Ui::Step action;
    void operator()(Ui& u, HWND dialog) const {
      if (!IsWindowEnabled(dialog) || !IsWindowVisible(dialog)) {
        u.Then(*this);
        return;
      }
      action(u, dialog);
    }
  };
  static void WhenReady(Ui& ui, Ui::Step action) { ui.Then(WhenEnabled{std::move(action)}); }
  static void Cancel(Ui& ui) {
    ui.Then([](Ui&, HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
  }

  // Made in SetUp and destroyed in TearDown; the fixture owns it.
  SettingsContext* context_ = nullptr;
  EventLog log_;
};

// Worked example: if the item holds 5, other is 0; if it holds 0, other is 1, so the write always
// changes the value. Cancel must restore the value and the current page and log one cancelled
// event for 1013. OK must keep the new value, log an accepted event and clear the page's window.
TEST_F(DialogTest, ModalDialogRollsBackOnCancelAndKeepsOnOk) {
  ItemRecord* item = SomeItem(1013);
  ASSERT_NE(item, nullptr);
  const ULONGLONG before = ItemValueRead(context_, item);
  const ULONGLONG other = before ? 0 : 1;
  const ULONG_PTR page = context_->currentPage;
  {
    Ui ui;
    WhenReady(ui, [&](Ui& u, HWND dialog) {
      ItemValueWrite(context_, item, other);
      u.Click(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_EQ(OpenDriverDialog(context_, kDriverDialogModal, 1013, nullptr), IDCANCEL);
  }
  EXPECT_EQ(ItemValueRead(context_, item), before);
  EXPECT_EQ(context_->currentPage, page);
  ASSERT_EQ(log_.events.size(), 1u);
  EXPECT_EQ(log_.events[0], (std::pair<UINT, WORD>{kModuleEventDialogCancelled, 1013}));
  {
    Ui ui;
    WhenReady(ui, [&](Ui& u, HWND dialog) {
      ItemValueWrite(context_, item, other);
      u.Click(GetDlgItem(dialog, IDOK));
    });
    ui.Then([](Ui&, HWND) {});  // OK looks for a pending conflict message first
    EXPECT_EQ(OpenDriverDialog(context_, kDriverDialogModal, 1013, nullptr), IDOK);
  }
  EXPECT_EQ(ItemValueRead(context_, item), other);
  ASSERT_EQ(log_.events.size(), 2u);
  EXPECT_EQ(log_.events[1], (std::pair<UINT, WORD>{kModuleEventDialogAccepted, 1013}));
  EXPECT_EQ(ContextFindPage(context_, 1013)->window, nullptr);
}

// The pages that are dialogs as well (and the fonts page) carry OK, Cancel
// and Help when opened on their own, over the page that opens them: Cancel
// and OK close them.
TEST_F(DialogTest, SheetPagesOpenedAsDialogsCarryTheirButtons) {
  // Every page is opened twice, once closed by Cancel and once by OK, each time with a fresh
  // script and owner.
  for (WORD id : {WORD{1009}, WORD{1010}, WORD{1011}, WORD{1015}, WORD{4023}}) {
    for (int press : {IDCANCEL, IDOK}) {
      Ui ui;
      // The opening page, as large as a sheet's page area (these templates
      // are child windows and show only inside it); the script's end takes
      // it down with the rest.
      HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                   nullptr, nullptr);
      ASSERT_NE(owner, nullptr);
      WhenReady(ui, [&](Ui& u, HWND dialog) {
        // All three buttons must be visible before the chosen one is clicked.
        for (int b : {IDOK, IDCANCEL, IDHELP}) EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, b))) << id << " " << b;
        u.Click(GetDlgItem(dialog, press));
      });
      if (press == IDOK) ui.Then([](Ui&, HWND) {});  // OK looks for a pending conflict message first
      EXPECT_EQ(OpenDriverDialog(context_, kDriverDialogModal, id, owner), press) << id;
      // No steps left shows the whole script was consumed, including OK's extra step.
      EXPECT_EQ(ui.StepsLeft(), 0u) << id;
    }
  }
}

// Page 1010 is a tab of the document sheet and a dialog too. While it runs
// as a modal dialog, its pictures' see-through pixels show the background
// colour, not the themed tab pane a tab shows.
TEST_F(DialogTest, PageRunningAsAModalDialogHasNoThemedPane) {
  // Themes are turned on so that a themed tab pane would show, if the page drew one.
  zwin::test::SetThemesActive(true);
  PageRecord* page = ContextFindPage(context_, 1010);
  ASSERT_NE(page, nullptr);
  ULONG shown = 0;
  Ui ui;
  HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  WhenReady(ui, [&](Ui& u, HWND dialog) {
    // While the page runs as a modal dialog, the page record's window is that dialog.
    ASSERT_EQ(page->window, dialog);
    HWND picture = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 108, 91, dialog, nullptr,
                                   nullptr, nullptr);
    ControlRecord control{};
    control.window = picture;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 108, 91);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // drawDcOverride sends the illustration's drawing into the memory bitmap so it can be read
    // back.
    context_->workArea->drawDcOverride = dc;
    RECT r{0, 0, 108, 91};
    EXPECT_EQ(DrvDrawIllustration(context_, page, &control, nullptr, &r, 6001, 0, 0), 1);
    context_->workArea->drawDcOverride = nullptr;
    SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    if (surface) {
      // Reads the sixth pixel of the first scan line, masked to its low 24 bits.
      shown = static_cast<const ULONG*>(surface->pvScan0)[5] & 0xFFFFFFu;  // see-through
      EngUnlockSurface(surface);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    u.Click(GetDlgItem(dialog, IDCANCEL));
  });
  EXPECT_EQ(OpenDriverDialog(context_, kDriverDialogModal, 1010, owner), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The expected value is built as R<<16 | G<<8 | B to match the pixel's layout. For example, a
  // face colour RGB(240,240,240) gives 0xF0F0F0.
  EXPECT_EQ(shown, static_cast<ULONG>(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face)));
  zwin::test::SetThemesActive(false);
}

// Closing the preset maintenance dialog while two presets bear one name
// keeps it open on the second of them and asks the list to select it
// (0x8004 with its row, seen by a recording module row).
WPARAM g_selectAsked = 0;
// Counts 0x8004 requests. Only the first one's wParam is kept in g_selectAsked.
int g_selectAsks = 0;
INT_PTR RecordSelectAsk(SettingsContext*, PageRecord*, ControlRecord* control, UINT message, WPARAM wParam, LPARAM,
                        void*) {
  // Only requests with no control are counted, that is, those sent to the page rather than to one
  // of its controls.
  if (!control && message == 0x8004 && g_selectAsks++ == 0) g_selectAsked = wParam;
  return 0;
}

// Presets 0 and 2 are both named Alpha. The context's module rows are swapped for a single
// recording row for this test and restored at its end.
TEST_F(DialogTest, MaintenanceWithTwoEqualNamesStaysOpen) {
  const WCHAR* ini = UserIniPath(context_);
  const char16_t* names[] = {u"Alpha", u"Beta", u"Alpha"};
  for (int i = 0; i < 3; ++i) {
    // Keys PresetList0 to PresetList2, each with a matching Name key holding its name.
    const std::u16string key = u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), (key + u"Name").c_str(), names[i], ini));
    ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), key.c_str(), u"C:\\none.qst", ini));
  }
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"Count", u"3", ini));
  const UcfModule row[1] = {{0, nullptr, nullptr, RecordSelectAsk, nullptr}};
  ASSERT_EQ(zelm::test::SetContextModuleRows(context_, row, 1), 1);
  g_selectAsks = 0;
  // The presets' files are missing: applying one shows why, answered OK.
  for (int i = 0; i < 8; ++i) zwin::test::QueueMessageBoxAnswer(IDOK);
  Ui ui;
  bool stayed = false;
  WhenReady(ui, [&](Ui& u, HWND dialog) {
    // The first Close must leave the dialog open. Renaming the third preset then lets the second
    // Close end it with result 8.
    PostMessageW(dialog, WM_COMMAND, 8, 0);  // Close
    u.Then([&](Ui& v, HWND still) {
      stayed = IsWindow(still) && IsWindowVisible(still) && GetDlgItem(still, 8) != nullptr;
      // Once the names differ the dialog closes.
      WritePrivateProfileStringW(name_.c_str(), u"PresetList2Name", u"Gamma", ini);
      v.Click(GetDlgItem(still, 8));
    });
  });
  EXPECT_EQ(OpenDriverDialog(context_, kDriverDialogModal, 1007, nullptr), 8);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  zwin::test::ClearMessageBoxes();
  EXPECT_TRUE(stayed);
  EXPECT_GE(g_selectAsks, 1);
  // 2 is the row of the second Alpha, the one the dialog asks the list to select.
  EXPECT_EQ(g_selectAsked, 2u);
  DWORD count = 0;
  // The module's own table is put back before TearDown writes the saved hook into row 0.
  const UcfModule* own = GetUcfModuleTable(&count);
  zelm::test::SetContextModuleRows(context_, own, count);
}

// An unknown page returns 0 and leaves the current page and the event log untouched. A null
// context returns -1.
TEST_F(DialogTest, UnknownPageAndMissingLibrary) {
  const ULONG_PTR page = context_->currentPage;
  EXPECT_EQ(OpenDriverDialog(context_, kDriverDialogModal, 999, nullptr), 0);
  EXPECT_EQ(context_->currentPage, page);
  EXPECT_TRUE(log_.events.empty());
  EXPECT_EQ(OpenDriverDialog(nullptr, kDriverDialogModal, 1013, nullptr), -1);
}

TEST_F(DialogTest, NestedSheetsShowTheirPages) {
  // The basic document pages.
  PageRecord* pages[kPageCount] = {};
  // The nested sheet's pages come back in this order: 1002, 1003, 1004, 1042, 1005.
  const int count = CollectNestedSheetPages(context_, kDriverDialogNestedSheet, pages, kPageCount);
  std::vector<WORD> ids;
  for (int i = 0; i < count; ++i) ids.push_back(pages[i]->pageId);
  EXPECT_EQ(ids, (std::vector<WORD>{1002, 1003, 1004, 1042, 1005}));
  {
    Ui ui;
    ui.Then([&](Ui& u, HWND sheet) {
      // The tab control is checked only when the sheet has one with id 0x3020.
      HWND tabs = GetDlgItem(sheet, 0x3020);
      if (tabs) {
        EXPECT_EQ(u.Rows(tabs).size(), 5u);
      }
      HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      // The sheet opens on the page that was asked for, 1004.
      EXPECT_EQ(current, ContextFindPage(context_, 1004)->window);
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    EXPECT_EQ(OpenDriverDialog(context_, kDriverDialogNestedSheet, 1004, nullptr), 0);
  }
  // The user-settings sheet leaves out a page the model's conditions hide.
  const int users = CollectNestedSheetPages(context_, 0x20, pages, kPageCount);
  int expected = 0;
  for (INT_PTR i = 0; i < context_->pages->count; ++i) {
    const PageRecord& page = context_->pages->rows[i];
    if ((page.flags & 0x20) && !(page.identifier && MdlIsKeywordHidden(context_, page.identifier))) ++expected;
  }
  EXPECT_EQ(users, expected);
  for (int i = 0; i < users; ++i) EXPECT_FALSE(MdlIsKeywordHidden(context_, pages[i]->identifier));
}

// Picks the last control that has a window, has state bits 0 and 1 clear and is not of kind 4.
// Help and context-menu requests on it must produce exactly two help calls, whose pairs are its
// control id and its first text id.
TEST_F(DialogTest, ControlHelpPairs) {
  Ui ui;
  ui.Then([&](Ui&, HWND dialog) {
    PageRecord* page = ContextFindPage(context_, 1013);
    ControlRecord* shown = nullptr;
    for (WORD i = 0; i < page->controlCount; ++i)
      if (page->controls[i].window && !(page->controls[i].state & 3) && page->controls[i].kind != 4)
        shown = &page->controls[i];
    ASSERT_NE(shown, nullptr);
    zwin::test::ClearHelpCalls();
    ShowControlHelp(dialog, shown->window, WM_HELP);
    ShowControlHelp(dialog, shown->window, WM_CONTEXTMENU);
    ShowControlHelp(dialog, dialog, WM_HELP);  // not a control: nothing
    const auto calls = zwin::test::HelpCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].command, HELP_WM_HELP);
    EXPECT_EQ(calls[1].command, HELP_CONTEXTMENU);
    EXPECT_EQ(calls[1].window, shown->window);
    EXPECT_EQ(calls[0].pairs, (std::vector<DWORD>{shown->controlId, shown->textIds[0]}));
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  OpenDriverDialog(context_, kDriverDialogModal, 1013, nullptr);
}

// ---------------------------------------------------------------------------
// File dialogs.

class FileDialogTest : public DialogTest {
 protected:
  // Each test starts with C:\files holding three preset files written by the driver itself, so the
  // dialogs can read them.
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\files", nullptr));
    // Settings files this printer can read.
    for (const char16_t* name : {u"C:\\files\\a.qst", u"C:\\files\\b.qst", u"C:\\files\\c.qst"})
      ASSERT_EQ(DrvSaveSettingsFile(printer_, name, kXferPreset, context_), 1);
  }
  INT_PTR Open(WORD page) { return OpenDriverDialog(context_, kDriverDialogModal, page, nullptr); }
  // Worked example: "C:\files\" is 9 characters, plus 260 - 13 = 247 x's, plus ".qst" 4, gives
  // 260.
  std::u16string LongName() { return u"C:\\files\\" + std::u16string(260 - 13, u'x') + u".qst"; }
};

// The script types three names and posts OK, answers the box with OK, then types two names, the
// second without its extension. The open must end with 1, exactly one box for 10049, and the
// accept flag set.
TEST_F(FileDialogTest, ImportingSeveralPresetFiles) {
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"Count", u"14", UserIniPath(context_)));
  Ui ui;
  ui.Then([](Ui&, HWND dialog) { SetDlgItemTextW(dialog, 1152, u"a.qst b.qst c.qst"); });
  ui.Then([](Ui&, HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); });
  ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
  TypeAndOk(ui, u"a.qst b");  // the second name without its extension
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"OpenFilePath", u"C:\\files", UserIniPath(context_)));
  EXPECT_EQ(Open(4001), 1);
  const auto boxes = Boxes();
  EXPECT_TRUE(Saw(boxes, 10049));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(context_->workArea->acceptFlag, 1u);
}

// A new name is saved, and the folder is stored as SaveFilePath. The file-name offset is 9, the
// length of "C:\files\", where "new.qst" begins in the stored path.
TEST_F(FileDialogTest, OpenSaveOkSavesANewNameAndChecksAgainAfterARefusal) {
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"SaveFilePath", u"C:\\files", UserIniPath(context_)));
  {
    Ui ui;
    TypeAndOk(ui, u"new.qst");
    EXPECT_EQ(Open(4002), 1);
  }
  EXPECT_NE(ReadFile(u"C:\\files\\new.qst"), "<missing>");
  EXPECT_EQ(IniText(u"SaveFilePath"), u"C:\\files");
  EXPECT_EQ(std::u16string(GetLastFileDialogPath(context_)), u"C:\\files\\new.qst");
  EXPECT_EQ(GetLastFileNameOffset(context_), 9u);
  // An existing name asks before overwriting; refused, the next OK asks again.
  const std::string before = ReadFile(u"C:\\files\\a.qst");
  {
    Ui ui;
    TypeAndOk(ui, u"a.qst");
    // The overwrite question is refused. The second OK must ask again and is answered OK, so two
    // boxes are seen in all.
    ui.Then([](Ui& u, HWND) { u.Answer(IDCANCEL); });
    ui.Then([](Ui&, HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); });
    ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
    EXPECT_EQ(Open(4002), 1);
  }
  const auto boxes = Boxes();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(Saw(boxes, 10026));
}

TEST_F(FileDialogTest, BitmapChecksAndTheDefaultExtension) {
  // Only the BMP header matters here: "BM", and at offset 14 the DIB header size, 12 for the core
  // header and 40 for the info header.
  std::string bitmap(64, '\0');
  bitmap[0] = 'B';
  bitmap[1] = 'M';
  bitmap[14] = 12;
  WriteFile(u"C:\\files\\core.bmp", bitmap);
  bitmap[14] = 40;
  WriteFile(u"C:\\files\\good.bmp", bitmap);
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"RefFilePath", u"C:\\files", UserIniPath(context_)));
  Ui ui;
  // core.bmp is refused with box 10043, answered OK. "good" then gets the default extension, and
  // the resulting path is stored in control 2341.
  TypeAndOk(ui, u"core.bmp");
  ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
  TypeAndOk(ui, u"good");
  EXPECT_EQ(Open(4003), 1);
  EXPECT_TRUE(Saw(Boxes(), 10043));
  WCHAR stored[300] = {};
  ItemGetStringByControlId(context_, 2341, stored, 300);
  EXPECT_EQ(std::u16string(stored), u"C:\\files\\good.bmp");
}

TEST_F(FileDialogTest, PathsOfTheLimitAreRefusedOnEveryBranch) {
  ASSERT_EQ(LongName().size(), 260u);
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"Count", u"1", UserIniPath(context_)));
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"OpenFilePath", u"C:\\files", UserIniPath(context_)));
  // A 250-character name relative to the dialog's folder, used for the multi-file and save cases.
  const std::u16string relative = std::u16string(250, u'y');
  struct Case {
    WORD page;
    std::u16string name;
  } cases[] = {
      {4001, LongName()},                 // one file
      {4001, u"a.qst " + relative},       // several files
      {4002, LongName()},                 // OK as the save button
      {4003, LongName()},                 // bitmap
      {4009, relative},                   // save
      {4008, LongName()},                 // overlay file
  };
  // For each case the over-long name is typed, the box is answered OK and the dialog is cancelled.
  // The open must return 0 after box 10024 or 10043.
  for (const Case& c : cases) {
    Ui ui;
    TypeAndOk(ui, c.name);
    ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
    Cancel(ui);
    EXPECT_EQ(Open(c.page), 0) << c.page;
    const auto boxes = Boxes();
    EXPECT_TRUE(Saw(boxes, 10024) || Saw(boxes, 10043)) << c.page;
  }
}

TEST_F(FileDialogTest, SpoolFolderIsStoredThoughCancelled) {
  WCHAR windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::u16string temp = std::u16string(windows) + u"\\temp";
  // The results are not checked, so folders that already exist do not matter.
  CreateDirectoryW(windows, nullptr);
  CreateDirectoryW(temp.c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\spool", nullptr));
  // Reads SpoolDirectory from the printer's data. The zeroed buffer gives an empty text when no
  // value is stored.
  const auto stored = [&]() {
    WCHAR value[300] = {};
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer_, const_cast<WCHAR*>(u"SpoolDirectory"), &type, reinterpret_cast<BYTE*>(value),
                    sizeof value, &needed);
    return std::u16string(value);
  };
  {
    Ui ui;
    // The first OK opens the typed folder. The second, with an empty name, chooses it.
    TypeAndOk(ui, u"C:\\spool");  // opens the folder
    TypeAndOk(ui, u"");           // chooses it
    EXPECT_EQ(Open(4015), 0);
  }
  WCHAR machine[300] = {};
  DriverKeyRead(u"SpoolDirectory", machine, sizeof machine);
  // The driver's machine key stays empty, while the printer data holds the folder even though the
  // dialog returned 0.
  EXPECT_EQ(std::u16string(machine), u"");
  EXPECT_EQ(stored(), u"C:\\spool");
  EXPECT_EQ(context_->workArea->acceptFlag, 0u);
  {
    Ui ui;
    // Command 2887 is followed by an empty OK, which must leave SpoolDirectory empty.
    ui.Then([](Ui&, HWND dialog) { PostMessageW(dialog, WM_COMMAND, 2887, 0); });
    TypeAndOk(ui, u"");
    EXPECT_EQ(Open(4015), 0);
  }
  EXPECT_EQ(stored(), u"");
}

TEST_F(FileDialogTest, UserListFilesOutsideTheDataFoldersAreLeftAlone) {
  const std::string outside = "[x]\r\nk=1\r\n";
  WriteFile(u"C:\\files\\outside.qst", outside);
  const WCHAR* ini = UserIniPath(context_);
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"Count", u"2", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"PresetList0", u"C:\\files\\outside.qst", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"PresetList1", u"C:\\files\\missing.qst", ini));
  // A listed file outside the data folders is not a user list file. Its bytes stay unchanged, the
  // missing one is not created, and a null path also gives 0.
  EXPECT_EQ(IsUserListFile(context_, u"C:\\files\\outside.qst"), 0);
  EXPECT_EQ(ReadFile(u"C:\\files\\outside.qst"), outside);
  EXPECT_EQ(ReadFile(u"C:\\files\\missing.qst"), "<missing>");
  EXPECT_EQ(IsUserListFile(context_, nullptr), 0);
}

}  // namespace
