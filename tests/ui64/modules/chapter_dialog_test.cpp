// The chapter dialog's delete and clear buttons (actions 301 and 302): an
// OK/Cancel box over the dialog, then the selected row or the whole table.
#include <gtest/gtest.h>

#include "engine/engine_services.h"
#include "modules/chapter_hooks.h"
#include "modules/chapter_table.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zelm/library_kind.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

// Binds the chapter dialog page to a popup owner window and a child list box. Leaves the chapter
// table at pages 2, 4 and 6, with three list rows to match. Actions 301 and 302 therefore have a
// real owner for their OK/Cancel box and a real selection to read.
class ChapterDialog : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    // Scans every page row and keeps the last one whose pageId matches. If none matches, page_
    // stays null and the assert below ends the test.
    for (INT_PTR p = 0; p < context_->pages->count; ++p)
      if (context_->pages->rows[p].pageId == kChapterDialogPage) page_ = &context_->pages->rows[p];
    ASSERT_NE(page_, nullptr);
    // Binding comes before the table reset further down, so the values set afterwards are the ones
    // the actions see, not what the binding loaded.
    BindDialogTables(context_, page_);
    owner_ = CreateWindowExW(0, u"STATIC", u"chapters", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    list_ = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, owner_, nullptr, nullptr,
                            nullptr);
    // Both records point at the test's windows. TearDown clears these pointers before destroying
    // the owner, which also takes the child list down.
    page_->window = owner_;
    control_ = PageFindControl(page_, kChapterListControl);
    ASSERT_NE(control_, nullptr);
    control_->window = list_;
    // Drops whatever chapter list existed. The items then set capacity eight, no chapters, kind 0,
    // tray max three and print 0.
    MemFree(context_->workArea->chapterList);
    context_->workArea->chapterList = nullptr;
    ItemSet(context_, kItemChapterMax, 8);
    ItemSet(context_, kItemChapterNum, 0);
    ItemSet(context_, kItemChapterKind, 0);
    ItemSet(context_, kItemChapterTrayMax, 3);
    ItemSet(context_, kItemChapterPrint, 0);
    // The zero ends the list, so three chapters start at pages 2, 4 and 6. A return of 0 is
    // required before any test runs.
    const int pages[] = {2, 4, 6, 0};
    ASSERT_EQ(ChapterMergePagesQuiet(context_, pages, nullptr, nullptr), 0);
    // One list row per chapter, so selecting row 1 refers to the chapter at page 4.
    for (int i = 0; i < 3; ++i) SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  }
  void TearDown() override {
    if (control_) control_->window = nullptr;
    if (page_) page_->window = nullptr;
    if (owner_) DestroyWindow(owner_);
    if (context_) SettingsContextDestroy(context_, 1);
    UiTest::TearDown();
  }
  // Walks entries from index 0 and stops at the first null entry or zero start page, so an empty
  // table gives an empty vector.
  std::vector<SHORT> Pages() {
    std::vector<SHORT> pages;
    for (int i = 0;; ++i) {
      const ChapterEntry* entry = ChapterEntryAt(context_, i);
      if (!entry || !entry->startPage) break;
      pages.push_back(entry->startPage);
    }
    return pages;
  }
  // Routes an action number through the UI library's chapter action hook with no extra argument.
  // Both tests expect 1 from every call.
  int Action(WORD action) { return ChapterActionHookFor(ZELM_LIBRARY_UI, context_, action, nullptr); }

  SettingsContext* context_ = nullptr;
  PageRecord* page_ = nullptr;
  ControlRecord* control_ = nullptr;
  HWND owner_ = nullptr;
  HWND list_ = nullptr;
};

// With row 1 selected, Cancel leaves {2, 4, 6}. OK removes the second chapter, leaving {2, 6}, and
// the selection stays at index 1, now page 6.
TEST_F(ChapterDialog, DeleteAsksFirst) {
  Ui ui;
  SendMessageW(list_, LB_SETCURSEL, 1, 0);
  ui.Then([](Ui& u, HWND) { u.Answer(IDCANCEL); });
  EXPECT_EQ(Action(301), 1);
  EXPECT_EQ(Pages(), (std::vector<SHORT>{2, 4, 6}));
  ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
  EXPECT_EQ(Action(301), 1);
  EXPECT_EQ(Pages(), (std::vector<SHORT>{2, 6}));
  EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), 1);
  // Zero steps left proves each queued answer was consumed, so each action showed its box.
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

// Cancel keeps all three chapters. OK empties the table, and chapterCountKept then reads 3, the
// count before the clear.
TEST_F(ChapterDialog, ClearAsksFirst) {
  Ui ui;
  ui.Then([](Ui& u, HWND) { u.Answer(IDCANCEL); });
  EXPECT_EQ(Action(302), 1);
  EXPECT_EQ(Pages().size(), 3u);
  ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
  EXPECT_EQ(Action(302), 1);
  EXPECT_TRUE(Pages().empty());
  EXPECT_EQ(context_->workArea->chapterCountKept, 3);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

}  // namespace
