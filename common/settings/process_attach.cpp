// Process attach and detach of the locks. Kept apart from the lock functions
// so that code taking the global mutex does not pull in the context cache.
#include "services/process_locks.h"
#include "settings/context.h"

void InitProcessLocks() {
  CacheClear();
  ProcessLocksInitialise();
}

void TermProcessLocks() { ProcessLocksDelete(); }
