// Trying a value: would choosing it change other commands of the base?
#include <cstring>

#include "exclusion/exc_apply.h"
#include "exclusion/exc_text.h"
#include "exclusion/exc_trial.h"
#include "exclusion/exc_values.h"
#include "services/memory.h"
#include "settings/binding_resolution.h"
#include "settings/cond_eval.h"
#include "settings/item_access.h"

namespace {

constexpr int kItemFuncSelectPunch = 62;
constexpr int kItemDuplexType = 94;
constexpr int kItemPunchType = 120;
// Positions for ExcPunchType: FollowCompound tries left first and falls back to top when the
// item's rules change it.
constexpr int kPositionTop = 1;
constexpr int kPositionLeft = 3;

void WriteAndRecord(ExclusionHandle* handle, int item, LONGLONG value) {
  // Items outside 1..itemCount are ignored. Items above kExcLastContextSlot go only into the
  // slots, not the context.
  if (item < 1 || item > handle->itemCount) return;
  if (item <= kExcLastContextSlot)
    ItemSet(handle->context, static_cast<WORD>(item), static_cast<ULONGLONG>(static_cast<DWORD>(value)));
  handle->present[item - 1] = 1;
  handle->values[item - 1] = static_cast<int>(value);
}

void WriteList(ExclusionHandle* handle, const PjlCondition* list) {
  for (const PjlCondition* e = list; e; e = e->next) WriteAndRecord(handle, e->item, e->value);
}

bool IsCompound(const PjlCommandDef* row, ULONGLONG bit) {
  // True only when the row has both the compound flag and the given bit.
  const ULONGLONG both = PJLROW_COMPOUND | bit;
  return (row->flags & both) == both;
}

// Writes the value into the settings and forms the line that issues it; 0
// when no line can be formed.
int WriteTrialValue(ExclusionHandle* handle, const PjlCommandDef* row, const PjlCommandValue* value,
                    LONGLONG itemValue, const char* text, TextBuffer* issued) {
  SettingsContext* context = handle->context;
  const int item = static_cast<int>(row->item);
  if (value) {
    // An OFF value leaves the row's own item unwritten. The row's and the value's extra conditions
    // are still written.
    if (!(value->flags & PJLVAL_OFF)) WriteAndRecord(handle, item, value->raw);
    WriteList(handle, row->extra);
    WriteList(handle, value->extra);
    // The row's name is used, else the value's second name; caller text is used before the value's
    // name. If either is missing, no line is formed and the trial is not run.
    const char* name = row->name ? row->name : value->secondName;
    const char* valueText = text ? text : value->name;
    if (!name || !valueText) return 0;
    return ExcAppendSetLine(issued, name, valueText) == 0 ? 1 : 0;
  }
  if (item >= 1 && item <= kExcLastContextSlot) {
    ItemSetUi(context, static_cast<WORD>(item), static_cast<ULONGLONG>(static_cast<DWORD>(itemValue)));
    // The slot records what the context holds after ItemSetUi, not itemValue, since the set may
    // store another value.
    WriteAndRecord(handle, item, static_cast<LONGLONG>(ItemGet(context, static_cast<WORD>(item), nullptr)));
  }
  const ItemDescriptor* descriptor = ExcFindDescriptor(context, item, static_cast<int>(row->subId));
  if (!descriptor || !descriptor->commands || !descriptor->commands->first || !descriptor->commands->second ||
      !text)
    return 0;
  // Without a value row, the issued line is the descriptor's first command text, then text, then
  // its second command text.
  return TextBufferAppendText(issued, descriptor->commands->first) == 0 &&
                 TextBufferAppendText(issued, text) == 0 &&
                 TextBufferAppendText(issued, descriptor->commands->second) == 0
             ? 1
             : 0;
}

void FollowCompound(ExclusionHandle* handle, const PjlCommandDef* row) {
  SettingsContext* context = handle->context;
  if (IsCompound(row, PJLROW_BOOKLET) && ExcSlotPresent(handle, kItemDuplexType)) {
    // Booklet rows derive the duplex type from its slot value through ExcBookletType.
    ItemSet(context, kItemDuplexType,
            static_cast<ULONGLONG>(ExcBookletType(handle, ExcSlotValue(handle, kItemDuplexType))));
  }
  if (IsCompound(row, PJLROW_PUNCHHOLE) && ExcSlotPresent(handle, kItemPunchType)) {
    const int left = ExcPunchType(handle, kPositionLeft);
    ItemSet(context, kItemPunchType, static_cast<ULONGLONG>(left));
    // The item's actions may reject the left punch type. When the item then holds another value,
    // the top one is written instead.
    RuleRunItemActions(ExcFindDescriptor(context, kItemPunchType, 0), context);
    if (static_cast<int>(ItemGet(context, kItemPunchType, nullptr)) != left)
      ItemSet(context, kItemPunchType, static_cast<ULONGLONG>(ExcPunchType(handle, kPositionTop)));
  }
}

}  // namespace

