/*
 * Parses the chapter dialog's typed page list in two passes over a working copy. ReadRanges takes
 * out each "a-b" item, then ReadSingles splits what is left at ','. A ListBuilder appends to the
 * caller's 0-ended pages array and optional texts, so ChapterPageListHas can skip duplicates while
 * parsing. The result is in reading order, so ChapterSortPages orders it afterwards. The context
 * wrappers read kind and limits from the items and show refusals in the UI library kind only.
 */
#include "modules/chapter_page_list.h"

#include <cstring>

#include "model/model_lookup.h"
#include "settings/build_switches.h"
#include "settings/item_access.h"
#include "settings/ui_messages.h"
#include "zelm/library_kind.h"
#include "zwin/window.h"

namespace {

constexpr UINT kFeatureChapterCharsMessage = 9;
constexpr int kTextMost = kChapterPageTextChars - 1;
// Above this a number is refused; reading stops growing past it.
constexpr int kNumberTooBig = kChapterLastPage + 1;

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The number of text[from, to); kNumberTooBig for a big one, -1 when the
// piece holds anything but digits. An empty piece reads as 0.
int ReadNumber(const WCHAR* text, int from, int to) {
  // Past 30000 the value is pinned at kNumberTooBig, so long digit runs cannot overflow and still
  // fail InRange ("99999" gives 30001). An empty piece gives 0, which InRange also refuses.
  int value = 0;
  for (int n = from; n < to; ++n) {
    if (!IsDigit(text[n])) return -1;
    value = value * 10 + (text[n] - u'0');
    if (value > kChapterLastPage) value = kNumberTooBig;
  }
  return value;
}

bool InRange(int value) { return value >= 1 && value <= kChapterLastPage; }

// "%d" of a page (1..30000) at out; the characters written.
int WritePage(WCHAR* out, int page) {
  WCHAR digits[8];
  int n = 0;
  // Digits are produced lowest first and then reversed into out, with no terminator written: 305
  // gives '5','0','3', then "305". PageText adds the NUL.
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + page % 10);
    page /= 10;
  } while (page && n < 8);
  for (int k = 0; k < n; ++k) out[k] = digits[n - 1 - k];
  return n;
}

void PageText(WCHAR* out, int first, int last) {
  int n = WritePage(out, first);
  if (last != first) {
    out[n++] = u'-';
    n += WritePage(out + n, last);
  }
  out[n] = 0;
}

struct ListBuilder {
  int* pages;
  WCHAR (*texts)[kChapterRangeChars];
  DWORD bound;
  DWORD count = 0;

  // false when the list is full.
  bool Add(int page, int last) {
    // bound is at most 511, so pages[count] after the increment stays within the 512 slots. The 0
    // written there keeps the list closed for ChapterPageListHas mid-parse.
    if (count >= bound) return false;
    pages[count] = page;
    if (texts) PageText(texts[count], page, last);
    ++count;
    pages[count] = 0;
    return true;
  }
};

int Find(const WCHAR* text, int from, int length, WCHAR c) {
  for (int n = from; n < length; ++n)
    if (text[n] == c) return n;
  return -1;
}

int FindLast(const WCHAR* text, int before, WCHAR c) {
  for (int n = before - 1; n >= 0; --n)
    if (text[n] == c) return n;
  return -1;
}

// Step one: the ranges, each cut out of the text once read. 0 or a refusal.
WORD ReadRanges(WCHAR* text, int& length, int kind, ListBuilder& list) {
  for (;;) {
    // Each pass widens the first '-' to its item: back to the last ',' before it and on to the
    // next ',' after it. These are refused: a leading '-'; a '-' followed by nothing, ',' or '-';
    // an item whose ',' is the first character; and a second '-' in one item.
    const int dash = Find(text, 0, length, u'-');
    if (dash < 0) return 0;
    if (dash == 0) return kChapterRefuseSyntax;
    const WCHAR after = dash + 1 < length ? text[dash + 1] : 0;
    if (after == 0 || after == u',' || after == u'-') return kChapterRefuseSyntax;
    const int comma = FindLast(text, dash, u',');
    if (comma == 0) return kChapterRefuseSyntax;
    const int from = comma + 1;
    int to = Find(text, dash + 1, length, u',');
    if (to < 0) to = length;
    if (Find(text, dash + 1, to, u'-') >= 0) return kChapterRefuseSyntax;
    int low = ReadNumber(text, from, dash);
    int high = ReadNumber(text, dash + 1, to);
    if (low < 0 || high < 0) return kChapterRefuseSyntax;
    // A reversed range such as "7-5" is read as 5..7.
    if (low > high) {
      const int swap = low;
      low = high;
      high = swap;
    }
    if (!InRange(low) || !InRange(high)) return kChapterRefuseSyntax;
    // Kind 3 keeps a range as one start page with text "low-high". Other kinds list each page not
    // yet present, each with its own number as text.
    if (kind == 3) {
      if (!list.Add(low, high)) return kChapterRefuseFull;
    } else {
      for (int page = low; page <= high; ++page) {
        if (!ChapterPageListHas(list.pages, page)) continue;
        if (!list.Add(page, page)) return kChapterRefuseFull;
      }
    }
    // The item leaves with its ',' after it, or, the last one, before it.
    int cutFrom = from, cutTo = to;
    // "3,5-7,10" cuts "5-7," at 2..6 and leaves "3,10". "3,5-7" has no ',' after the item, so
    // ",5-7" at 1..5 goes and "3" is left.
    if (to < length) ++cutTo;
    else if (from > 0) --cutFrom;
    memmove(text + cutFrom, text + cutTo, static_cast<size_t>(length - cutTo) * sizeof(WCHAR));
    length -= cutTo - cutFrom;
    text[length] = 0;
  }
}

