// The context's custom paper sizes and the paper codes that name them.
#include "settings/free_size.h"

#include "settings/resource_libs.h"
#include "settings/context.h"

FreeSizeEntry* FreeSizeEntryGet(SettingsContext* context, int index) {
  // Needs a work area and an index from 0 to 11; anything else gives null.
  if (!context || !context->workArea || index < 0 || index >= kFreeSizeEntryCount) return nullptr;
  return &context->workArea->freeSizes[index];
}

int FreeSizeIsPaper(LONG paper) { return paper >= 384 && paper <= 393 ? 1 : 0; }

int FreeSizeIndexFromPaper(LONG paper, SettingsContext*) {
  for (const FreeSizePaperRow& row : g_freeSizePaperRows) {
    // A missing code also gives 0, the same as the index of code 384, so the result alone cannot
    // tell them apart.
    if (row.paper == paper) return row.index;
  }
  return 0;
}

LONG FreeSizePaperFromIndex(int index, int rowCount, SettingsContext*) {
  // Only the first min(rowCount, 12) rows are searched. With rowCount 10, index 10 is not above
  // the count, but its row (code 256) is outside the search, so the result is 0.
  if (index > rowCount) return 0;
  int rows = rowCount < kFreeSizePaperCount ? rowCount : kFreeSizePaperCount;
  for (int i = 0; i < rows; ++i) {
    if (g_freeSizePaperRows[i].index == index) return g_freeSizePaperRows[i].paper;
  }
  return 0;
}

WCHAR* GetDefaultUiFontName(SettingsContext* context, WCHAR* buffer) {
  if (!buffer) return nullptr;
  const WCHAR* face = IsJapaneseResourceDll(context) ? u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF" : u"Arial";
  int i = 0;
  // Copies at most kUiFontNameChars - 1 characters, so the terminator always fits.
  for (; face[i] && i < kUiFontNameChars - 1; ++i) buffer[i] = face[i];
  buffer[i] = 0;
  return buffer;
}
