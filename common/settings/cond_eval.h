// The condition evaluator and the rule runs of the model image: condition
// programs against a context's item values, the hide, disable and lock
// questions of an item or one of its options, the alert a state raises, the
// action lists (item assignments, action codes, the sub-dialog to open) and
// the core judge items.
//
// Evaluations nest (a derived item may evaluate programs while its own value
// is fetched) and share the context's 256-value stack: each evaluation pops
// only what it pushed and leaves the stack at the depth it found. A program
// that overflows or underflows, or an evaluation started 32 levels deep,
// ends with 0.
#pragma once

#include "model/mdl_image.h"
#include "model/model_db.h"
#include "zwin/types.h"

constexpr WORD kCondStackSize = 256;
constexpr DWORD kCondNestingLimit = 32;

// ---------------------------------------------------------------------------
// Evaluation.

// The program's result; 0 for an absent program, a missing item, a stack
// fault, or an evaluation started at the nesting limit.
LONG CondEvaluate(const CondCell* program, SettingsContext* context);
// Raw stack access: 1 pushed / 0 the stack is full or missing; the top value
// and 1, or 0 and 0 when the stack is empty or missing.
int CondPush(SettingsContext* context, LONG value);
LONG CondPop(SettingsContext* context, int* ok);

// Derived items 723-914 (the derived-items dispatcher).
LONG EvalDerivedItem(SettingsContext* context, WORD item);
// Core judge items 1420-1451: 1420 is the preview judge, the rest 0.
LONG EvalCoreJudgeHook(SettingsContext* context, WORD item);

// ---------------------------------------------------------------------------
// Hide, disable and lock. Option 0 asks the item-level program; another
// option its ItemRuleEntry's. A missing entry, rule or program gives 0.

LONG CondEvalHidden(const ExclusiveEntry* entry, WORD option, SettingsContext* context);
LONG CondEvalDisabled(const ExclusiveEntry* entry, WORD option, SettingsContext* context);
LONG CondEvalLocked(const ExclusiveEntry* entry, WORD option, SettingsContext* context);
int CondIsOptionHidden(const ItemDescriptor* descriptor, WORD option, SettingsContext* context);
int CondIsOptionDisabled(const ItemDescriptor* descriptor, WORD option, SettingsContext* context);
int CondIsOptionLocked(const ItemDescriptor* descriptor, WORD option, SettingsContext* context);

// The Exclusive entry of an identifier in the context's image, or null.
const ExclusiveEntry* MdlFindExclusive(WORD identifier, SettingsContext* context);
// The first ItemRuleEntry of the entry with the option id, or null.
const ItemRuleEntry* CondFindOptionEntry(const ExclusiveEntry* entry, WORD option);

// ---------------------------------------------------------------------------
// Alerts.

// Message id of the item's first alert whose judge holds; 0 when none.
WORD CondGetActiveAlert(const ItemDescriptor* descriptor, SettingsContext* context);
WORD CondFirstTrueValue(const AlertEntry* alerts, SettingsContext* context);
const AlertEntry* CondFindFirstTrue(const AlertEntry* alerts, SettingsContext* context);

// ---------------------------------------------------------------------------
// Action lists. Each answers 0, or the page id an action names (the run
// ends there; the caller opens that sub-dialog).

WORD RuleRunActions(const TransactEntry* transacts, SettingsContext* context);
WORD RuleRunItemActions(const ItemDescriptor* descriptor, SettingsContext* context);
WORD RuleRunExclusiveActions(WORD identifier, ULONG_PTR unused, SettingsContext* context);
WORD RunItemActions(SettingsContext* context, WORD item);
// Runs every item's action list in table order; answers the item count.
int RuleRunAllItemActions(SettingsContext* context);
// The action list of the alert's answer, then the focus to the answer's
// control when its page has a window; 0 when no answer matches.
WORD RuleRunAlertAction(const AlertEntry* alert, WORD answer, SettingsContext* context);
WORD RuleRunAlertAnswer(const ItemDescriptor* descriptor, const AlertEntry* alert, WORD answer,
                        SettingsContext* context);

// Nodes of a next-linked list of rule records (each starts with its next
// reference); 0 for none. Not for the Exclusive entries, which stand back to
// back.
int ListCount(const void* head);