// Step two: what is left, split at ','. 0 or a refusal.
WORD ReadSingles(const WCHAR* text, int length, ListBuilder& list) {
  int from = 0;
  while (from < length) {
    // Every piece between commas must be 1..30000, so a leading ',' or ",," gives an empty piece
    // and a refusal. A page already listed is skipped without a refusal.
    int to = Find(text, from, length, u',');
    if (to < 0) to = length;
    const int page = ReadNumber(text, from, to);
    if (!InRange(page)) return kChapterRefuseSyntax;
    if (ChapterPageListHas(list.pages, page) && !list.Add(page, page)) return kChapterRefuseFull;
    // One ',' closing the text leaves no piece behind it.
    from = to + 1;
  }
  return 0;
}

void Refuse(SettingsContext* context, PageRecord* page, WORD refusal) {
  // Nothing is shown outside the UI library kind or without a page window; the caller still gets
  // -1 or 1.
  if (g_zelmLibraryKind != ZELM_LIBRARY_UI || !page || !page->window) return;
  ShowUiWarning(context, page->window, refusal);
  ControlRecord* edit = ControlFindById(context, page, kChapterPageEdit);
  if (edit && edit->window) SetFocus(edit->window);
}

}  // namespace

int ChapterPageListHas(const int* pages, int value) {
  if (!pages) return 1;
  // Scans at most 512 slots, stopping at the first 0. A null list makes every value count as
  // absent, returning 1.
  for (DWORD n = 0; n < kChapterPageListSlots && pages[n]; ++n)
    if (pages[n] == value) return 0;
  return 1;
}

WORD ChapterPageCharsRefusal(const WCHAR* text) {
  if (!text) return 0;
  for (int n = 0; n < kTextMost && text[n]; ++n) {
    const WCHAR c = text[n];
    if (!IsDigit(c) && c != u',' && c != u'-')
      return IsFeatureBitOn(kFeatureChapterCharsMessage) ? kChapterRefuseCharsAlt : kChapterRefuseChars;
  }
  return 0;
}

int ChapterPageListParse(const WCHAR* text, int kind, DWORD chapterMax, int* pages,
                         WCHAR (*texts)[kChapterRangeChars], WORD* refusal) {
  if (refusal) *refusal = 0;
  if (!pages) return -1;
  pages[0] = 0;
  // work is zero-filled and one longer than the 512 characters copied, so it stays terminated
  // while ReadRanges cuts pieces out of it.
  WCHAR work[kChapterPageTextChars] = {};
  int length = 0;
  while (text && length < kTextMost && text[length]) {
    work[length] = text[length];
    ++length;
  }
  ListBuilder list{pages, texts, chapterMax < kChapterPageListMost ? chapterMax : kChapterPageListMost};
  // Ranges come first and singles after, so pages are not ascending until sorted. Empty text gives
  // 0 pages and no refusal.
  WORD refused = ReadRanges(work, length, kind, list);
  if (!refused) refused = ReadSingles(work, length, list);
  if (refused) {
    if (refusal) *refusal = refused;
    return -1;
  }
  return static_cast<int>(list.count);
}

int ChapterCheckPageChars(SettingsContext* context, PageRecord* page, const WCHAR* text) {
  const WORD refusal = ChapterPageCharsRefusal(text);
  if (!refusal) return 0;
  Refuse(context, page, refusal);
  return 1;
}

int ChapterParsePages(SettingsContext* context, PageRecord* page, int* pages, const WCHAR* text,
                      WCHAR (*texts)[kChapterRangeChars]) {
  const int kind = static_cast<int>(ItemGet(context, kItemChapterKind, nullptr) & 0xFF);
  const DWORD max = static_cast<WORD>(ItemGet(context, kItemChapterMax, nullptr));
  WORD refusal = 0;
  const int count = ChapterPageListParse(text, kind, max, pages, texts, &refusal);
  if (count < 0) Refuse(context, page, refusal);
  return count;
}

void ChapterSortPages(SettingsContext*, int* pages, int count, WCHAR (*texts)[kChapterRangeChars]) {
  if (!pages) return;
  if (count < 0) count = 0;
  if (count > static_cast<int>(kChapterPageListMost)) count = static_cast<int>(kChapterPageListMost);
  // Shell sort with gaps count/2, count/4 … 1. Each page's text moves with it, so pages[k] and
  // texts[k] stay paired.
  for (int gap = count / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < count; ++i) {
      const int page = pages[i];
      WCHAR text[kChapterRangeChars];
      if (texts) memcpy(text, texts[i], sizeof text);
      int j = i;
      for (; j >= gap && pages[j - gap] > page; j -= gap) {
        pages[j] = pages[j - gap];
        if (texts) memcpy(texts[j], texts[j - gap], sizeof text);
      }
      pages[j] = page;
      if (texts) memcpy(texts[j], text, sizeof text);
    }
  }
  // Zeroing from count onward makes pages[count] the closing 0.
  for (int n = count; n < kChapterPageListSlots; ++n) pages[n] = 0;
}
