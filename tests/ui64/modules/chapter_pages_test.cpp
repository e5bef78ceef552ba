// The covers-and-chapters pages on the sample printer: the typed page list
// added through the chapter dialog's Add button, the chapter lists' rows,
// the tray combos' default marks and the warning of the chapter switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/chapter_hooks.h"
#include "modules/chapter_page_list.h"
#include "modules/chapter_pages.h"
#include "modules/chapter_table.h"
#include "modules/option_table.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zelm/library_kind.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/user.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

// Builds a UI context with the window hooks registered. Show binds a page, gives it a popup window
// and resets the chapter table; Place adds child windows for named controls. shown_ lets TearDown
// detach every control window and destroy each page window it made.
class ChapterPages : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Registration fills g_ucfWindowHooks, which RegisteredForRowFour reads. TearDown unregisters
    // by passing null.
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
  }
  // An empty table of eight after the binding loaded the chapter settings.
  void EmptyTable() {
    // Same reset as the chapter dialog fixture: capacity eight, no chapters, tray max three.
    MemFree(context_->workArea->chapterList);
    context_->workArea->chapterList = nullptr;
    ItemSet(context_, kItemChapterMax, 8);
    ItemSet(context_, kItemChapterNum, 0);
    ItemSet(context_, kItemChapterKind, 0);
    ItemSet(context_, kItemChapterTrayMax, 3);
    ItemSet(context_, kItemChapterPrint, 0);
  }
  void TearDown() override {
    for (PageRecord* page : shown_) {
      // Control pointers are cleared first because the child windows die with the page window
      // destroyed next.
      for (WORD i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
      if (page->window) DestroyWindow(page->window);
      page->window = nullptr;
    }
    if (context_) SettingsContextDestroy(context_, 1);
    UcfRegisterWindowHooks(nullptr);
    UiTest::TearDown();
  }
  // The page bound and shown in a window of its own.
  PageRecord* Show(WORD pageId) {
    PageRecord* page = PageFind(context_, pageId);
    if (!page) return nullptr;
    // The reset at the end follows binding and window creation, so the binding's loaded table
    // never reaches a test.
    BindDialogTables(context_, page);
    page->window = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                   nullptr, nullptr);
    shown_.push_back(page);
    EmptyTable();
    return page;
  }
  // A window of the class for the page's control.
  ControlRecord* Place(PageRecord* page, WORD id, const char16_t* windowClass, DWORD style = 0) {
    ControlRecord* control = PageFindControl(page, id);
    if (!control) return nullptr;
    // The control id doubles as the child's menu id, so GetDlgItem and the WM_COMMAND ids the hook
    // checks both find it.
    control->window = CreateWindowExW(0, windowClass, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 120,
                                      page->window, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr,
                                      nullptr);
    return control;
  }
  INT_PTR Hook(PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    // Calls ChapterControlHook directly, without going through the registered table.
    return ChapterControlHook(context_, page, control, message, wParam, lParam, nullptr);
  }
  std::vector<SHORT> Pages() {
    std::vector<SHORT> pages;
    for (int i = 0;; ++i) {
      const ChapterEntry* entry = ChapterEntryAt(context_, i);
      if (!entry || !entry->startPage) break;
      pages.push_back(entry->startPage);
    }
    return pages;
  }
  std::u16string Text(WORD id) {
    // The resource string is loaded into a buffer of kWorkTextChars characters, with FALSE as the
    // loader's flag.
    WCHAR text[kWorkTextChars] = {};
    DrvLoadString(context_, id, text, kWorkTextChars, FALSE);
    return text;
  }
  // The combo's rows carrying the mark.
  std::vector<int> MarkedRows(ControlRecord* combo, WORD mark) {
    std::vector<int> rows;
    // A row counts as marked when it ends in three spaces plus the mark's text and is longer than
    // that suffix, so a row holding only the suffix is not counted.
    const std::u16string suffix = u"   " + Text(mark);
    const std::vector<std::u16string> texts = Ui::Rows(combo->window);
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i].size() > suffix.size() && texts[i].ends_with(suffix)) rows.push_back(static_cast<int>(i));
    return rows;
  }
  LONG RowRaw(ControlRecord* combo, int row) {
    // A row's item data is the UI option value; converting it through the combo's item gives the
    // raw value that settings store.
    const LRESULT option = SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    return static_cast<LONG>(ItemUiToRaw(context_, combo->item, static_cast<ULONGLONG>(option)));
  }

  SettingsContext* context_ = nullptr;
  std::vector<PageRecord*> shown_;
};

// After ZelmuiRegisterWindowHooks, slot 4 of the row-control table holds ChapterControlHook.
TEST_F(ChapterPages, RegisteredForRowFour) { EXPECT_EQ(g_ucfWindowHooks.rowControl[4], &ChapterControlHook); }

