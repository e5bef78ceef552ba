// The chapter dialog's page-list grammar: typed text into sorted start pages
// with their texts, or the refusal's string id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/chapter_page_list.h"

namespace {

struct Parsed {
  int count = 0;
  WORD refusal = 0;
  std::vector<int> pages;
  std::vector<std::u16string> texts;
};

// Parses and then sorts, returning the pages and their texts; on refusal only the count and the
// refusal id are filled.
Parsed Parse(const std::u16string& text, int kind, DWORD max) {
  // Poisoned buffers: a read of a slot never written shows.
  std::vector<int> pages(kChapterPageListSlots, -7);
  std::vector<WCHAR> texts(kChapterPageListSlots * kChapterRangeChars, u'#');
  // Views the flat buffer as rows of kChapterRangeChars characters, the layout the parser writes
  // into.
  auto* rows = reinterpret_cast<WCHAR(*)[kChapterRangeChars]>(texts.data());
  Parsed out;
  out.count = ChapterPageListParse(text.c_str(), kind, max, pages.data(), rows, &out.refusal);
  // A count of 0 (empty text) or -1 (refusal) skips sorting and the slot checks.
  if (out.count <= 0) return out;
  ChapterSortPages(nullptr, pages.data(), out.count, rows);
  // Every slot past the count must hold 0 rather than the poison -7.
  for (int n = out.count; n < kChapterPageListSlots; ++n) EXPECT_EQ(pages[n], 0) << n;
  for (int n = 0; n < out.count; ++n) {
    out.pages.push_back(pages[n]);
    out.texts.emplace_back(rows[n]);
  }
  return out;
}

std::u16string Repeat(const std::u16string& piece, int times) {
  std::u16string text;
  for (int n = 0; n < times; ++n) text += piece;
  return text;
}

TEST(ChapterPageList, Grammar) {
  const std::u16string forty(40, u'9');
  // Kind 0 expands each range into every page and drops duplicates; kind 3 keeps one start page
  // per range with its text, turns reversed ranges around, writes "9-9" as "9" and keeps
  // duplicates. One trailing comma is accepted. Empty pieces, loose dashes, page 0 and pages over
  // 30000 are syntax refusals, and max caps the number of pages.
  struct Case {
    std::u16string text;
    int kind;
    DWORD max;
    WORD refusal;
    std::vector<int> pages;
    std::vector<std::u16string> texts;  // checked when given
  } cases[] = {
      {u"3,5-7,10", 0, 20, 0, {3, 5, 6, 7, 10}, {u"3", u"5", u"6", u"7", u"10"}},
      {u"7-5", 0, 20, 0, {5, 6, 7}, {}},
      {u"5-7", 3, 20, 0, {5}, {u"5-7"}},
      {u"7-5,9-9", 3, 20, 0, {5, 9}, {u"5-7", u"9"}},
      {u"12,9-12,3", 3, 20, 0, {3, 9, 12}, {u"3", u"9-12", u"12"}},
      {u"5-7,5-9", 3, 20, 0, {5, 5}, {}},
      {u"2,1,2,5-7,6", 0, 20, 0, {1, 2, 5, 6, 7}, {}},
      {u"3,", 0, 20, 0, {3}, {}},
      {u"5-7,", 0, 20, 0, {5, 6, 7}, {}},
      {u"30000,1", 0, 20, 0, {1, 30000}, {}},
      {u"", 0, 20, 0, {}, {}},
      {u"1-4", 0, 4, 0, {1, 2, 3, 4}, {}},
      {u"1-5", 0, 4, kChapterRefuseFull, {}, {}},
      {u"1,2,3,4,5", 0, 4, kChapterRefuseFull, {}, {}},
      {u"1-3,4-6", 3, 1, kChapterRefuseFull, {}, {}},
      // The list holds 511 start pages, whatever the capacity says.
      {u"1-30000", 0, 600, kChapterRefuseFull, {}, {}},
      {u"3,,4", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u",3", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u",5-7", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u",", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"3-", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"-3", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"1-2,-3", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"4,-3", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"3-,4", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"3--4", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"1-2-3", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"1-2-3,4", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"0", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"0-3", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"30001", 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"5-30001", 3, 20, kChapterRefuseSyntax, {}, {}},
      {forty, 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"1-" + forty, 0, 20, kChapterRefuseSyntax, {}, {}},
      {u"3a", 0, 20, kChapterRefuseSyntax, {}, {}},
      {Repeat(u",", 511), 0, 600, kChapterRefuseSyntax, {}, {}},
      {Repeat(u"1-1,", 128), 3, 600, 0, std::vector<int>(128, 1), {}},
      {Repeat(u"1-1,", 128), 3, 127, kChapterRefuseFull, {}, {}},
      // Only the first 512 characters count: the cut leaves "1".
      {Repeat(u"1,", 256) + u"x", 0, 20, 0, {1}, {}},
  };
  for (const Case& c : cases) {
    // Each char16_t is cut to char for the trace, which keeps the ASCII test texts readable.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " kind " + std::to_string(c.kind));
    const Parsed got = Parse(c.text, c.kind, c.max);
    EXPECT_EQ(got.refusal, c.refusal);
    if (c.refusal) {
      // Every refusal must come with a count of -1.
      EXPECT_EQ(got.count, -1);
      continue;
    }
    EXPECT_EQ(got.pages, c.pages);
    if (!c.texts.empty()) {
      EXPECT_EQ(got.texts, c.texts);
    }
  }
}

TEST(ChapterPageList, CharacterCheck) {
  // Only digits, commas and dashes pass; letters, spaces, tabs and semicolons give
  // kChapterRefuseChars, and empty text passes.
  EXPECT_EQ(ChapterPageCharsRefusal(u"1,2-30,4"), 0);
  EXPECT_EQ(ChapterPageCharsRefusal(u""), 0);
  for (const char16_t* text : {u"3a", u"a3", u"1 ,2", u"1;2", u"1-2\t"})
    EXPECT_EQ(ChapterPageCharsRefusal(text), kChapterRefuseChars) << std::string(text, text + 3);
}

TEST(ChapterPageList, Has) {
  const int pages[] = {4, 9, 2, 0, 7};
  // Returns 0 when the page is listed and 1 when it is not; the scan stops at the first 0, so 7
  // after it counts as absent.
  EXPECT_EQ(ChapterPageListHas(pages, 9), 0);
  EXPECT_EQ(ChapterPageListHas(pages, 2), 0);
  EXPECT_EQ(ChapterPageListHas(pages, 7), 1);  // beyond the closing 0
  EXPECT_EQ(ChapterPageListHas(pages, 5), 1);
}

}  // namespace
