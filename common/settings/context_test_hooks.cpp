// Hooks for tests of the settings context; built into test programs only.
// The test link wraps DrvFreeFontTables, which a context's destruction calls
// before it frees the context's parts, EvalDerivedItem and the locale's paper list
// (common/test_hooks.wrap).
#include "settings/context_test_hooks.h"

#include "services/process_locks.h"
#include "settings/context.h"
#include "settings/context_seams.h"
#include "settings/os_checks.h"

namespace {

void (*g_destroyObserver)(SettingsContext*) = nullptr;
LONG (*g_derivationStandIn)(SettingsContext*, WORD) = nullptr;
const LONG* g_testLocalePapers = nullptr;

}  // namespace

extern "C" {
int __real__Z17DrvFreeFontTablesP15SettingsContext(SettingsContext* context);
LONG __real__Z15EvalDerivedItemP15SettingsContextt(SettingsContext* context, WORD item);
const LONG* __real__Z18GetLocalePaperListv();

// GetLocalePaperList()
const LONG* __wrap__Z18GetLocalePaperListv() {
  return g_testLocalePapers ? g_testLocalePapers : __real__Z18GetLocalePaperListv();
}

// DrvFreeFontTables(SettingsContext*)
int __wrap__Z17DrvFreeFontTablesP15SettingsContext(SettingsContext* context) {
  if (g_destroyObserver && context) g_destroyObserver(context);
  return __real__Z17DrvFreeFontTablesP15SettingsContext(context);
}
// EvalDerivedItem(SettingsContext*, WORD)
LONG __wrap__Z15EvalDerivedItemP15SettingsContextt(SettingsContext* context, WORD item) {
  return g_derivationStandIn ? g_derivationStandIn(context, item) : __real__Z15EvalDerivedItemP15SettingsContextt(context, item);
}
}

namespace zelm::test {

void ResetProcessState() {
  CachePurgeContexts(1);
  MdlFreeCache();  // no parked context uses an image any more
  CacheClear();
  TermProcessLocks();
  OsChecksResetCaches();
  g_initialising = 0;
  SetContextDestroyObserver(nullptr);
  SetLocalePaperList(nullptr);
}

void SetContextDestroyObserver(void (*observer)(SettingsContext*)) { g_destroyObserver = observer; }

void SetTestDerivation(LONG (*derive)(SettingsContext* context, WORD item)) { g_derivationStandIn = derive; }

void SetLocalePaperList(const LONG* list) { g_testLocalePapers = list; }

}  // namespace zelm::test