TEST_F(ChapterPages, AddTypesPagesOrRefuses) {
  Ui ui;  // first: it takes the windows down when it goes
  PageRecord* page = Show(kChapterDialogPage);
  ASSERT_NE(page, nullptr);
  ControlRecord* edit = Place(page, kChapterPageEdit, u"EDIT");
  ControlRecord* list = Place(page, kChapterListControl, u"LISTBOX");
  ASSERT_TRUE(edit && list);
  // Every case starts from chapters at pages 2 and 4 and types into the page edit before Add
  // (action 300).
  const int start[] = {2, 4, 0};
  ASSERT_EQ(ChapterMergePagesQuiet(context_, start, nullptr, nullptr), 0);
  struct Case {
    const char16_t* text;
    bool refused;  // a warning shown
    bool toEdit;   // the focus moved to the edit
    std::vector<SHORT> pages;
  } cases[] = {
      {u"3,5-7,10", false, false, {2, 3, 4, 5, 6, 7, 10}},
      {u"3,,4", true, true, {2, 4}},
      {u"3a", true, true, {2, 4}},
      {u"1-9", true, true, {2, 4}},               // more than the table's eight
      {u"3,5,6,7,8,9,10", true, false, {2, 4}},  // fits the list, not the table
      {u"", false, false, {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // Clearing and merging again means no case sees the pages a previous case added.
    ASSERT_EQ(ChapterClearAll(context_), 0);
    ASSERT_EQ(ChapterMergePagesQuiet(context_, start, nullptr, nullptr), 0);
    SetWindowTextW(edit->window, c.text);
    // Focus is put elsewhere first, so the focus check only passes when the action itself moved
    // focus to the edit.
    SetFocus(page->window);
    // A box answer is queued only for refusals. StepsLeft then proves a warning appeared exactly
    // when expected.
    if (c.refused) ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
    EXPECT_EQ(ChapterActionHookFor(ZELM_LIBRARY_UI, context_, 300, nullptr), 1);
    EXPECT_EQ(ui.StepsLeft(), 0u);
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_EQ(GetFocus() == edit->window, c.toEdit);
  }
}

TEST_F(ChapterPages, ListsOpenWithinTheArray) {
  PageRecord* page = Show(kChapterDialogPage);
  ASSERT_NE(page, nullptr);
  ControlRecord* list = Place(page, kChapterListControl, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  ControlRecord* edit = Place(page, kChapterPageEdit, u"EDIT");
  ASSERT_TRUE(list && edit);
  // The array is made while the capacity is eight. Raising the capacity to 600 afterwards tests
  // that the list follows the array, not the item.
  ASSERT_NE(ChapterArrayEnsure(context_), nullptr);
  // The capacity grew after the array was made: rows stay within the array.
  ItemSet(context_, kItemChapterMax, 600);
  // Initialising fills eight rows, the array's size rather than 600, and selects row 0.
  EXPECT_EQ(Hook(page, list, WM_INITDIALOG), 1);
  EXPECT_EQ(SendMessageW(list->window, LB_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(SendMessageW(list->window, LB_GETCURSEL, 0, 0), 0);
  // Drawing a row past the array paints its number only.
  HDC dc = GetDC(list->window);
  // Rows 0 and 7 lie inside the array; 8 and 599 lie past it. Each draw must still return 1.
  for (UINT row : {0u, 7u, 8u, 599u}) {
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.CtlID = kChapterListControl;
    draw.itemID = row;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = row == 0 ? ODS_SELECTED | ODS_FOCUS : 0;
    draw.hwndItem = list->window;
    draw.hDC = dc;
    draw.rcItem = RECT{0, 0, 200, 16};
    EXPECT_EQ(Hook(page, list, WM_DRAWITEM, kChapterListControl, reinterpret_cast<LPARAM>(&draw)), 1);
  }
  ReleaseDC(list->window, dc);
  // The page list opens empty whatever the item held.
  ASSERT_NE(edit->item, nullptr);
  // The item holds "4,5" before initialising, yet reads empty afterwards.
  ItemSetString(context_, edit->item, u"4,5");
  Hook(page, edit, WM_INITDIALOG);
  // The buffer starts with 'x', so an empty result shows the read really wrote an empty string.
  WCHAR text[16] = {u'x'};
  ItemGetString(context_, edit->item, text, 16);
  EXPECT_EQ(std::u16string(text), u"");
}

TEST_F(ChapterPages, CoverTrayMarkedWhenTheDeviceReportedIt) {
  // Item 10276 holds the raw value of row 1. Only bit patterns with bit 0 set (1 and 0x41) put
  // string 916 on that row; 0 and 2 put it nowhere.
  PageRecord* page = Show(1030);
  ASSERT_NE(page, nullptr);
  ControlRecord* combo = Place(page, 2440, u"COMBOBOX", CBS_DROPDOWNLIST);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->item, nullptr);
  ASSERT_EQ(Hook(page, combo, WM_INITDIALOG), 1);
  ASSERT_GE(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 2);
  ItemSet(context_, 10276, static_cast<ULONGLONG>(RowRaw(combo, 1)));
  for (DWORD bits : {0u, 1u, 2u, 0x41u}) {
    SCOPED_TRACE(bits);
    DmSetBidiFunc(context_, bits);
    // Initialising again rebuilds the rows under the newly set bits.
    Hook(page, combo, WM_INITDIALOG);
    EXPECT_EQ(MarkedRows(combo, 916), (bits & 1 ? std::vector<int>{1} : std::vector<int>{}));
  }
}

TEST_F(ChapterPages, ChapterTrayMarks) {
  PageRecord* page = Show(kChapterDialogPage);
  ASSERT_NE(page, nullptr);
  ControlRecord* combo = Place(page, 2771, u"COMBOBOX", CBS_DROPDOWNLIST);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->item, nullptr);
  ASSERT_EQ(Hook(page, combo, WM_INITDIALOG), 1);
  ASSERT_GE(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 3);
  // The items from 10285 to 10287 are zeroed so no separator bit marks anything during the cases.
  for (WORD item = 10285; item <= 10287; ++item) ItemSet(context_, item, 0);
  // Items 10278, 10279 and 10280 take the raw values of rows 0, 1 and 2.
  for (int n = 0; n < 3; ++n) ItemSet(context_, static_cast<WORD>(10278 + n), static_cast<ULONGLONG>(RowRaw(combo, n)));
  struct Case {
    DWORD bits;
    DWORD trayMax;
    std::vector<int> marked[3];  // rows with 912, 913, 914
  } cases[] = {
      {4 | 8 | 16, 3, {{0}, {1}, {2}}},
      {4 | 16, 3, {{0}, {}, {2}}},
      {4 | 8 | 16, 1, {{0}, {}, {}}},
      {0, 3, {{}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    DmSetBidiFunc(context_, c.bits);
    ItemSet(context_, kItemChapterTrayMax, c.trayMax);
    Hook(page, combo, WM_INITDIALOG);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(MarkedRows(combo, static_cast<WORD>(912 + n)), c.marked[n]) << n;
  }
  // A separator bit marks its tray's slot without any report.
  DmSetBidiFunc(context_, 0);
  const LRESULT option = SendMessageW(combo->window, CB_GETITEMDATA, 2, 0);
  // Row 2's option is passed to TraySlotFind and reduced modulo 32, giving one bit in item 10286.
  // That bit alone puts 913 on row 2.
  ItemSet(context_, 10286, 1ull << (TraySlotFind(static_cast<LONG>(option)) % 32));
  Hook(page, combo, WM_INITDIALOG);
  EXPECT_EQ(MarkedRows(combo, 913), std::vector<int>{2});
}

TEST_F(ChapterPages, ChapterSwitchWarnsOfTheDefaultTray) {
  Ui ui;
  // On page 1042, checkbox 2726 sits over one chapter at page 3, with kItemChapterTray set to 2.
  // Item 13 takes each case's source value.
  PageRecord* page = Show(1042);
  ASSERT_NE(page, nullptr);
  ControlRecord* box = Place(page, 2726, u"BUTTON", BS_AUTOCHECKBOX);
  ASSERT_NE(box, nullptr);
  const int pages[] = {3, 0};
  ItemSet(context_, kItemChapterTray, 2);
  ASSERT_EQ(ChapterMergePagesQuiet(context_, pages, nullptr, nullptr), 0);
  ItemSet(context_, 69, 0);
  struct Case {
    LONG source;
    UINT check;
    bool warned;
  } cases[] = {{2, BST_CHECKED, true}, {1, BST_CHECKED, false}, {2, BST_UNCHECKED, false}, {7, BST_CHECKED, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ItemSet(context_, 13, static_cast<ULONGLONG>(c.source));
    SendMessageW(box->window, BM_SETCHECK, c.check, 0);
    if (c.warned) ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
    // wParam packs the control id in the low word and BN_CLICKED in the high word. A return of 0
    // leaves the click to the engine in every case.
    EXPECT_EQ(Hook(page, box, WM_COMMAND, static_cast<WPARAM>(2726 | BN_CLICKED << 16)), 0);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  // A count beyond the array walks no further than the array.
  ItemSet(context_, kItemChapterNum, 5000);
  ItemSet(context_, 13, 1);
  SendMessageW(box->window, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Hook(page, box, WM_COMMAND, static_cast<WPARAM>(2726 | BN_CLICKED << 16)), 0);
}

TEST_F(ChapterPages, OtherPagesPass) {
  // Page 1021, and a null page, both get 0 from WM_INITDIALOG, which leaves them to the engine.
  PageRecord* page = Show(1021);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Hook(page, nullptr, WM_INITDIALOG), 0);
  EXPECT_EQ(Hook(nullptr, nullptr, WM_INITDIALOG), 0);
}

}  // namespace
