// The context's twelve custom paper sizes and the paper codes that name them.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

// One custom paper size of the context's work area: entries 0 to 9 are the
// ten custom sizes, 10 belongs to paper code 256 and 11 to paper code 448.
struct FreeSizeEntry {
  char displayNameA[64];  // ANSI; entries 10 and 11: UTF-16 text of string 752/753
  char displayNameB[64];  // ANSI, the decorated string 109 + index
  char name[64];          // ANSI, the user's name of the size (63 bytes of text)
  LONG width;             // 1/1200 inch
  LONG length;            // 1/1200 inch
  WORD tray;
  WORD orientation;
};
static_assert(sizeof(FreeSizeEntry) == 204);
static_assert(offsetof(FreeSizeEntry, displayNameB) == 64);
static_assert(offsetof(FreeSizeEntry, name) == 128);
static_assert(offsetof(FreeSizeEntry, width) == 192);
static_assert(offsetof(FreeSizeEntry, length) == 196);
static_assert(offsetof(FreeSizeEntry, tray) == 200);
static_assert(offsetof(FreeSizeEntry, orientation) == 202);

constexpr int kFreeSizeEntryCount = 12;

struct FreeSizePaperRow {
  WORD index;
  WORD paper;
};
static_assert(sizeof(FreeSizePaperRow) == 4);
constexpr int kFreeSizePaperCount = 12;
extern const FreeSizePaperRow g_freeSizePaperRows[kFreeSizePaperCount];

// The context's custom paper size of the index (0 to 11), or null.
FreeSizeEntry* FreeSizeEntryGet(SettingsContext* context, int index);
// 1 for the ten custom codes 384 to 393.
int FreeSizeIsPaper(LONG paper);
// The index of the code among the 12 rows; 0 when absent.
int FreeSizeIndexFromPaper(LONG paper, SettingsContext* context);
// The code of the index among the first rowCount rows; 0 when the index is
// above the count or absent.
LONG FreeSizePaperFromIndex(int index, int rowCount, SettingsContext* context);

// Loads the custom-size list into the entries once per context.
void FreeSizeListLoadOnce(SettingsContext* context);
// Entry of paper 256 or 448 refreshed from the user-paper items.
void FreeSizeEntryFromUserPaper(SettingsContext* context, LONG paper, int index);

// The default face of the header-footer, copy-protect and watermark fonts
// (the Japanese face with the Japanese resource library), into a buffer of
// kUiFontNameChars characters. Returns the buffer.
constexpr int kUiFontNameChars = 32;
WCHAR* GetDefaultUiFontName(SettingsContext* context, WCHAR* buffer);
