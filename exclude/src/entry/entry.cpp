// Process attach and detach of zelmexc.dll.
#include "model/mdl_cache.h"
#include "services/process_locks.h"
#include "settings/context.h"
#include "zwin/loader.h"

// Module handle of this DLL, stored on process attach and never cleared.
HMODULE g_excModule = nullptr;

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_excModule = module;
    // Locks are created on attach; on detach they are terminated only after the model cache and
    // contexts are released.
    InitProcessLocks();
  } else if (reason == DLL_PROCESS_DETACH) {
    MdlFreeCache();
    CachePurgeContexts(1);
    TermProcessLocks();
  }
  return TRUE;
}
