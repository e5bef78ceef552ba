// Derived items: the dispatcher with its loop guard, the memoised reads and
// the derivations that only forward to another rule.
#include "settings/derived_items.h"

#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"

namespace {

// The context's own work area; null for the template (its work area, when it
// has one, is shared by every caller) and for a context without one.
ContextWorkArea* OwnWorkArea(SettingsContext* context) {
  const SettingsContext* tmpl = GetTemplateContext();
  if (!context || context == tmpl || !context->workArea || context->workArea == tmpl->workArea) return nullptr;
  if (context->items == tmpl->items) return nullptr;
  return context->workArea;
}

}  // namespace

LONG EvalDerivedItem(SettingsContext* context, WORD item) {
  const DerivedItemRow* row = DerivedItemRowFind(item);
  if (!row || !row->derive || !context) return 0;
  DerivationFn derive = row->derive;
  // A derivation may evaluate programs that read the same item again: the
  // nested read answers 0 and ends the loop.
  ContextWorkArea* work = OwnWorkArea(context);
  if (!work) return derive(context, row->arg) ? 1 : 0;
  int bit = item - kDerivedItemFirst;
  DWORD mask = 1u << (bit & 31);
  DWORD& word = work->memo.inProgress[bit >> 5];
  if (word & mask) return 0;
  word |= mask;
  int value = derive(context, row->arg) ? 1 : 0;
  word &= ~mask;
  return value;
}

WORD MemoSlotItem(SettingsContext* context, WORD slot) {
  if (slot >= kDerivedMemoCount) return 0;
  const DerivedMemoRow& row = g_derivedMemoRows[slot];
  if (row.altItem) {
    DWORD model = DerivedModelCode(context);
    if ((row.altModels[0] && model == row.altModels[0]) || (row.altModels[1] && model == row.altModels[1])) {
      return row.altItem;
    }
  }
  return row.item;
}

ULONGLONG MemoItemGet(SettingsContext* context, WORD slot) {
  if (slot >= kDerivedMemoCount || !context) return 0;
  ContextWorkArea* work = OwnWorkArea(context);
  if (!work) return ItemGet(context, MemoSlotItem(context, slot), nullptr);
  ItemRecord* row = work->memo.slots[slot];
  if (row) return ItemValueRead(context, row);
  // A missing item keeps its slot empty and is looked up again next time.
  ULONGLONG value = ItemGet(context, MemoSlotItem(context, slot), &row);
  work->memo.slots[slot] = row;
  return value;
}

LONG DerivedOutputPaper(SettingsContext* context) { return GetEffectiveOutputPaper(context); }

DWORD DerivedModelCode(SettingsContext* context) {
  const ModelProfile* profile = context && context->profile ? context->profile : GetTemplateContext()->profile;
  return static_cast<DWORD>(profile->modelCode);
}

int DeriveLandscape(SettingsContext* context, int) { return IsLandscapeEffective(context); }

int DeriveOutputPaperFit(SettingsContext* context, int) { return IsOutputPaperFitNeeded(context); }

int DeriveBindingEdge(SettingsContext* context, int edge) {
  return edge == 1 ? IsBindingEdge1(context) : IsBindingEdge2(context);
}

int DeriveFoldClass(SettingsContext* context, int foldClass) { return IsFoldClass(context, foldClass); }

int DeriveFoldFeed(SettingsContext* context, int landscape) { return IsFoldFeedPossible(context, landscape); }
