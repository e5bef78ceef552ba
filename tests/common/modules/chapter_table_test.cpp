// The chapter table: merge, delete and clear, the ini form, and the
// application API's sub-operations.
#include <gtest/gtest.h>

#include <array>

#include "common/modules/chapter_fixture.h"
#include "model/model_lookup.h"
#include "modules/chapter_list_op.h"
#include "modules/cmm_profiles.h"
#include "settings/names.h"
#include "settings/context.h"

namespace items_test {
namespace {

using PageList = std::vector<SHORT>;

// Each case rebuilds the list from its 'before' rows and sets the kind, tray and print items the
// merge reads. It then runs the quiet merge and checks the refusal code, the start pages and the
// entry count. A refused merge must leave the count at the 'before' size, and an accepted one at
// the 'after' size.
TEST_F(ChapterTest, MergeCases) {
  struct Case {
    const char* name;
    std::vector<Row> before;
    BYTE kind;
    SHORT tray;
    BYTE print;
    std::vector<int> pages;               // without the closing 0
    std::vector<std::u16string> texts;    // empty: no texts
    // Zero when the merge is expected to accept; otherwise the code it must write back.
    WORD refusal;
    // Start pages in list order after the merge; on refusal these equal the 'before' pages.
    PageList after;
  };
  // The merge keeps start pages sorted: page 4 plus pages 2 and 6 gives 2, 4, 6. Four rows are
  // refused with 10065. Rows on trays 1 and 2 refuse a new row on tray 3 with 10066, but accept
  // another row on tray 1. Kind 3 ranges that overlap an existing page or range are refused with
  // 12045, while "2-4" ends before page 5 and is accepted.
  const Case cases[] = {
      {"empty list", {}, 0, 1, 0, {}, {}, 0, {}},
      {"new pages sorted in", {{4, 0, 1, 0, nullptr}}, 0, 1, 0, {2, 6}, {}, 0, {2, 4, 6}},
      {"full", {{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 1, 0}}, 0, 1, 0, {7}, {}, 10065, {1, 2, 3, 4}},
      {"three trays", {{2, 0, 1, 0}, {4, 0, 2, 0}}, 0, 3, 0, {6}, {}, 10066, {2, 4}},
      {"one tray counted once", {{2, 0, 1, 0}, {4, 0, 2, 0}}, 0, 1, 0, {6}, {}, 0, {2, 4, 6}},
      {"print 2 beside print 1", {{2, 0, 1, 1}}, 0, 1, 2, {4}, {}, 10068, {2}},
      {"start inside a range", {{5, 3, 1, 0, u"5-9"}}, 3, 1, 0, {7}, {u"7"}, 12045, {5}},
      {"end inside a range", {{5, 3, 1, 0, u"5-9"}}, 3, 1, 0, {3}, {u"3-6"}, 12045, {5}},
      {"range around a range", {{5, 3, 1, 0, u"5-9"}}, 3, 1, 0, {3}, {u"3-12"}, 12045, {5}},
      {"range over a page", {{5, 0, 1, 0}}, 3, 1, 0, {3}, {u"3-6"}, 12045, {5}},
      {"range before a range", {{5, 3, 1, 0, u"5-9"}}, 3, 1, 0, {2}, {u"2-4"}, 0, {2, 5}},
  };
  for (const Case& k : cases) {
    // Fill replaces the whole list, so no case sees rows left by the one before it.
    Fill(k.before);
    ItemSet(ctx(), kItemChapterKind, k.kind);
    ItemSet(ctx(), kItemChapterTray, static_cast<ULONGLONG>(k.tray));
    ItemSet(ctx(), kItemChapterPrint, k.print);
    std::vector<int> pages = k.pages;
    // The merge reads pages up to a terminating 0, which the table leaves out.
    pages.push_back(0);
    // Each text is copied into a zero-filled row of kChapterRangeChars characters, so it stays
    // terminated as long as it is shorter than the row.
    std::vector<std::array<WCHAR, kChapterRangeChars>> texts(k.texts.size());
    for (size_t i = 0; i < k.texts.size(); ++i) {
      texts[i].fill(0);
      std::copy(k.texts[i].begin(), k.texts[i].end(), texts[i].begin());
    }
    // The merge takes rows of kChapterRangeChars characters, one per page, or null when the case
    // gives no texts.
    const auto* textArg = texts.empty() ? nullptr : reinterpret_cast<const WCHAR(*)[kChapterRangeChars]>(texts.data());
    // Set to 1 first, so an accepted case proves the merge writes 0 rather than leaving the value
    // alone.
    WORD refusal = 1;
    // The quiet merge returns 1 on refusal and 0 on acceptance.
    EXPECT_EQ(ChapterMergePagesQuiet(ctx(), pages.data(), textArg, &refusal), k.refusal ? 1 : 0) << k.name;
    EXPECT_EQ(refusal, k.refusal) << k.name;
    EXPECT_EQ(Pages(), k.after) << k.name;
    EXPECT_EQ(Count(), k.refusal ? k.before.size() : k.after.size()) << k.name;
  }
}

// Merging page 5 over the kind-1 entry on page 5 keeps a single entry and overwrites its kind,
// tray and print with the current items: 0, 2 and 1.
TEST_F(ChapterTest, MergeReplacesAStartPage) {
  Fill({{5, 1, 0, 0}});
  ItemSet(ctx(), kItemChapterKind, 0);
  ItemSet(ctx(), kItemChapterTray, 2);
  ItemSet(ctx(), kItemChapterPrint, 1);
  const int pages[] = {5, 0};
  // The non-quiet merge with null texts returns 0 for the accepted page.
  EXPECT_EQ(ChapterMergePages(ctx(), pages, nullptr), 0);
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(entries()[0].kind, 0);
  EXPECT_EQ(entries()[0].tray, 2);
  EXPECT_EQ(entries()[0].print, 1);
  // A range on the page of an existing entry overlaps it.
  ItemSet(ctx(), kItemChapterKind, 3);
  const WCHAR texts[1][kChapterRangeChars] = {u"5-8"};
  WORD refusal = 0;
  EXPECT_EQ(ChapterMergePagesQuiet(ctx(), pages, texts, &refusal), 1);
  EXPECT_EQ(refusal, 12045);
}

// With item 65 at 1 and item 124 at 0, a kind-3 range "1-3" is refused with 12046. Setting item
// 124 to 1 lets the same merge through.
TEST_F(ChapterTest, CoverForbidsARangeFromPageOne) {
  ItemSet(ctx(), 65, 1);
  ItemSet(ctx(), 124, 0);
  ItemSet(ctx(), kItemChapterKind, 3);
  const int pages[] = {1, 0};
  const WCHAR texts[1][kChapterRangeChars] = {u"1-3"};
  WORD refusal = 0;
  EXPECT_EQ(ChapterMergePagesQuiet(ctx(), pages, texts, &refusal), 1);
  EXPECT_EQ(refusal, 12046);
  ItemSet(ctx(), 124, 1);
  EXPECT_EQ(ChapterMergePagesQuiet(ctx(), pages, texts, &refusal), 0);
}

TEST_F(ChapterTest, RefusalRebuildsTheTrayItems) {
  Fill({{2, 0, 2, 0}, {4, 0, 1, 1}});
  // Collecting the trays of rows on trays 2 and 1 gives a tray count of 2.
  ChapterCollectTrays(ctx());
  EXPECT_EQ(ItemGet(ctx(), kItemChapterTrayNum, nullptr), 2u);
  // Page 1 on tray 1 with print 2: the check counts tray 1 first, then
  // refuses for the print-1 entry on the same tray.
  ItemSet(ctx(), kItemChapterTray, 1);
  ItemSet(ctx(), kItemChapterPrint, 2);
  const int pages[] = {1, 0};
  WORD refusal = 0;
  EXPECT_EQ(ChapterMergePagesQuiet(ctx(), pages, nullptr, &refusal), 1);
  EXPECT_EQ(refusal, 10068);
  // After the refusal the tray items still describe the unchanged list: count 2, with items 997
  // and 998 holding trays 2 and 1 in entry order.
  EXPECT_EQ(ItemGet(ctx(), kItemChapterTrayNum, nullptr), 2u);
  EXPECT_EQ(ItemGet(ctx(), 997, nullptr), 2u);
  EXPECT_EQ(ItemGet(ctx(), 998, nullptr), 1u);
}

TEST_F(ChapterTest, CollectTraysCountsSlots) {
  // Raising the maximum to 12 and dropping the old array lets the next Fill work on a new array
  // rather than one made under the old maximum.
  ItemSet(ctx(), kItemChapterMax, 12);
  MemFree(items_.work()->chapterList);
  items_.work()->chapterList = nullptr;
  // Raw trays 1, 2, 3, 4, 11, 256, 286 are seven distinct slots; raw 5 is
  // hidden and maps to the first row's slot like raw 1, so counts once.
  Fill({{1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0}, {4, 0, 4, 0}, {5, 1, 0, 0}, {6, 0, 11, 0}, {7, 0, 256, 0},
        {8, 0, 286, 0}, {9, 0, 1, 0}});
  // Nine rows, but raw trays 1 and 9's tray 1 repeat, and raw 5 folds into the first slot, so
  // seven slots remain.
  ChapterCollectTrays(ctx());
  EXPECT_EQ(ItemGet(ctx(), kItemChapterTrayNum, nullptr), 7u);
  // Items 1007 and 1008 hold the two largest raw trays, 256 and 286, read back through SHORT.
  EXPECT_EQ(static_cast<SHORT>(ItemGet(ctx(), 1007, nullptr)), 256);
  EXPECT_EQ(static_cast<SHORT>(ItemGet(ctx(), 1008, nullptr)), 286);
}

TEST_F(ChapterTest, DeleteAndClear) {
  Fill({{2, 0, 1, 0}, {4, 0, 1, 0}, {6, 0, 1, 0}});
  // With three entries, index 3 and index -1 are out of range: each returns 1 and leaves the list
  // unchanged.
  EXPECT_EQ(ChapterDeleteEntry(ctx(), 3), 1);
  EXPECT_EQ(ChapterDeleteEntry(ctx(), -1), 1);
  EXPECT_EQ(Pages(), (PageList{2, 4, 6}));
  // Index 1 removes page 4 and returns 0; the entries after it move up.
  EXPECT_EQ(ChapterDeleteEntry(ctx(), 1), 0);
  EXPECT_EQ(Pages(), (PageList{2, 6}));
  EXPECT_EQ(Count(), 2u);
  // The kept count holds the count from before the last change: 3 after the delete, then 2 after
  // clearing a list of 2.
  EXPECT_EQ(items_.work()->chapterCountKept, 3);
  EXPECT_EQ(ChapterClearAll(ctx()), 0);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(items_.work()->chapterCountKept, 2);
  EXPECT_TRUE(Pages().empty());
}

// The comparison ignores the range text, counts a different print value, and treats a null second
// array as differing.
TEST_F(ChapterTest, EntriesDifferIgnoresRangeTexts) {
  Fill({{5, 3, 1, 0, u"5-9"}});
  ChapterArray* copy = ChapterArrayDuplicate(array());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ChapterEntriesDiffer(ctx(), array(), copy), 0);
  ChapterArrayEntries(copy)[0].pageRange[2] = u'7';
  EXPECT_EQ(ChapterEntriesDiffer(ctx(), array(), copy), 0);
  ChapterArrayEntries(copy)[0].print = 2;
  EXPECT_EQ(ChapterEntriesDiffer(ctx(), array(), copy), 1);
  EXPECT_EQ(ChapterEntriesDiffer(ctx(), array(), nullptr), 1);
  // A forged count reads no further than both arrays hold.
  ChapterArrayEntries(copy)[0].print = 0;
  ChapterArray* small = ChapterArrayCreate(1);
  ASSERT_NE(small, nullptr);
  // Item 500 as the count would run past the arrays, yet equal arrays still compare 0 and the
  // one-entry array still differs from the copy.
  ItemSet(ctx(), kItemChapterNum, 500);
  EXPECT_EQ(ChapterEntriesDiffer(ctx(), array(), copy), 0);
  EXPECT_EQ(ChapterEntriesDiffer(ctx(), small, copy), 1);
  MemFree(small);
  MemFree(copy);
}

// Save writes entries in slots 1, 2 and so on through the first entry whose start page is 0. That
// entry is written as page 0 with an empty range, slot 3 after it gets no key, and the count is
// cut to the one entry before it.
TEST_F(ChapterTest, SaveWritesTheFirstEmptyEntryAndCorrectsTheCount) {
  Fill({{3, 0, 1, 0}, {0, 0, 0, 0}, {9, 0, 1, 0}});
  EXPECT_EQ(ChapterSave(ctx(), nullptr), 0);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(IniText(u"P1", u"wdmChapterPage1"), u"3");
  EXPECT_EQ(IniText(u"P1", u"wdmChapterTray1"), u"1");
  EXPECT_EQ(IniText(u"P1", u"wdmChapterPageRange1"), u"");
  EXPECT_EQ(IniText(u"P1", u"wdmChapterPage2"), u"0");
  EXPECT_EQ(IniText(u"P1", u"wdmChapterPageRange2"), u"");
  EXPECT_EQ(IniText(u"P1", u"wdmChapterPage3"), u"<none>");
}

TEST_F(ChapterTest, LoadFromAPresetFileAndTheLanguageSection) {
  const char16_t* preset = u"C:\\one.zps";
  Fill({{2, 0, 1, 0}, {7, 3, 2, 1, u"7-9"}});
  ChapterSave(ctx(), preset);
  Fill({});
  // The count item is set before each load; the load returns it, 2 here and 1 below, as the number
  // of entries read.
  ItemSet(ctx(), kItemChapterNum, 2);
  EXPECT_EQ(ChapterLoad(ctx(), preset, 0), 2);
  EXPECT_EQ(Pages(), (PageList{2, 7}));
  EXPECT_EQ(std::u16string(entries()[1].pageRange), u"7-9");
  EXPECT_EQ(entries()[1].tray, 2);
  EXPECT_EQ(entries()[1].print, 1);
  // Flag 8 reads the display-language section instead.
  const WCHAR* language = GetLanguageSection(ctx());
  // Only page 11 is written into the language section, so the flag-8 load finds no other entry
  // there.
  IniWriteString(language, u"wdmChapterPage1", u"11", preset);
  ItemSet(ctx(), kItemChapterNum, 1);
  EXPECT_EQ(ChapterLoad(ctx(), preset, 8), 1);
  EXPECT_EQ(Pages(), (PageList{11}));
}

// Section P1 of the chapter ini holds a single page. With the count forged to 500, the load is cut
// to four entries, and the row after the fourth reads start page 0.
TEST_F(ChapterTest, ForgedCountFromAFileIsCutToTheArray) {
  IniWriteString(u"P1", u"wdmChapterPage1", u"1", kChapterIni);
  ItemSet(ctx(), kItemChapterNum, 500);
  EXPECT_EQ(ChapterLoad(ctx(), nullptr, 0), 4);
  EXPECT_EQ(Count(), 4u);
  EXPECT_EQ(entries()[4].startPage, 0);
  ChapterListBlock block{};
  ItemSet(ctx(), kItemChapterNum, 500);
  block.first = array();
  block.second = array();
  // Op 6, given the same array as both first and second under the forged count, still answers 1
  // and leaves a[2] at 0.
  EXPECT_EQ(ChapterListOp(ctx(), 6, &block), 1);
  EXPECT_EQ(block.a[2], 0);
}

TEST_F(ChapterTest, MaxRaisedAfterTheArrayWasMade) {
  Fill({{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}});
  ItemSet(ctx(), kItemChapterMax, 40);
  const int pages[] = {4, 5, 6, 7, 8, 0};
  WORD refusal = 0;
  EXPECT_EQ(ChapterMergePagesQuiet(ctx(), pages, nullptr, &refusal), 1);
  EXPECT_EQ(refusal, 10065);
  EXPECT_EQ(Pages(), (PageList{1, 2, 3}));
  ItemSet(ctx(), kItemChapterNum, 40);
  EXPECT_EQ(ChapterDeleteEntry(ctx(), 0), 0);
  EXPECT_EQ(Pages(), (PageList{2, 3}));
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(ChapterClearAll(ctx()), 0);
  ItemSet(ctx(), kItemChapterNum, 40);
  EXPECT_EQ(ChapterSave(ctx(), nullptr), 0);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(ChapterTest, ListOps) {
  ChapterListBlock block{};
  // Ops 7 and -1, and op 0 with a null block, are not handled and return 0; op 0 with a block
  // returns 1.
  EXPECT_EQ(ChapterListOp(ctx(), 7, &block), 0);
  EXPECT_EQ(ChapterListOp(ctx(), -1, &block), 0);
  EXPECT_EQ(ChapterListOp(ctx(), 0, nullptr), 0);
  EXPECT_EQ(ChapterListOp(ctx(), 0, &block), 1);

  // Op 2: one page or a range, within 1..30000 and in order.
  ItemSet(ctx(), kItemChapterKind, 3);
  struct Merge {
    LONG start, end, result;
    const char16_t* text;  // of the entry at start, or null when none
  };
  // An end of 0, or an end equal to the start, stores a single-page text. A start below 1 or above
  // 30000, an end above 30000, or an end before the start sets result 1 and stores nothing. 30000
  // itself is accepted.
  const Merge merges[] = {{5, 0, 0, u"5"},          {5, 5, 0, u"5"},        {5, 9, 0, u"5-9"},
                          {5, 40000, 1, nullptr},   {0, 0, 1, nullptr},     {30001, 0, 1, nullptr},
                          {20, 12, 1, nullptr},     {-5, 0, 1, nullptr},    {30000, 30000, 0, u"30000"}};
  for (const Merge& m : merges) {
    Fill({});
    // The block is cleared so a[3] from the previous merge cannot pass for this one's result.
    block = {};
    block.a[0] = m.start;
    block.a[2] = m.end;
    EXPECT_EQ(ChapterListOp(ctx(), 2, &block), 1) << m.start << "-" << m.end;
    // Op 2 always answers 1; a[3] carries the merge result, 0 when accepted and 1 when refused.
    EXPECT_EQ(block.a[3], m.result) << m.start << "-" << m.end;
    const ChapterEntry* found = nullptr;
    for (DWORD i = 0; i < Count(); ++i) {
      if (entries()[i].startPage == static_cast<SHORT>(m.start)) found = &entries()[i];
    }
    if (m.text) {
      ASSERT_NE(found, nullptr) << m.start;
      EXPECT_EQ(std::u16string(found->pageRange), m.text);
    } else {
      EXPECT_EQ(found, nullptr) << m.start;
    }
  }
  // Ops 3 and 4.
  Fill({{5, 0, 1, 0}, {30000, 0, 1, 0}});
  block = {};
  // With two entries, index 2 is out of range: op 3 reports 1 in a[1] and removes nothing.
  block.a[0] = 2;
  EXPECT_EQ(ChapterListOp(ctx(), 3, &block), 1);
  EXPECT_EQ(block.a[1], 1);
  // Index 0 removes page 5, reports 0, and leaves page 30000 alone.
  block.a[0] = 0;
  EXPECT_EQ(ChapterListOp(ctx(), 3, &block), 1);
  EXPECT_EQ(block.a[1], 0);
  EXPECT_EQ(Pages(), (PageList{30000}));
  // Op 4 clears every entry and resets a[0] from 9 to 0.
  block.a[0] = 9;
  EXPECT_EQ(ChapterListOp(ctx(), 4, &block), 1);
  EXPECT_EQ(block.a[0], 0);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(ChapterTest, ListOpFullTableOutOfRangeDeleteChangesNothing) {
  Fill({{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 1, 0}});
  // With four entries, indexes 4, 5, -1 and 4000 all report 1 in a[1] and leave the pages as they
  // were.
  for (LONG index : {4L, 5L, -1L, 4000L}) {
    ChapterListBlock block{};
    block.a[0] = index;
    EXPECT_EQ(ChapterListOp(ctx(), 3, &block), 1);
    EXPECT_EQ(block.a[1], 1) << index;
    EXPECT_EQ(Pages(), (PageList{1, 2, 3, 4})) << index;
  }
}

// Op 5 reads entry a[0] from section P1 of the chapter ini. Index 0 reads slot 1 and returns its
// start page, kind, tray, print and range end in a[1] to a[5]. A kind-0 entry gives end 0, a text
// without '-' or an empty text gives end = start (12), and an oversize end gives 65535.
TEST_F(ChapterTest, ListOpReadsStoredEntries) {
  struct Case {
    LONG index;
    const char16_t* kind;
    const char16_t* range;
    LONG a1, a2, a5;
  };
  const Case cases[] = {
      {0, u"3", u"12-20", 12, 3, 20}, {0, u"3", u"12", 12, 3, 12}, {0, u"3", u"", 12, 3, 12},
      {0, u"0", u"12-20", 12, 0, 0},  {0, u"3", u"12-99999999999", 12, 3, 65535},
      {-1, u"3", u"12-20", 0, 0, 0},  {4, u"3", u"12-20", 0, 0, 0},
  };
  for (const Case& k : cases) {
    // Slot 5 is written too, so index 4 returning zeros shows op 5 stops at the four-entry table
    // rather than reading whatever the file holds.
    for (int slot : {1, 5}) {
      WCHAR key[kChapterKeyChars];
      wsprintfW(key, u"wdmChapterPage%d", slot);
      IniWriteString(u"P1", key, u"12", kChapterIni);
      wsprintfW(key, u"wdmChapterKind%d", slot);
      IniWriteString(u"P1", key, k.kind, kChapterIni);
      wsprintfW(key, u"wdmChapterPageRange%d", slot);
      IniWriteString(u"P1", key, k.range, kChapterIni);
    }
    IniWriteString(u"P1", u"wdmChapterTray1", u"2", kChapterIni);
    IniWriteString(u"P1", u"wdmChapterPrint1", u"1", kChapterIni);
    ChapterListBlock block{};
    // Filling every field with 77 first shows that zero outputs were written by op 5, not left
    // over.
    for (LONG& a : block.a) a = 77;
    block.a[0] = k.index;
    EXPECT_EQ(ChapterListOp(ctx(), 5, &block), 1);
    EXPECT_EQ(block.a[1], k.a1) << k.index;
    EXPECT_EQ(block.a[2], k.a2) << k.index;
    EXPECT_EQ(block.a[3], k.index == 0 ? 2 : 0) << k.index;
    EXPECT_EQ(block.a[4], k.index == 0 ? 1 : 0) << k.index;
    EXPECT_EQ(block.a[5], k.a5) << k.index;
  }
}

// A 300-character profile name is stored for the single profile, and op 1 is asked for it with a
// 64-character limit in a[1].
TEST_F(ChapterTest, ListOpProfileNameStaysInItsBuffer) {
  CmmSetCount(ctx(), 1);
  WCHAR section[kCmmSectionChars];
  CmmFormatSection(ctx(), section, 0);
  std::u16string name(300, u'n');
  IniWriteString(section, u"zdmColorMatchingMode", name.c_str(), UserIniPath(ctx()));
  ChapterListBlock block{};
  EXPECT_EQ(ChapterListOp(ctx(), 0, &block), 1);
  EXPECT_EQ(block.a[0], 1);
  WCHAR buffer[80];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  block = {};
  block.a[0] = 0;
  block.a[1] = 64;
  block.text = buffer;
  EXPECT_EQ(ChapterListOp(ctx(), 1, &block), 1);
  // With a limit of 64, op 1 writes 63 characters and a terminator at index 63.
  EXPECT_EQ(std::u16string(buffer), std::u16string(63, u'n'));
  // The character at index 64 is still '#', so nothing is written past the limit.
  EXPECT_EQ(buffer[64], u'#');
}

}  // namespace
}  // namespace items_test