int ExcTryCommandValue(ExclusionHandle* handle, const PjlCommandDef* row, const PjlCommandValue* value,
                       LONGLONG itemValue, const char* text) {
  // The base is required because the trial compares the rebuilt command list against it.
  if (!handle || !row || !handle->base || !handle->context || !handle->present || !handle->values) return 0;
  if (value && !ExcIsValueOffered(handle->context, row, value)) return 0;
  const auto count = static_cast<size_t>(handle->itemCount);
  auto* present = static_cast<BYTE*>(MemAlloc(count));
  auto* values = static_cast<int*>(MemAlloc(count * sizeof(int)));
  ExcTrialKeep keep{};
  int answer = 0;
  TextBuffer issued{};
  TextBuffer list{};
  TextBuffer diff{};
  // Without memory, the function answers 0, as if the value would change other commands.
  if (!present || !values) {
    MemFree(present);
    MemFree(values);
    return 0;
  }
  // Nothing is tried when the settings cannot be put back afterwards.
  if (ExcTrialSave(handle->context, &keep) != 0) {
    MemFree(present);
    MemFree(values);
    return 0;
  }
  std::memcpy(present, handle->present, count);
  std::memcpy(values, handle->values, count * sizeof(int));
  // If any buffer cannot be made or no issued line forms, answer stays 0 and the restore below
  // still runs.
  if (TextBufferInit(&issued) == 0 && TextBufferInit(&list) == 0 && TextBufferInit(&diff) == 0 &&
      WriteTrialValue(handle, row, value, itemValue, text, &issued)) {
    FollowCompound(handle, row);
    ApplyConstraintPass(handle->context);
    const bool punchSet = ExcSlotPresent(handle, kExcSlotPunchHole) && ExcSlotPresent(handle, kItemPunchType) &&
                          ExcSlotPresent(handle, kItemFuncSelectPunch);
    ExcRefreshSlots(handle, punchSet ? 0 : 1);
    // The answer is 1 only when the diff is empty. For example, with base "A=1" and list "A=2", an
    // issued "A=2" makes no diff line and answers 1. If B also moved from its base value, a line
    // appears and the answer is 0.
    if (ExcBuildCommandList(&list, handle) >= 0 &&
        ExcDiffCommandLists(&diff, handle->base, list.data, issued.data) >= 0)
      answer = diff.length == 0 ? 1 : 0;
  }
  TextBufferFree(&issued);
  TextBufferFree(&list);
  TextBufferFree(&diff);
  // Put back on every path: the item areas (pointer slots stay live) and the slot arrays, so the
  // handle leaves as it came.
  ExcTrialRestore(handle->context, &keep);
  std::memcpy(handle->present, present, count);
  std::memcpy(handle->values, values, count * sizeof(int));
  MemFree(present);
  MemFree(values);
  return answer;
}
