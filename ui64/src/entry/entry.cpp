// Process attach and detach of the printer-interface library.
#include "glue/model_glue.h"
#include "entry/ui_exports.h"
#include "entry/entry_bracket.h"
#include "model/mdl_cache.h"
#include "services/process_locks.h"
#include "settings/context.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"

// Set on process attach.
HMODULE g_uiModule = nullptr;

// Attach starts the locks before the hooks. Detach frees the caches first and ends the locks last.
// Every call returns TRUE.
ZELMUI_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_uiModule = module;
    InitProcessLocks();
    ZelmuiRegisterWindowHooks();
  } else if (reason == DLL_PROCESS_DETACH) {
    MdlFreeCache();
    CachePurgeContexts(1);
    TermProcessLocks();
  }
  return TRUE;
}
