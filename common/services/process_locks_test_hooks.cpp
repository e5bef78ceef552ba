// Hooks for tests of the process locks; built into test programs only.
#include "services/process_locks_test_hooks.h"

#include "services/process_locks.h"
#include "zwin/sync.h"

namespace zelm::test {

int TryProcessLock(int kind) {
  CRITICAL_SECTION* section = ProcessLockSection(kind);
  if (!section) return 1;
  if (!TryEnterCriticalSection(section)) return 0;
  LeaveCriticalSection(section);
  return 1;
}

}  // namespace zelm::test
