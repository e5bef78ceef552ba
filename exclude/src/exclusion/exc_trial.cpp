// Keeping and restoring the item areas around a trial, and whether a command
// takes effect in a handle.
#include "exclusion/exc_trial.h"

#include <cstring>

#include "services/memory.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"

namespace {

// The pointer items own lists in the live areas: a restore keeps them.
constexpr ULONG_PTR kPointerItems[] = {10005, 10007, 10009, 10011};

}  // namespace

int ExcTrialSave(SettingsContext* context, ExcTrialKeep* keep) {
  if (!keep) return -1;
  keep->areas = nullptr;
  if (!context || !context->itemAreas) return -1;
  keep->areas = static_cast<BYTE*>(MemAlloc(GetItemAreasSize()));
  if (!keep->areas) return -1;
  std::memcpy(keep->areas, context->itemAreas, GetItemAreasSize());
  return 0;
}

void ExcTrialRestore(SettingsContext* context, ExcTrialKeep* keep) {
  if (!keep || !keep->areas) return;
  if (context && context->itemAreas) {
    ULONG_PTR live[4];
    for (int i = 0; i < 4; ++i) live[i] = ItemPointerSlotRead(context->itemAreas, kPointerItems[i]);
    std::memcpy(context->itemAreas, keep->areas, GetItemAreasSize());
    for (int i = 0; i < 4; ++i) ItemPointerSlotWrite(context->itemAreas, kPointerItems[i], live[i]);
  }
  MemFree(keep->areas);
  keep->areas = nullptr;
}

int ExcIsCommandEffective(const ExclusionHandle* handle, const PjlCommandDef* row) {
  if (!handle || !row) return 0;
  if (row->item == 0) return (row->flags & PJLROW_COMPOUND) ? 1 : 0;
  if (row->item > static_cast<ULONGLONG>(kExcSlotCount) || !ExcSlotPresent(handle, static_cast<int>(row->item)))
    return 0;
  for (const PjlCondition* e = row->extra; e; e = e->next) {
    if (!ExcSlotPresent(handle, e->item)) return 0;
  }
  return 1;
}
