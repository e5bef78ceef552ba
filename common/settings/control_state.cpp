// Whether a control is hidden or disabled now, whether its stored state may
// be stale, and the small walks over value entries and rule programs.
#include "settings/cond_eval.h"
#include "model/mdl_cache.h"
#include "settings/module_events.h"
#include "settings/settings_hooks.h"
#include "settings/allowed_values.h"
#include "settings/item_access.h"

namespace {

// Works out whether a control is hidden or disabled by asking the condition evaluator about the
// item as a whole (option 0) and, for pick-one and pick-many items, about the control's own
// option. Before the rules are asked about the disabled state, the setting modules get a
// control-state event that can settle it. The stale checks compare the bits stored in the
// control's state word (low two for visibility, next two for enabled) with a fresh answer. They
// also count a control as stale when its hide or disable program reads an item marked changed.
constexpr WORD kVisibilityMask = 0x3;
constexpr int kEnabledShift = 2;
constexpr WORD kEnabledMask = 0x3 << kEnabledShift;
// Low two bits of an item record's state; only the value 1 counts as changed, so 2 or 3 do not.
constexpr ULONG_PTR kItemChangedMask = 0x3;

bool IsListType(const ItemDescriptor* d) {
  WORD low = d->type & 0xFF;
  return low == MDL_TYPE_PICK_ONE || low == MDL_TYPE_PICK_MANY;
}

DWORD EnabledBits(const ControlRecord* control) { return (control->state & kEnabledMask) >> kEnabledShift; }

void SetEnabledBits(ControlRecord* control, DWORD bits) {
  // Bits are masked after the shift, so only two survive: bits 5 become 0x14, masked with 0xC to
  // 0x4, which reads back as 1.
  control->state = static_cast<WORD>((control->state & ~kEnabledMask) | ((bits << kEnabledShift) & kEnabledMask));
}

// 1 when the item-level program or one of the options' programs (hide or
// disable) reads an item marked changed.
int RulesReadChangedItem(SettingsContext* context, const ItemDescriptor* d, bool disable) {
  const ExclusiveEntry* entry = d ? d->exclusive : nullptr;
  if (!entry) return 0;
  if (CondReadsChangedItem(context, disable ? entry->disable.ptr : entry->hide.ptr)) return 1;
  for (const ItemRuleEntry* rule = entry->items.ptr; rule; rule = rule->next.ptr) {
    if (CondReadsChangedItem(context, disable ? rule->disable.ptr : rule->hide.ptr)) return 1;
  }
  return 0;
}

}  // namespace

int GetControlHiddenState(SettingsContext* context, const ItemDescriptor* descriptor, WORD controlId) {
  if (!descriptor) return 0;
  // Reached only with a descriptor, since a null descriptor has already answered 0.
  if (controlId == kControlEmfSpoolChoice) return 1;
  if (CondIsOptionHidden(descriptor, 0, context)) return 1;
  if (IsListType(descriptor) && CondIsOptionHidden(descriptor, controlId, context)) return 1;
  return 0;
}

int GetControlDisabledState(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  if (!control) return 0;
  DWORD before = EnabledBits(control);
  ControlStateEventArgs args = {before, control, page, 0};
  up::UcfNotifyModules(context, kModuleEventControlState, &args);
  // A module answers either through the state field or by setting the
  // control's bits itself; copying an unchanged field back would undo the
  // second kind of answer.
  if (args.state != before) SetEnabledBits(control, args.state);
  const ItemDescriptor* d = control->optionNode;
  // A handled event, or a control with no option node, answers with the stored bits, which a
  // module may just have set and may be 0 to 3.
  if (args.handled || !d) return static_cast<int>(EnabledBits(control));
  if (CondIsOptionDisabled(d, 0, context)) return 1;
  if (IsListType(d) && CondIsOptionDisabled(d, control->controlId, context)) return 1;
  return 0;
}

int IsControlHiddenStale(SettingsContext* context, ControlRecord* control) {
  if (!control) return 0;
  // GetControlHiddenState answers only 0 or 1, so a stored 2 or 3 always counts as stale.
  DWORD stored = control->state & kVisibilityMask;
  if (stored != static_cast<DWORD>(GetControlHiddenState(context, control->optionNode, control->controlId)))
    return 1;
  // Even when the stored bits match, a program that reads a changed item may answer differently
  // once re-evaluated.
  return RulesReadChangedItem(context, control->optionNode, false);
}

int IsControlDisabledStale(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  if (!control) return 0;
  DWORD stored = EnabledBits(control);
  if (stored != static_cast<DWORD>(GetControlDisabledState(context, page, control))) return 1;
  return RulesReadChangedItem(context, control->optionNode, true);
}

int CondReadsChangedItem(SettingsContext* context, const CondCell* program) {
  if (!program) return 0;
  // Cells are read in order until an operator cell holding the end operator; item cells whose
  // record is not found are passed over.
  for (const CondCell* cell = program;; ++cell) {
    if (cell->kind == COND_CELL_OPERATOR && cell->operand == COND_OP_END) return 0;
    if (cell->kind != COND_CELL_ITEM) continue;
    const ItemRecord* record = ItemFind(context, cell->operand);
    if (record && (record->state & kItemChangedMask) == 1) return 1;
  }
}

int MdlIsKeywordHidden(SettingsContext* context, WORD identifier) {
  if (identifier == 0) return 0;
  const ItemDescriptor* d = MdlFindDescriptorByKeyword(identifier, context);
  return d ? CondIsOptionHidden(d, 0, context) : 0;
}

WORD MdlGetValueEntryId(const ItemDescriptor* descriptor, const void* entry, const ItemRuleEntry** rules) {
  if (rules) *rules = nullptr;
  if (!descriptor || !entry) return 0;
  WORD id = 0;
  if (IsListType(descriptor)) {
    // List entries give their option id cut to a WORD, string entries their first WORD, and other
    // types 0.
    id = static_cast<WORD>(static_cast<const OptionEntry*>(entry)->optionId);
  } else if (MdlBaseType(descriptor->type) == MDL_TYPE_STRING) {
    id = *static_cast<const WORD*>(entry);
  }
  // The rule list is handed out only with a nonzero id, so callers see null rules for id 0.
  if (id != 0 && descriptor->exclusive && rules) *rules = descriptor->exclusive->items.ptr;
  return id;
}

const void* MdlNextValueEntry(const ItemDescriptor* descriptor, const void* entry) {
  // Only list entries are linked, so a walk over any other type stops after its first entry.
  if (!descriptor || !entry || !IsListType(descriptor)) return nullptr;
  return static_cast<const OptionEntry*>(entry)->next;
}
