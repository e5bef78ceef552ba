// The page list typed on the chapter dialog: "3,5-7,10" into start pages
// for the chapter table. The grammar itself is pure; the wrappers taking a
// page show its refusals over the dialog (printer-interface library only).
#pragma once

#include "model/model_db.h"
#include "modules/chapter_table.h"
#include "zwin/types.h"

constexpr int kChapterPageTextChars = 513;  // the typed text with its NUL
constexpr int kChapterPageListSlots = 512;  // start pages with the closing 0
// Start pages a list holds, whatever wdmChapterMax says.
constexpr DWORD kChapterPageListMost = kChapterPageListSlots - 1;
constexpr WORD kChapterPageEdit = 2776;

// Refusals of a page list (string ids).
constexpr WORD kChapterRefuseChars = 12049;
constexpr WORD kChapterRefuseCharsAlt = 12047;  // with feature bit 9
constexpr WORD kChapterRefuseSyntax = 10073;
// A list with more start pages than the table takes: kChapterRefuseFull.

// The buffers of one page-list entry, allocated as one block.
struct ChapterPageListBuffers {
  WCHAR text[kChapterPageTextChars];
  int pages[kChapterPageListSlots];  // ascending after the sort, ended by 0
  WCHAR texts[kChapterPageListSlots][kChapterRangeChars];
};

// 0 when value is already in the 0-ended list, else 1.
int ChapterPageListHas(const int* pages, int value);

// 0 when the text holds only digits, ',' and '-'; else the string id of
// the refusal (12049, or 12047 with feature bit 9).
WORD ChapterPageCharsRefusal(const WCHAR* text);

// Reads text (at most 512 characters are looked at) into start pages, each
// with its text ("%d", or for kind 3 ranges "%d-%d"), the list ended by 0.
// Kind 3 keeps a range as one start page; other kinds list its pages. At
// most the smaller of chapterMax and 511 start pages are taken; more
// refuse. Returns the number of start pages, or -1 with *refusal (when
// given) the string id.
int ChapterPageListParse(const WCHAR* text, int kind, DWORD chapterMax, int* pages,
                         WCHAR (*texts)[kChapterRangeChars], WORD* refusal);

// The same checks on the context's chapter items; a refusal is shown over
// the page and the focus moves to the page-list edit. 0 accepted, 1 refused.
int ChapterCheckPageChars(SettingsContext* context, PageRecord* page, const WCHAR* text);
// The number of start pages, or -1 after a message.
int ChapterParsePages(SettingsContext* context, PageRecord* page, int* pages, const WCHAR* text,
                      WCHAR (*texts)[kChapterRangeChars]);
// Ascending by start page, texts (when given) moving along; the rest of the
// 512-entry list zeroed.
void ChapterSortPages(SettingsContext* context, int* pages, int count, WCHAR (*texts)[kChapterRangeChars]);
