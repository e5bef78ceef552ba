// Slots of the settings context that only test programs fill (through
// settings/context_test_hooks.cpp, which is built into test programs only).
// Empty in the libraries, so their code runs as though the slots did not exist.
#pragma once

#include "zwin/types.h"

struct SettingsContext;

// Called with each context at the start of its destruction (null: none).
extern void (*g_contextDestroyObserver)(SettingsContext*);

// Asked by the evaluator instead of EvalDerivedItem for items 723-914 (null:
// none).
extern LONG (*g_itemDerivationStandIn)(SettingsContext*, WORD);

// The locale's paper list asked instead of the model's (null: the model's).
// Ends with 0; 1027 splits it as the model's list is split.
extern const LONG* g_localePaperListStandIn;
