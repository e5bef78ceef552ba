// Setting locks: the snapshot of the locked values and the restore of a
// locked item from the lock-default copy.
#include "modules/setting_modules.h"

#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"

namespace {

struct SnapshotPair {
  WORD target;
  WORD source;
};
constexpr SnapshotPair kSnapshot[] = {{1202, 13}, {1203, 54}, {1204, 91}, {1207, 209}, {1208, 10434}, {1209, 15}};

}  // namespace

void LimitationSnapshotValues(SettingsContext* context) {
  for (const SnapshotPair& pair : kSnapshot) ItemSet(context, pair.target, ItemGet(context, pair.source, nullptr));
}

int LimitationRestoreLockedItem(SettingsContext* context, WORD action) {
  for (const LimitationRestoreRow* row = GetLimitationRestoreTable(); row->action != 0; ++row) {
    if (row->action != action) continue;
    // The list items hold this process's buffers, not values: the lock-default
    // copy has none to give back.
    if (!ItemIsPointerItem(row->item)) ItemSet(context, row->item, ItemGetLockDefault(context, row->item, nullptr));
    return 1;
  }
  return 0;
}

void LimitationCopyPrintMethod(SettingsContext* context) {
  ULONGLONG method = ItemGet(context, 209, nullptr);
  if (method != 2 && method != 5 && method != 7) ItemSet(context, 689, method);
}

int LimitationActionHookNoUi(SettingsContext* context, WORD action, void*) {
  if (action == 312) {
    LimitationSnapshotValues(context);
    return 1;
  }
  if (action >= 10000 && action <= 11976 && IsDefaultLocked(context)) {
    return LimitationRestoreLockedItem(context, action);
  }
  return 0;
}
