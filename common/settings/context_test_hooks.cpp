// Hooks for tests of the settings context; built into test programs only.
#include "settings/context_test_hooks.h"

#include "services/process_locks.h"
#include "settings/context.h"
#include "settings/context_internal.h"
#include "settings/context_seams.h"
#include "settings/os_checks.h"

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

void SetContextDestroyObserver(void (*observer)(SettingsContext*)) { g_contextDestroyObserver = observer; }

void SetTestDerivation(LONG (*derive)(SettingsContext* context, WORD item)) { g_itemDerivationStandIn = derive; }

void SetLocalePaperList(const LONG* list) { g_localePaperListStandIn = list; }

}  // namespace zelm::test
