// Hook for tests of the setting modules; built into test programs only.
#include <cstring>

#include "modules/ucf_modules.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"

int zelm::test::SetContextModuleRows(SettingsContext* context, const UcfModule* rows, DWORD count) {
  if (!context || !context->workArea) return 0;
  UcfModuleInstances* instances = &context->workArea->modules;
  UcfModule* copy = nullptr;
  if (count > 0) {
    copy = static_cast<UcfModule*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(UcfModule)));
    if (!copy) return 0;
    std::memcpy(copy, rows, static_cast<SIZE_T>(count) * sizeof(UcfModule));
    for (DWORD i = 0; i < count; ++i) copy[i].privateData = nullptr;
  }
  // The old rows go with their private blocks, told first as at a context's
  // end so that what a block points to goes too.
  if (instances->rows) {
    constexpr UINT kEventFree = 2;
    UcfNotifyModules(context, kEventFree, nullptr);
    for (DWORD i = 0; i < instances->count; ++i) MemFree(instances->rows[i].privateData);
    MemFree(instances->rows);
  }
  instances->rows = copy;
  instances->count = copy ? count : 0;
  // Without rows the modules' shared state goes too, as UcfModulesFree frees it.
  if (!copy) {
    MemFree(context->workArea->chapterList);
    context->workArea->chapterList = nullptr;
    context->workArea->chapterListLoaded = 0;
  }
  return 1;
}
