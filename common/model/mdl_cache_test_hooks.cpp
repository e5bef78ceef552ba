// Hooks for tests of the image cache; built into test programs only.
#include "model/mdl_cache_test_hooks.h"

#include "model/mdl_cache.h"
#include "model/mdl_cache_internal.h"

int zelm::test::MdlCacheEntryCount() {
  MdlLocalLockEnter();
  int count = 0;
  for (MdlCacheEntry* e = g_cacheHead; e; e = e->next) ++count;
  MdlLocalLockLeave();
  return count;
}
