// Hooks for tests of the settings context and the process services.
#pragma once

#include "model/model_db.h"
#include "services/process_locks_test_hooks.h"

struct UcfModule;

namespace zelm::test {

// Back to the state of a freshly loaded library: destroys every parked
// context, frees the cached model images, deletes the cache locks and closes
// the global mutex handle,
// forgets the cached OS and terminal-server answers, clears g_initialising
// and the destroy observer.
void ResetProcessState();

// Called with each context during its destruction, while its item table,
// profile and work area still stand (null: none). It rides on the
// destruction's call of DrvFreeFontTables, which zelmui and zelmexc also make
// when they drop a context's fonts; the tests of common/ link neither.
void SetContextDestroyObserver(void (*observer)(SettingsContext*));

// Replaces one context's module rows by a copy of the given rows (private
// blocks of the old rows are freed, the new rows get none); count 0 leaves
// the context without rows. 1 done, 0 no memory. The shipped tables never
// change.
int SetContextModuleRows(SettingsContext* context, const UcfModule* rows, DWORD count);

// A derivation that the evaluator (every caller in another file) asks
// instead of EvalDerivedItem for items 723-914 (null: none).
void SetTestDerivation(LONG (*derive)(SettingsContext* context, WORD item));

// The locale's paper list instead of the model's, which is empty in the
// sample (null: the model's). The list must outlive its use.
void SetLocalePaperList(const LONG* list);

}  // namespace zelm::test
