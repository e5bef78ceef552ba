// The condition evaluator and the rule runs over the model image's rule
// records (relocated: every rule reference is a pointer).
#include "settings/cond_eval.h"

#include <cstring>

#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/settings_hooks.h"
#include "services/memory.h"
#include "settings/resource_libs.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/setting_actions.h"
#include "zwin/window.h"

namespace {

// An action aimed at this item runs a built-in setting action, selected by the low 16 bits of its
// value, instead of storing a value.
constexpr WORD kItemBuiltInFunc = 1018;
constexpr int kActionTextChars = 1025;

// The stack of one evaluation: pushes stop at the stack's end, pops at the
// depth the evaluation started from, so a malformed program can neither
// overrun the stack nor take an outer evaluation's operands.
struct EvalFrame {
  ContextWorkArea* work;
  // Depth when the evaluation began; Pop never goes below it.
  WORD floor;
  // Once set, the fault stays set and Run returns 0.
  bool fault;

  // On a full stack the value is dropped.
  void Push(LONG value) {
    if (work->evaluatorDepth >= kCondStackSize) {
      fault = true;
      return;
    }
    work->evaluatorStack[work->evaluatorDepth++] = value;
  }
  // At the floor, Pop returns 0 and faults instead of taking an outer evaluation's operand.
  LONG Pop() {
    if (work->evaluatorDepth <= floor) {
      fault = true;
      return 0;
    }
    return work->evaluatorStack[--work->evaluatorDepth];
  }
};

// The length in characters of a text item's text.
LONG TextItemLength(SettingsContext* context, const ItemRecord* record) {
  // The buffer has room for the storage size plus one character. Allocation or read failure gives
  // length 0.
  UINT chars = StorageSize(record->storage) + 1;
  auto* buffer = static_cast<WCHAR*>(MemAlloc(chars * sizeof(WCHAR)));
  if (!buffer) return 0;
  LONG length = 0;
  if (ItemGetString(context, record, buffer, chars)) {
    while (static_cast<UINT>(length) < chars && buffer[length]) ++length;
  }
  MemFree(buffer);
  return length;
}

// The value an item cell pushes; false when the item does not exist.
bool FetchItem(SettingsContext* context, WORD item, LONG* value) {
  ItemRecord* record = ItemFind(context, item);
  if (!record) return false;
  // The ranges are checked only after ItemFind succeeds, so derived and hook items need a record
  // too.
  if (item >= 723 && item <= 914) {
    *value = EvalDerivedItem(context, item);
  } else if (item >= 1260 && item <= 1419) {
    *value = up::EvalUcfJudgeHook(context, item);
  } else if (item >= 1420 && item <= 1451) {
    *value = EvalCoreJudgeHook(context, item);
  } else if (ItemIsText(record)) {
    *value = TextItemLength(context, record);
  } else {
    *value = static_cast<LONG>(ItemGetUi(context, item, nullptr));
  }
  return true;
}

// x is the top of the stack (pushed last), y the one below. Comparisons are unsigned, so -1
// compares greater than any value. For example, pushing 5, then 3, then GT gives 1. Unknown
// operators give 0.
LONG Apply(WORD op, LONG x, LONG y) {
  DWORD ux = static_cast<DWORD>(x);
  DWORD uy = static_cast<DWORD>(y);
  switch (op) {
    case COND_OP_EQ: return y == x;
    case COND_OP_NE: return y != x;
    case COND_OP_AND: return x != 0 && y != 0;
    case COND_OP_OR: return x != 0 || y != 0;
    case COND_OP_GT: return uy > ux;
    case COND_OP_LT: return uy < ux;
    case COND_OP_GE: return uy >= ux;
    case COND_OP_LE: return uy <= ux;
    default: return 0;
  }
}

// The program must end with the END operator; nothing else stops the loop. A repeated item cell
// reuses the value fetched last for that item. A missing item makes the whole program yield 0.
LONG Run(const CondCell* cell, SettingsContext* context, EvalFrame* frame) {
  bool haveLast = false;
  WORD lastItem = 0;
  LONG lastValue = 0;
  for (;; ++cell) {
    switch (cell->kind) {
      case COND_CELL_CONST:
        frame->Push(cell->operand);
        break;
      case COND_CELL_ITEM: {
        if (!haveLast || cell->operand != lastItem) {
          if (!FetchItem(context, cell->operand, &lastValue)) return 0;
          lastItem = cell->operand;
          haveLast = true;
        }
        frame->Push(lastValue);
        break;
      }
      case COND_CELL_OPERATOR: {
        WORD op = cell->operand;
        if (op == COND_OP_END) {
          LONG result = frame->Pop();
          return frame->fault ? 0 : result;
        }
        if (op == COND_OP_NOT) {
          // NOT pushes 1 for 0 and 0 for any other value.
          frame->Push(frame->Pop() == 0);
        } else if (op >= COND_OP_EQ && op <= COND_OP_LE) {
          LONG x = frame->Pop();
          LONG y = frame->Pop();
          frame->Push(Apply(op, x, y));
        }
        break;
      }
      default:
        break;
    }
    if (frame->fault) return 0;
  }
}

const CondCell* HideProgram(const ExclusiveEntry* entry, const ItemRuleEntry* rule) {
  // The option's own rule is used when one is given, otherwise the entry's program.
  return rule ? rule->hide.ptr : entry->hide.ptr;
}
const CondCell* DisableProgram(const ExclusiveEntry* entry, const ItemRuleEntry* rule) {
  return rule ? rule->disable.ptr : entry->disable.ptr;
}
const CondCell* LockProgram(const ExclusiveEntry* entry, const ItemRuleEntry* rule) {
  return rule ? rule->lock.ptr : entry->lock.ptr;
}

LONG EvalRule(const ExclusiveEntry* entry, WORD option, SettingsContext* context,
              const CondCell* (*program)(const ExclusiveEntry*, const ItemRuleEntry*)) {
  if (!entry) return 0;
  const ItemRuleEntry* rule = nullptr;
  // Option 0 tests the item itself. An option without a rule entry counts as false, that is not
  // hidden, disabled or locked.
  if (option != 0) {
    rule = CondFindOptionEntry(entry, option);
    if (!rule) return 0;
  }
  return CondEvaluate(program(entry, rule), context);
}

void StoreActionValue(SettingsContext* context, const ActionEntry* action) {
  ItemRecord* record = ItemFind(context, action->target);
  if (!record) return;
  // Non-text targets receive the value. Text targets receive the string resource whose id is the
  // value.
  if (!ItemIsText(record)) {
    ItemValueWriteUi(context, record, static_cast<DWORD>(action->value));
    return;
  }
  WCHAR text[kActionTextChars] = {};
  DrvLoadString(context, static_cast<UINT>(action->value), text, kActionTextChars, TRUE);
  ItemSetString(context, record, text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Evaluation.

LONG CondEvaluate(const CondCell* program, SettingsContext* context) {
  if (!program || !context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  // Past the nesting limit, evaluation yields 0 without running.
  if (!work->evaluatorStack || work->evaluatorNesting >= kCondNestingLimit) return 0;
  ++work->evaluatorNesting;
  EvalFrame frame{work, work->evaluatorDepth, false};
  LONG result = Run(program, context, &frame);
  // The depth is reset to the floor, so anything the program left on the stack is discarded.
  work->evaluatorDepth = frame.floor;
  --work->evaluatorNesting;
  return result;
}

// Unlike EvalFrame, these ignore the evaluation floor; CondPop only refuses an empty stack.
int CondPush(SettingsContext* context, LONG value) {
  if (!context || !context->workArea || !context->workArea->evaluatorStack) return 0;
  ContextWorkArea* work = context->workArea;
  if (work->evaluatorDepth >= kCondStackSize) return 0;
  work->evaluatorStack[work->evaluatorDepth++] = value;
  return 1;
}

LONG CondPop(SettingsContext* context, int* ok) {
  if (ok) *ok = 0;
  if (!context || !context->workArea || !context->workArea->evaluatorStack) return 0;
  ContextWorkArea* work = context->workArea;
  if (work->evaluatorDepth == 0) return 0;
  if (ok) *ok = 1;
  return work->evaluatorStack[--work->evaluatorDepth];
}

LONG EvalCoreJudgeHook(SettingsContext* context, WORD item) {
  // Only 1420 is computed here; the rest of 1420 to 1451 yields 0.
  if (item != 1420) return 0;
  // True when bit 8 of item 348 is set, item 243 is 0, bit 0 of item 704 is clear, and the low
  // bytes of items 601 and 705 are non-zero.
  return (ItemGet(context, 348, nullptr) & 0x100) != 0 && ItemGet(context, 243, nullptr) == 0 &&
         (ItemGet(context, 704, nullptr) & 1) == 0 && (ItemGet(context, 601, nullptr) & 0xFF) != 0 &&
         (ItemGet(context, 705, nullptr) & 0xFF) != 0;
}

// ---------------------------------------------------------------------------
// Hide, disable and lock.

LONG CondEvalHidden(const ExclusiveEntry* entry, WORD option, SettingsContext* context) {
  return EvalRule(entry, option, context, HideProgram);
}

LONG CondEvalDisabled(const ExclusiveEntry* entry, WORD option, SettingsContext* context) {
  return EvalRule(entry, option, context, DisableProgram);
}

LONG CondEvalLocked(const ExclusiveEntry* entry, WORD option, SettingsContext* context) {
  return EvalRule(entry, option, context, LockProgram);
}

int CondIsOptionHidden(const ItemDescriptor* descriptor, WORD option, SettingsContext* context) {
  // A null descriptor counts as not hidden.
  return descriptor ? CondEvalHidden(descriptor->exclusive, option, context) != 0 : 0;
}

int CondIsOptionDisabled(const ItemDescriptor* descriptor, WORD option, SettingsContext* context) {
  return descriptor ? CondEvalDisabled(descriptor->exclusive, option, context) != 0 : 0;
}

int CondIsOptionLocked(const ItemDescriptor* descriptor, WORD option, SettingsContext* context) {
  return descriptor ? CondEvalLocked(descriptor->exclusive, option, context) != 0 : 0;
}

const ExclusiveEntry* MdlFindExclusive(WORD identifier, SettingsContext* context) {
  if (!context || !context->modelImage) return nullptr;
  // The entries stand back to back; next only says whether another follows.
  for (const ExclusiveEntry* e = context->modelImage->header.exclusives; e; e = e->next ? e + 1 : nullptr) {
    if (e->identifier == identifier) return e;
  }
  return nullptr;
}

const ItemRuleEntry* CondFindOptionEntry(const ExclusiveEntry* entry, WORD option) {
  if (!entry) return nullptr;
  for (const ItemRuleEntry* rule = entry->items.ptr; rule; rule = rule->next.ptr) {
    // Returns the first rule with that option id.
    if (rule->optionId == option) return rule;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Alerts.

WORD CondGetActiveAlert(const ItemDescriptor* descriptor, SettingsContext* context) {
  if (!descriptor || !descriptor->exclusive) return 0;
  return CondFirstTrueValue(descriptor->exclusive->alerts.ptr, context);
}

WORD CondFirstTrueValue(const AlertEntry* alerts, SettingsContext* context) {
  const AlertEntry* alert = CondFindFirstTrue(alerts, context);
  return alert ? alert->messageId : 0;
}

// An alert with a null condition never matches, because CondEvaluate returns 0 for a null program.
const AlertEntry* CondFindFirstTrue(const AlertEntry* alerts, SettingsContext* context) {
  for (const AlertEntry* alert = alerts; alert; alert = alert->next.ptr) {
    if (CondEvaluate(alert->condition.ptr, context)) return alert;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Action lists.

WORD RuleRunActions(const TransactEntry* transacts, SettingsContext* context) {
  // Consecutive transacts that share one judge reuse a false result. A true result is evaluated
  // again, because the actions that just ran may have changed items. A null judge always holds.
  const CondCell* previousJudge = nullptr;
  bool previousHeld = true;
  bool first = true;
  for (const TransactEntry* t = transacts; t; t = t->next.ptr) {
    const CondCell* judge = t->condition.ptr;
    bool holds;
    if (!judge) {
      holds = true;
    } else if (!first && judge == previousJudge && !previousHeld) {
      holds = false;  // the shared judge failed and nothing ran since
    } else {
      holds = CondEvaluate(judge, context) != 0;
    }
    first = false;
    previousJudge = judge;
    previousHeld = holds;
    if (!holds) continue;
    for (const ActionEntry* action = t->actions.ptr; action; action = action->next.ptr) {
      // A page action stops all remaining actions and transacts and returns the page. 0 means no
      // page was chosen.
      if (action->targetKind == ACTION_TARGET_PAGE) return action->target;
      if (action->target == kItemBuiltInFunc) {
        DispatchSettingAction(context, static_cast<WORD>(action->value & 0xFFFF));
      } else {
        StoreActionValue(context, action);
      }
    }
  }
  return 0;
}

WORD RuleRunItemActions(const ItemDescriptor* descriptor, SettingsContext* context) {
  if (!descriptor || !descriptor->exclusive) return 0;
  return RuleRunActions(descriptor->exclusive->transacts.ptr, context);
}

// The second argument is not used.
WORD RuleRunExclusiveActions(WORD identifier, ULONG_PTR, SettingsContext* context) {
  const ExclusiveEntry* entry = MdlFindExclusive(identifier, context);
  return entry ? RuleRunActions(entry->transacts.ptr, context) : 0;
}

WORD RunItemActions(SettingsContext* context, WORD item) {
  // Items without a record run nothing and return 0.
  if (!ItemFind(context, item)) return 0;
  return RuleRunItemActions(MdlGetDescriptor(item, context), context);
}

int RuleRunAllItemActions(SettingsContext* context) {
  if (!context || !context->items) return 0;
  int count = static_cast<int>(context->items->count);
  for (int i = 0; i < count; ++i) {
    const ItemDescriptor* descriptor = MdlGetDescriptorAt(context, i);
    if (descriptor) RuleRunItemActions(descriptor, context);
  }
  // Returns the item count, including items that had no descriptor.
  return count;
}

WORD RuleRunAlertAction(const AlertEntry* alert, WORD answer, SettingsContext* context) {
  if (!alert) return 0;
  const AlertActionEntry* entry = alert->alertActions.ptr;
  while (entry && entry->answer != answer) entry = entry->next.ptr;
  if (!entry) return 0;
  WORD result = RuleRunActions(entry->transacts.ptr, context);
  // Without a page window there is no control to focus; SetFocus(null)
  // would take the focus from whatever window holds it.
  PageRecord* page = PageFind(context, entry->pageId);
  if (page && page->window) {
    HWND control = GetDlgItem(page->window, entry->controlId);
    if (control) SetFocus(control);
  }
  return result;
}

WORD RuleRunAlertAnswer(const ItemDescriptor*, const AlertEntry* alert, WORD answer, SettingsContext* context) {
  return RuleRunAlertAction(alert, answer, context);
}

// The first pointer-sized field of each node is read as the link to the next node, and the nodes
// are counted until a null link.
int ListCount(const void* head) {
  int count = 0;
  for (const void* node = head; node; ++count) std::memcpy(&node, node, sizeof(node));
  return count;
}

