// Fold (51) and load share (61): the finishing statuses that lean on the
// layout statuses' switch trial and the paper statuses' geometry.
#include <cstring>

#include "api/status_handlers.h"
#include "api/status_table.h"
#include "settings/item_access.h"
#include "settings/value_checks.h"
#include "status/switch_status.h"

namespace {

constexpr int kRecordSize = 32;
constexpr WORD kItemFoldSwitch = 78;
constexpr WORD kItemFoldType = 511;

LONG Field(const void* record, size_t offset) {
  LONG value = 0;
  memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof(value));
  return value;
}

void Put(void* record, size_t offset, LONG value) {
  memcpy(static_cast<BYTE*>(record) + offset, &value, sizeof(value));
}

ULONGLONG Raw(LONG value) { return static_cast<ULONGLONG>(static_cast<ULONG>(value)); }

}  // namespace

int DrvSetStatusFold(SettingsContext* c, int id, void* r, BYTE*, int) {
  if (!r) return -1;
  const WORD sw = DrvFindStatusSwitch(id, nullptr);
  const LONG on = Field(r, 28);
  if (!sw || on != 0) {
    const LONG type = Field(r, 4);
    if (IsItemValueValid(kItemFoldType, Raw(type), c) != kValueValid) return -1;
    if (DrvTrySwitchValue(c, id, kItemFoldSwitch, kItemFoldType, type) != 1) return -1;
    ItemSetNumber(c, kItemFoldType, Raw(type));
    if (!sw) return 1;
  }
  // Switched off: the fold type is neither checked nor written.
  ItemSetNumber(c, kItemFoldSwitch, Raw(on));
  return 1;
}
int DrvGetStatusFold(SettingsContext* c, int, void* r, int) {
  if (r) {
    Put(r, 4, static_cast<LONG>(ItemGet(c, kItemFoldType, nullptr)));
    Put(r, 28, static_cast<LONG>(ItemGet(c, kItemFoldSwitch, nullptr)));
  }
  return kRecordSize;
}
