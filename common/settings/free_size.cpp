// The context's custom paper sizes and the paper codes that name them.
#include "settings/free_size.h"

#include "settings/context.h"

FreeSizeEntry* FreeSizeEntryGet(SettingsContext* context, int index) {
  if (!context || !context->workArea || index < 0 || index >= kFreeSizeEntryCount) return nullptr;
  return &context->workArea->freeSizes[index];
}

int FreeSizeIsPaper(LONG paper) { return paper >= 384 && paper <= 393 ? 1 : 0; }

int FreeSizeIndexFromPaper(LONG paper, SettingsContext*) {
  for (const FreeSizePaperRow& row : g_freeSizePaperRows) {
    if (row.paper == paper) return row.index;
  }
  return 0;
}

LONG FreeSizePaperFromIndex(int index, int rowCount, SettingsContext*) {
  if (index > rowCount) return 0;
  int rows = rowCount < kFreeSizePaperCount ? rowCount : kFreeSizePaperCount;
  for (int i = 0; i < rows; ++i) {
    if (g_freeSizePaperRows[i].index == index) return g_freeSizePaperRows[i].paper;
  }
  return 0;
}
