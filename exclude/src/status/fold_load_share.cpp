// Fold (51) and load share (61): the finishing statuses that lean on the
// layout statuses' switch trial and the paper statuses' geometry.
#include <cstring>

#include "api/status_handlers.h"
#include "api/status_table.h"
#include "settings/item_access.h"
#include "settings/value_checks.h"
#include "status/status_paper.h"
#include "status/status_records.h"
#include "status/switch_status.h"
#include "tables/lookup_tables.h"

namespace {

constexpr int kRecordSize = 32;
constexpr WORD kItemFoldSwitch = 78;
constexpr WORD kItemFoldType = 511;
constexpr WORD kItemLoadShare = 227;

// The row a set of this API value writes: the first offered one, or -1.
int LoadShareRow(SettingsContext* context, LONG apiValue) {
  for (int i = 0; i < kDrvLoadShareRowCount; ++i)
    if (static_cast<LONG>(DrvLoadShareOptions[i].apiValue) == apiValue && DrvIsLoadShareRowOffered(context, i)) return i;
  return -1;
}

}  // namespace

int DrvSetStatusFold(SettingsContext* c, int id, void* r, BYTE*, int) {
  if (!r) return -1;
  const WORD sw = DrvFindStatusSwitch(id, nullptr);
  const LONG on = StatusRecordLong(r, 28);
  if (!sw || on != 0) {
    const LONG type = StatusRecordLong(r, 4);
    if (!DrvValueValid(c, kItemFoldType, type)) return -1;
    if (DrvTrySwitchValue(c, id, kItemFoldSwitch, kItemFoldType, type) != 1) return -1;
    DrvItemSetLong(c, kItemFoldType, type);
    if (!sw) return 1;
  }
  // Switched off: the fold type is neither checked nor written.
  DrvItemSetLong(c, kItemFoldSwitch, on);
  return 1;
}
int DrvGetStatusFold(SettingsContext* c, int, void* r, int) {
  if (r) {
    StatusRecordPutLong(r, 4, static_cast<LONG>(ItemGet(c, kItemFoldType, nullptr)));
    StatusRecordPutLong(r, 28, static_cast<LONG>(ItemGet(c, kItemFoldSwitch, nullptr)));
  }
  return kRecordSize;
}

int DrvSetStatusLoadShare(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const int row = LoadShareRow(c, StatusRecordLong(r, 4));
  if (row < 0) return -1;
  ItemSetNumber(c, kItemLoadShare, DrvLoadShareOptions[row].itemValue);
  DrvRecomputePaperGeometry(c);
  return 1;
}
// Compared with the row the set wrote: two offered rows may share an API
// value, and the item can equal only one of them.
int DrvCheckSetStatusLoadShare(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const int row = LoadShareRow(c, StatusRecordLong(r, 4));
  if (row < 0) return 1;
  return ItemGet(c, kItemLoadShare, nullptr) == DrvLoadShareOptions[row].itemValue ? 1 : -1;
}
int DrvGetStatusLoadShare(SettingsContext* c, int, void* r, int) {
  if (!r) return kRecordSize;
  const ULONGLONG value = ItemGet(c, kItemLoadShare, nullptr);
  for (int i = kDrvLoadShareRowCount - 1; i >= 0; --i) {
    if (DrvIsLoadShareRowOffered(c, i) && DrvLoadShareOptions[i].itemValue == value) {
      StatusRecordPutLong(r, 4, static_cast<LONG>(DrvLoadShareOptions[i].apiValue));
      break;
    }
  }
  return kRecordSize;
}
