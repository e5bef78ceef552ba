// The covers-and-chapters module's hooks in each library.
#include <gtest/gtest.h>

#include "common/modules/chapter_fixture.h"
#include "model/model_lookup.h"
#include "modules/chapter_hooks.h"
#include "settings/device_events.h"
#include "settings/module_events.h"
#include "settings/private_fields.h"
#include "store/item_store.h"
#include "store/settings_files.h"
#include "store/user_stamps_sizes.h"
#include "zelm/library_kind.h"

namespace items_test {
namespace {

// The three library kinds the hook tests loop over.
constexpr int kLibraries[] = {ZELM_LIBRARY_UI, ZELM_LIBRARY_GRAPHICS, ZELM_LIBRARY_EXCLUSION};

class ChapterHooks : public ChapterTest {
 protected:
  void TearDown() override {
    // Sends event 2 through the interface library with the history the test built up, before the
    // base teardown frees the list.
    ChapterEventHookFor(ZELM_LIBRARY_UI, ctx(), 2, nullptr, &history_);
    ChapterTest::TearDown();
  }
  int Event(int library, UINT event, void* argument) {
    return ChapterEventHookFor(library, ctx(), event, argument, &history_);
  }
  // Each Event passes this address, so history set by one event is still there for later events in
  // the same test.
  ChapterHistory* history_ = nullptr;
};

TEST_F(ChapterHooks, ItemEventsKeepOutAllButTheChapterItems) {
  for (int library : kLibraries) {
    for (UINT event : {4u, 5u}) {
      // For item 995's row the hook returns 1 and sets the answer to 1; for item 996 it returns 0
      // and leaves the preset answer 7 as it was.
      ChapterItemEventArgs args{2, items_.row(995), 7};
      EXPECT_EQ(Event(library, event, &args), 1);
      EXPECT_EQ(args.answer, 1u);
      args = {2, items_.row(996), 7};
      EXPECT_EQ(Event(library, event, &args), 0);
      EXPECT_EQ(args.answer, 7u);
    }
  }
}

TEST_F(ChapterHooks, DeviceTrayEvents) {
  // Scans the bidi tray-source map up to a row whose value and code are both zero, and takes the
  // value for code 3, or 0 if there is none.
  const LONG tray3 = []() -> LONG {
    for (const DeviceCodeMapRow* row = GetBidiTraySourceMap(); row->value || row->code; ++row) {
      if (row->code == 3) return static_cast<LONG>(row->value);
    }
    return 0;
  }();
  for (int library : kLibraries) {
    DeviceTrayEventArgs ask{0x80, 0, 9};
    EXPECT_EQ(Event(library, 8, &ask), 1);
    EXPECT_EQ(ask.answer, 1u);
    ask = {0x20, 2, 9};
    EXPECT_EQ(Event(library, 8, &ask), 1);
    EXPECT_EQ(ask.answer, 0u);
    ask = {0xE0, 4, 9};
    Event(library, 8, &ask);
    EXPECT_EQ(ask.answer, 0u);

    // The three items are zeroed first, so the writes made by events 9 and 10 can be seen.
    for (WORD item : {10278, 10279, 10280}) ItemSet(ctx(), item, 0);
    DWORD bits = 0x100;
    DeviceTrayDefaultEventArgs report{0x60, 11, &bits};
    EXPECT_EQ(Event(library, 9, &report), 1);
    EXPECT_EQ(ItemGet(ctx(), 10278, nullptr), 11u);
    EXPECT_EQ(ItemGet(ctx(), 10279, nullptr), 0u);
    // The bits gain 0x4 (0x100 becomes 0x104), and item 10278 takes the reported 11.
    EXPECT_EQ(bits, 0x104u);

    EXPECT_EQ(Event(library, 10, nullptr), 1);
    // Event 10 writes the code-3 tray value into 10279 and 10280 in every library except graphics,
    // which leaves them at 0.
    const ULONGLONG expected = library == ZELM_LIBRARY_GRAPHICS ? 0 : static_cast<ULONGLONG>(tray3);
    EXPECT_EQ(ItemGet(ctx(), 10280, nullptr), expected) << library;
    EXPECT_EQ(ItemGet(ctx(), 10279, nullptr), expected) << library;
  }
}

TEST_F(ChapterHooks, AreaLoadAndSaveEventsByAreaAndMode) {
  Fill({{3, 0, 1, 0}});
  for (int library : kLibraries) {
    StoreWalkEventArgs other{2, 2};
    // Args {2, 2} and {3, 1} write nothing in any library; only {3, 2} through the interface
    // library saves the page.
    EXPECT_EQ(Event(library, 23, &other), 0);
    other = {3, 1};
    EXPECT_EQ(Event(library, 23, &other), 0);
    EXPECT_EQ(IniText(u"P1", u"wdmChapterPage1"), u"<none>");
  }
  StoreWalkEventArgs save{3, 2};
  EXPECT_EQ(Event(ZELM_LIBRARY_UI, 23, &save), 0);
  EXPECT_EQ(IniText(u"P1", u"wdmChapterPage1"), u"3");
  Fill({});
  // Memory is emptied with the count kept at 1, so the page 3 that comes back can only come from
  // the file event 18 read.
  ItemSet(ctx(), kItemChapterNum, 1);
  StoreWalkEventArgs load{3, 2};
  EXPECT_EQ(Event(ZELM_LIBRARY_EXCLUSION, 18, &load), 0);
  EXPECT_EQ(Pages(), (std::vector<SHORT>{3}));
}

TEST_F(ChapterHooks, SectionEventByFlags) {
  const char16_t* file = u"C:\\set.zst";
  // wdmChapterNum is in the preset group.
  ASSERT_NE(items_.row(kItemChapterNum)->state & 4, 0u);
  struct Case {
    ULONGLONG flags;
    bool saves;
    bool loads;
  };
  // Flags 1, 5 and 9 load and 2 and 6 save; 10, 3 and 0x22 do neither. The file holds 8 and memory
  // holds 3, so a load shows 8 in memory and a save shows 3 in the file.
  const Case cases[] = {{1, false, true}, {2, true, false}, {5, false, true}, {6, true, false},
                        {9, false, true}, {10, false, false}, {3, false, false}, {0x22, false, false}};
  for (const Case& k : cases) {
    IniWriteString(u"P1", nullptr, nullptr, file);
    IniWriteString(u"P1", u"wdmChapterPage1", u"8", file);
    IniWriteString(GetLanguageSection(ctx()), u"wdmChapterPage1", u"8", file);
    Fill({{3, 0, 1, 0}});
    SectionDoneEventArgs args{k.flags, file};
    EXPECT_EQ(Event(ZELM_LIBRARY_UI, 24, &args), 0);
    EXPECT_EQ(Pages(), (std::vector<SHORT>{SHORT(k.loads ? 8 : 3)})) << k.flags;
    EXPECT_EQ(IniText(u"P1", u"wdmChapterPage1", file), k.saves ? u"3" : u"8") << k.flags;
  }
}

TEST_F(ChapterHooks, LoadOnceAndRecheck) {
  ChapterLoadEventArgs args{0};
  items_.work()->chapterListLoaded = 1;
  // With the loaded flag already set, event 12 answers 1 at once.
  EXPECT_EQ(Event(ZELM_LIBRARY_UI, 12, &args), 1);
  EXPECT_EQ(args.answer, 1u);
  // The first load marks itself before it loads.
  items_.work()->chapterListLoaded = 0;
  args = {0};
  EXPECT_EQ(Event(ZELM_LIBRARY_UI, 12, &args), 1);
  EXPECT_EQ(items_.work()->chapterListLoaded, 1u);
  // Event 11 keeps the new-entry items.
  Fill({{3, 0, 1, 2}, {5, 3, 2, 1, u"5-6"}});
  // These item values match neither entry, which shows event 11 leaves both the items and the
  // pages unchanged.
  ItemSet(ctx(), kItemChapterKind, 1);
  ItemSet(ctx(), kItemChapterTray, 4);
  ItemSet(ctx(), kItemChapterPrint, 0);
  for (int library : kLibraries) {
    EXPECT_EQ(Event(library, 11, nullptr), 1);
    EXPECT_EQ(ItemGet(ctx(), kItemChapterKind, nullptr), 1u);
    EXPECT_EQ(ItemGet(ctx(), kItemChapterTray, nullptr), 4u);
    EXPECT_EQ(ItemGet(ctx(), kItemChapterPrint, nullptr), 0u);
    EXPECT_EQ(Pages(), (std::vector<SHORT>{3, 5}));
  }
  // Event 13 loads only with chapters on (already loaded here).
  EXPECT_EQ(Event(ZELM_LIBRARY_UI, 13, nullptr), 1);
}

TEST_F(ChapterHooks, DialogButtons) {
  PageRecord* dialog = PageFind(ctx(), kChapterDialogPage);
  PageRecord* other = PageFind(ctx(), 1017);
  ASSERT_NE(dialog, nullptr);
  Fill({{2, 0, 3, 0}, {4, 0, 1, 0}});
  ItemSet(ctx(), kItemChapterTrayNum, 0);
  // Event 25 takes three pointers: the page, a null, and the button id; OK on the chapter dialog
  // with these two entries sets the tray-count item to 2.
  void* ok[3] = {dialog, nullptr, reinterpret_cast<void*>(ULONG_PTR{IDOK})};
  EXPECT_EQ(Event(ZELM_LIBRARY_UI, 25, ok), 0);
  EXPECT_EQ(ItemGet(ctx(), kItemChapterTrayNum, nullptr), 2u);
  // After the list is cleared, cancel on another page or through the exclusion library leaves the
  // count at 0; cancel on the dialog through the interface library brings it back to 2.
  EXPECT_EQ(ChapterClearAll(ctx()), 0);
  void* cancelOther[3] = {other, nullptr, reinterpret_cast<void*>(ULONG_PTR{IDCANCEL})};
  Event(ZELM_LIBRARY_UI, 25, cancelOther);
  EXPECT_EQ(Count(), 0u);
  void* cancel[3] = {dialog, nullptr, reinterpret_cast<void*>(ULONG_PTR{IDCANCEL})};
  Event(ZELM_LIBRARY_EXCLUSION, 25, cancel);
  EXPECT_EQ(Count(), 0u);
  Event(ZELM_LIBRARY_UI, 25, cancel);
  EXPECT_EQ(Count(), 2u);
}

TEST_F(ChapterHooks, HistoryKeepsOneCopyPerLevel) {
  items_.work()->historyFilled[0] = 1;
  Fill({{1, 0, 1, 0}});
  // Event 26 stores a copy and event 27 brings one back: after storing pages 1 then 2 with page 3
  // filled, two restores give 2, then 1.
  Event(ZELM_LIBRARY_UI, 26, nullptr);
  Fill({{2, 0, 1, 0}});
  Event(ZELM_LIBRARY_UI, 26, nullptr);
  Fill({{3, 0, 1, 0}});
  Event(ZELM_LIBRARY_UI, 27, nullptr);
  EXPECT_EQ(Pages(), (std::vector<SHORT>{2}));
  Event(ZELM_LIBRARY_UI, 27, nullptr);
  EXPECT_EQ(Pages(), (std::vector<SHORT>{1}));
  // Without windows there is no history copy.
  Fill({{5, 0, 1, 0}});
  // The graphics library answers 0 and neither stores nor restores, so page 6 stays.
  EXPECT_EQ(Event(ZELM_LIBRARY_GRAPHICS, 26, nullptr), 0);
  Fill({{6, 0, 1, 0}});
  EXPECT_EQ(Event(ZELM_LIBRARY_GRAPHICS, 27, nullptr), 0);
  EXPECT_EQ(Pages(), (std::vector<SHORT>{6}));
}

TEST_F(ChapterHooks, HistoryCopyFollowsTheArrayNotTheMax) {
  items_.work()->historyFilled[0] = 1;
  Fill({{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 1, 0}});
  // The max is raised after filling four entries, yet the restore still brings back exactly those
  // four pages.
  ItemSet(ctx(), kItemChapterMax, 60);
  Event(ZELM_LIBRARY_UI, 26, nullptr);
  Fill({});
  Event(ZELM_LIBRARY_UI, 27, nullptr);
  EXPECT_EQ(Pages(), (std::vector<SHORT>{1, 2, 3, 4}));
}

TEST_F(ChapterHooks, Actions) {
  for (WORD item : {404, 405, 406, 407, 409}) ItemSet(ctx(), item, 1);
  ItemSet(ctx(), 406, 7);
  // Action 305 copies item 406's value 7 into 404, 405, 407 and 409 in every library.
  for (int library : kLibraries) EXPECT_EQ(ChapterActionHookFor(library, ctx(), 305, nullptr), 1);
  for (WORD item : {404, 405, 406, 407, 409}) EXPECT_EQ(ItemGet(ctx(), item, nullptr), 7u) << item;
  for (int library : {ZELM_LIBRARY_GRAPHICS, ZELM_LIBRARY_EXCLUSION}) {
    // Actions 300 to 302 are handled only by the interface library, which answers 0 for 299 and
    // 308.
    for (WORD action : {300, 301, 302}) EXPECT_EQ(ChapterActionHookFor(library, ctx(), action, nullptr), 0);
  }
  EXPECT_EQ(ChapterActionHookFor(ZELM_LIBRARY_UI, ctx(), 300, nullptr), 1);
  EXPECT_EQ(ChapterActionHookFor(ZELM_LIBRARY_UI, ctx(), 299, nullptr), 0);
  EXPECT_EQ(ChapterActionHookFor(ZELM_LIBRARY_UI, ctx(), 308, nullptr), 0);
}

TEST_F(ChapterHooks, WindowEventsOnlyInTheInterfaceLibrary) {
  for (int library : {ZELM_LIBRARY_GRAPHICS, ZELM_LIBRARY_EXCLUSION}) {
    // Window, dialog, history and unknown events all return 0 outside the interface library.
    for (UINT event : {1u, 2u, 3u, 25u, 26u, 27u, 6u, 99u}) EXPECT_EQ(Event(library, event, nullptr), 0) << event;
  }
}

}  // namespace
}  // namespace items_test
