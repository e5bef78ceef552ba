// Tables of the dialog engine that take no context.
#include "model/ui_tables.h"

const WORD* GetControlKindData(const ControlRecord* control, WORD tag) {
  if (!control || !control->kindData) return nullptr;
  const WORD* block = static_cast<const WORD*>(control->kindData);
  return block[0] == tag ? block : nullptr;
}

WORD GetCommandNotifyCode(WPARAM wParam, LPARAM) { return static_cast<WORD>((wParam >> 16) & 0xFFFF); }

namespace {

// The preset icon lists draw cells; the picture lists and combos rows of
// their pictures' height.
const ListItemMetricsRow kListItemMetrics[] = {
    {2001, 72, 72},
    {2139, 72, 72},
    {2085, 0, 40},
    {2087, 0, 40},
    {2100, 0, 40},
    {2102, 0, 40},
    {2895, 0, 40},
    {2941, 0, 40},
    {2457, 0, 40},
    {2817, 0, 16},
};

}  // namespace

const ListItemMetricsRow* GetListItemMetricsTable(DWORD* count) {
  if (count) *count = static_cast<DWORD>(sizeof(kListItemMetrics) / sizeof(kListItemMetrics[0]));
  return kListItemMetrics;
}

const ListItemMetricsRow* FindListItemMetrics(WORD controlId) {
  for (const ListItemMetricsRow& row : kListItemMetrics)
    if (row.controlId == controlId) return &row;
  return nullptr;
}

const IllustrationLayoutRow* GetIllustrationLayoutTable(DWORD* count) {
  if (count) *count = kIllustrationLayoutCount;
  return g_illustrationLayoutRows;
}

const IllustrationLayoutRow* FindIllustrationLayoutRow(WORD pictureId) {
  if (!pictureId) return nullptr;
  // Rows ascend by picture id, each once.
  int lo = 0, hi = kIllustrationLayoutCount;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (g_illustrationLayoutRows[mid].pictureId < pictureId) lo = mid + 1;
    else hi = mid;
  }
  return lo < kIllustrationLayoutCount && g_illustrationLayoutRows[lo].pictureId == pictureId
             ? &g_illustrationLayoutRows[lo]
             : nullptr;
}
