// The output binding: the output library alone, or a chain of output
// filters whose first member receives every byte.
#include <cstring>

#include "doc/doc.h"
#include "plugins/plugin_registry.h"
#include "services/memory.h"
#include "zwin/loader.h"

namespace {

// Returns a heap copy with its terminator, or null when allocation fails.
char* CopyText(const char* text) {
  size_t n = strlen(text) + 1;
  auto* copy = static_cast<char*>(MemAlloc(n));
  if (copy) memcpy(copy, text, n);
  return copy;
}

}  // namespace

// Layout: the filter install paths in list order, then libraryPath, then a null entry counted in
// count. For example, two filters give ids[0..1] filters, ids[2] library, ids[3] null, and count
// 4. Records without an install path are skipped.
PluginIdList* GrBuildFilterChain(const PluginList* filters, const char* libraryPath) {
  if (!libraryPath || !libraryPath[0]) return nullptr;
  DWORD paths = 0;
  for (DWORD i = 0; filters && i < filters->count; ++i) {
    if (filters->records[i] && filters->records[i]->installPath) ++paths;
  }
  auto* chain = static_cast<PluginIdList*>(MemAlloc(sizeof(PluginIdList)));
  if (!chain) return nullptr;
  chain->count = 0;
  // The two extra slots hold the library path and the null end.
  chain->ids = static_cast<char**>(MemAlloc((paths + 2) * sizeof(char*)));
  if (!chain->ids) {
    MemFree(chain);
    return nullptr;
  }
  for (DWORD i = 0; filters && i < filters->count; ++i) {
    const PluginRecord* record = filters->records[i];
    if (!record || !record->installPath) continue;
    // count covers only the filled entries, so PluginIdListFree releases just those on a failed
    // copy.
    if (!(chain->ids[chain->count] = CopyText(record->installPath))) {
      PluginIdListFree(chain);
      return nullptr;
    }
    ++chain->count;
  }
  if (!(chain->ids[chain->count] = CopyText(libraryPath))) {
    PluginIdListFree(chain);
    return nullptr;
  }
  ++chain->count;
  chain->ids[chain->count++] = nullptr;
  return chain;
}

void GrReadFilterCalls(const GrFilterInterface* filter, GrFilterCalls* calls) {
  // The table is zeroed first, so with no filter every call reads as absent.
  memset(calls, 0, sizeof(*calls));
  if (!filter) return;
  memcpy(&calls->open, filter->open, sizeof(calls->open));
  memcpy(&calls->close, filter->close, sizeof(calls->close));
  memcpy(&calls->startDoc, filter->startDoc, sizeof(calls->startDoc));
  memcpy(&calls->endDoc, filter->endDoc, sizeof(calls->endDoc));
  memcpy(&calls->startPage, filter->startPage, sizeof(calls->startPage));
  memcpy(&calls->endPage, filter->endPage, sizeof(calls->endPage));
  memcpy(&calls->write, filter->write, sizeof(calls->write));
}

int GrBindFilterInterface(GrPdev* device) {
  // All three fields are cleared first so that a failed bind leaves none from an earlier job.
  device->filterInterface = nullptr;
  device->getInterface = nullptr;
  device->disposeInterface = nullptr;
  HMODULE module = device->stream.outputModule;
  if (!module) return 0;
  device->getInterface = GetProcAddress(module, "IZELMGetInterface");
  if (!device->getInterface) return 0;
  // The dispose export is optional. DrvEndDoc calls it only when it was found.
  device->disposeInterface = GetProcAddress(module, "IZELMDisposeInterface");
  auto get = reinterpret_cast<PFN_IZELMGetInterface>(reinterpret_cast<void*>(device->getInterface));
  GrFilterInterface* filter = nullptr;
  if (!get(GR_FILTER_INTERFACE_VERSION, &filter) || !filter) return 0;
  device->filterInterface = filter;
  return 1;
}
